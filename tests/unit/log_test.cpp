/*
 * Runs a table of inputs through engine::excerpt and compares each result with the exact text
 * expected.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/log.h"

namespace {

// What a log line shows of text from outside: short, one line, nothing invisible.
TEST(ExcerptTest, ShowsAShortVisiblePrefix) {
  struct Case {
    // Holds its length, so the three-byte case keeps what follows its NUL.
    std::string text;
    // At 6, six bytes pass whole; a seventh is cut and the suffix gives the full size.
    size_t max;
    std::string shown;
  } cases[] = {
      {"plain text", 40, "plain text"},
      {"", 40, ""},
      {"abcdef", 6, "abcdef"},
      {"abcdefg", 6, "abcdef... (7 bytes)"},
      {std::string("a\0b", 3), 40, "a\\x00b"},
      {"\xef\xbb\xbfwait", 40, "\\xef\\xbb\\xbfwait"},
      {"line\nbreak\ttab\x7f", 40, "line\\x0abreak\\x09tab\\x7f"},
      {"back\\slash", 40, "back\\x5cslash"},
      {std::string(1 << 20, 'x'), 3, "xxx... (1048576 bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(engine::excerpt(c.text, c.max), c.shown);
  }
}

}  // namespace
