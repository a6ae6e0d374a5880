// Every sound the game can play exists under assets/sounds with the name the code uses, is of
// the kind its name says at 44.1 kHz, decodes through SDL_mixer, and is neither silent, clipped
// nor longer than its kind allows.
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/files.h"
#include "tests/unit/temp_content.h"

namespace {

// Chooses the limits a sound is tested against: an effect may last up to 6 seconds and a voice up
// to 8.5, both with a level check, while music must last 10 to 120 seconds and has no level check.
enum class Kind { Effect, Voice, Music };

struct SoundName {
  std::string name;  // as the game asks for it
  Kind kind;
};

// The names the game plays: the literal ones, and every number a random pick can reach.
std::vector<SoundName> everySound() {
  std::vector<SoundName> all;
  for (const char* effect :
       {"sounds/Camera.mp3",        "sounds/cat-sound/0.mp3",  "sounds/cat-sound/1.mp3",
        "sounds/cat-sound/cat.mp3", "sounds/chowk-draw.mp3",   "sounds/completion.mp3",
        "sounds/drink.mp3",         "sounds/drop1.mp3",        "sounds/iron.mp3",
        "sounds/item-Pick.mp3",     "sounds/item-dragged.mp3", "sounds/item_Pick.mp3",
        "sounds/knitting-01.mp3",   "sounds/mixing2.mp3",      "sounds/perfume_spray.mp3",
        "sounds/playBtn.mp3",       "sounds/pop_up_close.mp3", "sounds/pop_up_come.mp3",
        "sounds/pop_up_open.mp3",   "sounds/pouring.mp3",      "sounds/scissor.mp3",
        "sounds/selection.mp3",     "sounds/sewing.mp3",       "sounds/spa/rubbing_soap.mp3",
        "sounds/spa/shower.mp3",    "sounds/spa/towel.mp3",    "sounds/spa/when-finalized.mp3",
        "sounds/stapler.mp3",       "sounds/tape.mp3",         "sounds/thermometer.wav",
        "sounds/x-ray.mp3"})
    all.push_back({effect, Kind::Effect});
  for (const char* voice :
       {"sounds/welcome.mp3", "sounds/letsPlay.mp3", "expression/amazing.mp3",
        "expression/awesome.mp3", "expression/favourite.mp3", "expression/febulous.mp3",
        "expression/fentastic.mp3", "sounds/expression/amazing.mp3",
        "sounds/expression/i love this one.mp3"})
    all.push_back({voice, Kind::Voice});
  // The gap at 6 is deliberate in effect: a listed name that resolves to no file ends the test, so
  // these numbers must match the files present.
  for (int n : {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13})
    all.push_back({"sounds/popup/" + std::to_string(n) + ".mp3", Kind::Voice});
  for (int n = 0; n < 17; ++n)
    all.push_back({"sounds/dressing/" + std::to_string(n) + ".mp3", Kind::Voice});
  for (int n = 0; n < 7; ++n)
    all.push_back({"sounds/dressingF/" + std::to_string(n) + ".mp3", Kind::Voice});
  all.push_back({"sounds/bg.mp3", Kind::Music});
  return all;
}

// A file that can't be opened gives an empty string, for which both rate readers return 0, so it
// shows up as a wrong rate.
std::string bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The sample rate of the first MPEG audio frame (past an ID3v2 tag), or 0.
int mp3Rate(const std::string& b) {
  size_t at = 0;
  if (b.size() > 10 && b.compare(0, 3, "ID3") == 0) {
    // The tag size holds seven bits per byte and leaves out its own 10-byte header: size bytes 0,
    // 0, 2, 1 mean 257, so the search starts at 267. A size past the end skips the loop and gives
    // 0.
    at = 10 + ((b[6] & 0x7f) << 21 | (b[7] & 0x7f) << 14 | (b[8] & 0x7f) << 7 | (b[9] & 0x7f));
  }
  for (; at + 4 < b.size(); ++at) {
    // Plain char may be signed, and 0xff would then compare as -1.
    auto u = [&](size_t i) { return static_cast<unsigned char>(b[at + i]); };
    // A frame header starts with eleven set bits.
    if (u(0) != 0xff || (u(1) & 0xe0) != 0xe0) continue;
    // For example, second byte 0xfb gives version 3 and third byte 0x90 gives index 0, hence
    // 44100.
    int version = (u(1) >> 3) & 3, index = (u(2) >> 2) & 3;  // version 3: MPEG-1
    static const int mpeg1[] = {44100, 48000, 32000, 0}, mpeg2[] = {22050, 24000, 16000, 0};
    // Reserved values mean these bytes only resemble a header, so the search moves on by one byte.
    if (index == 3 || version == 1) continue;
    // Version 0 is MPEG-2.5, whose rates are half those of MPEG-2, such as 11025 for index 0.
    return version == 3 ? mpeg1[index] : version == 2 ? mpeg2[index] : mpeg2[index] / 2;
  }
  return 0;
}

int wavRate(const std::string& b) {
  // 28 bytes is the least that makes offsets 24 to 27 readable.
  if (b.size() < 28 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return 0;
  auto u = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(b[i])); };
  // Little-endian, so 44100 is stored as 44 ac 00 00. The fixed offset holds only when the format
  // chunk comes directly after the RIFF header.
  return static_cast<int>(u(24) | u(25) << 8 | u(26) << 16 | u(27) << 24);
}

class SoundFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before the audio subsystem starts, which picks its driver then; the 1 replaces a
    // value already set.
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    Mix_Init(MIX_INIT_MP3);
    ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024), 0) << Mix_GetError();
    engine::Files& files = engine::Files::instance();
    files.setRoot(ATELIER_ASSETS);
    files.addSearchPath("sounds");
  }
  void TearDown() override {
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  TempContent restore_;  // puts the content root and search paths back afterwards
};

}  // namespace

TEST_F(SoundFilesTest, EverySoundTheGameCanPlayDecodesWithALengthAndLevelOfItsKind) {
  for (const SoundName& sound : everySound()) {
    SCOPED_TRACE(sound.name);
    std::string path = engine::Files::instance().fullPath(sound.name);
    ASSERT_FALSE(path.empty()) << "no file";
    std::string bytes = bytesOf(path);
    bool wav = path.size() > 4 && path.compare(path.size() - 4, 4, ".wav") == 0;
    EXPECT_EQ(wav ? wavRate(bytes) : mp3Rate(bytes), 44100)
        << "not 44.1 kHz " << (wav ? "WAV" : "MP3");
    if (sound.kind == Kind::Music) {
      Mix_Music* music = Mix_LoadMUS(path.c_str());
      ASSERT_NE(music, nullptr) << Mix_GetError();
      double seconds = Mix_MusicDuration(music);
      EXPECT_GE(seconds, 10);
      EXPECT_LE(seconds, 120);
      Mix_FreeMusic(music);
      continue;
    }
    // Decodes the whole file into memory in the format of the opened device, which is why the
    // buffer can be read as 16-bit stereo below.
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    ASSERT_NE(chunk, nullptr) << Mix_GetError();
    const auto* samples = reinterpret_cast<const int16_t*>(chunk->abuf);
    size_t count = chunk->alen / sizeof(int16_t);
    // Two samples make one stereo frame: 176400 bytes are 88200 samples, or one second.
    double seconds = count / 2.0 / 44100;
    int peak = 0;
    for (size_t i = 0; i < count; ++i)
      peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    EXPECT_GE(seconds, 0.04);
    EXPECT_LE(seconds, sound.kind == Kind::Voice ? 8.5 : 6.0);
    EXPECT_GE(peak, 32768 / 20) << "all but silent";  // above -26 dBFS
    // One sample at either extreme fails, since -32768 counts as 32768.
    EXPECT_LT(peak, 32767) << "clipped";
    Mix_FreeChunk(chunk);
  }
}
