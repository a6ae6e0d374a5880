#pragma once
// What the window and the headless host share: the content and the writable folder, the
// settings, the observer feeding the event log, and launching the first scene.
#include <memory>
#include <string>

#include "host/event_log.h"
#include "host/options.h"
#include "platform/desktop/DesktopPlatform.h"

namespace host {

class Session {
 public:
  // Sets up content, data folder (a fresh temporary one when none is given), settings, seed and
  // the event log. ok() says whether the event file could be opened and the --shots folder made.
  // A silent session (headless) opens no sound device; audio calls are still observed.
  // bannerHeight: what the platform side reports for the banner (-1: it never answers).
  Session(const Options& options, bool silent, int bannerHeight);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool ok() const { return ok_; }
  EventLog& events() { return events_; }
  const std::string& dataDir() const { return dataDir_; }
  // Runs the first scene: the viewer's for --view, else the game's. False (with a line on
  // stderr) when there is nothing to run.
  bool launch();
  // Closes the game as the end of the process would and launches it again on the same data
  // folder and settings, up to its first frame (a scenario's `restart`).
  bool relaunch();
  // The other end of the game's message bridge.
  platform::DesktopPlatform& platform() { return *platform_; }

 private:
  const Options& options_;
  std::string tempDir_;
  std::string dataDir_;
  EventLog events_;
  std::unique_ptr<platform::DesktopPlatform> platform_;
  bool ok_ = true;
  bool silent_;
};

}  // namespace host
