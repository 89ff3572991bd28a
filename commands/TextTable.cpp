#include "commands/TextTable.h"

#include <algorithm>

#include <utf8proc.h>

std::size_t textColumns(const std::string& text) {
    std::size_t columns = 0;
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    auto left = static_cast<utf8proc_ssize_t>(text.size());
    while (left > 0) {
        utf8proc_int32_t codePoint = 0;
        const utf8proc_ssize_t length = utf8proc_iterate(bytes, left, &codePoint);
        if (length <= 0) {  // not UTF-8: never so once escaped; a byte a column
            ++columns;
            ++bytes;
            --left;
            continue;
        }
        columns += static_cast<std::size_t>(std::max(0, utf8proc_charwidth(codePoint)));
        bytes += length;
        left -= length;
    }
    return columns;
}

std::size_t widestLine(const std::string& text) {
    std::size_t widest = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        widest = std::max(widest, textColumns(text.substr(start, end - start)));
        start = end + 1;
    }
    return widest;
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

std::vector<std::string> fieldBlocks(const std::vector<std::vector<std::string>>& rows, const std::string& indent) {
    std::vector<std::string> blocks;
    if (rows.empty()) return blocks;
    const std::vector<std::string>& headings = rows.front();
    std::size_t widest = 0;
    for (const std::string& heading : headings) widest = std::max(widest, textColumns(heading));
    for (std::size_t r = 1; r < rows.size(); ++r) {
        std::string block;
        for (std::size_t c = 0; c < rows[r].size() && c < headings.size(); ++c) {
            if (rows[r][c].empty()) continue;
            block += indent + headings[c] + std::string(widest - textColumns(headings[c]) + 2, ' ') + rows[r][c] + '\n';
        }
        blocks.push_back(block);
    }
    return blocks;
}
