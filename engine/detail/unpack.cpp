/*
 * Turns base64 text into bytes in two stages: decoding the characters, then inflating with zlib if
 * the first two bytes look like a gzip or zlib header. A stage that fails passes its reason up.
 * The output string is left alone when decoding fails, but may hold partial data when inflating
 * does.
 */
#include "engine/detail/unpack.h"

#include <zlib.h>

#include <cstdint>

namespace engine {
namespace {

// Bigger than any picture a particle file should carry; a bomb stops here.
constexpr size_t kMaxInflated = 16u << 20;

int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool decodeBase64(std::string_view text, std::string& out, std::string& reason) {
  out.clear();
  uint32_t bits = 0;
  int count = 0;
  bool padded = false;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    if (c == '=') {
      padded = true;
      continue;
    }
    int v = sextet(c);
    if (v < 0 || padded) {
      reason = "not base64";
      return false;
    }
    // Each character adds six bits, and a byte leaves once eight wait. For "TQ==", 19 and 16 make
    // 1232; shifted right by 4 that is 77, the letter M, and the four spare bits are dropped.
    bits = (bits << 6) | static_cast<uint32_t>(v);
    if ((count += 6) >= 8) {
      count -= 8;
      out.push_back(static_cast<char>((bits >> count) & 0xff));
    }
  }
  return true;
}

bool isCompressed(const std::string& b) {
  if (b.size() < 2) return false;
  auto u0 = static_cast<unsigned char>(b[0]), u1 = static_cast<unsigned char>(b[1]);
  bool gzip = u0 == 0x1f && u1 == 0x8b;
  // The two header bytes, read as one big-endian number, must divide by 31: 0x78 0x9c is 30876, or
  // 31 * 996.
  bool zlib = (u0 & 0x0f) == 8 && ((u0 << 8) | u1) % 31 == 0;
  return gzip || zlib;
}

bool inflateAll(const std::string& in, std::string& out, std::string& reason) {
  z_stream z{};
  if (inflateInit2(&z, 15 + 32) != Z_OK) {  // +32: take gzip and zlib headers alike
    reason = "cannot start inflating";
    return false;
  }
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  out.clear();
  char chunk[16384];
  int status = Z_OK;
  while (status == Z_OK && out.size() <= kMaxInflated) {
    z.next_out = reinterpret_cast<Bytef*>(chunk);
    z.avail_out = sizeof chunk;
    status = inflate(&z, Z_NO_FLUSH);
    out.append(chunk, sizeof chunk - z.avail_out);
    if (status == Z_BUF_ERROR && z.avail_in == 0) break;  // input ran out before the end
  }
  inflateEnd(&z);
  // Only reaching the stream's own end counts as success, so input cut short fails even though
  // bytes came out.
  if (status == Z_STREAM_END) return true;
  reason = out.size() > kMaxInflated ? "compressed data too large" : "damaged compressed data";
  return false;
}

}  // namespace

bool unpackBase64(std::string_view text, std::string& bytes, std::string& reason) {
  std::string decoded;
  if (!decodeBase64(text, decoded, reason)) return false;
  if (!isCompressed(decoded)) {
    bytes = std::move(decoded);
    return true;
  }
  return inflateAll(decoded, bytes, reason);
}

}  // namespace engine
