/*
 * Checks the audio layer from two sides: the observations its calls emit, and the state of the
 * real SDL mixer running on SDL's dummy driver. The tests write a generated tone or broken bytes
 * into temporary content, open the audio silent or with the device, make calls, then query the
 * mixer by channel. The audio object is a singleton shared by the tests, so the fixture resets its
 * volume before each one and closes it afterwards. The last tests feed the resampler small sample
 * arrays and need neither device nor files.
 */
#include "engine/audio.h"

#include "engine/director.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/director.h"
#include "engine/files.h"
#include "engine/observer.h"
#include "temp_content.h"

using engine::Audio;

namespace {

constexpr int kToneRate = 22050;
// 22050 / 5 = 4410 frames.
constexpr int kToneFrames = kToneRate / 5;  // 0.2 s

// WAV numbers are little-endian, so the low byte goes first on any host: 0x1234 is written as
// 0x34, 0x12.
void put16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xff);
  out += static_cast<char>(v >> 8);
}

// Low half first, which keeps the whole 32-bit number little-endian.
void put32(std::string& out, uint32_t v) {
  put16(out, static_cast<uint16_t>(v & 0xffff));
  put16(out, static_cast<uint16_t>(v >> 16));
}

// A 0.2 s, 440 Hz mono 16-bit PCM WAV file.
std::string toneWav() {
  // Two bytes for each mono frame: 4410 * 2 = 8820.
  const uint32_t dataBytes = kToneFrames * 2;
  std::string wav = "RIFF";
  // The RIFF size leaves out the first eight bytes of the file: 36 bytes of header remain after
  // this field, plus the samples, 8856 in all.
  put32(wav, 36 + dataBytes);
  wav += "WAVEfmt ";
  // Length of the PCM format block that follows, from the format tag to the bits per sample.
  put32(wav, 16);
  put16(wav, 1);  // PCM
  put16(wav, 1);  // mono
  put32(wav, kToneRate);
  put32(wav, kToneRate * 2);  // bytes per second
  put16(wav, 2);              // bytes per frame
  put16(wav, 16);
  wav += "data";
  put32(wav, dataBytes);
  // An amplitude of 12000 stays well inside 16 bits. Negative samples pass through int16_t first,
  // so put16 receives their two's complement pattern.
  for (int i = 0; i < kToneFrames; ++i)
    put16(wav, static_cast<uint16_t>(static_cast<int16_t>(
                   std::lround(12000 * std::sin(2 * M_PI * 440 * i / kToneRate)))));
  return wav;
}

// Empty fields keep their bars, so a stop with no arguments reads "music-stop||" and can't be
// confused with a shifted field.
std::string text(const engine::Observation& o) {
  return o.kind + "|" + o.name + "|" + o.detail;
}

// Channels of the real mixer that are sounding now.
std::vector<int> busyChannels() {
  std::vector<int> busy;
  // Asking for -1 channels only returns the current count and allocates nothing. Mix_Playing also
  // reports a paused channel as playing.
  for (int ch = 0; ch < Mix_AllocateChannels(-1); ++ch) {
    if (Mix_Playing(ch)) busy.push_back(ch);
  }
  return busy;
}

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A real mixer without sound hardware.
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The observer captures this fixture, so TearDown has to remove it before the fixture is
    // destroyed.
    engine::setObserver([this](const engine::Observation& o) { seen.push_back(o); });
    // The volume outlives a test because the audio object does. Setting it is itself observed,
    // which is why seen is cleared afterwards.
    audio.setBackgroundMusicVolume(1.0f);
    seen.clear();
  }
  void TearDown() override {
    audio.close();
    engine::setObserver(nullptr);
  }
  // Opens the dummy device; the test is pointless if it did not open.
  void openDevice() {
    // An open that fails leaves the audio silent, and the mixer checks would then have nothing to
    // look at; the first log line is printed as the reason.
    audio.open(false);
    ASSERT_FALSE(audio.isSilent()) << (content.lines.empty() ? "" : content.lines[0]);
  }
  void writeTone(const std::string& name) { content.write(name, toneWav()); }
  int frameBytes() {
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&frequency, &format, &channels);
    // Two bytes per sample, which fits a 16-bit device format: stereo gives 4 bytes per frame.
    return channels * 2;
  }

  TempContent content;
  Audio& audio = Audio::instance();
  std::vector<engine::Observation> seen;
};

TEST_F(AudioTest, EveryCallIsObservedWithItsArgumentsHeardOrNot) {
  writeTone("sounds/pop.wav");
  // With the folder on the search path "pop.wav" is found by its bare name, and the observation
  // must report that name as it was requested.
  engine::Files::instance().addSearchPath("sounds");
  struct Row {
    std::function<void()> call;
    std::string expected;
  };
  // Expected text follows the arguments after clamping: 1.7 is reported as 1 and -0.2 as 0. For
  // effects only the loop flag appears; pitch, pan and gain don't.
  const Row rows[] = {
      {[&] { audio.playBackgroundMusic("theme.mp3"); }, "music|theme.mp3|loop"},
      {[&] { audio.playBackgroundMusic("pop.wav", false); }, "music|pop.wav|"},
      {[&] { audio.stopBackgroundMusic(); }, "music-stop||"},
      {[&] { audio.setBackgroundMusicVolume(0.5f); }, "music-volume|0.5|"},
      {[&] { audio.setBackgroundMusicVolume(0.3f); }, "music-volume|0.3|"},
      {[&] { audio.setBackgroundMusicVolume(1.7f); }, "music-volume|1|"},
      {[&] { audio.setBackgroundMusicVolume(-0.2f); }, "music-volume|0|"},
      {[&] { audio.playEffect("pop.wav"); }, "effect|pop.wav|"},
      {[&] { audio.playEffect("pop.wav", true, 2.0f, -1.0f, 0.3f); }, "effect|pop.wav|loop"},
      {[&] { audio.playEffect("none.ogg", true); }, "effect|none.ogg|loop"},
      {[&] { audio.stopEffect(7); }, "effect-stop|7|"},
      {[&] { audio.stopAllEffects(); }, "effects-stop||"},
  };
  // The same rows run silent and then on the device, because what is observed must not depend on
  // whether anything can be heard. The second open() switches mode without a close() between.
  for (bool silent : {true, false}) {
    audio.open(silent);
    ASSERT_EQ(audio.isSilent(), silent);
    for (const Row& row : rows) {
      seen.clear();
      row.call();
      // A file that is not there is also reported missing, the first time it is asked for.
      std::erase_if(seen, [](const engine::Observation& o) { return o.kind == "missing"; });
      // One call, one observation: neither a lost report nor an extra one passes.
      ASSERT_EQ(seen.size(), 1u) << row.expected;
      EXPECT_EQ(text(seen[0]), row.expected) << (silent ? "silent" : "device");
    }
  }
}

TEST_F(AudioTest, MissingFilesAreSilenceLoggedOnceWithValidIds) {
  for (bool silent : {true, false}) {
    audio.open(silent);
    // Counting restarts for each mode, and the second pass expects its two lines again, so names
    // reported before an open() are reported afresh after it.
    content.lines.clear();
    std::vector<unsigned> ids;
    for (int i = 0; i < 3; ++i) {
      ids.push_back(audio.playEffect("gone.wav"));
      audio.playBackgroundMusic("gone.ogg");
    }
    // Three requests for each of two names leave one line per name.
    ASSERT_EQ(content.lines.size(), 2u) << (silent ? "silent" : "device");
    EXPECT_NE(content.lines[0].find("gone.wav"), std::string::npos) << content.lines[0];
    EXPECT_NE(content.lines[0].find("not found"), std::string::npos) << content.lines[0];
    EXPECT_NE(content.lines[1].find("gone.ogg"), std::string::npos) << content.lines[1];
    // Ids are nonzero and rise even when nothing sounds, so a caller can keep one and pass it to
    // stopEffect without checking.
    EXPECT_NE(ids[0], 0u);
    EXPECT_LT(ids[0], ids[1]);
    EXPECT_LT(ids[1], ids[2]);
    if (!silent) {
      EXPECT_EQ(Mix_Playing(-1), 0);
    }
  }
}

TEST_F(AudioTest, UndecodableFilesAreSilenceLoggedOnceWithValidIds) {
  // These files exist but hold no sound, so the failure comes from decoding and its log line must
  // differ from the "not found" one.
  content.write("x.wav", "this is not a sound at all, just bytes");
  content.write("y.ogg", std::string(300, '\x7f'));
  openDevice();
  unsigned first = audio.playEffect("x.wav");
  // Asking at another pitch must not produce a second line for the same broken file.
  unsigned second = audio.playEffect("x.wav", true, 2.0f);
  audio.playEffect("x.wav");
  audio.playBackgroundMusic("y.ogg");
  audio.playBackgroundMusic("y.ogg");
  ASSERT_EQ(content.lines.size(), 2u);
  EXPECT_NE(content.lines[0].find("x.wav"), std::string::npos) << content.lines[0];
  EXPECT_EQ(content.lines[0].find("not found"), std::string::npos) << content.lines[0];
  EXPECT_NE(content.lines[1].find("y.ogg"), std::string::npos) << content.lines[1];
  EXPECT_NE(first, 0u);
  EXPECT_LT(first, second);
  EXPECT_EQ(Mix_Playing(-1), 0);
  EXPECT_EQ(Mix_PlayingMusic(), 0);
}

TEST_F(AudioTest, MusicStateAndVolumeAreKeptWithoutADevice) {
  audio.open(true);
  // No such file was written: in silent mode the playing state follows the request, not an actual
  // sound.
  audio.playBackgroundMusic("theme.mp3");
  EXPECT_TRUE(audio.isBackgroundMusicPlaying());
  audio.stopBackgroundMusic();
  EXPECT_FALSE(audio.isBackgroundMusicPlaying());
  audio.playBackgroundMusic("theme.mp3");
  EXPECT_TRUE(audio.isBackgroundMusicPlaying());

  // Pairs of the value set and the value kept, clamped to 0..1. NaN compares false with every
  // number, so a plain pair of comparisons could let it through; it must end as 0.
  const std::pair<float, float> volumes[] = {{0.5f, 0.5f},
                                             {1.7f, 1.0f},
                                             {-0.2f, 0.0f},
                                             {0.25f, 0.25f},
                                             {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
  for (auto [set, expected] : volumes) {
    audio.setBackgroundMusicVolume(set);
    EXPECT_EQ(audio.backgroundMusicVolume(), expected) << set;
  }
}

TEST_F(AudioTest, RealMixerDecodesAWavEffect) {
  writeTone("tone.wav");
  openDevice();
  unsigned id = audio.playEffect("tone.wav");
  EXPECT_NE(id, 0u);
  EXPECT_TRUE(content.lines.empty()) << content.lines[0];
  std::vector<int> busy = busyChannels();
  // Exactly one busy channel, so its chunk must be the tone just started.
  ASSERT_EQ(busy.size(), 1u);
  Mix_Chunk* chunk = Mix_GetChunk(busy[0]);
  ASSERT_NE(chunk, nullptr);
  // Converted to the device's rate, so about 0.2 s of the device's frames.
  int frequency = 0, channels = 0;
  Uint16 format = 0;
  Mix_QuerySpec(&frequency, &format, &channels);
  // alen is in bytes, so dividing by the frame size gives frames. On a 44100 Hz device that is
  // about 8820, with 441 (5 %) allowed for the rate conversion.
  EXPECT_NEAR(double(chunk->alen) / frameBytes(), frequency / 5.0, frequency / 100.0);
}

TEST_F(AudioTest, RealMixerReplaysStoppedMusicWithoutDecodingAgain) {
  writeTone("tone.wav");
  writeTone("other.wav");
  audio.setBackgroundMusicVolume(0.25f);  // before there is a device
  openDevice();
  // The counter belongs to the shared object and may already hold loads from other tests, so only
  // differences are compared.
  int loads = audio.musicLoads();
  audio.playBackgroundMusic("tone.wav");
  EXPECT_EQ(audio.musicLoads(), loads + 1);
  EXPECT_TRUE(audio.isBackgroundMusicPlaying());
  EXPECT_EQ(Mix_PlayingMusic(), 1);
  // -1 queries the volume without changing it. The 0.25 set before the device existed must have
  // been applied: a quarter of the mixer's 128 is 32.
  EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME / 4);

  audio.stopBackgroundMusic();
  EXPECT_FALSE(audio.isBackgroundMusicPlaying());
  EXPECT_EQ(Mix_PlayingMusic(), 0);

  audio.playBackgroundMusic("tone.wav");
  // Stopping keeps the decoded music, so the same name starts again with the load count unchanged;
  // a different name below adds one.
  EXPECT_EQ(audio.musicLoads(), loads + 1);
  EXPECT_EQ(Mix_PlayingMusic(), 1);
  audio.setBackgroundMusicVolume(0.5f);
  EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME / 2);

  audio.playBackgroundMusic("other.wav");
  EXPECT_EQ(audio.musicLoads(), loads + 2);
  EXPECT_EQ(Mix_PlayingMusic(), 1);
  EXPECT_TRUE(content.lines.empty()) << content.lines[0];
}

TEST_F(AudioTest, RealMixerLoopsUntilStoppedAndStopsOnlyItsOwnEffect) {
  writeTone("tone.wav");
  openDevice();
  unsigned once = audio.playEffect("tone.wav");
  unsigned looped = audio.playEffect("tone.wav", true);
  ASSERT_EQ(Mix_Playing(-1), 2);
  // The dummy device consumes sound in real time; the 0.2 s effect ends on its own.
  for (int waited = 0; Mix_Playing(-1) == 2 && waited < 5000; waited += 10)
    SDL_Delay(10);
  // Longer than the 0.2 s tone, so an effect that failed to loop would have ended by now as well.
  SDL_Delay(300);
  EXPECT_EQ(Mix_Playing(-1), 1);
  // A finished effect's id, an id not handed out and 0 must all be ignored, leaving the looping
  // effect alone.
  audio.stopEffect(once);
  audio.stopEffect(looped + 1000);
  audio.stopEffect(0);
  EXPECT_EQ(Mix_Playing(-1), 1);
  audio.stopEffect(looped);
  EXPECT_EQ(Mix_Playing(-1), 0);
}

// The game going to the background (the frame loop stopped) pauses every sound where it is and
// a sound started meanwhile starts paused; coming back resumes them all.
TEST_F(AudioTest, TheBackgroundPausesEverySoundAndTheForegroundResumesThem) {
  writeTone("tone.wav");
  writeTone("theme.wav");
  openDevice();
  auto& director = engine::Director::instance();
  audio.playEffect("tone.wav", true);
  audio.playBackgroundMusic("theme.wav", true);
  ASSERT_EQ(Mix_Playing(-1), 1);
  ASSERT_TRUE(Mix_PlayingMusic());
  // The mixer marks a channel paused with the SDL tick count, which reads 0 for the first
  // millisecond after SDL starts: a pause that early would not count.
  while (SDL_GetTicks() == 0)
    SDL_Delay(1);
  // The test pauses nothing itself: stopping the director's frame loop has to reach the audio.
  director.stopAnimation();
  EXPECT_TRUE(audio.isPaused());
  EXPECT_EQ(Mix_Paused(-1), 1);
  EXPECT_TRUE(Mix_PausedMusic());
  // The paused count going from 1 to 2 shows that the new sound took a channel but was held at
  // once.
  audio.playEffect("tone.wav", true);
  EXPECT_EQ(Mix_Paused(-1), 2);
  director.startAnimation();
  EXPECT_FALSE(audio.isPaused());
  EXPECT_EQ(Mix_Paused(-1), 0);
  // Both loops are still on their channels: one paused in the middle and one that began paused.
  EXPECT_EQ(Mix_Playing(-1), 2);
  EXPECT_FALSE(Mix_PausedMusic());
  EXPECT_TRUE(Mix_PlayingMusic());
}

TEST_F(AudioTest, RealMixerTakesTheOldestChannelWhenAllAreBusy) {
  writeTone("tone.wav");
  openDevice();
  std::vector<unsigned> ids;
  // One more looping effect than there are channels. None can end by itself, so the last must
  // displace the first.
  for (int i = 0; i < Audio::kChannels + 1; ++i)
    ids.push_back(audio.playEffect("tone.wav", true));
  EXPECT_EQ(Mix_Playing(-1), Audio::kChannels);
  // The first id's channel now carries the newest sound. Stopping by channel instead of by id
  // would silence the wrong effect.
  audio.stopEffect(ids[0]);  // displaced by the last one: nothing to stop
  EXPECT_EQ(Mix_Playing(-1), Audio::kChannels);
  audio.stopEffect(ids.back());
  audio.stopEffect(ids[1]);
  // The newest and the second effect are gone, two channels fewer.
  EXPECT_EQ(Mix_Playing(-1), Audio::kChannels - 2);
  audio.stopAllEffects();
  EXPECT_EQ(Mix_Playing(-1), 0);
}

TEST_F(AudioTest, RealMixerPlaysPitchedCopiesAndSetsGainApartFromMusicVolume) {
  writeTone("tone.wav");
  openDevice();
  audio.setBackgroundMusicVolume(0.0f);  // music off must not mute effects
  // Plays one effect and returns the chunk and volume of the channel it took.
  auto play = [&](float pitch, float gain) {
    // Clearing the channels first leaves one busy afterwards, and looping keeps it busy until it
    // has been inspected.
    audio.stopAllEffects();
    audio.playEffect("tone.wav", true, pitch, 0.5f, gain);
    std::vector<int> busy = busyChannels();
    EXPECT_EQ(busy.size(), 1u);
    return busy.empty() ? std::pair<Mix_Chunk*, int>{nullptr, -1}
                        : std::pair{Mix_GetChunk(busy[0]), Mix_Volume(busy[0], -1)};
  };
  auto [plain, fullVolume] = play(1.0f, 1.0f);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(fullVolume, MIX_MAX_VOLUME);
  // Length of the decoded tone in device frames, the base for the pitched lengths below.
  size_t frames = plain->alen / frameBytes();

  auto [high, halfVolume] = play(2.0f, 0.5f);
  ASSERT_NE(high, nullptr);
  EXPECT_EQ(halfVolume, MIX_MAX_VOLUME / 2);
  // Double pitch takes every second frame and rounds up: 5 frames would give 3.
  EXPECT_EQ(high->alen / frameBytes(), (frames + 1) / 2);

  auto [low, noVolume] = play(0.5f, 0.0f);
  ASSERT_NE(low, nullptr);
  EXPECT_EQ(noVolume, 0);
  // Half pitch has twice the frames, the added ones lying between the originals.
  EXPECT_EQ(low->alen / frameBytes(), frames * 2);

  // These compare chunk pointers, not contents: the same address means the copy was reused and not
  // built again.
  EXPECT_EQ(play(2.0f, 1.0f).first, high);     // pitched copies are cached
  EXPECT_EQ(play(1.0f, 1.0f).first, plain);    // and pitch 1 is the decoded chunk
  // 1.002 rounds to 1.00, so nearly equal pitches share one chunk and the cache stays small.
  EXPECT_EQ(play(1.002f, 1.0f).first, plain);  // rounded to hundredths
  EXPECT_TRUE(content.lines.empty()) << content.lines[0];
}

TEST_F(AudioTest, CallsBeforeOpenAndAfterCloseAreSilentAndObserved) {
  writeTone("tone.wav");
  auto everything = [&] {
    seen.clear();
    audio.playBackgroundMusic("tone.wav");
    audio.setBackgroundMusicVolume(0.5f);
    unsigned id = audio.playEffect("tone.wav", true);
    EXPECT_NE(id, 0u);
    audio.stopEffect(id);
    audio.stopAllEffects();
    audio.stopBackgroundMusic();
    // One observation for each of the six calls. The file exists, so no "missing" report is added.
    EXPECT_EQ(seen.size(), 6u);
    EXPECT_TRUE(audio.isSilent());
  };
  everything();  // before open (the fixture's last test closed it)

  openDevice();
  audio.playBackgroundMusic("tone.wav");
  // A pitched, looping effect, so close() has a resampled copy in use as well as music.
  unsigned playing = audio.playEffect("tone.wav", true, 2.0f);
  EXPECT_EQ(Mix_Playing(-1), 1);
  audio.close();
  // A second close() must do nothing.
  audio.close();
  EXPECT_FALSE(audio.isBackgroundMusicPlaying());
  // An id from before the close no longer names a channel and must be ignored.
  audio.stopEffect(playing);
  everything();
  EXPECT_TRUE(content.lines.empty()) << content.lines[0];
}

TEST(ResamplePcm16, PitchScalesTheFrameCountAndInterpolates) {
  const std::vector<int16_t> ramp = {0, 100, 200, 300, 400, 500, 600, 700};
  struct Row {
    float pitch;
    std::vector<int16_t> expected;
  };
  // Each output frame reads the input at its index times the pitch. At 2 that is 0, 2, 4, 6; at
  // 0.5 it is 0, 0.5, 1 and so on, giving midpoints such as 50. The final position, 7.5, has no
  // right neighbour, so the last sample 700 is repeated.
  const Row rows[] = {
      {1.0f, ramp},
      {2.0f, {0, 200, 400, 600}},
      {0.5f, {0, 50, 100, 150, 200, 250, 300, 350, 400, 450, 500, 550, 600, 650, 700, 700}},
      {4.0f, {0, 400}},
  };
  for (const Row& row : rows)
    EXPECT_EQ(engine::resamplePcm16(ramp.data(), ramp.size(), 1, row.pitch), row.expected)
        << row.pitch;
}

TEST(ResamplePcm16, KeepsChannelsApartAndScalesARealLength) {
  // Left rises, right stays put: interleaving must survive.
  const std::vector<int16_t> stereo = {0, -3000, 100, -3000, 200, -3000, 300, -3000};
  // The length argument counts frames, not samples: 4 frames of 2 channels are the eight values
  // above. Pitch 2 keeps frames 0 and 2 with both of their channels.
  EXPECT_EQ(engine::resamplePcm16(stereo.data(), 4, 2, 2.0f),
            (std::vector<int16_t>{0, -3000, 200, -3000}));

  // 4410 stereo frames are 8820 samples; the results are measured in samples too, so 4410 and
  // 17640.
  std::vector<int16_t> tone(kToneFrames * 2, 1);
  EXPECT_EQ(engine::resamplePcm16(tone.data(), kToneFrames, 2, 2.0f).size(), tone.size() / 2);
  EXPECT_EQ(engine::resamplePcm16(tone.data(), kToneFrames, 2, 0.5f).size(), tone.size() * 2);
  // No input frames give an empty result.
  EXPECT_TRUE(engine::resamplePcm16(tone.data(), 0, 2, 2.0f).empty());
  // A single frame has no neighbour to blend with, so half pitch repeats it.
  EXPECT_EQ(engine::resamplePcm16(tone.data(), 1, 1, 0.5f), (std::vector<int16_t>{1, 1}));
}

}  // namespace
