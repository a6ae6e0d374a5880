#pragma once
// SDL's allocator, and the image and sound libraries that allocate through it, handing out zeroed
// memory. The SVG rasteriser inside the image library reads scratch memory it has not written for
// some strokes (dashed rounded rectangles among them, at some scales); zeroed, that read is the
// same on every run, so a frame is the same picture every time it is drawn and the replayed
// monkey, which looks at drawn pixels, replays.
namespace engine {

// Installs the zeroing allocator once; later calls do nothing. It must come before SDL's first
// allocation: the engine calls it while the program is still starting up.
void zeroSdlAllocations();

}  // namespace engine
