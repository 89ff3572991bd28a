#include "ui/LineInput.h"

#include <limits>

bool readLine(std::istream& in, std::string& line, std::size_t maxLength) {
    using Traits = std::istream::traits_type;
    line.clear();
    for (;;) {
        const Traits::int_type next = in.get();
        if (Traits::eq_int_type(next, Traits::eof())) {
            // A last line without its newline still counts as a line.
            in.clear(in.rdstate() & ~std::ios::failbit);
            return !line.empty();
        }
        const char c = Traits::to_char_type(next);
        if (c == '\n') return !line.empty();
        if (line.size() == maxLength) {
            in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
            return false;
        }
        line.push_back(c);
    }
}

bool isNumber(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}
