// SVG pictures: found for a ".png" name, sized in design points, rasterised for the output's
// scale, and refused (one log line, a greybox) when broken or hostile.
#include "engine/detail/svg.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <string>

#include "engine/detail/rastercache.h"
#include "engine/node.h"
#include "engine/renderer.h"
#include "engine/scene.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "tests/unit/temp_content.h"

using namespace engine;

namespace {

// A picture of `w` x `h` points: its left half red, its right half blue.
std::string halves(float w, float h) {
  // The viewBox repeats the width and height, so one unit inside the picture is one design point.
  // The halves meet at w / 2, a float division: 40 points wide gives two rectangles of 20.
  std::ostringstream s;
  s << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << w << "\" height=\"" << h
    << "\" viewBox=\"0 0 " << w << " " << h << "\">"
    << "<rect x=\"0\" y=\"0\" width=\"" << w / 2 << "\" height=\"" << h << "\" fill=\"#ff0000\"/>"
    << "<rect x=\"" << w / 2 << "\" y=\"0\" width=\"" << w / 2 << "\" height=\"" << h
    << "\" fill=\"#0000ff\"/></svg>";
  return s.str();
}

// SDL's pitch is the length of a row in bytes and may include padding, so the row step is pitch /
// 4 pixels rather than the width. This holds only for surfaces of 32 bits a pixel, and x and y are
// not checked against the size. The tests compare the value as 0xAARRGGBB.
uint32_t pixel(const SDL_Surface* s, int x, int y) {
  return static_cast<const uint32_t*>(s->pixels)[y * (s->pitch / 4) + x];
}

// The texture cache is shared by the whole process, so its contents and scale are reset on both
// sides of each test: before, against what an earlier test left, and after, for the tests that
// follow. The content member is built before SetUp and destroyed after TearDown, so the cache is
// emptied while the temporary folder still exists.
class SvgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TextureCache::instance().clear();
    TextureCache::instance().setScale(1);
  }
  void TearDown() override {
    TextureCache::instance().clear();
    TextureCache::instance().setScale(1);
  }
  TempContent content;
};

}  // namespace

TEST_F(SvgTest, APngNameIsServedByItsSvgAtItsSizeAndTheOutputsScale) {
  content.write("ui/button.svg", halves(40, 20));
  TextureCache& cache = TextureCache::instance();
  for (float scale : {1.0f, 1.5f, 0.75f}) {
    SCOPED_TRACE(scale);
    // Without this the texture made in the previous round could be handed back, and the loop would
    // not be testing a fresh load at the new scale.
    cache.clear();
    cache.setScale(scale);
    RefPtr<Texture> t = cache.get("ui/button.png");
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->isVector());
    EXPECT_EQ(t->width(), 40);  // design points, whatever the scale
    EXPECT_EQ(t->height(), 20);
    // The raster is rounded up to whole pixels. At 1.5 the 40 x 20 picture takes 60 x 30 pixels,
    // at 0.75 it takes 30 x 15.
    EXPECT_EQ(t->pixelWidth(), static_cast<int>(std::ceil(40 * scale)));
    EXPECT_EQ(t->pixelHeight(), static_cast<int>(std::ceil(20 * scale)));
    // Opposite corners lie in different halves, so this checks that the picture fills its raster
    // to the last pixel and that its colours are opaque and in ARGB order.
    EXPECT_EQ(pixel(t->surface(), 0, 0), 0xffff0000u);
    EXPECT_EQ(pixel(t->surface(), t->pixelWidth() - 1, t->pixelHeight() - 1), 0xff0000ffu);
  }
  // The cache is still at the last scale of the loop, 0.75, yet the sprite measures itself in
  // design points and not in the 30 x 15 pixels of its raster.
  RefPtr<Sprite> sprite = Sprite::create("ui/button.png");
  EXPECT_EQ(sprite->contentSize().width, 40);
  EXPECT_EQ(sprite->contentSize().height, 20);
  // Serving the SVG for a ".png" name is normal and must not be logged as a missing file.
  EXPECT_TRUE(content.lines.empty());
}

TEST_F(SvgTest, APngOnDiskWinsOverAnSvgOfTheSameStem) {
  content.write("both.svg", halves(40, 20));
  SDL_Surface* png = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
  ASSERT_TRUE(png);
  SDL_FillRect(png, nullptr, 0xff00ff00);
  // The bytes are a BMP, which SDL can write by itself; the rename below only gives it the ".png"
  // name. The test therefore relies on the image loader going by a file's contents and not by its
  // extension.
  ASSERT_EQ(SDL_SaveBMP(png, (content.dir() + "/both.bmp").c_str()), 0);
  SDL_FreeSurface(png);
  std::filesystem::rename(content.dir() + "/both.bmp", content.dir() + "/both.png");
  RefPtr<Texture> t = TextureCache::instance().get("both.png");
  ASSERT_TRUE(t);
  EXPECT_FALSE(t->isVector());
  // The two files differ in size on purpose: 8 can only come from the bitmap, 40 would mean that
  // the SVG was taken.
  EXPECT_EQ(t->width(), 8);
}

// A window twice the design size draws each picture from a raster made at twice its size, so
// that the edge between the halves is one sharp step, not a stretched blur.
TEST_F(SvgTest, AWindowOfAnotherSizeDrawsPicturesRasterisedForIt) {
  content.write("halves.svg", halves(100, 50));
  auto renderer = Renderer::createSoftware(1280, 1920);
  ASSERT_TRUE(renderer);
  EXPECT_FLOAT_EQ(renderer->pictureScale(), 2);
  // Creating the renderer passes its picture scale on to the shared texture cache, before a sprite
  // is made or a frame drawn.
  EXPECT_FLOAT_EQ(TextureCache::instance().scale(), 2);
  RefPtr<Scene> scene = Scene::create();
  RefPtr<Sprite> sprite = Sprite::create("halves.png");
  // With the anchor at its corner the picture spans design x 100..200 and y 100..150, which the
  // pixel positions below are worked out from.
  sprite->setAnchor({0, 0});
  sprite->setPosition(100, 100);
  scene->addChild(sprite);
  renderer->draw(scene.get(), 0);
  EXPECT_EQ(sprite->texture()->pixelWidth(), 200);

  std::vector<uint32_t> row(1280);
  // Design y grows upwards while pixel rows count from the top. The middle of the picture is at y
  // 125, or 250 pixels up at scale 2, which is row 1920 - 250 = 1670.
  SDL_Rect line{0, 1920 - 2 * 125, 1280, 1};  // across the middle of the picture
  ASSERT_EQ(
      SDL_RenderReadPixels(renderer->sdl(), &line, SDL_PIXELFORMAT_ARGB8888, row.data(), 1280 * 4),
      0);
  // Design x 100..150 is red and 150..200 blue: pixels 200..299 and 300..399.
  int mixed = 0;
  // Pixels 299 and 300, on either side of the edge, are left out of the colour checks but still
  // counted in mixed. One blended pixel is thus allowed there, and a second one fails the test.
  for (int x = 200; x < 400; ++x) {
    bool red = row[x] == 0xffff0000u, blue = row[x] == 0xff0000ffu;
    mixed += !red && !blue;
    if (x < 299) {
      EXPECT_TRUE(red) << x;
    }
    if (x > 300) {
      EXPECT_TRUE(blue) << x;
    }
  }
  EXPECT_LE(mixed, 1);

  // The window shrinks: the same texture is rasterised again for the new scale.
  auto smaller = Renderer::createSoftware(320, 480);
  // This window is half the design size, so the scale becomes 0.5 and the 100 points need 50
  // pixels. The sprite is not created again; the draw must bring its texture up to date.
  smaller->draw(scene.get(), 0);
  EXPECT_EQ(sprite->texture()->pixelWidth(), 50);
}

TEST_F(SvgTest, HostileOrBrokenPicturesAreAGreyboxWithOneLogLine) {
  const std::string good = halves(40, 20);
  std::string deep = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">";
  // Groups nested 200 deep make a text of little more than a thousand bytes, so it is the depth
  // that has to be refused and not the length.
  for (int i = 0; i < 200; ++i)
    deep += "<g>";
  for (int i = 0; i < 200; ++i)
    deep += "</g>";
  deep += "</svg>";
  std::string points =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
      "<path d=\"M0 0";
  // Each round adds five characters, so the path grows to about five million bytes and is refused
  // for its size.
  for (int i = 0; i < 1000000; ++i)
    points += " L1 1";
  points += "\"/></svg>";
  // These eight bytes are the PNG signature. With the filler after them the file can be recognised
  // as a PNG but holds no picture.
  std::string png("\x89PNG\r\n\x1a\n", 8);
  png += std::string(100, 'x');
  // The last field is a fragment that the log line must contain, so the wording around it may
  // change. The NUL case gives its length, 33 = 26 for the opening tag + 1 + 6 for the closing
  // one, because a string built from the bare literal would end at the NUL.
  const struct {
    const char* why;
    std::string file, text, logged;
  } cases[] = {
      {"empty", "a.svg", "", "empty"},
      {"cut short", "b.svg", good.substr(0, good.size() / 2), "not well-formed"},
      {"no size", "c.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect/></svg>",
       "width and a height"},
      {"a size in centimetres", "d.svg",
       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"3cm\" height=\"2cm\"/>",
       "width and a height"},
      {"a negative size", "e.svg",
       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"-3\" height=\"2\"/>",
       "width and a height"},
      {"huge", "f.svg", halves(100000, 100000), "too large"},
      {"nested deep", "g.svg", deep, "too complex"},
      {"a million points", "h.svg", points, "too large"},
      {"not UTF-8", "i.svg", good.substr(0, 20) + "\xff\xfe" + good.substr(20), "UTF-8"},
      {"an attribute twice", "m.svg",
       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" width=\"8\" height=\"3\"/>", "twice"},
      {"a '>' the rasteriser takes for a tag's end", "n.svg",
       "<svg xmlns=\"a>b\" width=\"8\" height=\"3\"/>", "attribute value"},
      {"a tag in a comment", "o.svg",
       "<svg width=\"8\" height=\"3\"><!-- <rect width=\"8\" height=\"3\"/> --></svg>", "comment"},
      {"a document type", "p.svg",
       "<!DOCTYPE svg [<!ENTITY r \"&#60;rect/>\">]><svg width=\"8\" height=\"3\"/>", "DOCTYPE"},
      {"a size with blanks", "q.svg",
       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"\t3\"/>",
       "width and a height"},
      {"a viewBox of three numbers", "r.svg",
       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"3\" "
       "viewBox=\"0 0 8\"/>",
       "viewBox"},
      {"two roots", "s.svg", "<svg width=\"8\" height=\"3\"/><svg width=\"8\" height=\"0\"/>",
       "one svg"},
      {"a NUL byte", "t.svg", std::string("<svg width=\"8\" height=\"3\">\0</svg>", 33), "UTF-8"},
      {"an svg inside", "u.svg",
       "<svg width=\"8\" height=\"3\"><svg width=\"x\" height=\"0\"/></svg>", "inside"},
      {"a dashed curve reaching far out", "v.svg",
       "<svg width=\"60\" height=\"40\"><path d=\"M5 35 Q 220035 35 T 55 35\" fill=\"none\" "
       "stroke=\"#c76a8c\" stroke-dasharray=\"3 2\"/></svg>",
       "costly"},
      {"a huge transform", "w.svg",
       "<svg width=\"60\" height=\"40\"><g transform=\"scale(100000)\"/></svg>", "costly"},
      {"another root", "j.svg", "<html><svg width=\"10\" height=\"10\"/></html>", "one svg"},
      {"a PNG under an SVG name", "k.svg", png, "not an SVG picture"},
      {"an SVG under a PNG name", "l.png", good, "an SVG picture under another name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    content.write(c.file, c.text);
    // Only the collected lines are emptied here. The engine's memory of what it has logged once
    // stays as it is between cases, and each case has a file name of its own.
    content.lines.clear();
    // The texture cache is cleared before each attempt, so the second one cannot simply reuse the
    // first result. The broken file must still give only one line for both.
    for (int twice = 0; twice < 2; ++twice) {
      TextureCache::instance().clear();
      RefPtr<Sprite> sprite = Sprite::create(c.file);
      // A refused picture still yields a usable sprite: it has no texture and takes the greybox
      // size, so callers need no null check on the sprite itself.
      EXPECT_EQ(sprite->texture(), nullptr);
      EXPECT_EQ(sprite->contentSize().width, Sprite::kGreyboxSize.width);
    }
    ASSERT_EQ(content.lines.size(), 1u);
    EXPECT_NE(content.lines[0].find(c.logged), std::string::npos) << content.lines[0];
    EXPECT_NE(content.lines[0].find(c.file), std::string::npos) << content.lines[0];
  }
}

TEST_F(SvgTest, TheLargestAllowedPictureIsCappedInPixels) {
  const float side = SvgLimits::kMaxSide;
  content.write("big.svg", halves(side, side / 2));
  // Four times the largest side would go past the pixel limit, so the limit decides the raster's
  // size. The declared size is untouched, and the 2:1 shape is kept: the height comes out at half
  // the capped width.
  TextureCache::instance().setScale(4);
  RefPtr<Texture> t = TextureCache::instance().get("big.png");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->width(), static_cast<int>(side));
  EXPECT_EQ(t->pixelWidth(), SvgLimits::kMaxPixelSide);
  EXPECT_EQ(t->pixelHeight(), SvgLimits::kMaxPixelSide / 2);
}

// Every picture the game ships is an SVG that loads, at the size it says, at two scales.
TEST(ShippedSvg, EveryPictureLoadsAtItsDeclaredSize) {
  // Counts the pictures so that an empty or wrong assets folder fails at the end instead of
  // passing with nothing tested.
  int checked = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(ATELIER_ASSETS)) {
    if (entry.path().extension() != ".svg") continue;
    SCOPED_TRACE(entry.path().string());
    std::ifstream in(entry.path(), std::ios::binary);
    // The extra parentheses around the first iterator matter: without them C++ would read this
    // line as the declaration of a function.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    float w = 0, h = 0;
    std::string error;
    ASSERT_TRUE(readSvgSize(text.data(), text.size(), w, h, error)) << error;
    for (float scale : {1.0f, 1.6875f}) {
      // This goes straight to the rasteriser, past both caches, so each scale is really drawn. The
      // surface belongs to the caller and is freed below. A side of 10 points at 1.6875 comes to
      // 16.875 and is rounded up to 17 pixels.
      SDL_Surface* s = rasterizeSvg(text.data(), text.size(), scale, error);
      ASSERT_NE(s, nullptr) << error;
      EXPECT_EQ(s->w, static_cast<int>(std::ceil(w * scale)));
      EXPECT_EQ(s->h, static_cast<int>(std::ceil(h * scale)));
      SDL_FreeSurface(s);
    }
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

// A screen built again (or the game launched again) finds its pictures rasterised already; an
// edited file, or another scale, is rasterised anew; past the budget the oldest go.
TEST_F(SvgTest, RastersAreKeptAcrossScreensByTheirSourceAndScale) {
  // The fixture resets only the texture cache. Rasters outlive it, so without this the count of
  // three below could include those of earlier tests.
  RasterCache::instance().clear();
  content.write("kept.svg", halves(40, 20));
  TextureCache& cache = TextureCache::instance();
  // A bare pointer is enough: the raster cache keeps the surface alive once the texture is gone,
  // and the same address later shows that nothing was drawn again.
  SDL_Surface* first = cache.get("kept.png")->surface();
  cache.clear();  // the next screen
  EXPECT_EQ(cache.get("kept.png")->surface(), first);
  cache.clear();
  cache.setScale(2);
  EXPECT_NE(cache.get("kept.png")->surface(), first);
  cache.clear();
  cache.setScale(1);
  // The name and the scale are the same as at first, only the contents differ. A height of 22
  // proves that the old raster was not reused.
  content.write("kept.svg", halves(40, 22));
  EXPECT_EQ(cache.get("kept.png")->pixelHeight(), 22);
  // The three are 40 x 20 at scale 1, the same at scale 2, and 40 x 22 at scale 1. The repeated
  // get added none.
  EXPECT_EQ(RasterCache::instance().size(), 3u);

  RasterCache& rasters = RasterCache::instance();
  rasters.clear();
  const int side = 2048;  // 16 MiB each
  std::vector<SDL_Surface*> made;
  // Six surfaces of 2048 x 2048 x 4 bytes come to 96 MiB, and the test needs that to be more than
  // the budget. If the budget is raised that far, more of them are needed.
  for (int i = 0; i < 6; ++i) {
    made.push_back(SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_ARGB8888));
    ASSERT_TRUE(made.back());
    // The test holds on to its own references until the end, so the pointers it compares stay
    // valid even for a surface that the cache has dropped.
    rasters.keep("picture " + std::to_string(i), 1, made.back(), {});
  }
  EXPECT_LE(rasters.bytes(), RasterCache::kBudgetBytes);
  EXPECT_EQ(rasters.find("picture 0", 1).pixels, nullptr);  // the oldest went
  RasterCache::Raster last = rasters.find("picture 5", 1);
  EXPECT_EQ(last.pixels, made.back());
  SDL_FreeSurface(last.pixels);  // find gave a reference of its own
  for (SDL_Surface* s : made)
    SDL_FreeSurface(s);
  rasters.clear();
}

#ifdef __GLIBC__
// The rasteriser reads scratch memory it never wrote for some strokes (the photograph frame's
// dashed rounded border at the 480 x 720 scale among them). Whatever was in the heap before, the
// picture comes out the same.
TEST(ShippedSvg, APictureIsTheSameWhateverTheHeapHeldBefore) {
  std::ifstream in(std::string(ATELIER_ASSETS) + "/res/captureFrame.svg", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A missing file would read as an empty text, so this stops the test with a clear failure first.
  ASSERT_FALSE(text.empty());
  std::vector<std::string> drawn;
  // 0x55 and 0xaa are complements, so between them each bit of a fresh block is once 0 and once 1.
  // The third value is a different mixture.
  for (int scribble : {0x55, 0xaa, 0x0f}) {
    SCOPED_TRACE(scribble);
    mallopt(M_PERTURB, scribble);  // fresh blocks come filled with this byte's complement
    std::string error;
    SDL_Surface* s = rasterizeSvg(text.data(), text.size(), 0.75f, error);
    // Switched off before the assertion below, which may leave the test at once and would
    // otherwise leave the filling on for later tests.
    mallopt(M_PERTURB, 0);
    ASSERT_NE(s, nullptr) << error;
    const char* pixels = static_cast<const char*>(s->pixels);
    // Copies the bytes of all rows, since the surface is freed before the comparison. The cast
    // makes the product a size_t rather than an int.
    drawn.emplace_back(pixels, pixels + static_cast<size_t>(s->pitch) * s->h);
    SDL_FreeSurface(s);
  }
  EXPECT_EQ(drawn[0], drawn[1]);
  EXPECT_EQ(drawn[0], drawn[2]);
}
#endif
