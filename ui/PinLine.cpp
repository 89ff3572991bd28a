#include "ui/PinLine.h"

#include <streambuf>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Drops the blanks at the end of what has been read.
void trimEnd(SecureString& pin) {
    while (!pin.empty() && isBlank(pin.back())) pin.pop_back();
}

// Appends the rest of the input up to and including the next PIN's LF.
// Returns at the end of input.
void appendLine(std::streambuf& buffer, SecureString& pin, std::ios_base::iostate& state) {
    using Traits = std::istream::traits_type;
    for (;;) {
        // Taken one character at a time, never looked ahead: on a terminal a
        // look past the LF would wait for the next line.
        const Traits::int_type next = buffer.sbumpc();
        if (Traits::eq_int_type(next, Traits::eof())) {
            trimEnd(pin);
            state |= std::ios_base::eofbit;
            return;
        }
        const char c = Traits::to_char_type(next);
        if (c == '\n') {
            if (!pin.empty() && pin.back() == '\r') pin.pop_back();
            trimEnd(pin);
            if (!pin.empty()) return;
            continue;  // a blank line
        }
        if (pin.empty() && isBlank(c)) continue;
        pin.push_back(c);
    }
}

}  // namespace

void readPinLine(std::istream& in, SecureString& pin) {
    const std::istream::sentry sentry(in, true);  // flushes the prompt; skips nothing
    if (!sentry) return;
    std::ios_base::iostate state = std::ios_base::goodbit;
    try {
        appendLine(*in.rdbuf(), pin, state);
    } catch (...) {
        const bool passOn = (in.exceptions() & std::ios_base::badbit) != 0;
        // The stream's own failure is dropped on purpose: the exception passed
        // on is the stream buffer's, as the standard's input functions do.
        try {
            in.setstate(std::ios_base::badbit);
        } catch (const std::ios_base::failure&) {  // NOLINT(bugprone-empty-catch): the buffer's exception follows
        }
        if (passOn) throw;
    }
    if (pin.empty()) state |= std::ios_base::failbit;
    in.setstate(state);
}
