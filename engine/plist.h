#pragma once
// Property lists in their XML form, as particle files are written: the top-level dictionary read
// into a flat map of key to value. Nested dictionaries, arrays, data and dates are kept only as
// the name of their element, which is enough for a flat format to say that a key has the wrong
// type.
#include <map>
#include <string>
#include <string_view>

namespace engine {

struct PlistValue {
  enum Type { Number, String, Bool, Other } type = Other;
  double number = 0;    // <real> and <integer>
  std::string text;     // <string>
  bool flag = false;    // <true/> and <false/>
  std::string element;  // the element it came from: "real", "string", "array", ...
};

using PlistDict = std::map<std::string, PlistValue>;

// Reads the top-level <dict> of a plist document. False, with a reason ready for a log line,
// when the text is not XML, its root is not <plist> holding a <dict>, or the dict holds a key
// without a value, a value without a key, a key twice, or a number that does not parse.
bool parsePlistDict(std::string_view text, PlistDict& out, std::string& reason);

// The same for a content file found through Files; a missing file is a reason too. Each text's
// dict is kept once parsed, so reading the same file again does not parse it again.
bool readPlistDict(const std::string& file, PlistDict& out, std::string& reason);

}  // namespace engine
