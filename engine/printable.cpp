#include "engine/printable.h"

#include <cstdint>

namespace engine {
namespace {

// The length of the UTF-8 sequence at `s[i]` and its code point, or 0 when the bytes there do
// not form one (stray continuation byte, overlong or cut-off sequence, surrogate).
size_t sequence(std::string_view s, size_t i, uint32_t& cp) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char lead = byte(i);
  size_t n = lead >= 0xf0 && lead <= 0xf4 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc2 ? 2 : 0;
  if (lead >= 0xf5 || n == 0 || i + n > s.size()) return 0;
  cp = lead & (0x7f >> n);
  for (size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xc0) != 0x80) return 0;
    cp = cp << 6 | (byte(i + k) & 0x3f);
  }
  static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[n] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return 0;
  return n;
}

// Code points that print as nothing, or as a plain space, and so would look like something else.
bool invisible(uint32_t cp) {
  return (cp >= 0x80 && cp <= 0xa0) || cp == 0xad || (cp >= 0x200b && cp <= 0x200f) ||
         (cp >= 0x2028 && cp <= 0x202e) || (cp >= 0x2060 && cp <= 0x2069) || cp == 0xfeff;
}

void escape(std::string& out, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
}

}  // namespace

std::string printable(std::string_view text, size_t limit) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    auto b = static_cast<unsigned char>(text[i]);
    uint32_t cp = b;
    size_t n = b < 0x80 ? 1 : sequence(text, i, cp);
    // A character is shown whole or not at all.
    if (i + (n ? n : 1) > limit) break;
    if (n == 0 || cp < 0x20 || cp == 0x7f || invisible(cp))
      escape(out, text.substr(i, n ? n : 1));
    else if (cp == '\\')
      out += "\\\\";
    else
      out.append(text.substr(i, n));
    i += n ? n : 1;
  }
  if (i < text.size()) out += "...";
  return out;
}

std::string quoted(std::string_view text, size_t limit) {
  return "'" + printable(text, limit) + "'";
}

}  // namespace engine
