#pragma once
// The game's own screens at their busiest, through the engine and through SDL alone replaying
// the very calls the engine made in the same frames (scene_bench.cpp).
#include <benchmark/benchmark.h>

#include <vector>

namespace bench {

void registerSceneBenchmarks();
// The table of every scene benchmark among these runs: engine and SDL times per frame, their
// ratio, the share of the 33.3 ms frame, and each output size against 640 x 960.
void printSceneTable(const std::vector<benchmark::BenchmarkReporter::Run>& runs);

}  // namespace bench
