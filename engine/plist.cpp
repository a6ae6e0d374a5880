#include "engine/plist.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <pugixml.hpp>
#include <unordered_map>

#include "engine/files.h"

namespace engine {
namespace {

std::string trimmed(const char* s) {
  std::string_view v(s);
  size_t first = v.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return "";
  size_t last = v.find_last_not_of(" \t\r\n");
  return std::string(v.substr(first, last - first + 1));
}

// The whole text must be the number: "12abc" is as wrong as "abc".
bool parseNumber(const std::string& text, bool integer, double& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  if (integer) {
    long long i = std::strtoll(text.c_str(), &end, 10);
    out = static_cast<double>(i);
  } else {
    out = std::strtod(text.c_str(), &end);
  }
  return errno == 0 && end == text.c_str() + text.size();
}

bool readValue(const pugi::xml_node& node, PlistValue& out, std::string& reason) {
  std::string name = node.name();
  out = PlistValue{};
  out.element = name;
  if (name == "real" || name == "integer") {
    std::string text = trimmed(node.child_value());
    if (!parseNumber(text, name == "integer", out.number)) {
      reason = "<" + name + "> holds \"" + text + "\", not a number";
      return false;
    }
    out.type = PlistValue::Number;
  } else if (name == "string") {
    out.type = PlistValue::String;
    out.text = node.child_value();
  } else if (name == "true" || name == "false") {
    out.type = PlistValue::Bool;
    out.flag = name == "true";
  }
  return true;
}

size_t lineAt(std::string_view text, ptrdiff_t offset) {
  size_t end = std::min(text.size(), static_cast<size_t>(std::max<ptrdiff_t>(offset, 0)));
  return 1 + std::count(text.begin(), text.begin() + static_cast<ptrdiff_t>(end), '\n');
}

bool fail(std::string& reason, std::string why) {
  reason = std::move(why);
  return false;
}

// Keys and values alternate; anything between them (comments, text) is not an element and is
// skipped.
bool readEntries(const pugi::xml_node& dict, PlistDict& out, std::string& reason) {
  std::string key;
  bool haveKey = false;
  for (pugi::xml_node n = dict.first_child(); n; n = n.next_sibling()) {
    if (n.type() != pugi::node_element) continue;
    std::string name = n.name();
    if (name == "key") {
      if (haveKey) return fail(reason, "key \"" + key + "\" has no value");
      key = n.child_value();
      haveKey = true;
      continue;
    }
    if (!haveKey) return fail(reason, "a <" + name + "> without a key");
    haveKey = false;
    PlistValue value;
    if (!readValue(n, value, reason)) return fail(reason, "\"" + key + "\": " + reason);
    if (!out.emplace(key, std::move(value)).second)
      return fail(reason, "key \"" + key + "\" appears twice");
  }
  return !haveKey || fail(reason, "key \"" + key + "\" has no value");
}

pugi::xml_node firstElement(const pugi::xml_node& parent) {
  pugi::xml_node n = parent.first_child();
  while (n && n.type() != pugi::node_element)
    n = n.next_sibling();
  return n;
}

}  // namespace

bool parsePlistDict(std::string_view text, PlistDict& out, std::string& reason) {
  out.clear();
  pugi::xml_document doc;
  pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
  if (!parsed)
    return fail(reason, "malformed XML at line " + std::to_string(lineAt(text, parsed.offset)) +
                            ": " + parsed.description());
  pugi::xml_node root = doc.document_element();
  pugi::xml_node dict = firstElement(root);
  if (std::string(root.name()) != "plist" || std::string(dict.name()) != "dict")
    return fail(reason, "not a plist holding a dict");
  if (readEntries(dict, out, reason)) return true;
  out.clear();
  return false;
}

bool readPlistDict(const std::string& file, PlistDict& out, std::string& reason) {
  std::string text;
  if (!Files::instance().read(file, text)) {
    out.clear();
    return fail(reason, "file not found or unreadable");
  }
  // A screen makes a dozen effects, several from one file, and makes them all again each time
  // it is entered; parsing the XML was a fifth of entering a level. The dicts are kept by the
  // file's text, so an edited file is read afresh, and a handful of files is all a game has.
  static std::unordered_map<std::string, PlistDict> parsed;
  constexpr size_t kMaxParsed = 64;
  auto it = parsed.find(text);
  if (it == parsed.end()) {
    if (!parsePlistDict(text, out, reason)) return false;
    if (parsed.size() >= kMaxParsed) parsed.clear();
    parsed.emplace(std::move(text), out);
    return true;
  }
  out = it->second;
  return true;
}

}  // namespace engine
