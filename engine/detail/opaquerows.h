#pragma once
// The band of a picture's rows that are opaque from edge to edge. Drawn unscaled at full
// opacity, those rows look the same copied as blended, and SDL's software renderer copies about
// four times faster than it blends; a greybox is such a band between its rounded ends.
struct SDL_Surface;

namespace engine {

struct OpaqueRows {
  int top = 0, bottom = 0;  // rows top .. bottom - 1
  int count() const { return bottom - top; }
};

// The longest run of fully opaque rows of an ARGB8888 surface (the first of equal runs); none
// for another format.
OpaqueRows findOpaqueRows(const SDL_Surface* surface);

}  // namespace engine
