#pragma once
// How a message shows text that came from outside (a scenario's word, a flag's value): short,
// and with every byte that a terminal would not show as itself written out, so that a stray
// byte-order mark or a NUL is seen instead of hiding in the message or cutting it short.
#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// Enough of a word to recognise it; a path gets more, since its end is what tells files apart.
constexpr size_t kEchoBytes = 40;
constexpr size_t kEchoPathBytes = 256;

// At most `limit` bytes of `text`, then "..." if there was more. Control bytes, DEL, bytes that
// are not UTF-8 and invisible code points (the byte-order mark, zero-width and direction marks,
// C1 controls, no-break and soft hyphen) come out as `\xNN` for each of their bytes; a backslash
// as `\\`, so that what is shown reads one way only.
std::string printable(std::string_view text, size_t limit = kEchoBytes);

// printable() between single quotes.
std::string quoted(std::string_view text, size_t limit = kEchoBytes);

}  // namespace engine
