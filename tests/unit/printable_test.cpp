#include <gtest/gtest.h>

#include <string>

#include "engine/printable.h"

namespace {

// What a message or a log line shows of text from outside: short, one line, nothing hidden.
TEST(PrintableTest, ShowsAShortVisiblePrefix) {
  struct Case {
    std::string text;
    size_t limit;
    std::string shown;
  } cases[] = {
      {"plain text", 40, "plain text"},
      {"", 40, ""},
      {"abcdef", 6, "abcdef"},
      {"abcdefg", 6, "abcdef..."},
      {std::string("a\0b", 3), 40, "a\\x00b"},
      {"\xef\xbb\xbfwait", 40, "\\xef\\xbb\\xbfwait"},
      {"line\nbreak\ttab\x7f", 40, "line\\x0abreak\\x09tab\\x7f"},
      {"back\\slash", 40, "back\\\\slash"},
      {"caf\xc3\xa9", 40, "caf\xc3\xa9"},
      {"caf\xc3\xa9", 4, "caf..."},  // a character is shown whole or not at all
      {"bad \xff byte", 40, "bad \\xff byte"},
      {"zero\xe2\x80\x8bwidth", 40, "zero\\xe2\\x80\\x8bwidth"},
      {std::string(1 << 20, 'x'), 3, "xxx..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(engine::printable(c.text, c.limit), c.shown);
  }
}

}  // namespace
