#pragma once
// `atelier --check-content`: every picture that the node files and particle files under the
// content root name, looked up as the game looks it up, and the ones no file provides.
#include <cstdio>
#include <string>
#include <vector>

namespace host {

struct ContentGap {
  std::string picture;  // as the content names it
  std::string namedBy;  // the first content file naming it, relative to the root
};

struct ContentReport {
  size_t named = 0;  // distinct pictures named
  std::vector<ContentGap> missing;
};

// Reads every ".csb" and ".plist" below the root that Files is set to (search paths included).
ContentReport checkContent();

// Sets the content root (the --assets folder, or the game's own) and its search paths, checks
// it and prints the report: the exit code of `atelier --check-content`.
int runContentCheck(const std::string& assets);

// Prints the report (one line per missing picture, then a total) and returns the exit code:
// 0 when nothing is missing, 1 otherwise.
int printContentReport(const ContentReport& report, FILE* out);

}  // namespace host
