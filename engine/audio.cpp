/*
 * Plays music and effects through SDL_mixer while keeping its own record of what was asked for, so
 * callers get consistent answers without a device. An effect goes from file and pitch to a cached
 * chunk, then to a channel that remembers the returned id. open() sets device_ and sizes
 * channelIds_, and close() undoes both; without a device the list is empty, so loops over channels
 * do nothing.
 */
#include "engine/audio.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/files.h"
#include "engine/log.h"
#include "engine/observer.h"

namespace engine {
namespace {
constexpr int kFrequency = 44100;
constexpr int kBufferFrames = 1024;  // about 23 ms: short enough for a tap to sound immediate
constexpr int kUnitPitch = 100;      // pitch is kept in hundredths

// Out-of-range values are clamped; NaN takes the fallback.
float clampTo(float v, float lo, float hi, float fallback) {
  // std::clamp would hand NaN back, and rounding that to an integer has no defined result.
  if (std::isnan(v)) return fallback;
  return std::clamp(v, lo, hi);
}

// Games like to randomise pitch; rounding to hundredths keeps the pitched copies few.
int pitchSteps(float pitch) {
  // For example, 1.234 becomes 123, and anything above 4 becomes 400.
  return static_cast<int>(std::lround(clampTo(pitch, 0.25f, 4.0f, 1.0f) * kUnitPitch));
}

std::string volumeText(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
  return text;
}

Uint8 panLevel(float side) {
  return static_cast<Uint8>(std::lround(255.0f * side));
}
}  // namespace

Audio::~Audio() {
  close();
}

void Audio::open(bool silent) {
  close();
  if (silent) return;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log("audio: no sound device (%s); carrying on silent", SDL_GetError());
    return;
  }
  // The format is fixed so that decoded effects are always 16-bit for the pitch resampler.
  if (Mix_OpenAudio(kFrequency, AUDIO_S16SYS, 2, kBufferFrames) != 0) {
    log("audio: cannot open the sound device (%s); carrying on silent", Mix_GetError());
    // Undone here because close() shuts the subsystem down only when device_ is set.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  // The mixer may grant fewer channels than asked for, so the list's size is the count to rely on.
  // An entry of 0 means no effect.
  channelIds_.assign(static_cast<size_t>(std::max(0, Mix_AllocateChannels(kChannels))), 0);
  device_ = true;
  // A volume set before the device opened reaches the mixer only now.
  applyMusicVolume();
}

void Audio::close() {
  if (device_) {
    // Playback halts before its data is freed, and the mixer closes only after the chunks and
    // music are gone.
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    freeMusic();
    for (auto& entry : sounds_)
      Mix_FreeChunk(entry.second.chunk);
    sounds_.clear();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device_ = false;
  }
  channelIds_.clear();
  musicFile_.clear();
  musicPlaying_ = false;
  paused_ = false;
  failed_.clear();
}

// Callers run this before testing the device, so a missing file is reported in silent runs too.
bool Audio::usable(const std::string& file, const char* what) {
  if (failed_.count(file)) return false;
  if (Files::instance().fullPath(file).empty()) {
    observeMissing(file, "sound");
    fail(file, what, "not found");
    return false;
  }
  return true;
}

void Audio::fail(const std::string& file, const char* what, const char* reason) {
  failed_.insert(file);
  log("audio: cannot play %s %s: %s", what, file.c_str(), reason);
}

void Audio::playBackgroundMusic(const std::string& file, bool loop) {
  observe("music", file, loop ? "loop" : "");
  if (file != musicFile_) {
    freeMusic();
    musicFile_ = file;
  }
  // Set before anything can fail, so the recorded state does not depend on the file or the device.
  musicPlaying_ = true;
  if (!usable(file, "music") || !device_) return;
  if (!music_ && !loadMusic(file)) return;
  applyMusicVolume();
  // For music, 1 means play once; for an effect on a channel, 0 does.
  if (Mix_PlayMusic(music_, loop ? -1 : 1) != 0) fail(file, "music", Mix_GetError());
  if (paused_) Mix_PauseMusic();
}

void Audio::pause() {
  paused_ = true;
  if (!device_) return;
  Mix_Pause(-1);
  Mix_PauseMusic();
}

void Audio::resume() {
  paused_ = false;
  if (!device_) return;
  Mix_Resume(-1);
  Mix_ResumeMusic();
}

bool Audio::loadMusic(const std::string& file) {
  music_ = Mix_LoadMUS(Files::instance().fullPath(file).c_str());
  if (!music_) {
    fail(file, "music", Mix_GetError());
    return false;
  }
  ++musicLoads_;
  return true;
}

void Audio::freeMusic() {
  if (music_) Mix_FreeMusic(music_);
  music_ = nullptr;
}

void Audio::stopBackgroundMusic() {
  observe("music-stop", "");
  musicPlaying_ = false;
  if (device_) Mix_HaltMusic();
}

void Audio::setBackgroundMusicVolume(float volume) {
  // A NaN volume becomes silence, whereas a NaN gain in playEffect becomes full volume.
  musicVolume_ = clampTo(volume, 0.0f, 1.0f, 0.0f);
  observe("music-volume", volumeText(musicVolume_));
  applyMusicVolume();
}

void Audio::applyMusicVolume() {
  if (device_) Mix_VolumeMusic(static_cast<int>(std::lround(musicVolume_ * MIX_MAX_VOLUME)));
}

bool Audio::isBackgroundMusicPlaying() const {
  if (!musicPlaying_) return false;
  // Without decoded music there is nothing to run out, so the bookkeeping is the answer.
  return !device_ || !music_ || Mix_PlayingMusic() != 0;
}

unsigned Audio::playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) {
  unsigned id = nextId_++;
  // After wrapping round, 0 is skipped because it marks a channel without an effect.
  if (nextId_ == 0) nextId_ = 1;
  observe("effect", file, loop ? "loop" : "");
  if (!usable(file, "effect") || !device_) return id;
  if (Mix_Chunk* chunk = chunkFor(file, pitchSteps(pitch)))
    startEffect(chunk, id, loop, clampTo(pan, -1.0f, 1.0f, 0.0f), clampTo(gain, 0.0f, 1.0f, 1.0f));
  return id;
}

Mix_Chunk* Audio::chunkFor(const std::string& file, int pitchSteps) {
  SoundKey key{file, pitchSteps};
  if (auto it = sounds_.find(key); it != sounds_.end()) return it->second.chunk;
  // Another pitch is made from the normal one, so the call recurses once at most and the file is
  // decoded once for all pitches.
  if (pitchSteps != kUnitPitch) {
    Mix_Chunk* original = chunkFor(file, kUnitPitch);
    return original ? pitched(key, original) : nullptr;
  }
  Mix_Chunk* chunk = Mix_LoadWAV(Files::instance().fullPath(file).c_str());
  if (!chunk) {
    fail(file, "effect", Mix_GetError());
    return nullptr;
  }
  sounds_[key].chunk = chunk;
  return chunk;
}

// Falls back to the original chunk whenever a copy cannot be made, so the effect still sounds, at
// normal pitch.
Mix_Chunk* Audio::pitched(const SoundKey& key, Mix_Chunk* original) {
  int frequency = 0, channels = 0;
  Uint16 format = 0;
  if (!Mix_QuerySpec(&frequency, &format, &channels) || format != AUDIO_S16SYS || channels <= 0)
    return original;
  // alen counts bytes: 4000 bytes of 16-bit stereo are 1000 frames.
  size_t frames = original->alen / (sizeof(int16_t) * static_cast<size_t>(channels));
  std::vector<int16_t> pcm = resamplePcm16(reinterpret_cast<const int16_t*>(original->abuf), frames,
                                           channels, key.second / float(kUnitPitch));
  if (pcm.empty()) return original;
  // Map entries stay put when others are added, so the chunk's pointer into these samples stays
  // valid.
  Sound& sound = sounds_[key];
  sound.pcm = std::move(pcm);
  // The chunk borrows the samples; Mix_FreeChunk leaves them to the vector.
  sound.chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(sound.pcm.data()),
                                  static_cast<Uint32>(sound.pcm.size() * sizeof(int16_t)));
  if (!sound.chunk) {
    // Otherwise the next lookup would find this entry and return its null chunk.
    sounds_.erase(key);
    return original;
  }
  return sound.chunk;
}

// Prefers an idle channel, else halts the one with the lowest id, which is the earliest started.
// Returns -1 when there are no channels.
int Audio::pickChannel() {
  int oldest = -1;
  for (int ch = 0; ch < static_cast<int>(channelIds_.size()); ++ch) {
    if (!Mix_Playing(ch)) return ch;
    if (oldest < 0 || channelIds_[ch] < channelIds_[oldest]) oldest = ch;
  }
  if (oldest >= 0) Mix_HaltChannel(oldest);
  return oldest;
}

void Audio::startEffect(Mix_Chunk* chunk, unsigned id, bool loop, float pan, float gain) {
  int ch = pickChannel();
  if (ch < 0) return;
  // Set after any halt (a halt drops the channel's panning) and before the sound starts.
  Mix_Volume(ch, static_cast<int>(std::lround(gain * MIX_MAX_VOLUME)));
  // Panning only lowers the far side: pan 0.5 gives left 128 and right 255.
  Mix_SetPanning(ch, panLevel(pan > 0 ? 1 - pan : 1), panLevel(pan < 0 ? 1 + pan : 1));
  channelIds_[ch] = Mix_PlayChannel(ch, chunk, loop ? -1 : 0) == ch ? id : 0;
  if (paused_) Mix_Pause(ch);
}

void Audio::stopEffect(unsigned id) {
  observe("effect-stop", std::to_string(id));
  // Channels without an effect hold 0 and would all match.
  if (id == 0) return;
  for (size_t ch = 0; ch < channelIds_.size(); ++ch) {
    if (channelIds_[ch] != id) continue;
    Mix_HaltChannel(static_cast<int>(ch));
    channelIds_[ch] = 0;
  }
}

void Audio::stopAllEffects() {
  observe("effects-stop", "");
  if (device_) Mix_HaltChannel(-1);
  std::fill(channelIds_.begin(), channelIds_.end(), 0u);
}

std::vector<int16_t> resamplePcm16(const int16_t* samples, size_t frames, int channels,
                                   float pitch) {
  // Written as a negated test so that NaN is turned away too.
  if (!samples || frames == 0 || channels <= 0 || !(pitch > 0)) return {};
  size_t out = std::max<size_t>(1, static_cast<size_t>(std::llround(frames / double(pitch))));
  size_t width = static_cast<size_t>(channels);
  std::vector<int16_t> result(out * width);
  for (size_t i = 0; i < out; ++i) {
    // With 3 frames at pitch 1.5 there are 2 results; the second has pos 1.5, an even mix of
    // frames 1 and 2.
    double pos = i * double(pitch);
    // Rounding the length can put pos past the last frame, so both indices are held there.
    size_t a = std::min(static_cast<size_t>(pos), frames - 1);
    size_t b = std::min(a + 1, frames - 1);
    double t = std::min(pos - double(a), 1.0);
    for (size_t c = 0; c < width; ++c) {
      double v = samples[a * width + c] * (1 - t) + samples[b * width + c] * t;
      result[i * width + c] = static_cast<int16_t>(std::lround(v));
    }
  }
  return result;
}

}  // namespace engine
