#pragma once
// The aligned columns of the data commands' text form, and its narrow form
// for a terminal too narrow for them.
#include <cstddef>
#include <string>
#include <vector>

// The width of a text on a terminal, in columns: the text is escaped already
// (ui/OutsideText.h), so it is valid UTF-8 without controls, and an escape
// counts as the characters it is shown with. Each character takes the columns
// utf8proc_charwidth gives it: a combining mark none, a wide (East Asian)
// character two, the others one.
std::size_t textColumns(const std::string& text);

// The widest line of a text of lines, in columns.
std::size_t widestLine(const std::string& text);

// The rows, each cell padded to its column's widest and two blanks between
// columns; the last column is not padded, and a row whose last cell is empty
// ends with the cell before it. Every cell must be escaped already.
std::string alignedRows(const std::vector<std::vector<std::string>>& rows);

// The same rows, the first being the headings, for a terminal narrower than
// alignedRows' lines: each row after the first as a block of lines, one a
// field, "heading  value", the headings padded to the widest and the block
// indented by `indent`; a field with an empty value is left out.
std::vector<std::string> fieldBlocks(const std::vector<std::vector<std::string>>& rows, const std::string& indent);
