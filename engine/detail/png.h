#pragma once
// PNG pictures, decoded with libpng's simplified reader: it hands every fault back as a message
// rather than printing it, so that a broken picture gives our one log line and nothing else.
#include <cstddef>
#include <string>

struct SDL_Surface;

namespace engine {

// The bytes start with the PNG signature.
bool looksLikePng(const void* data, size_t size);

// The picture as an ARGB8888 surface that the caller frees, or null with `error` set. The data
// must end with the IEND chunk: a file cut short is broken even where its pixels came through.
SDL_Surface* decodePng(const void* data, size_t size, std::string& error);

// Writes an RGB24 surface to `path` as a PNG, compressed for speed rather than size: a
// photograph is taken within one frame. False with `error` set when libpng or the disk refuses
// it (a full disk included: the stream's error flag and its close are checked).
bool writePng(const SDL_Surface* rgb, const std::string& path, std::string& error);

}  // namespace engine
