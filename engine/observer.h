#pragma once
// Every outward effect of the game is also reported as one observation: a scene entered, a
// bridge message sent, a sound played or stopped, a setting written, an animation played, a URL
// opened, an HTTP request, a capture written, the exit. Hosts log them; tests assert on them.
#include <functional>
#include <string>

namespace engine {

struct Observation {
  std::string kind;    // "scene", "sent", "effect", "music", "setting", "played", ...
  std::string name;    // the scene class, message name, file, key, animation, URL ...
  std::string detail;  // parameters, value, or "" when there are none
};

using Observer = std::function<void(const Observation&)>;

void setObserver(Observer observer);  // an empty function removes it
void observe(std::string kind, std::string name, std::string detail = "");

// A picture, sound or node file asked for and not found: a "missing" observation whose detail
// says what was asked for ("picture", "sound", "node file"), once per name and kind per run, so
// that a content author can play a screen and read what it still lacks.
void observeMissing(const std::string& name, const char* what);
// Forgets what was observed missing, so that each test starts from a fresh run's state.
void forgetMissing();

}  // namespace engine
