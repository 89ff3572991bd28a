#pragma once
// The aligned columns of the data commands' text form.
#include <cstddef>
#include <string>
#include <vector>

// The width of a text on a terminal, in characters: the text is escaped
// already (ui/OutsideText.h), so it is valid UTF-8 without controls.
std::size_t textColumns(const std::string& text);

// The rows, each cell padded to its column's widest and two blanks between
// columns; the last column is not padded, and a row whose last cell is empty
// ends with the cell before it. Every cell must be escaped already.
std::string alignedRows(const std::vector<std::vector<std::string>>& rows);
