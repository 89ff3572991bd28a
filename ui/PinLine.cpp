#include "ui/PinLine.h"

#include <streambuf>

#include "platform/Platform.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Drops the blanks at the end of what has been read.
void trimEnd(SecureString& pin) {
    while (!pin.empty() && isBlank(pin.back())) pin.pop_back();
}

// What lies beyond the room, in a line that fills it: nothing of it is kept,
// but whether any of it would outlive the trimming decides whether the PIN is
// longer than the room. Only blanks and the line end's CR would not.
class Overflow {
public:
    void drop(char c) {
        dropped = true;
        if (pendingCr) beyond = true;  // that CR was not the line end's
        pendingCr = c == '\r';
        if (!pendingCr && !isBlank(c)) beyond = true;
    }
    // At the LF a CR just before it was the line end's; at the end of input
    // there is no line end.
    void endOfInput() { beyond = beyond || pendingCr; }

    bool dropped = false;  // the room is full and something came after it
    bool beyond = false;   // the PIN goes on past the room

private:
    bool pendingCr = false;  // the last byte dropped was a CR
};

// Appends the rest of the input up to and including the next PIN's LF.
// Returns at the end of input.
void appendLine(std::streambuf& buffer, SecureString& pin, std::ios_base::iostate& state) {
    using Traits = std::istream::traits_type;
    Overflow overflow;
    for (;;) {
        // Taken one character at a time, never looked ahead: on a terminal a
        // look past the LF would wait for the next line.
        const Traits::int_type next = buffer.sbumpc();
        if (Traits::eq_int_type(next, Traits::eof())) {
            overflow.endOfInput();
            if (!overflow.beyond) trimEnd(pin);
            state |= std::ios_base::eofbit;
            return;
        }
        const char c = Traits::to_char_type(next);
        if (c == '\n') {
            if (overflow.beyond) return;  // the first kPinLineRoom bytes, as they came
            // A line end's CR that came beyond the room was never kept.
            if (!overflow.dropped && !pin.empty() && pin.back() == '\r') pin.pop_back();
            trimEnd(pin);
            if (!pin.empty()) return;
            continue;  // a blank line
        }
        if (pin.empty() && isBlank(c)) continue;
        if (pin.size() == kPinLineRoom) {
            overflow.drop(c);
            continue;
        }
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

SecureString readSecretLine(std::istream& in) {
    SecureString secret;
    secret.reserve(kPinLineRoom);
    platform::setInputEcho(false);
    try {
        readPinLine(in, secret);
        in.clear();
    } catch (...) {
        platform::setInputEcho(true);
        throw;
    }
    platform::setInputEcho(true);
    return secret;
}
