#pragma once
// The promotion server's two documents and the checks that keep what they say harmless.
//
// The main document fills the more-apps corner, the exit document the exit panel's slots
// (assets/README.md, "Promotion documents"). Whatever a server sends, a package name only ever
// reaches a store link when it is a well-formed package name, and a picture name only ever
// names content below the search paths: an entry that fails either check is dropped and logged.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One promoted app: its store package name and the content name of its picture.
struct PromotedApp {
  std::string package;
  std::string picture;
  friend bool operator==(const PromotedApp&, const PromotedApp&) = default;
};

struct MainPromotion {
  std::optional<PromotedApp> ad;        // the promoted app of the corner
  std::vector<PromotedApp> thumbnails;  // the new apps' row, at most kMaxThumbnails
};

struct ExitPromotion {
  std::vector<PromotedApp> slots;  // at most kMaxSlots
};

inline constexpr size_t kMaxThumbnails = 4;
inline constexpr size_t kMaxSlots = 3;
// A document's body at most. A full one is a few kilobytes; parsing a much larger one would cost
// the menu frames (a megabyte of tiny JSON values takes a tenth of a second or so to parse).
inline constexpr size_t kMaxDocumentBytes = 64 << 10;

// False, with `reason` for the log, when the body is not such a document at all; bad entries of
// a good document are dropped (each logged) and the rest is kept.
bool parseMainPromotion(std::string_view body, MainPromotion& out, std::string& reason);
bool parseExitPromotion(std::string_view body, ExitPromotion& out, std::string& reason);

// Dot-separated segments (two or more) of letters, digits and underscores, each starting with a
// letter: "org.example.paint_box".
bool isPackageName(std::string_view name);
// A relative name below the content root: segments of letters, digits, '-', '_' and '.',
// separated by single '/', none of them "." or "..".
bool isContentName(std::string_view name);

// "market://details?id=" followed by the package name.
std::string storeLink(const std::string& package);
// The address of one document: the server's base address, then "/main.json" or "/exit.json".
std::string promotionUrl(std::string_view server, std::string_view document);
