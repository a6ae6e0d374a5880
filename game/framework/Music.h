#pragma once
// The sound manager mixed into every screen: effects, the background music and the on-screen
// sound button that turns the music on and off.
#include <string>

#include "engine/geometry.h"
#include "engine/menu.h"

class Music {
 public:
  // Copies "soundState" and "effectState" and sets the music volume from the first.
  Music();
  virtual ~Music() = default;

  // Plays at pitch 1, pan 0, gain 1, whatever the music flag says.
  unsigned playEffect(const std::string& file, bool loop = false);
  void stopAllEffect();
  void playbackGroundMusic(const std::string& file);
  void stopbackGroundMusic();
  void setbackGroundMusicVolume(float volume);

  void addSoundButton(float x, float y, engine::Node* layer);
  void addSoundButton(engine::Vec2 at, engine::Node* layer) { addSoundButton(at.x, at.y, layer); }
  void toggleSound();
  void showSoundBtn();
  void hideSoundBtn();

  bool musicOn = false;
  bool effectsOn = false;                        // kept as read; no playback depends on it
  engine::MenuItemImage* soundButton = nullptr;  // not owned: the screen's tree holds it
  engine::Menu* soundMenu = nullptr;             // not owned
};
