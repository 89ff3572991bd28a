#pragma once
// Reading one bounded line of menu input, and the test for a number.
#include <cstddef>
#include <istream>
#include <string>

// Reads one line into buffer, storing at most size - 1 characters and a
// terminating NUL; the newline is consumed, not stored. Returns false for an
// empty line (buffer empty, nothing beyond its newline consumed), for a line
// longer than size - 1 characters (buffer holds its first size - 1 characters,
// the rest of the line is discarded) and at the end of input (buffer empty,
// in.eof() true). The stream's error state is cleared after a failed read.
bool readLine(std::istream& in, char* buffer, std::size_t size);

// True for a non-empty text made of the digits 0 to 9 only.
bool isNumber(const std::string& text);
