/*
 * Turns a promotion server's JSON into lists of apps and builds the addresses that go with them. A
 * body that is not a JSON object fails as a whole with a reason, while a bad entry is logged and
 * dropped and the rest still count. Package and picture names must pass isPackageName and
 * isContentName before they reach a result, so code that uses a parsed entry can rely on their
 * form.
 */
#include "game/promo/Promotion.h"

#include "engine/jsonfile.h"
#include "engine/log.h"

namespace {

constexpr size_t kMaxName = 255;
// Entries looked at in one list, good or bad: a server's list of a million bad entries costs no
// more work (and no more log lines) than this many.
constexpr size_t kMaxEntries = 16;

// Compares ASCII ranges directly, so the locale has no say and bytes of accented letters do not
// match.
bool isLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isWordChar(char c) {
  return isLetter(c) || (c >= '0' && c <= '9') || c == '_';
}

// A server's text in a log line: short, and nothing that could steer a terminal.
std::string shown(std::string_view text) {
  // Cuts at 60 bytes and adds dots only if something was cut. Each byte outside printable ASCII
  // becomes one question mark, so a two-byte UTF-8 letter shows as two.
  std::string out;
  for (char c : text.substr(0, 60))
    out += c >= ' ' && c <= '~' ? c : '?';
  return text.size() > 60 ? out + "..." : out;
}

// The app of one entry, or nothing (logged) when the entry is not a usable app.
std::optional<PromotedApp> readApp(const json_t* entry, const std::string& where) {
  // json_object_get gives null for a missing member and also for an entry that is not an object,
  // so both fall into the type check below.
  const json_t* package = json_object_get(entry, "package");
  const json_t* picture = json_object_get(entry, "picture");
  if (!json_is_string(package) || !json_is_string(picture)) {
    engine::log("promotion: dropped %s: it needs the texts \"package\" and \"picture\"",
                where.c_str());
    return std::nullopt;
  }
  PromotedApp app{json_string_value(package), json_string_value(picture)};
  if (!isPackageName(app.package)) {
    engine::log("promotion: dropped %s: \"%s\" is not a package name", where.c_str(),
                shown(app.package).c_str());
    return std::nullopt;
  }
  if (!isContentName(app.picture)) {
    engine::log("promotion: dropped %s: \"%s\" is not a content name", where.c_str(),
                shown(app.picture).c_str());
    return std::nullopt;
  }
  return app;
}

// The usable apps of an array member, at most `limit` of them.
std::vector<PromotedApp> readApps(const json_t* document, const char* member, size_t limit) {
  std::vector<PromotedApp> apps;
  const json_t* list = json_object_get(document, member);
  // A missing list is normal and gives no log line; a member of the wrong type does.
  if (!list) return apps;
  if (!json_is_array(list)) {
    engine::log("promotion: dropped \"%s\": it is not an array", member);
    return apps;
  }
  for (size_t i = 0; i < json_array_size(list); ++i) {
    // Tested before the next entry is read, so a list of exactly `limit` good apps ends without a
    // log line. Dropped entries do not use up the limit, only the kMaxEntries budget.
    if (apps.size() == limit) {
      engine::log("promotion: \"%s\" holds more than %zu apps; the rest are left out", member,
                  limit);
      break;
    }
    if (i == kMaxEntries) {
      engine::log("promotion: \"%s\" holds more than %zu entries; the rest are left out", member,
                  kMaxEntries);
      break;
    }
    // Names the entry by its place in the server's list, for example "slots[2]", counting dropped
    // ones too.
    std::string where = std::string(member) + "[" + std::to_string(i) + "]";
    if (auto app = readApp(json_array_get(list, i), where)) apps.push_back(*app);
  }
  return apps;
}

engine::Json parseObject(std::string_view body, std::string& reason) {
  json_error_t error;
  // The length is passed along, so the body needs no terminating zero. An object that repeats a
  // key is an error here and does not silently keep the last value.
  engine::Json json(json_loadb(body.data(), body.size(), JSON_REJECT_DUPLICATES, &error));
  if (!json) {
    reason = std::string("not JSON: ") + error.text;
  } else if (!json_is_object(json.get())) {
    reason = "not a JSON object";
    // Emptying the handle lets callers test for null alone, whichever way the parse failed.
    json.reset();
  }
  return json;
}

}  // namespace

// On false, `out` is left as it was and `reason` is set. True means only that the document was an
// object: the ad may be absent and the list empty.
bool parseMainPromotion(std::string_view body, MainPromotion& out, std::string& reason) {
  engine::Json json = parseObject(body, reason);
  if (!json) return false;
  // Clears what an earlier document left, since ad is assigned only when the new one has that
  // member.
  out = {};
  if (const json_t* ad = json_object_get(json.get(), "ad")) out.ad = readApp(ad, "ad");
  out.thumbnails = readApps(json.get(), "thumbnails", kMaxThumbnails);
  return true;
}

bool parseExitPromotion(std::string_view body, ExitPromotion& out, std::string& reason) {
  engine::Json json = parseObject(body, reason);
  if (!json) return false;
  out.slots = readApps(json.get(), "slots", kMaxSlots);
  return true;
}

// Needs two or more segments split by dots, each starting with a letter: "com.example" passes,
// while "example", "com..example" and "com.1example" fail.
bool isPackageName(std::string_view name) {
  if (name.empty() || name.size() > kMaxName) return false;
  size_t segments = 0;
  bool segmentStart = true;
  for (char c : name) {
    if (c == '.') {
      if (segmentStart) return false;  // empty segment
      segmentStart = true;
    } else if (segmentStart) {
      if (!isLetter(c)) return false;
      segmentStart = false;
      ++segments;
    } else if (!isWordChar(c)) {
      return false;
    }
  }
  // A segmentStart still set here means the name ended in a dot.
  return !segmentStart && segments >= 2;
}

// Accepts relative paths such as "promo/cat-1.png". The segment rule refuses a leading slash, a
// double slash and any "." or ".." step, so an accepted name cannot climb out of the folder it is
// joined to.
bool isContentName(std::string_view name) {
  if (name.empty() || name.size() > kMaxName) return false;
  size_t start = 0;
  // The <= matters for a trailing slash: "a/" leaves start at 2, equal to the size, and the empty
  // last segment is then refused. For "a", start also becomes 2 but exceeds the size, and the loop
  // ends.
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view segment = name.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    for (char c : segment) {
      if (!isWordChar(c) && c != '-' && c != '.') return false;
    }
    start = end + 1;
  }
  return true;
}

// The name is joined without escaping, so it should already have passed isPackageName, whose
// characters need none.
std::string storeLink(const std::string& package) {
  return "market://details?id=" + package;
}

std::string promotionUrl(std::string_view server, std::string_view document) {
  // Drops all trailing slashes so that exactly one separates the parts: "server//" and "main" give
  // "server/main.json".
  while (!server.empty() && server.back() == '/')
    server.remove_suffix(1);
  return std::string(server) + "/" + std::string(document) + ".json";
}
