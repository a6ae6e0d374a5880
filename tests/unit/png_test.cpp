/*
 * Holds decodePng to two promises: a good picture decodes to the same pixels SDL_image gives, and
 * damaged bytes give null, a reason and silence on stderr. Good pictures are read whole into a
 * string, decoded both ways and compared row by row as ARGB8888. The damaged ones are made from a
 * single fixture by cutting it, changing a byte or rewriting its header.
 */
#include "engine/detail/png.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/unit/stderr_capture.h"

using namespace engine;

namespace {

// A file that cannot be opened gives an empty string, not an error.
std::string readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The same picture as the image library gives it, in the format textures keep.
SDL_Surface* referenceDecode(const std::string& bytes) {
  // SDL reads straight from `bytes` without copying, so the string must outlive the load. The
  // final 1 has the loader close the stream, even when it fails.
  SDL_Surface* loaded =
      IMG_Load_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
  if (!loaded) return nullptr;
  SDL_Surface* converted = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  return converted;
}

// Both surfaces must hold four bytes a pixel. Each row is found by its own surface's pitch and
// compared over its width only, since padding past the last pixel may differ.
bool samePixels(const SDL_Surface* a, const SDL_Surface* b) {
  if (a->w != b->w || a->h != b->h) return false;
  for (int y = 0; y < a->h; ++y) {
    const auto* rowA = static_cast<const uint8_t*>(a->pixels) + y * a->pitch;
    const auto* rowB = static_cast<const uint8_t*>(b->pixels) + y * b->pitch;
    if (std::memcmp(rowA, rowB, static_cast<size_t>(a->w) * 4) != 0) return false;
  }
  return true;
}

// A small RGBA picture kept with the tests, so that they do not depend on the game's art.
std::string shippedPicture() {
  return readBytes(std::filesystem::path(TEST_FIXTURES) / "png" / "button.png");
}

// The header's width set to `width`, with its CRC made right again so that only the size is
// wrong.
std::string withWidth(std::string png, uint32_t width) {
  const size_t ihdr = 8 + 4;  // past the signature and the chunk's length
  // PNG keeps numbers high byte first: 100000 is 0x000186a0, so bytes 16 to 19 become 00 01 86 a0.
  for (int i = 0; i < 4; ++i)
    png[ihdr + 4 + i] = static_cast<char>(width >> (24 - 8 * i));
  // The CRC covers the chunk's four type bytes and 13 data bytes, but not its length: bytes 12 to
  // 28, with the result stored in 29 to 32.
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + ihdr), 4 + 13);
  for (int i = 0; i < 4; ++i)
    png[ihdr + 4 + 13 + i] = static_cast<char>(crc >> (24 - 8 * i));
  return png;
}

TEST(Png, ShippedPicturesDecodeAsTheImageLibraryDecodesThem) {
  int checked = 0;
  std::vector<std::filesystem::path> pictures;
  for (const char* folder : {ATELIER_ASSETS, TEST_FIXTURES "/png"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
      if (entry.path().extension() == ".png") pictures.push_back(entry.path());
  }
  for (const auto& path : pictures) {
    const auto entry = std::filesystem::directory_entry(path);
    SCOPED_TRACE(entry.path().string());
    std::string bytes = readBytes(entry.path());
    std::string error;
    SDL_Surface* ours = decodePng(bytes.data(), bytes.size(), error);
    SDL_Surface* reference = referenceDecode(bytes);
    ASSERT_NE(ours, nullptr) << error;
    ASSERT_NE(reference, nullptr) << IMG_GetError();
    EXPECT_EQ(ours->format->format, static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888));
    EXPECT_TRUE(samePixels(ours, reference));
    SDL_FreeSurface(ours);
    SDL_FreeSurface(reference);
    ++checked;
  }
  // Without this, folders holding no pictures would let the test pass having compared nothing.
  EXPECT_GT(checked, 0);
}

TEST(Png, BrokenDataGivesAReasonAndPrintsNothing) {
  const std::string png = shippedPicture();
  // The cuts below count on a signature at the front and an end chunk at the back.
  ASSERT_TRUE(looksLikePng(png.data(), png.size()));
  std::string flipped = png;
  flipped[png.size() / 2] ^= 0x5a;  // inside the pixel data: its CRC no longer matches
  // An end chunk carries no data, so it is 12 bytes: length, type and CRC. The last case therefore
  // joins a signature to an end with no header between.
  const std::pair<const char*, std::string> cases[] = {
      {"the signature alone", png.substr(0, 8)},
      {"cut in half", png.substr(0, png.size() / 2)},
      {"all but the last byte", png.substr(0, png.size() - 1)},
      {"a byte of the pixel data changed", flipped},
      {"a header wider than any screen", withWidth(png, 100000)},
      {"only the end chunk after the signature", png.substr(0, 8) + png.substr(png.size() - 12)},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    std::string error;
    StderrCapture err;
    SDL_Surface* s = decodePng(bytes.data(), bytes.size(), error);
    EXPECT_EQ(s, nullptr);
    SDL_FreeSurface(s);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(err.text(), "");
  }
}

}  // namespace
