#pragma once
// Reading one bounded line of menu input, and the test for a number.
#include <cstddef>
#include <istream>
#include <string>

// Reads one line into `line`, at most maxLength bytes of it; the newline is
// consumed, not stored. Every other byte is kept as typed, a NUL byte
// included, so that "e", NUL, "junk" is a line of six bytes and not the
// command "e". Returns false for an empty line (line empty, nothing beyond its
// newline consumed), for a line longer than maxLength bytes (line holds its
// first maxLength bytes, the rest of the line is discarded) and at the end of
// input (line empty, in.eof() true). A failed read leaves no error state but
// the end of input.
bool readLine(std::istream& in, std::string& line, std::size_t maxLength);

// True for a non-empty text made of the digits 0 to 9 only.
bool isNumber(const std::string& text);
