/*
 * Wraps the audio engine and runs the sound button. The constructor loads the flags from the
 * settings; from then on musicOn decides whether background music may start, and toggleSound keeps
 * the flag, the stored setting, the volume and the button's picture in step. The button exists
 * only after addSoundButton, and the methods that use it do nothing before that.
 */
#include "game/framework/Music.h"

#include "engine/actions.h"
#include "engine/audio.h"
#include "engine/ease.h"
#include "engine/settings.h"
#include "game/app/SettingsKeys.h"

namespace {
const char* const kOn = "soundOn.png";
const char* const kOff = "soundOff.png";
}  // namespace

Music::Music() {
  auto& settings = engine::Settings::instance();
  // Without a stored value both flags read as off.
  musicOn = settings.getBool(keys::soundState, false);
  effectsOn = settings.getBool(keys::effectState, false);
  engine::Audio::instance().setBackgroundMusicVolume(musicOn ? 1.0f : 0.0f);
}

unsigned Music::playEffect(const std::string& file, bool loop) {
  return engine::Audio::instance().playEffect(file, loop, 1.0f, 0.0f, 1.0f);
}

void Music::stopAllEffect() {
  engine::Audio::instance().stopAllEffects();
}

void Music::playbackGroundMusic(const std::string& file) {
  // With the music off the request is not remembered, so a later toggleSound has no track from it
  // to make audible.
  if (musicOn) engine::Audio::instance().playBackgroundMusic(file, true);
}

void Music::stopbackGroundMusic() {
  if (musicOn) engine::Audio::instance().stopBackgroundMusic();
}

void Music::setbackGroundMusicVolume(float volume) {
  engine::Audio::instance().setBackgroundMusicVolume(volume);
}

void Music::addSoundButton(float x, float y, engine::Node* layer) {
  if (!layer) return;
  const char* image = musicOn ? kOn : kOff;
  auto button = engine::MenuItemImage::create(image, image, [this](engine::MenuItemImage* item) {
    // The callback captures this object, so the menu must not outlive it. The comparison lets only
    // the button added last toggle the sound.
    if (item == soundButton) toggleSound();
  });
  button->setName("sound");
  button->setPosition(x, y);
  auto menu = engine::Menu::create({button.get()});
  menu->setPosition(0, 0);
  layer->addChild(menu, 2);
  // The local references end with this method; these raw pointers last only as long as the layer's
  // tree keeps the nodes.
  soundButton = button.get();
  soundMenu = menu.get();
}

void Music::toggleSound() {
  bool touches = engine::Settings::instance().getBool(keys::touchState, true);
  if (soundButton) {
    soundButton->runAction(engine::sequence({engine::cubicInOut(engine::scaleTo(0.2f, 0.8f)),
                                             engine::cubicInOut(engine::scaleTo(0.2f, 1.0f))}));
  }
  // The button has already been given its press animation here, so with touches disabled it still
  // moves but changes nothing.
  if (!touches) return;
  musicOn = !musicOn;
  engine::Settings::instance().setBool(keys::soundState, musicOn);
  // Music is muted by volume and the track is not stopped, so turning it on again lets a running
  // track be heard without a restart.
  setbackGroundMusicVolume(musicOn ? 1.0f : 0.0f);
  if (soundButton) {
    soundButton->setNormalImage(musicOn ? kOn : kOff);
    soundButton->setSelectedImage(musicOn ? kOn : kOff);
  }
}

void Music::showSoundBtn() {
  if (!soundMenu) return;
  soundMenu->setVisible(true);
  soundMenu->setEnabled(true);
}

void Music::hideSoundBtn() {
  if (!soundMenu) return;
  soundMenu->setVisible(false);
  soundMenu->setEnabled(false);
}
