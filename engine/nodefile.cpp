/*
 * Builds a tree of nodes from a JSON file. Each object is first read into checked optional fields
 * through a table of rules; then the node is created, filled with embedded and own children, and
 * last given its fields. Loader holds the state of one load: the parsed documents and the stack of
 * files being built, which names the file in messages and reveals loops. A wrong field or an
 * unreadable node file makes the whole load return null, while a loop or too deep a chain only
 * leaves that content out.
 */
#include "engine/nodefile.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "engine/files.h"
#include "engine/jsonfile.h"
#include "engine/label.h"
#include "engine/log.h"
#include "engine/particles.h"
#include "engine/sprite.h"

namespace engine {
namespace {

// Deep enough for any real screen, shallow enough to stop a runaway chain early.
constexpr size_t kMaxEmbedDepth = 16;

// A particle file that is missing or broken is logged and gives an empty system, the way a
// missing picture gives a greybox: the screen still builds. The system emits as soon as it
// enters the running scene; code that wants it quiet stops it.
RefPtr<Node> makeParticleNode(const std::string& file) {
  return ParticleSystem::create(file);
}

// Every field a node may give, read and checked before anything is built.
struct NodeFields {
  std::optional<std::string> name, type, image, file, label, text;
  std::optional<float> fontSize;
  std::optional<Vec2> position, anchor, scale;
  std::optional<Size> size;
  std::optional<float> rotation, globalZ;
  std::optional<int> opacity, z, tag;
  std::optional<bool> visible;
  std::optional<uint32_t> color;
  // Borrowed from a document in the Loader's docs_, so it is valid only as long as that Loader.
  const json_t* children = nullptr;
};

bool readString(const json_t* v, std::optional<std::string>& out) {
  if (!json_is_string(v)) return false;
  out = json_string_value(v);
  return true;
}

bool readType(const json_t* v, std::optional<std::string>& out) {
  if (!readString(v, out)) return false;
  return *out == "node" || *out == "sprite" || *out == "particle" || *out == "label";
}

bool readVec2(const json_t* v, std::optional<Vec2>& out) {
  Vec2 p;
  if (!jsonVec2(v, p)) return false;
  out = p;
  return true;
}

bool readScale(const json_t* v, std::optional<Vec2>& out) {
  Vec2 s;
  if (!jsonScale(v, s)) return false;
  out = s;
  return true;
}

bool readSize(const json_t* v, std::optional<Size>& out) {
  Vec2 s;
  if (!jsonVec2(v, s) || s.x < 0 || s.y < 0) return false;
  out = Size{s.x, s.y};
  return true;
}

bool readFloat(const json_t* v, std::optional<float>& out) {
  float f;
  if (!jsonNumber(v, f)) return false;
  out = f;
  return true;
}

bool readInt(const json_t* v, std::optional<int>& out) {
  if (!json_is_integer(v)) return false;
  json_int_t i = json_integer_value(v);
  // json_int_t can be wider than int, so check the range before narrowing. A number written as 3.0
  // is a real to the JSON library and is refused above.
  if (i < INT_MIN || i > INT_MAX) return false;
  out = static_cast<int>(i);
  return true;
}

bool readOpacity(const json_t* v, std::optional<int>& out) {
  float f;
  if (!jsonNumber(v, f) || f < 0 || f > 255) return false;
  // Fractions are accepted and rounded to the nearest step: 127.5 becomes 128. The range is
  // checked before rounding, so 255.2 is refused.
  out = static_cast<int>(std::lround(f));
  return true;
}

bool readBool(const json_t* v, std::optional<bool>& out) {
  if (!json_is_boolean(v)) return false;
  out = json_is_true(v);
  return true;
}

bool readColor(const json_t* v, std::optional<uint32_t>& out) {
  const char* s = json_string_value(v);
  if (!s || std::strlen(s) != 7 || s[0] != '#') return false;
  // strtoul stops quietly at a bad character and accepts signs and spaces, so each of the six
  // digits is checked first. "#ff8000" gives 0xff8000, red in the highest byte.
  if (!std::all_of(s + 1, s + 7,
                   [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
    return false;
  out = static_cast<uint32_t>(std::strtoul(s + 1, nullptr, 16));
  return true;
}

// One accepted key: how to read it, and the words that complete the message "must be ..." when the
// reader returns false. The readers capture nothing, so plain function pointers suffice.
struct FieldRule {
  const char* key;
  const char* expected;
  bool (*read)(const json_t* value, NodeFields& out);
};

// To add a field, give NodeFields a member, add a row here and apply the value in applyFields or
// where the node is built. The order of rows decides which of several wrong fields is reported.
const FieldRule kFieldRules[] = {
    {"name", "a string", [](const json_t* v, NodeFields& f) { return readString(v, f.name); }},
    {"type", "\"node\", \"sprite\", \"particle\" or \"label\"",
     [](const json_t* v, NodeFields& f) { return readType(v, f.type); }},
    {"image", "a string", [](const json_t* v, NodeFields& f) { return readString(v, f.image); }},
    {"file", "a string", [](const json_t* v, NodeFields& f) { return readString(v, f.file); }},
    {"label", "a string", [](const json_t* v, NodeFields& f) { return readString(v, f.label); }},
    {"text", "a string", [](const json_t* v, NodeFields& f) { return readString(v, f.text); }},
    {"fontSize", "a number of points",
     [](const json_t* v, NodeFields& f) { return readFloat(v, f.fontSize); }},
    {"position", "[x, y]", [](const json_t* v, NodeFields& f) { return readVec2(v, f.position); }},
    {"anchor", "[x, y]", [](const json_t* v, NodeFields& f) { return readVec2(v, f.anchor); }},
    {"scale", "a number or [sx, sy]",
     [](const json_t* v, NodeFields& f) { return readScale(v, f.scale); }},
    {"size", "[width, height], both >= 0",
     [](const json_t* v, NodeFields& f) { return readSize(v, f.size); }},
    {"rotation", "a number",
     [](const json_t* v, NodeFields& f) { return readFloat(v, f.rotation); }},
    {"globalZ", "a number", [](const json_t* v, NodeFields& f) { return readFloat(v, f.globalZ); }},
    {"opacity", "a number from 0 to 255",
     [](const json_t* v, NodeFields& f) { return readOpacity(v, f.opacity); }},
    {"z", "an integer", [](const json_t* v, NodeFields& f) { return readInt(v, f.z); }},
    {"tag", "an integer", [](const json_t* v, NodeFields& f) { return readInt(v, f.tag); }},
    {"visible", "true or false",
     [](const json_t* v, NodeFields& f) { return readBool(v, f.visible); }},
    {"color", "a string \"#rrggbb\"",
     [](const json_t* v, NodeFields& f) { return readColor(v, f.color); }},
    {"children", "an array",
     [](const json_t* v, NodeFields& f) {
       f.children = v;
       return json_is_array(v);
     }},
};

// How log lines name a node: by its name when it has one, else by where it sits.
std::string describe(const json_t* obj, const std::string& where) {
  // json_string_value gives null both for a missing name and for one that is not a string, so a
  // badly typed name falls back to the place.
  const char* name = json_string_value(json_object_get(obj, "name"));
  return name ? "node \"" + std::string(name) + "\"" : where;
}

RefPtr<Node> createNode(const NodeFields& f) {
  // An optional without a value equals no string, so a node that gives no type falls through to
  // the plain node at the end.
  if (f.type == "sprite") return Sprite::create();
  if (f.type == "particle") return makeParticleNode(f.file.value_or(""));
  if (f.type == "label") return Label::create();
  return Node::create();
}

void applySpriteFields(Sprite* sprite, const NodeFields& f) {
  if (f.image) sprite->setTexture(*f.image);
  if (f.color) sprite->setColor(*f.color);
  if (f.label) sprite->setLabel(*f.label);
}

void applyLabelFields(Label* label, const NodeFields& f) {
  if (f.text) label->setText(*f.text);
  if (f.fontSize) label->setFontSize(*f.fontSize);
  if (f.color) label->setColor(*f.color);
}

// Runs after the embedded content, so that the node's own size wins over the embedded root's,
// and after the picture, so that it wins over the picture's size too.
void applyFields(Node* node, const NodeFields& f) {
  // Fields meant for another kind of node are checked but have no effect: an image on a plain node
  // changes nothing.
  if (auto* sprite = dynamic_cast<Sprite*>(node)) applySpriteFields(sprite, f);
  if (auto* label = dynamic_cast<Label*>(node)) applyLabelFields(label, f);
  if (f.position) node->setPosition(*f.position);
  if (f.size) node->setContentSize(*f.size);
  if (f.anchor) node->setAnchor(*f.anchor);
  if (f.scale) node->setScale(f.scale->x, f.scale->y);
  if (f.rotation) node->setRotation(*f.rotation);
  if (f.opacity) node->setOpacity(*f.opacity);
  if (f.visible) node->setVisible(*f.visible);
  // The node has no parent yet, so this only stores the value; addChildren passes it on when it
  // attaches the node.
  if (f.z) node->setLocalZOrder(*f.z);
  if (f.globalZ) node->setGlobalZOrder(*f.globalZ);
  if (f.tag) node->setTag(*f.tag);
}

// A loop may spell a name differently; log lines are keyed by the same identity, so that a
// broken file is reported once however many screens read or embed it.
std::string identity(const std::string& file) {
  return Files::instance().identity(file);
}

// The state of a single load. chain_ and keys_ grow and shrink together, and chain_ must not be
// empty while nodes are built, because fail() and stopsEmbedding() take the current file from its
// end.
class Loader {
 public:
  explicit Loader(const std::string& file) : file_(file) {}
  RefPtr<Node> load();

 private:
  const json_t* rootOf(const std::string& file, const std::string& context);
  RefPtr<Node> build(const json_t* obj, const std::string& fallbackName, const std::string& who);
  bool parseFields(const json_t* obj, NodeFields& f, const std::string& who);
  bool fill(Node* node, const NodeFields& f, const std::string& who);
  bool embed(Node* node, const std::string& file, const std::string& who);
  bool stopsEmbedding(const std::string& file, const std::string& who) const;
  bool addChildren(Node* node, const json_t* children, const std::string& who);
  bool fail(const std::string& what) const;

  std::string file_;
  std::vector<std::string> chain_;  // files being built, outermost first
  std::vector<std::string> keys_;   // the same files, resolved, to recognise a loop
  // Keyed by the name as written. Keeps the parsed documents alive for the pointers into them, and
  // lets a file embedded several times be parsed once per load.
  std::map<std::string, Json> docs_;
};

RefPtr<Node> Loader::load() {
  const json_t* root = rootOf(file_, "");
  if (!root) return nullptr;
  // Must be set before build(), which reports errors against the last file in the chain.
  chain_ = {file_};
  keys_ = {identity(file_)};
  return build(root, fileStem(file_), describe(root, "the root node"));
}

const json_t* Loader::rootOf(const std::string& file, const std::string& context) {
  auto it = docs_.find(file);
  if (it == docs_.end()) {
    std::string reason;
    Json doc = readJsonObject(file, reason);
    if (!doc) {
      // A failed read is not stored, so a further use tries again, but logOnce keeps the message
      // from repeating. The context says who embedded the file and is empty for the outermost one.
      logOnce(identity(file), "nodefile: %s: %s%s", file.c_str(), reason.c_str(), context.c_str());
      return nullptr;
    }
    it = docs_.emplace(file, std::move(doc)).first;
  }
  const json_t* root = json_object_get(it->second.get(), "root");
  if (!json_is_object(root)) {
    logOnce(identity(file), "nodefile: %s: \"root\" is missing or not an object%s", file.c_str(),
            context.c_str());
    return nullptr;
  }
  return root;
}

RefPtr<Node> Loader::build(const json_t* obj, const std::string& fallbackName,
                           const std::string& who) {
  NodeFields f;
  // Parsing comes first, so a wrong field is found before this node is created. A failure further
  // down discards the partly built node with its last reference.
  if (!parseFields(obj, f, who)) return nullptr;
  RefPtr<Node> node = createNode(f);
  node->setName(f.name.value_or(fallbackName));
  if (!fill(node.get(), f, who)) return nullptr;
  applyFields(node.get(), f);
  return node;
}

bool Loader::parseFields(const json_t* obj, NodeFields& f, const std::string& who) {
  for (const FieldRule& rule : kFieldRules) {
    const json_t* value = json_object_get(obj, rule.key);
    // Only keys in the table are looked up; others pass without a message. A key given as JSON
    // null is still present and goes to its reader.
    if (value && !rule.read(value, f))
      return fail(who + ": \"" + rule.key + "\" must be " + rule.expected);
  }
  return true;
}

// The node's content: the embedded file's children first, then its own.
bool Loader::fill(Node* node, const NodeFields& f, const std::string& who) {
  // On a particle node the file names the effect, which createNode has already used, so it is not
  // embedded here. Embedded children go in first and so are drawn below own children of equal z.
  if (f.file && f.type != "particle" && !embed(node, *f.file, who)) return false;
  return !f.children || addChildren(node, f.children, who);
}

bool Loader::embed(Node* node, const std::string& file, const std::string& who) {
  // Returning true lets the caller carry on without this content.
  if (stopsEmbedding(file, who)) return true;
  const json_t* root = rootOf(file, " (embedded by " + chain_.back() + ", " + who + ")");
  // Unlike a loop, an embedded file that cannot be read fails the whole load.
  if (!root) return false;
  // From here on, errors are logged against the embedded file rather than the one that embeds it.
  chain_.push_back(file);
  keys_.push_back(identity(file));
  NodeFields inner;
  // The embedded root lends its children, any file it embeds itself and its size. Its name,
  // position and look are checked like any others but not passed on, since applyFields never sees
  // inner.
  bool ok = parseFields(root, inner, describe(root, "the root node")) && fill(node, inner, who);
  // Set after the nested fill, so the outer file wins: if this root says 200x50 and a file it
  // embeds says 100x100, the node gets 200x50. The embedding node's own size is applied later
  // still.
  if (ok && inner.size) node->setContentSize(*inner.size);
  // Reached on failure too, so the chain matches the file being built again whatever the result.
  chain_.pop_back();
  keys_.pop_back();
  return ok;
}

// A loop or an overlong chain is logged and the node left without the embedded content, so
// the rest of the screen still builds.
bool Loader::stopsEmbedding(const std::string& file, const std::string& who) const {
  const std::string& at = chain_.back();
  // Identities are compared rather than spellings. If a embeds b and b embeds a, the second a is
  // refused and the message shows "a > b > a".
  if (std::find(keys_.begin(), keys_.end(), identity(file)) != keys_.end()) {
    std::string loop;
    for (const std::string& f : chain_)
      loop += f + " > ";
    logOnce(identity(at), "nodefile: %s: %s embeds %s, which loops (%s%s); not embedded",
            at.c_str(), who.c_str(), file.c_str(), loop.c_str(), file.c_str());
    return true;
  }
  // The outermost file counts, so the sixteenth file in a chain is still built and a seventeenth
  // is refused.
  if (chain_.size() < kMaxEmbedDepth) return false;
  logOnce(identity(at), "nodefile: %s: %s embeds %s, deeper than %zu files; not embedded",
          at.c_str(), who.c_str(), file.c_str(), kMaxEmbedDepth);
  return true;
}

bool Loader::addChildren(Node* node, const json_t* children, const std::string& who) {
  for (size_t i = 0; i < json_array_size(children); ++i) {
    const json_t* obj = json_array_get(children, i);
    // Places nest through who, giving for example: child 2 of node "panel". describe() uses this
    // text when the child has no usable name.
    std::string where = "child " + std::to_string(i) + " of " + who;
    if (!json_is_object(obj)) return fail(where + " is not an object");
    // Children must be named; only the outermost root may go without, taking its file's stem.
    if (!json_object_get(obj, "name")) return fail(where + " has no name");
    RefPtr<Node> child = build(obj, "", describe(obj, where));
    if (!child) return false;
    // addChild overwrites the stored z with its argument, whose default is 0, so the value read
    // from the file must be handed back in.
    node->addChild(child, child->localZOrder());
  }
  return true;
}

bool Loader::fail(const std::string& what) const {
  // The key is the file alone, so after its first message further problems in the same file stay
  // silent until the keys are forgotten.
  logOnce(identity(chain_.back()), "nodefile: %s: %s", chain_.back().c_str(), what.c_str());
  return false;
}

}  // namespace

// Each call uses a new Loader, so parsed documents are shared within one load and released at its
// end. The result is null when the load fails, and the reason goes to the log.
RefPtr<Node> loadNode(const std::string& file) {
  return Loader(file).load();
}

}  // namespace engine
