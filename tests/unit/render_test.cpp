#include "engine/renderer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/detail/drawrecording.h"
#include "engine/detail/greybox.h"
#include "engine/detail/opaquerows.h"
#include "engine/detail/transformcache.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/observer.h"
#include "engine/scene.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "tests/unit/stderr_capture.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

constexpr uint32_t kRed = 0xff0000, kGreen = 0x00ff00, kBlue = 0x0000ff, kWhite = 0xffffff,
                   kBlack = 0x000000;

struct Rgb {
  int r = 0, g = 0, b = 0;
  static Rgb of(uint32_t rgb) {
    return {static_cast<int>(rgb >> 16 & 0xff), static_cast<int>(rgb >> 8 & 0xff),
            static_cast<int>(rgb & 0xff)};
  }
  bool near(Rgb o, int tolerance = 3) const {
    return std::abs(r - o.r) <= tolerance && std::abs(g - o.g) <= tolerance &&
           std::abs(b - o.b) <= tolerance;
  }
  bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& os, Rgb c) {
  return os << "rgb(" << c.r << "," << c.g << "," << c.b << ")";
}

// The whole output, read back once after a frame.
class Shot {
 public:
  explicit Shot(Renderer& r)
      : w_(r.outputWidth()), h_(r.outputHeight()), px_(static_cast<size_t>(w_) * h_) {
    SDL_RenderReadPixels(r.sdl(), nullptr, SDL_PIXELFORMAT_ARGB8888, px_.data(), w_ * 4);
  }
  Rgb at(int x, int y) const { return Rgb::of(px_[static_cast<size_t>(y) * w_ + x]); }
  // The pixel under a design point, through the exact fit of 640 x 960 onto the output.
  Rgb atDesign(Vec2 p) const {
    int x = static_cast<int>(p.x * w_ / 640), y = static_cast<int>((960 - p.y) * h_ / 960);
    return at(std::clamp(x, 0, w_ - 1), std::clamp(y, 0, h_ - 1));
  }
  int width() const { return w_; }
  int height() const { return h_; }
  const std::vector<uint32_t>& pixels() const { return px_; }

 private:
  int w_, h_;
  std::vector<uint32_t> px_;
};

// A picture in four colours, one per quadrant, so that any mirror or turn shows.
void writeQuadrants(const std::string& path, int size, uint32_t topLeft, uint32_t topRight,
                    uint32_t bottomLeft, uint32_t bottomRight) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_ARGB8888);
  ASSERT_NE(s, nullptr);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      bool top = y < size / 2, left = x < size / 2;
      uint32_t rgb = top ? (left ? topLeft : topRight) : (left ? bottomLeft : bottomRight);
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
      row[x] = 0xff000000 | rgb;
    }
  }
  ASSERT_EQ(IMG_SavePNG(s, path.c_str()), 0) << IMG_GetError();
  SDL_FreeSurface(s);
}

void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A node that draws with whatever helper a test hands it.
class Painter : public Node {
 public:
  using Fn = std::function<void(Renderer&, const Affine&, float)>;
  static RefPtr<Painter> create(Fn fn) {
    RefPtr<Painter> p(new Painter);
    p->fn_ = std::move(fn);
    return p;
  }
  void draw(Renderer& r, const Affine& toDesign, float opacity) const override {
    fn_(r, toDesign, opacity);
  }

 private:
  Fn fn_;
};

// Content files in a fresh folder, the log read back, and the engine's shared state restored.
class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "atelier-render-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern + "/";
    Files& files = Files::instance();
    savedRoot_ = files.root();
    savedPaths_ = files.searchPaths();
    files.setRoot(dir_);
    files.clearSearchPaths();
    TextureCache::instance().clear();
    forgetLoggedOnce();
    forgetMissing();
    setLogSink([this](const std::string& line) { logs_.push_back(line); });
    writeQuadrants(dir_ + "quadrants.png", 32, kRed, kGreen, kBlue, kWhite);
    writeQuadrants(dir_ + "white.png", 16, kWhite, kWhite, kWhite, kWhite);
    writeQuadrants(dir_ + "red.png", 32, kRed, kRed, kRed, kRed);
    writeQuadrants(dir_ + "blue.png", 32, kBlue, kBlue, kBlue, kBlue);
  }
  void TearDown() override {
    setLogSink({});
    scene_ = nullptr;
    TextureCache::instance().clear();
    Files& files = Files::instance();
    files.setRoot(savedRoot_);
    files.clearSearchPaths();
    for (const auto& p : savedPaths_)
      files.addSearchPath(p);
    fs::remove_all(dir_);
  }

 public:
  RefPtr<Sprite> add(const std::string& image, Vec2 at, Node* parent = nullptr) {
    RefPtr<Sprite> s = Sprite::create(image);
    s->setPosition(at);
    (parent ? parent : scene_.get())->addChild(s);
    return s;
  }
  Shot frame(int w = 640, int h = 960, int veil = 0) {
    auto r = Renderer::createSoftware(w, h);
    EXPECT_TRUE(r);
    r->draw(scene_.get(), veil);
    return Shot(*r);
  }

  std::string dir_;
  RefPtr<Scene> scene_ = Scene::create();
  std::vector<std::string> logs_;

 private:
  std::string savedRoot_;
  std::vector<std::string> savedPaths_;
};

// --- where pictures land ---

struct Pose {
  const char* name;
  Vec2 at;
  Vec2 anchor{0.5f, 0.5f};
  float rotation = 0;
  float scaleX = 1, scaleY = 1;
  float parentScaleX = 1, parentScaleY = 1;  // a parent scaled unevenly skews a turned child
};

const Pose kPoses[] = {
    {"plain, anchored bottom left", {100, 150}, {0, 0}},
    {"anchored top right", {340, 190}, {1, 1}},
    {"turned 90", {500, 150}, {0.5f, 0.5f}, 90},
    {"turned 30 and enlarged", {100, 450}, {0.5f, 0.5f}, 30, 1.5f, 1.5f},
    {"mirrored across", {300, 450}, {0.5f, 0.5f}, 0, -1, 1},
    {"mirrored upside down", {500, 450}, {0.5f, 0.5f}, 0, 1, -1.5f},
    {"mirrored and turned", {100, 750}, {0.5f, 0.5f}, 45, -1, 1},
    {"skewed by its parent", {350, 750}, {0.5f, 0.5f}, 45, 1, 1, 2, 1},
};

struct OutputSize {
  int w, h;
  bool stretchOnce = true;  // false: each picture stretched to the output as it is drawn
};

class PlacementTest : public RenderTest, public ::testing::WithParamInterface<OutputSize> {
 protected:
  Shot placedFrame() {
    auto r = Renderer::createSoftware(GetParam().w, GetParam().h);
    r->setStretchOnce(GetParam().stretchOnce);
    r->draw(scene_.get(), 0);
    return Shot(*r);
  }
};

TEST_P(PlacementTest, PicturesLandWhereTheirNodesAre) {
  std::vector<RefPtr<Sprite>> sprites;
  for (const Pose& pose : kPoses) {
    RefPtr<Node> holder = Node::create();
    holder->setPosition(pose.at);
    holder->setScale(pose.parentScaleX, pose.parentScaleY);
    scene_->addChild(holder);
    RefPtr<Sprite> s = add("quadrants.png", {0, 0}, holder.get());
    s->setAnchor(pose.anchor);
    s->setRotation(pose.rotation);
    s->setScale(pose.scaleX, pose.scaleY);
    sprites.push_back(s);
  }
  Shot shot = placedFrame();

  // Quadrant centres and corners in content space (y up), and points just outside each edge.
  // The corners are taken far enough in that a filtered, shrunk and turned copy, whose edges
  // are smoothed over a pixel or two, still shows them in full.
  const std::pair<Vec2, uint32_t> samples[] = {
      {{8, 24}, kRed},    {{24, 24}, kGreen}, {{8, 8}, kBlue},    {{24, 8}, kWhite},
      {{5, 27}, kRed},    {{27, 27}, kGreen}, {{5, 5}, kBlue},    {{27, 5}, kWhite},
      {{-6, 16}, kBlack}, {{38, 16}, kBlack}, {{16, -6}, kBlack}, {{16, 38}, kBlack}};
  for (size_t i = 0; i < sprites.size(); ++i) {
    SCOPED_TRACE(kPoses[i].name);
    for (auto [local, rgb] : samples) {
      Vec2 p = sprites[i]->toWorldSpace(local);
      EXPECT_EQ(shot.atDesign(p), Rgb::of(rgb)) << "local " << local.x << "," << local.y;
    }
  }
}

// The first case pinned by hand, so that the check does not lean on nodeToWorld alone.
TEST_P(PlacementTest, DesignOriginIsTheBottomLeftOfTheOutput) {
  RefPtr<Sprite> s = add("quadrants.png", {0, 0});
  s->setAnchor({0, 0});
  Shot shot = placedFrame();
  EXPECT_EQ(shot.at(0, shot.height() - 1), Rgb::of(kBlue));
  EXPECT_EQ(shot.atDesign({28, 4}), Rgb::of(kWhite));
  EXPECT_EQ(shot.atDesign({4, 28}), Rgb::of(kRed));
  EXPECT_EQ(shot.at(0, 0), Rgb::of(kBlack));
}

INSTANTIATE_TEST_SUITE_P(OutputSizes, PlacementTest,
                         ::testing::Values(OutputSize{640, 960}, OutputSize{320, 480},
                                           OutputSize{800, 600}, OutputSize{320, 480, false},
                                           OutputSize{800, 600, false}),
                         [](const auto& info) {
                           return std::to_string(info.param.w) + "x" +
                                  std::to_string(info.param.h) +
                                  (info.param.stretchOnce ? "" : "_eachDraw");
                         });

TEST_F(RenderTest, OpacityMultipliesDownTheTree) {
  struct Case {
    int grandparent, parent, child, expected;
  } cases[] = {{255, 128, 255, 128}, {255, 255, 255, 255}, {255, 255, 128, 128},
               {255, 128, 128, 64},  {128, 128, 128, 32},  {255, 0, 255, 0}};
  // Side by side in one frame: they share one texture, so a stale modulation would show.
  for (size_t i = 0; i < std::size(cases); ++i) {
    RefPtr<Node> grand = Node::create(), parent = Node::create();
    grand->setOpacity(cases[i].grandparent);
    parent->setOpacity(cases[i].parent);
    scene_->addChild(grand);
    grand->addChild(parent);
    add("white.png", {40.0f + 60 * i, 100}, parent.get())->setOpacity(cases[i].child);
  }
  Shot shot = frame();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    int v = cases[i].expected;
    EXPECT_TRUE(shot.atDesign({40.0f + 60 * i, 100}).near({v, v, v}, 2))
        << shot.atDesign({40.0f + 60 * i, 100});
  }
}

TEST_F(RenderTest, DrawOrderFollowsTreeThenGlobalZ) {
  struct Case {
    const char* name;
    std::function<void(RenderTest&, Vec2)> build;
    uint32_t expected;
  } cases[] = {
      {"a later sibling covers an earlier one",
       [](RenderTest& t, Vec2 at) {
         t.add("blue.png", at);
         t.add("red.png", at);
       },
       kRed},
      {"a higher global z lifts the earlier sibling",
       [](RenderTest& t, Vec2 at) {
         t.add("blue.png", at)->setGlobalZOrder(1);
         t.add("red.png", at);
       },
       kBlue},
      {"a lower global z sinks the later sibling",
       [](RenderTest& t, Vec2 at) {
         t.add("blue.png", at);
         t.add("red.png", at)->setGlobalZOrder(-1);
       },
       kBlue},
      {"equal global z keeps tree order",
       [](RenderTest& t, Vec2 at) {
         t.add("blue.png", at)->setGlobalZOrder(2);
         t.add("red.png", at)->setGlobalZOrder(2);
       },
       kRed},
      {"a global z lifts a deep child above a later sibling",
       [](RenderTest& t, Vec2 at) {
         RefPtr<Node> group = Node::create();
         t.scene_->addChild(group);
         t.add("blue.png", at, group.get())->setGlobalZOrder(1);
         t.add("red.png", at);
       },
       kBlue},
      {"a child below zero goes under its parent",
       [](RenderTest& t, Vec2 at) {
         RefPtr<Sprite> parent = t.add("red.png", at);
         RefPtr<Sprite> child = Sprite::create("blue.png");
         child->setPosition(16, 16);
         parent->addChild(child, -1);
       },
       kRed},
      {"a child at zero covers its parent",
       [](RenderTest& t, Vec2 at) {
         RefPtr<Sprite> parent = t.add("red.png", at);
         RefPtr<Sprite> child = Sprite::create("blue.png");
         child->setPosition(16, 16);
         parent->addChild(child, 0);
       },
       kBlue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scene_->removeAllChildren();
    c.build(*this, {320, 480});
    EXPECT_EQ(frame().atDesign({320, 480}), Rgb::of(c.expected));
  }
}

TEST_F(RenderTest, HiddenNodeHidesItsSubtreeOnly) {
  RefPtr<Node> hidden = Node::create();
  hidden->setVisible(false);
  scene_->addChild(hidden);
  add("red.png", {100, 100}, hidden.get());
  add("blue.png", {200, 100});
  Shot shot = frame();
  EXPECT_EQ(shot.atDesign({100, 100}), Rgb::of(kBlack));
  EXPECT_EQ(shot.atDesign({200, 100}), Rgb::of(kBlue));
}

TEST_F(RenderTest, VeilDarkensTheWholeOutput) {
  RefPtr<Sprite> backdrop = add("white.png", {0, 0});
  backdrop->setAnchor({0, 0});
  backdrop->setScale(40, 60);  // 16 x 16 -> 640 x 960
  for (int veil : {0, 128, 255}) {
    SCOPED_TRACE(veil);
    Shot shot = frame(300, 500, veil);
    int v = 255 - veil;
    for (auto [x, y] : {std::pair{0, 0}, {299, 499}, {150, 250}})
      EXPECT_TRUE(shot.at(x, y).near({v, v, v}, 2)) << shot.at(x, y);
  }
}

// --- greyboxes ---

// A point on the greybox's body: inside the outline, below the label.
Vec2 bodyPoint(const Sprite& s) {
  return s.toWorldSpace({s.contentSize().width / 2, s.contentSize().height * 0.15f});
}

TEST_F(RenderTest, MissingPictureDrawsGreyboxInItsColour) {
  RefPtr<Sprite> a = add("rooms/sofa.png", {150, 300});
  RefPtr<Sprite> b = add("rooms/lamp.png", {350, 300});
  RefPtr<Sprite> painted = add("rooms/sofa.png", {550, 300});
  painted->setColor(0x3366cc);
  ASSERT_NE(a->greyboxColor(), b->greyboxColor());
  Shot shot = frame();

  EXPECT_EQ(shot.atDesign(bodyPoint(*a)), Rgb::of(a->greyboxColor()));
  EXPECT_EQ(shot.atDesign(bodyPoint(*b)), Rgb::of(b->greyboxColor()));
  EXPECT_EQ(shot.atDesign(bodyPoint(*painted)), Rgb::of(0x3366cc));
  // Rounded corners stay clear; the outline is a darker shade of the body.
  EXPECT_EQ(shot.atDesign(a->toWorldSpace({1, 1})), Rgb::of(kBlack));
  Rgb body = Rgb::of(a->greyboxColor()), edge = shot.atDesign(a->toWorldSpace({40, 0.5f}));
  EXPECT_LT(edge.r, body.r * 0.8);
  EXPECT_LT(edge.g, body.g * 0.8);
  EXPECT_GT(edge.r, 0);
}

// The darkest pixels across the middle band of a greybox, where its label sits.
std::vector<Rgb> labelBand(const Shot& shot, const Sprite& s) {
  std::vector<Rgb> band;
  for (float x = 4; x < s.contentSize().width - 4; x += 1)
    band.push_back(shot.atDesign(s.toWorldSpace({x, s.contentSize().height / 2})));
  return band;
}

TEST_F(RenderTest, GreyboxCarriesItsLabel) {
  RefPtr<Sprite> shortLabel = add("a.png", {150, 600});
  RefPtr<Sprite> longLabel = add("a.png", {350, 600});
  longLabel->setLabel("wardrobe");
  for (auto* s : {shortLabel.get(), longLabel.get()})
    s->setColor(0xc0c0c0);
  Shot shot = frame();
  auto dark = [](Rgb c) { return c.r < 100 && c.g < 100 && c.b < 100; };
  auto a = labelBand(shot, *shortLabel), b = labelBand(shot, *longLabel);
  EXPECT_TRUE(std::any_of(a.begin(), a.end(), dark));
  EXPECT_TRUE(std::any_of(b.begin(), b.end(), dark));
  // Same size and colour but another label: a cache keyed on less would repeat the first.
  EXPECT_NE(a, b);
}

// A greybox of any size is one rounded shape: mirrored both ways, its colour and coverage
// fading only outwards from the middle (so no row has its fill leaking over the outline or a
// gap in it), clear in the corners and the body's own colour in the middle.
TEST(Greybox, EverySizeIsOneRoundedShape) {
  const uint32_t rgb = 0xc08040;
  const std::pair<int, int> sizes[] = {{1, 1},  {2, 2},   {5, 5},   {6, 40},
                                       {40, 6}, {33, 17}, {80, 80}, {640, 960}};
  for (auto [w, h] : sizes) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    SDL_Surface* s = paintGreybox(w, h, rgb, "", nullptr);
    ASSERT_NE(s, nullptr);
    auto px = [s](int x, int y) {
      return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) +
                                               y * s->pitch)[x];
    };
    // Alpha and red both shrink towards the edge; packed as alpha then red they compare at once.
    auto weight = [&](int x, int y) { return (px(x, y) >> 24) << 8 | (px(x, y) >> 16 & 0xff); };
    int faults = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        faults += px(x, y) != px(w - 1 - x, y) || px(x, y) != px(x, h - 1 - y);
        if (2 * x + 1 < w) faults += weight(x, y) > weight(x + 1, y);
        if (2 * y + 1 < h) faults += weight(x, y) > weight(x, y + 1);
      }
    EXPECT_EQ(faults, 0);
    if (w >= 8 && h >= 8) {
      EXPECT_EQ(px(w / 2, h / 2), 0xff000000 | rgb);
    }
    if (w >= 40 && h >= 40) {
      EXPECT_EQ(px(0, 0) >> 24, 0u);  // the corners' radius is 12 % of the shorter side
    }
    SDL_FreeSurface(s);
  }
}

TEST_F(RenderTest, GreyboxCacheStaysBounded) {
  auto r = Renderer::createSoftware(64, 64);
  GreyboxCache cache(r->sdl());
  for (uint32_t i = 0; i <= GreyboxCache::kMaxEntries; ++i)
    ASSERT_NE(cache.get(4, 4, i, ""), nullptr);
  EXPECT_LE(cache.size(), GreyboxCache::kMaxEntries);
  EXPECT_EQ(cache.get(4, 4, 7, ""), cache.get(4, 4, 7, ""));
}

// The game clears its texture cache as it builds another screen. A second later the renderer
// has let go the greyboxes of the screen left behind and kept those still drawn; without a
// clear it keeps even one hidden for a while.
TEST_F(RenderTest, GreyboxesOfALeftScreenGoWhenTheGameClearsItsPictures) {
  auto r = Renderer::createSoftware(640, 960);
  RefPtr<Scene> left = Scene::create(), next = Scene::create();
  RefPtr<Sprite> hidden = add("missing/hidden.png", {100, 100}, left.get());
  add("missing/left.png", {200, 100}, left.get());
  add("missing/shared.png", {300, 100}, left.get());
  add("missing/shared.png", {300, 100}, next.get());
  add("missing/next.png", {400, 100}, next.get())->setContentSize({50, 20});
  auto frames = [&](Scene* scene, int n) {
    for (int i = 0; i < n; ++i)
      r->draw(scene, 0);
  };
  frames(left.get(), 3);
  hidden->setVisible(false);
  frames(left.get(), 40);
  EXPECT_EQ(r->greyboxCount(), 3u) << "nothing was cleared";

  TextureCache::instance().clear();
  frames(left.get(), 8);  // the first half of the fade
  frames(next.get(), 40);
  EXPECT_EQ(r->greyboxCount(), 2u);
  EXPECT_EQ(r->greyboxBytes(), (80u * 80 + 50 * 20) * 4);
}

// --- unreadable and missing pictures ---

TEST_F(RenderTest, UnreadablePictureLogsOnceAndFallsBackToGreybox) {
  std::string png;
  ASSERT_TRUE(Files::instance().read("quadrants.png", png));
  const std::pair<const char*, std::string> cases[] = {
      {"garbage.png", "this is not a picture at all, only words"},
      {"empty.png", ""},
      {"one-byte.png", png.substr(0, 1)},
      {"truncated.png", png.substr(0, png.size() / 2)},
      {"last-byte-cut.png", png.substr(0, png.size() - 1)},
      {"node-file.png", R"({ "root": { "name": "root" } })"},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    logs_.clear();
    writeBytes(dir_ + name, bytes);
    StderrCapture err;
    EXPECT_FALSE(TextureCache::instance().get(name));
    EXPECT_FALSE(TextureCache::instance().get(name));
    // Screens clear the cache on every entry: the picture is read again, but not reported again.
    TextureCache::instance().clear();
    EXPECT_FALSE(TextureCache::instance().get(name));
    EXPECT_EQ(err.text(), "") << "the decoder printed past the log";
    ASSERT_EQ(logs_.size(), 1u);
    size_t at = logs_[0].find(dir_ + name + ": ");
    ASSERT_NE(at, std::string::npos) << logs_[0];
    EXPECT_GT(logs_[0].size(), at + dir_.size() + std::strlen(name) + 2) << "no reason given";

    scene_->removeAllChildren();
    RefPtr<Sprite> s = add(name, {320, 480});
    EXPECT_EQ(frame().atDesign(bodyPoint(*s)), Rgb::of(s->greyboxColor()));
  }
}

TEST_F(RenderTest, MissingPictureIsRememberedQuietlyUntilCleared) {
  // Greybox content is mostly missing pictures: they are ordinary and not logged.
  auto& cache = TextureCache::instance();
  cache.clear();
  EXPECT_FALSE(cache.get("gone.png"));
  EXPECT_FALSE(cache.get("gone.png"));
  EXPECT_FALSE(cache.get("lost.png"));
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_TRUE(logs_.empty());
  cache.clear();
  EXPECT_EQ(cache.size(), 0u);
}

// --- drawing helpers for other nodes ---

TEST_F(RenderTest, RectAndDotHelpersDrawThroughTheNodeTransform) {
  RefPtr<Painter> rect = Painter::create([](Renderer& r, const Affine& t, float o) {
    r.drawRect({60, 60}, kGreen, t, o);
  });
  rect->setContentSize({60, 60});
  rect->setAnchor({0.5f, 0.5f});
  rect->setPosition(150, 300);
  rect->setRotation(45);
  scene_->addChild(rect);
  RefPtr<Painter> dot = Painter::create([](Renderer& r, const Affine& t, float o) {
    r.drawDot({0, 0}, 40, kRed, t, o);
  });
  dot->setPosition(400, 300);
  scene_->addChild(dot);

  Shot shot = frame();
  EXPECT_EQ(shot.atDesign({150, 300}), Rgb::of(kGreen));
  EXPECT_EQ(shot.atDesign({150, 335}), Rgb::of(kGreen));  // the turned square's top corner
  EXPECT_EQ(shot.atDesign({125, 325}), Rgb::of(kBlack));  // its unturned corner
  EXPECT_EQ(shot.atDesign({400, 300}), Rgb::of(kRed));
  Rgb rim = shot.atDesign({430, 300});
  EXPECT_GT(rim.r, 10);
  EXPECT_LT(rim.r, 245);
  EXPECT_EQ(shot.atDesign({445, 300}), Rgb::of(kBlack));
}

TEST_F(RenderTest, QuadsFarBeyondTheScreenAreLeftOutNotScaled) {
  // Scaled or turned this far, SDL's software renderer would first allocate a scratch surface the
  // size of the quad (petabytes for these); such a quad is nobody's picture and is left out.
  RefPtr<Painter> huge = Painter::create([](Renderer& r, const Affine& t, float o) {
    BatchQuad giant{{320, 480}, 5e7f, 0, 0x00ff00ff};
    r.drawQuads(nullptr, &giant, 1, t, o, false);
    r.drawRect({1e6f, 1e6f}, kGreen, t * Affine::rotation(30), o);
  });
  scene_->addChild(huge);
  RefPtr<Sprite> stretched = Sprite::create("quadrants.png");
  stretched->setPosition(320, 480);
  stretched->setScale(1e6f);
  stretched->setRotation(10);
  scene_->addChild(stretched);
  RefPtr<Painter> fair = Painter::create([](Renderer& r, const Affine& t, float o) {
    BatchQuad dot{{100, 100}, 40, 0, 0xff0000ff};
    r.drawQuads(nullptr, &dot, 1, t, o, false);
  });
  scene_->addChild(fair);

  for (auto [w, h] : {std::pair{640, 960}, std::pair{64, 96}}) {
    Shot shot = frame(w, h);
    EXPECT_EQ(shot.atDesign({320, 480}), Rgb::of(kBlack));
    EXPECT_GT(shot.atDesign({100, 100}).r, 200);  // a quad of a sane size still shows
  }
}

// --- cheaper copies ---

// A rounded box on a clear ground, as a picture file: opaque rows between partly clear ones.
void writeRoundedBox(const std::string& path, int w, int h) {
  SDL_Surface* s = paintGreybox(w, h, 0x80c0e0, "", nullptr);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(IMG_SavePNG(s, path.c_str()), 0) << IMG_GetError();
  SDL_FreeSurface(s);
}

struct CopyCase {
  const char* name;
  const char* image;
  Vec2 at;  // bottom-left corner, in design points
  float scale = 1;
  int opacity = 255;
};

// The frame SDL alone draws when it blends the picture onto black at the sprite's place.
Shot blendedBySdl(Renderer& r, Texture& picture, const Sprite& s, uint8_t alpha) {
  Rect box = s.worldBoundingBox();
  SDL_FRect dst{box.minX(), 960 - box.maxY(), box.size.width, box.size.height};
  SDL_Texture* t = picture.forRenderer(r.sdl());
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_SetTextureColorMod(t, 255, 255, 255);
  SDL_SetTextureAlphaMod(t, alpha);
  SDL_SetRenderDrawColor(r.sdl(), 0, 0, 0, 255);
  SDL_RenderClear(r.sdl());
  SDL_RenderCopyF(r.sdl(), t, nullptr, &dst);
  return Shot(r);
}

// Opaque rows copied instead of blended, opaque pictures copied whole, and the clear left out
// under a picture that covers the frame: the frame is the one SDL blends, to the last bit.
TEST_F(RenderTest, CheaperCopiesDrawWhatBlendingDraws) {
  writeRoundedBox(dir_ + "screen.png", 640, 960);
  writeRoundedBox(dir_ + "panel.png", 200, 100);
  const CopyCase cases[] = {
      {"rounded picture over the whole frame", "screen.png", {0, 0}},
      {"rounded picture between whole pixels", "panel.png", {100.5f, 300.25f}},
      {"rounded picture across the top edge", "panel.png", {40.75f, 900.5f}},
      {"rounded picture half faded", "panel.png", {100, 300}, 1, 128},
      {"opaque picture scaled", "quadrants.png", {50.5f, 60.25f}, 3.25f},
      {"opaque picture scaled over the whole frame", "quadrants.png", {-8, -8}, 32},
  };
  auto r = Renderer::createSoftware(640, 960);
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.name);
    scene_ = Scene::create();
    RefPtr<Sprite> s = add(c.image, c.at);
    s->setAnchor({0, 0});
    s->setScale(c.scale);
    s->setOpacity(c.opacity);
    r->draw(scene_.get(), 0);
    Shot drawn(*r);
    Shot blended = blendedBySdl(*r, *s->texture(), *s, static_cast<uint8_t>(c.opacity));
    EXPECT_EQ(drawn.pixels(), blended.pixels());
  }
}

// A scaled picture with clear parts is stretched first and blended unscaled, the way SDL itself
// draws one that crosses the target's edge, so that it looks the same on either side of the
// edge: drawn across it, it is what SDL draws; drawn inside, it differs from SDL's own blend
// only by that blend's rounding (at most 2 of 255) and matches its part drawn across the edge.
TEST_F(RenderTest, ScaledPictureLooksTheSameInsideAndAcrossTheEdge) {
  writeRoundedBox(dir_ + "panel.png", 200, 100);
  auto r = Renderer::createSoftware(640, 960);
  auto drawAt = [&](Vec2 at, Shot* bySdl) {
    scene_ = Scene::create();
    RefPtr<Sprite> s = add("panel.png", at);
    s->setAnchor({0, 0});
    s->setScale(1.25f, 1.5f);
    r->draw(scene_.get(), 0);
    Shot drawn(*r);
    *bySdl = blendedBySdl(*r, *s->texture(), *s, 255);
    return drawn;
  };
  auto mostApart = [](const Shot& a, const Shot& b) {
    int most = 0;
    for (size_t i = 0; i < a.pixels().size(); ++i) {
      Rgb x = Rgb::of(a.pixels()[i]), y = Rgb::of(b.pixels()[i]);
      most = std::max({most, std::abs(x.r - y.r), std::abs(x.g - y.g), std::abs(x.b - y.b)});
    }
    return most;
  };
  Shot inSdl(*r), acrossSdl(*r);
  Shot inside = drawAt({100, 300}, &inSdl), across = drawAt({-30, 300}, &acrossSdl);
  EXPECT_EQ(mostApart(across, acrossSdl), 0);
  EXPECT_LE(mostApart(inside, inSdl), 2);
  int differing = 0;
  for (int y = 0; y < 960; ++y) {
    for (int x = 0; x + 130 < 640; ++x)
      differing += inside.at(x + 130, y) != across.at(x, y);
  }
  EXPECT_EQ(differing, 0) << "the part across the edge is shaded like the part inside";
}

TEST(OpaqueRows, LongestRunOfRowsOpaqueFromEdgeToEdge) {
  struct Case {
    const char* name;
    std::vector<int> opaqueRows;  // of 8 rows of 4 pixels; the others have one clear pixel
    OpaqueRows expected;
  };
  const Case cases[] = {
      {"all", {0, 1, 2, 3, 4, 5, 6, 7}, {0, 8}},
      {"none", {}, {0, 0}},
      {"a band between clear ends", {2, 3, 4, 5}, {2, 6}},
      {"the longer of two bands", {0, 1, 3, 4, 5, 7}, {3, 6}},
      {"the first of two equal bands", {1, 2, 5, 6}, {1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 8, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < 8; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
      bool opaque = std::find(c.opaqueRows.begin(), c.opaqueRows.end(), y) != c.opaqueRows.end();
      for (int x = 0; x < 4; ++x)
        row[x] = x == 2 && !opaque ? 0x80ffffffu : 0xffffffffu;
    }
    OpaqueRows found = findOpaqueRows(s);
    EXPECT_EQ(found.top, c.expected.top);
    EXPECT_EQ(found.bottom, c.expected.bottom);
    SDL_FreeSurface(s);
  }
  SDL_Surface* rgb = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 24, SDL_PIXELFORMAT_RGB24);
  EXPECT_EQ(findOpaqueRows(rgb).count(), 0) << "another format is not read";
  SDL_FreeSurface(rgb);
}

// --- recording ---

// Every kind of draw: a picture straight, mirrored, turned and skewed, a greybox half faded,
// flat rectangles straight and turned, a dot, an additive batch, under a veil.
void buildEveryKindOfDraw(RenderTest& t) {
  t.add("quadrants.png", {100, 100});
  t.add("quadrants.png", {200, 100})->setScaleX(-1);
  t.add("quadrants.png", {300, 100})->setRotation(30);
  RefPtr<Node> squeezed = Node::create();
  squeezed->setScale(2, 1);
  t.scene_->addChild(squeezed);
  t.add("quadrants.png", {200, 300}, squeezed.get())->setRotation(30);
  t.add("missing/box.png", {320, 600})->setOpacity(128);
  // Greyboxes are turned and skewed by SDL itself, pictures by the renderer (see warp.h).
  t.add("missing/turned.png", {450, 300})->setRotation(20);
  t.add("missing/skewed.png", {100, 250}, squeezed.get())->setRotation(40);
  RefPtr<Painter> shapes = Painter::create([](Renderer& r, const Affine& at, float o) {
    r.drawRect({60, 40}, kGreen, at * Affine::translation(50, 700), o);
    r.drawRect({60, 40}, kBlue, at * Affine::translation(200, 700) * Affine::rotation(20), 0.5f);
    r.drawDot({400, 700}, 30, kRed, at, o);
    BatchQuad quads[] = {{{500, 800}, 40, 0, 0xff8000ff}, {{520, 810}, 30, 0, 0x00ff8080}};
    r.drawQuads(nullptr, quads, 2, at, o, true);
  });
  t.scene_->addChild(shapes);
}

struct RecordingCase {
  int width, height;
  bool stretchOnce = true;
  bool kept = false;  // pictures stretched or turned are drawn from what the renderer kept
  friend std::ostream& operator<<(std::ostream& os, const RecordingCase& c) {
    return os << c.width << "x" << c.height << (c.stretchOnce ? "" : "_eachDraw")
              << (c.kept ? "_kept" : "");
  }
};

class RecordingTest : public RenderTest, public ::testing::WithParamInterface<RecordingCase> {};

// Playing the record back with SDL alone gives the renderer's frame to the last bit, even over
// a spoilt output and a texture whose modulation was changed since.
TEST_P(RecordingTest, ReplayRedrawsTheFrameExactly) {
  buildEveryKindOfDraw(*this);
  auto r = Renderer::createSoftware(GetParam().width, GetParam().height);
  ASSERT_TRUE(r);
  r->setStretchOnce(GetParam().stretchOnce);
  r->setKeepTransformed(GetParam().kept);
  DrawRecording recording;
  r->draw(scene_.get(), 0);  // uploads and greyboxes; nothing recorded while off
  if (GetParam().kept) r->draw(scene_.get(), 0);  // what is drawn alike twice is kept
  EXPECT_TRUE(recording.calls.empty());
  r->setRecording(&recording);
  r->draw(scene_.get(), 90);
  r->setRecording(nullptr);
  Shot drawn(*r);

  bool copied = false, turned = false, batch = false, triangles = false, fill = false;
  for (const DrawCall& c : recording.calls) {
    copied |= c.kind == DrawCall::Copy && !c.turned;
    turned |= c.kind == DrawCall::Copy && c.turned;
    batch |= c.kind == DrawCall::Geometry && c.texture && c.blend == SDL_BLENDMODE_ADD;
    triangles |= c.kind == DrawCall::Geometry && c.texture && c.blend == SDL_BLENDMODE_BLEND;
    fill |= c.kind == DrawCall::Fill;
  }
  EXPECT_TRUE(copied && turned && batch && triangles && fill);
  bool stretched = GetParam().width != 640 && GetParam().stretchOnce;
  EXPECT_EQ(std::count_if(recording.calls.begin(), recording.calls.end(),
                          [](const DrawCall& c) { return c.kind == DrawCall::Target; }),
            stretched ? 2 : 0);

  SDL_SetRenderDrawColor(r->sdl(), 200, 10, 10, 255);
  SDL_RenderClear(r->sdl());
  SDL_Texture* picture = TextureCache::instance().get("quadrants.png")->forRenderer(r->sdl());
  SDL_SetTextureColorMod(picture, 10, 20, 30);
  SDL_SetTextureAlphaMod(picture, 40);
  replay(r->sdl(), recording);
  Shot replayed(*r);
  EXPECT_EQ(replayed.pixels(), drawn.pixels());
}

INSTANTIATE_TEST_SUITE_P(OutputSizes, RecordingTest,
                         ::testing::Values(RecordingCase{640, 960}, RecordingCase{480, 720},
                                           RecordingCase{480, 720, false},
                                           RecordingCase{640, 960, true, true},
                                           RecordingCase{480, 720, false, true}),
                         [](const auto& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height) +
                                  (info.param.stretchOnce ? "" : "_eachDraw") +
                                  (info.param.kept ? "_kept" : "");
                         });

// --- pictures kept stretched or turned ---

// A picture whose alpha runs from clear at its left edge to solid at its right, over colours
// that change across it, so that any difference in how its edges are blended shows.
void writeSoftPicture(const std::string& path, int w, int h) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  ASSERT_NE(s, nullptr);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < w; ++x) {
      uint32_t a = 255u * x / (w - 1), r = 255u * y / (h - 1), g = 255 - r, b = (x * 37) & 0xff;
      row[x] = a << 24 | r << 16 | g << 8 | b;
    }
  }
  ASSERT_EQ(IMG_SavePNG(s, path.c_str()), 0) << IMG_GetError();
  SDL_FreeSurface(s);
}

struct KeptPose {
  const char* picture;
  Vec2 at;
  float rotation = 0, scaleX = 1, scaleY = 1;
  float opacity = 1;
};

// Turned, mirrored and stretched, at whole and fractional places, across each edge of the
// frame, faded; two of them are squeezed as the banner squeezes a screen.
const KeptPose kKeptPoses[] = {
    {"soft.png", {120.3f, 800.6f}, 30},
    {"soft.png", {8.5f, 500.25f}, -7.3f, 1.2f, 1.2f},
    {"quadrants.png", {630.7f, 300.1f}, 200},
    {"soft.png", {330, 950.5f}, 0, -1, 1},
    {"soft.png", {480.4f, 620.9f}, 12.5f, -1.1f, 0.9f, 0.5f},
    {"soft.png", {300.6f, 5.2f}, 0, 1.37f, 1.37f},
    {"quadrants.png", {200.2f, 200.8f}, 0, 2.5f, 2.25f},
    {"soft.png", {420.1f, 150.4f}, 0, 1, 0.9f, 0.7f},
};

class KeptTransformTest : public RenderTest, public ::testing::WithParamInterface<OutputSize> {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    writeSoftPicture(dir_ + "soft.png", 61, 43);
  }
  std::unique_ptr<Renderer> renderer(bool keep) {
    auto r = Renderer::createSoftware(GetParam().w, GetParam().h);
    EXPECT_TRUE(r);
    if (r) r->setKeepTransformed(keep);
    return r;
  }
};

// Frame after frame, with the poses held, then slid to other fractional places, then one of them
// turned on every frame: the kept pictures give every pixel that turning and stretching each
// frame afresh gives. (Each renderer plays the frames in turn: a picture is uploaded to one
// renderer at a time.)
TEST_P(KeptTransformTest, KeptPicturesDrawWhatTurningAfreshDraws) {
  std::vector<RefPtr<Sprite>> sprites;
  for (const KeptPose& p : kKeptPoses) {
    sprites.push_back(add(p.picture, p.at));
  }
  auto play = [&](Renderer& r, bool keeps, std::vector<std::vector<uint32_t>>& shots) {
    for (size_t i = 0; i < sprites.size(); ++i) {
      const KeptPose& p = kKeptPoses[i];
      sprites[i]->setPosition(p.at);
      sprites[i]->setRotation(p.rotation);
      sprites[i]->setScale(p.scaleX, p.scaleY);
      sprites[i]->setOpacity(static_cast<int>(p.opacity * 255));
    }
    for (int frame = 0; frame < 8; ++frame) {
      if (frame == 4) {
        for (auto& s : sprites)
          s->setPosition(s->position() + Vec2{3.25f, -1.5f});
      }
      if (frame >= 5) sprites[0]->setRotation(30.0f + frame);
      r.draw(scene_.get(), 0);
      shots.push_back(Shot(r).pixels());
      if (keeps && frame >= 2) {
        EXPECT_GT(r.transformedCount(), 0u) << frame;
      }
    }
  };
  auto kept = renderer(true), fresh = renderer(false);
  ASSERT_TRUE(kept && fresh);
  std::vector<std::vector<uint32_t>> keptShots, freshShots;
  play(*kept, true, keptShots);
  // Every pose drawn lately is kept once: the ones held, and each turn of the first.
  size_t transformed = 0;
  for (const KeptPose& p : kKeptPoses) {
    bool plain = p.rotation == 0 && p.scaleX == 1 && p.scaleY == 1 && GetParam().w == 640;
    transformed += plain ? 0 : 1;
  }
  EXPECT_EQ(kept->transformedCount(), transformed + 3);
  play(*fresh, false, freshShots);
  EXPECT_EQ(fresh->transformedCount(), 0u);
  ASSERT_EQ(keptShots.size(), freshShots.size());
  for (size_t frame = 0; frame < keptShots.size(); ++frame) {
    EXPECT_TRUE(keptShots[frame] == freshShots[frame]) << "frame " << frame;
  }
}

// A picture changed under a kept pose shows at once; what nothing draws any more is let go.
TEST_P(KeptTransformTest, AChangedPictureIsNeverTakenForTheOldOne) {
  RefPtr<Sprite> s = add("red.png", {320, 480});
  s->setRotation(30);
  auto r = renderer(true);
  ASSERT_TRUE(r);
  for (int frame = 0; frame < 3; ++frame)
    r->draw(scene_.get(), 0);
  EXPECT_EQ(r->transformedCount(), 1u);
  EXPECT_EQ(Shot(*r).atDesign({320, 480}), Rgb::of(kRed));
  s->setTexture("blue.png");
  r->draw(scene_.get(), 0);
  EXPECT_EQ(Shot(*r).atDesign({320, 480}), Rgb::of(kBlue));
  EXPECT_EQ(r->transformedCount(), 2u);  // the red and the blue, both drawn lately
  s->setVisible(false);
  for (unsigned long frame = 0; frame <= TransformCache::kKeptFrames; ++frame)
    r->draw(scene_.get(), 0);
  EXPECT_EQ(r->transformedCount(), 0u);
  EXPECT_EQ(r->transformedBytes(), 0u);
}

// A swing's poses come round again: a pose drawn a second ago is copied from what was kept, to
// the same pixels.
TEST_P(KeptTransformTest, APoseThatComesRoundAgainIsCopiedAsKept) {
  RefPtr<Sprite> s = add("soft.png", {320.4f, 480.7f});
  auto r = renderer(true);
  ASSERT_TRUE(r);
  std::vector<std::vector<uint32_t>> shots;
  for (float degrees : {10.0f, -3.5f, 2.0f, 10.0f, -3.5f}) {
    s->setRotation(degrees);
    r->draw(scene_.get(), 0);
    shots.push_back(Shot(*r).pixels());
  }
  EXPECT_EQ(r->transformedCount(), 3u);
  EXPECT_TRUE(shots[3] == shots[0]);
  EXPECT_TRUE(shots[4] == shots[1]);
}

INSTANTIATE_TEST_SUITE_P(OutputSizes, KeptTransformTest,
                         ::testing::Values(OutputSize{640, 960}, OutputSize{480, 720, false}),
                         [](const auto& info) {
                           return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
                         });

// --- lifetime ---

TEST_F(RenderTest, PictureSurvivesTheRendererItWasUploadedTo) {
  RefPtr<Sprite> s = add("quadrants.png", {100, 100});
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(frame().atDesign(s->toWorldSpace({8, 24})), Rgb::of(kRed));
  }
  EXPECT_NE(s->texture(), nullptr);
}

// --- photographs ---

TEST_F(RenderTest, SavedPngMatchesTheOutput) {
  add("quadrants.png", {100, 100})->setScale(3);
  auto r = Renderer::createSoftware(320, 480);
  r->draw(scene_.get(), 0);
  std::string path = dir_ + "shot.png", error;
  ASSERT_TRUE(r->savePng(path, &error)) << error;
  EXPECT_FALSE(fs::exists(path + ".tmp"));

  SDL_Surface* loaded = IMG_Load(path.c_str());
  ASSERT_NE(loaded, nullptr) << IMG_GetError();
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  ASSERT_NE(argb, nullptr);
  EXPECT_EQ(argb->w, 320);
  EXPECT_EQ(argb->h, 480);
  Shot shot(*r);
  size_t differing = 0;
  for (int y = 0; y < std::min(argb->h, 480); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(argb->pixels) + y * argb->pitch);
    for (int x = 0; x < std::min(argb->w, 320); ++x)
      differing += (row[x] & 0xffffff) != (shot.pixels()[y * 320 + x] & 0xffffff);
  }
  SDL_FreeSurface(argb);
  EXPECT_EQ(differing, 0u);
}

TEST_F(RenderTest, UnwritablePhotographFailsWithAReasonAndLeavesNothing) {
  fs::create_directory(dir_ + "taken");
  auto r = Renderer::createSoftware(64, 64);
  r->draw(scene_.get(), 0);
  for (std::string path : {dir_ + "no/such/folder/shot.png", dir_ + "taken"}) {
    SCOPED_TRACE(path);
    std::string error;
    EXPECT_FALSE(r->savePng(path, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::is_regular_file(path));
    EXPECT_FALSE(fs::exists(path + ".tmp"));
  }
}

}  // namespace
