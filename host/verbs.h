#pragma once
// The verbs of the scenario language, one row each: how the line is spelt, the arguments that
// follow in order, and its usage line. The parser reads a line by its row's arguments, format()
// writes a command back by the same row, and usage() lists the rows; so a verb is added, or its
// arguments changed, here and in the executor only.
#include <span>
#include <string>

#include "host/scenario.h"

namespace scenario {

// Where an argument is read from the line and where it goes in the command.
enum class Slot {
  None,     // no argument: the end of a row's list
  Seconds,  // a decimal number low..high into seconds
  A,        // a target into a
  B,        // a target into b
  Count,    // an integer low..high into count
  Steps,    // optional integer low..high into count, 10 without it
  Finger,   // optional integer low..high into finger, 0 without it
  Path,     // optional node path (never a point) into a, empty without it
  Word,     // one word into text
  Key,      // one word into key
  Rest,     // the rest of the line into text, not empty
  Text,     // the rest of the line into text, may be empty
  Setting,  // the rest of the line into text; the word `absent` sets absent instead
  Typed,    // `bool|int|string VALUE`: type, text as written, and flag or count
};

struct Arg {
  Slot slot = Slot::None;
  const char* what = "";  // in messages: "missing WHAT", "bad WHAT 'x', want ..."
  int low = 0, high = 0;  // the range of a number
};

struct VerbRow {
  const char* spelling;  // one word, or two ("expect scene")
  Verb verb;
  Event event;          // for ExpectEvent and RefuteEvent only
  Arg args[3];          // in the order they follow, up to the first Slot::None
  const char* example;  // a line of this verb, written as format() writes it
  const char* form;     // the usage line: the line's form ...
  const char* note;     // ... and what its values may be ("" for nothing to add)
};

std::span<const VerbRow> verbs();

// The language's verbs, one usage line each: the form, then the note in a column.
std::string usage();

}  // namespace scenario
