#pragma once
// Binary content carried inside text files: base64, usually over gzip- or zlib-compressed bytes
// (particle files embed their picture this way).
#include <string>
#include <string_view>

namespace engine {

// Decodes base64 (whitespace ignored) and, when the result is gzip or zlib data, inflates it;
// other bytes are returned as they are. False, with a reason, on a character outside base64 or
// compressed data that is damaged or cut short.
bool unpackBase64(std::string_view text, std::string& bytes, std::string& reason);

}  // namespace engine
