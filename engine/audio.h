#pragma once
// Background music and sound effects on SDL_mixer. Sounds are optional content: a missing or
// undecodable file plays nothing and logs one line (once per file), and a missing device means
// silence, never an error to the caller. Headless runs open no device at all; the bookkeeping
// (music state, volume, effect ids) and the observations are the same either way.
//
// Observations, made on every call whether or not anything is heard:
//   "music"         name = file as passed, detail "loop" or ""
//   "music-stop"    name ""
//   "music-volume"  name = the volume after clamping, as text ("0.5")
//   "effect"        name = file as passed, detail "loop" or ""
//   "effect-stop"   name = the id
//   "effects-stop"  name ""
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct Mix_Chunk;
struct _Mix_Music;

namespace engine {

class Audio {
 public:
  static Audio& instance();
  ~Audio();

  // Opens the output (closing it first if it is open). silent=true uses no device at all; with
  // silent=false a missing or unusable device logs one line and carries on silently.
  void open(bool silent);
  // Stops everything and frees every loaded sound; safe to call twice. The music volume stays.
  void close();
  // True unless a device is open: before open(), after close(), headless, or without a device.
  bool isSilent() const { return !device_; }

  void playBackgroundMusic(const std::string& file, bool loop = true);
  // Stops but keeps the music loaded, so that playing the same file again does not decode it.
  void stopBackgroundMusic();
  // Clamped to 0..1; applies at once and to music started later. Effects do not follow it.
  void setBackgroundMusicVolume(float volume);
  float backgroundMusicVolume() const { return musicVolume_; }
  // Between a play and a stop. With a device, a music played once also ends when it runs out.
  bool isBackgroundMusicPlaying() const;
  // How many times a music file was decoded since start (a replay of the loaded one is not).
  int musicLoads() const { return musicLoads_; }

  // Returns a new id (non-zero, increasing) even when nothing is heard. pitch is a speed factor
  // (kept within 0.25..4, in steps of 0.01), pan -1 (left) .. 1 (right), gain 0..1.
  unsigned playEffect(const std::string& file, bool loop = false, float pitch = 1.0f,
                      float pan = 0.0f, float gain = 1.0f);
  // An unknown, finished or displaced id does nothing.
  void stopEffect(unsigned id);
  void stopAllEffects();

  // While the game is in the background nothing sounds: every effect and the music are paused
  // where they are, and resumed there when it comes back (what a phone does for a game). Sounds
  // started while paused start paused.
  void pause();
  void resume();
  bool isPaused() const { return paused_; }

  static constexpr int kChannels = 32;

 private:
  friend class Context;
  Audio() = default;
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  // A decoded effect; a pitched copy owns the samples its chunk points into.
  struct Sound {
    Mix_Chunk* chunk = nullptr;
    std::vector<int16_t> pcm;
  };
  using SoundKey = std::pair<std::string, int>;  // file, pitch in hundredths

  bool usable(const std::string& file, const char* what);
  void fail(const std::string& file, const char* what, const char* reason);
  Mix_Chunk* chunkFor(const std::string& file, int pitchSteps);
  Mix_Chunk* pitched(const SoundKey& key, Mix_Chunk* original);
  bool loadMusic(const std::string& file);
  void freeMusic();
  void applyMusicVolume();
  int pickChannel();
  void startEffect(Mix_Chunk* chunk, unsigned id, bool loop, float pan, float gain);

  bool device_ = false;
  // Music: the file the game last played, its decoded form when there is a device.
  std::string musicFile_;
  _Mix_Music* music_ = nullptr;
  bool musicPlaying_ = false;
  bool paused_ = false;
  float musicVolume_ = 1.0f;
  int musicLoads_ = 0;
  // Effects: decoded sounds (null for one that failed), the id each channel last played.
  std::map<SoundKey, Sound> sounds_;
  std::vector<unsigned> channelIds_;
  unsigned nextId_ = 1;
  // Files found missing or undecodable, logged once and not tried again until close().
  std::set<std::string> failed_;
};

// Resamples interleaved 16-bit frames so that they play pitch times as fast (and as high):
// pitch 2 halves the frame count, 0.5 doubles it. Linear interpolation between frames.
std::vector<int16_t> resamplePcm16(const int16_t* samples, size_t frames, int channels,
                                   float pitch);

}  // namespace engine
