#pragma once
// The command line of the atelier binary.
#include <cstdint>
#include <optional>
#include <string>

namespace host {

struct Options {
  bool headless = false;
  std::string scenario;           // --scenario FILE
  std::string events;             // --events FILE: observations as JSON lines
  std::string shots;              // --shots DIR: where relative shot files go
  std::string data;               // --data DIR: the writable folder (settings, photographs)
  uint64_t seed = 1;              // --seed N
  int width = 640, height = 960;  // --size WxH: the screen in pixels
  bool sizeGiven = false;
  int bannerHeight = -1;        // --banner-height N: -1 = the host's default
  std::string view;             // --view FILE: show a node file instead of the game
  std::string play;             // --play ANIM: with --view, play this animation
  std::string assets;           // --assets DIR: the content root
  bool drawEveryFrame = false;  // --draw-every-frame: headless draws frames nobody captures too
  bool networkTime = false;     // --network-time: headless frames keep to the wall clock while a
                                // request is on the network
  bool frameTimes = false;      // --frame-times: headless prints the longest frames' wall times
  bool checkContent = false;    // --check-content: list the pictures content names and lacks
  std::string monkeyLog;        // --monkey-log FILE: every command played, as a scenario
  bool help = false;            // --help, -h: the usage on stdout, and nothing else done
};

const char* usage();

// Reads argv; on a bad flag returns nothing and sets error to one line naming it (and, for a
// bad value, the form and range wanted). Every flag that takes a value takes it as the next
// argument or after '=' in its own; an empty value is no value.
std::optional<Options> parseOptions(int argc, char** argv, std::string& error);

}  // namespace host
