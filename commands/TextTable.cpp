#include "commands/TextTable.h"

#include <algorithm>

std::size_t textColumns(const std::string& text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string alignedRows(const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::size_t> widths;
    for (const auto& row : rows) {
        if (widths.size() < row.size()) widths.resize(row.size(), 0);
        for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], textColumns(row[c]));
    }
    std::string out;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            if (c + 1 < row.size()) line += std::string(widths[c] - textColumns(row[c]) + 2, ' ');
        }
        // A row whose last cell is empty ends with the cell before it.
        if (!row.empty() && row.back().empty()) line.erase(line.find_last_not_of(' ') + 1);
        out += line + '\n';
    }
    return out;
}
