// Sound in the frame: the game played with a real mixer (SDL's dummy driver, which decodes and
// mixes in real time into nothing), once with the sound files and once on a copy of the content
// without them, in one run. Per level scenario: the longest frame and the longest frame in which
// a voice line or an effect started, in the game thread's own CPU time, median of the rounds.
// Then the time to load the music and the longest voice line on their own.
//   build/bench/voice_bench [ROUNDS]
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/game_run.h"
#include "engine/audio.h"
#include "engine/detail/rastercache.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/observer.h"
#include "host/scenario.h"

namespace fs = std::filesystem;

namespace {

struct Frames {
  double longest = 0, withSound = 0;  // ms of own CPU
};

bool playOnce(const std::string& assets, const std::string& file, Frames& out) {
  engine::RasterCache::instance().clear();  // both ways rasterise their pictures afresh
  bench::GameRun run(640, 960, assets, true);
  if (!run.ok()) return false;
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  scenario::Scenario script;
  std::string error;
  if (!scenario::parse(file, text, script, error)) return false;
  bool started = false;
  run.watch(
      [&](const engine::Observation& o) { started |= o.kind == "effect" || o.kind == "music"; });
  bool passed = run.play(
      script,
      [&] {
        started = false;
        double from = bench::threadCpuMs();
        bench::GameRun::runFrame();
        double ms = bench::threadCpuMs() - from;
        out.longest = std::max(out.longest, ms);
        if (started) out.withSound = std::max(out.withSound, ms);
      },
      &error);
  if (!passed) std::fprintf(stderr, "voice_bench: %s: %s\n", file.c_str(), error.c_str());
  return passed;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double msToLoad(const std::function<bool()>& load) {
  auto from = std::chrono::steady_clock::now();
  bool ok = load();
  double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
  return ok ? ms : -1;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
  engine::setLogSink([](const std::string&) {});
  fs::path quiet = fs::temp_directory_path() / "atelier-voice-quiet";
  fs::remove_all(quiet);
  fs::copy(ATELIER_ASSETS, quiet, fs::copy_options::recursive);
  fs::remove_all(quiet / "sounds");
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(ATELIER_SOURCE "/tests/scenarios")) {
    std::string name = e.path().filename().string();
    if (name.rfind("level", 0) == 0 || name == "main_menu.scn") files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  std::printf("frames with a mixer, own CPU ms, median of %d: with the sound files / without\n",
              rounds);
  std::printf("%-26s %9s %9s %11s %11s\n", "scenario", "longest", "silent", "at_a_sound", "silent");
  for (const std::string& file : files) {
    std::vector<double> longest[2], at[2];
    for (int r = 0; r < rounds; ++r) {
      for (int k = 0; k < 2; ++k) {
        Frames f;
        if (!playOnce(k == 0 ? ATELIER_ASSETS : quiet.string(), file, f)) return 1;
        longest[k].push_back(f.longest);
        at[k].push_back(f.withSound);
      }
    }
    std::printf("%-26s %9.2f %9.2f %11.2f %11.2f\n", fs::path(file).stem().c_str(),
                median(longest[0]), median(longest[1]), median(at[0]), median(at[1]));
  }
  fs::remove_all(quiet);

  // Loading on their own, the mixer open.
  SDL_InitSubSystem(SDL_INIT_AUDIO);
  Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024);
  std::string sounds = std::string(ATELIER_ASSETS) + "/sounds/";
  std::string longestVoice;
  uintmax_t most = 0;
  for (const auto& e : fs::recursive_directory_iterator(sounds + "popup")) {
    if (e.is_regular_file() && e.file_size() > most) most = e.file_size(), longestVoice = e.path();
  }
  Mix_Music* music = nullptr;
  Mix_Chunk* voice = nullptr;
  double musicMs = msToLoad([&] {
    music = Mix_LoadMUS((sounds + "bg.mp3").c_str());
    return music && Mix_PlayMusic(music, -1) == 0;
  });
  double voiceMs = msToLoad([&] { return (voice = Mix_LoadWAV(longestVoice.c_str())) != nullptr; });
  std::printf(
      "music: load and start %.2f ms; the largest voice line (%s, %ju bytes): decoded in "
      "%.2f ms\n",
      musicMs, fs::path(longestVoice).filename().c_str(), most, voiceMs);
  Mix_HaltMusic();
  Mix_FreeMusic(music);
  Mix_FreeChunk(voice);
  Mix_CloseAudio();
  return 0;
}
