#include "ui/LineInput.h"

#include <limits>

bool readLine(std::istream& in, char* buffer, std::size_t size) {
    if (size == 0) return false;
    buffer[0] = '\0';
    in.getline(buffer, static_cast<std::streamsize>(size));
    if (in.fail()) {
        in.clear();
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        return false;
    }
    // Only the newline was extracted. A single character ended by the end of
    // input instead of a newline is a line of its own.
    if (in.gcount() == 1 && buffer[0] == '\0') return false;
    return true;
}

bool isNumber(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}
