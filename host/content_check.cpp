/*
 * Collects the picture names found in the content's node and particle files and reports those that
 * no file provides. checkContent() lists the files below the root, sorts them and hands each
 * ".csb" or ".plist" to its reader; both readers add to one map keyed by picture name.
 * runContentCheck() sets the root and search paths first, because the lookups depend on them, and
 * turns the report into an exit code.
 */
#include "host/content_check.h"

#include <jansson.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "engine/files.h"
#include "engine/plist.h"
#include "engine/texture.h"
#include "game/app/AppDelegate.h"

namespace host {
namespace {
namespace fs = std::filesystem;

// Picture name -> the first file naming it, and whether a file provides it.
struct Found {
  std::string namedBy;
  bool provided = false;
};
using Pictures = std::map<std::string, Found>;

// The first file to name a picture stays in namedBy, but one successful lookup is enough to mark
// it provided: a picture lying beside one particle file counts as found even if another file names
// it from elsewhere.
void name(Pictures& pictures, const std::string& picture, const std::string& by, bool provided) {
  auto [it, fresh] = pictures.try_emplace(picture, Found{by, provided});
  if (!fresh) it->second.provided |= provided;
}

void namePicture(Pictures& pictures, const std::string& picture, const std::string& by) {
  if (!picture.empty()) name(pictures, picture, by, !engine::TextureCache::pathOf(picture).empty());
}

// Sprites' "image" fields and texture tracks' key values, anywhere in the document.
void walkNodeFile(const json_t* value, Pictures& pictures, const std::string& by) {
  if (json_is_array(value)) {
    size_t i;
    const json_t* item;
    json_array_foreach(value, i, item) walkNodeFile(item, pictures, by);
    return;
  }
  if (!json_is_object(value)) return;
  if (const char* image = json_string_value(json_object_get(value, "image")))
    namePicture(pictures, image, by);
  const char* property = json_string_value(json_object_get(value, "property"));
  const json_t* keys = json_object_get(value, "keys");
  if (property && std::string(property) == "texture" && json_is_array(keys)) {
    size_t i;
    const json_t* key;
    json_array_foreach(keys, i, key) {
      // The picture is the second element of a key. Jansson returns null for a key that is no
      // array, is too short or holds no string there, so such keys are passed over.
      if (const char* picture = json_string_value(json_array_get(key, 1)))
        namePicture(pictures, picture, by);
    }
  }
  const char* member;
  const json_t* child;
  // Jansson's object iteration takes a non-const pointer; the walk itself changes nothing.
  json_object_foreach(const_cast<json_t*>(value), member, child) walkNodeFile(child, pictures, by);
}

void readNodeFile(const fs::path& path, Pictures& pictures, const std::string& by) {
  json_t* doc = json_load_file(path.c_str(), 0, nullptr);
  // A failed load gives null, which the walk ignores and json_decref accepts.
  walkNodeFile(doc, pictures, by);
  json_decref(doc);
}

// A particle file's picture is looked for beside it, then as a content name of its own.
void readParticleFile(const fs::path& path, Pictures& pictures, const std::string& by) {
  engine::PlistDict dict;
  std::string reason;
  if (!engine::readPlistDict(path.string(), dict, reason)) return;
  auto it = dict.find("textureFileName");
  if (it == dict.end() || it->second.type != engine::PlistValue::String) return;
  const std::string& picture = it->second.text;
  if (picture.empty()) return;
  std::error_code ec;
  fs::path beside = path.parent_path() / picture;
  // A ".png" name is also met by an ".svg" of the same stem in that folder: "dot.png" by
  // "dot.svg". replace_extension changes `beside` itself, which is why the plain path is built
  // again below.
  bool drawnBeside = fs::is_regular_file(beside.replace_extension(".svg"), ec) &&
                     fs::path(picture).extension() == ".png";
  // Joining a folder with a name that starts with a slash would drop the folder, so such a name
  // goes to the content lookup instead.
  if (picture.front() != '/' &&
      (fs::is_regular_file(path.parent_path() / picture, ec) || drawnBeside))
    return name(pictures, picture, by, true);
  namePicture(pictures, picture, by);
}
}  // namespace

ContentReport checkContent() {
  Pictures pictures;
  const fs::path root = engine::Files::instance().root();
  std::vector<fs::path> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (it->is_regular_file(ec)) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());  // the same report on every machine
  for (const fs::path& path : files) {
    std::string by = fs::relative(path, root, ec).string();
    if (path.extension() == ".csb") readNodeFile(path, pictures, by);
    if (path.extension() == ".plist") readParticleFile(path, pictures, by);
  }
  ContentReport report;
  // The map holds a name once however many files use it, so three files naming one picture add one
  // to the total.
  report.named = pictures.size();
  for (const auto& [picture, found] : pictures) {
    if (!found.provided) report.missing.push_back({picture, found.namedBy});
  }
  return report;
}

int runContentCheck(const std::string& assets) {
  engine::Files& files = engine::Files::instance();
  files.setRoot(assets.empty() ? ATELIER_ASSETS : assets);
  for (const char* path : kContentSearchPaths)
    files.addSearchPath(path);
  return printContentReport(checkContent(), stdout);
}

int printContentReport(const ContentReport& report, FILE* out) {
  for (const ContentGap& gap : report.missing)
    std::fprintf(out, "no picture: %s (named by %s)\n", gap.picture.c_str(), gap.namedBy.c_str());
  std::fprintf(out, "%zu of %zu pictures named by content have no file\n", report.missing.size(),
               report.named);
  return report.missing.empty() ? 0 : 1;
}

}  // namespace host
