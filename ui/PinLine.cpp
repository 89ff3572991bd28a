#include "ui/PinLine.h"

#include <algorithm>
#include <streambuf>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// What lies beyond the room, in a line that fills it: nothing of it is kept,
// but whether any of it would outlive the trimming decides whether the PIN is
// longer than the room. Only the line end's CR, and for a trimmed kind the
// blanks, would not.
class Overflow {
public:
    explicit Overflow(bool trims_) : trims(trims_) {}

    void drop(char c) {
        dropped = true;
        if (pendingCr) beyond = true;  // that CR was not the line end's
        pendingCr = c == '\r';
        if (!pendingCr && !(trims && isBlank(c))) beyond = true;
    }
    // At the LF a CR just before it was the line end's; at the end of input
    // there is no line end.
    void endOfInput() { beyond = beyond || pendingCr; }

    bool dropped = false;  // the room is full and something came after it
    bool beyond = false;   // the PIN goes on past the room

private:
    bool trims;
    bool pendingCr = false;  // the last byte dropped was a CR
};

// One line being read into the PIN.
class LineReader {
public:
    LineReader(SecureString& pin_, PinLineKind kind_)
        : pin(pin_), kind(kind_), overflow(trims()), redraws(platform::promptRedraws()) {}

    // Appends the rest of the input up to and including the next PIN's LF.
    // Returns at the end of input.
    void appendLine(std::streambuf& buffer, std::ios_base::iostate& state) {
        using Traits = std::istream::traits_type;
        for (;;) {
            // Taken one character at a time, never looked ahead: on a terminal a
            // look past the LF would wait for the next line.
            const Traits::int_type next = buffer.sbumpc();
            if (platform::promptRedraws() != redraws) startAgain();
            if (Traits::eq_int_type(next, Traits::eof())) {
                overflow.endOfInput();
                if (!overflow.beyond) trimEnd();
                state |= std::ios_base::eofbit;
                return;
            }
            const char c = Traits::to_char_type(next);
            if (c == '\n') {
                if (overflow.beyond) return;  // the first kPinLineRoom bytes, as they came
                // A line end's CR that came beyond the room was never kept.
                if (!overflow.dropped && !pin.empty() && pin.back() == '\r') pin.pop_back();
                trimEnd();
                if (!pin.empty() || kind != PinLineKind::Unlock) return;
                blanksDropped = false;
                continue;  // a blank line
            }
            if (trims() && pin.empty() && isBlank(c)) {
                blanksDropped = true;
                continue;
            }
            if (pin.size() == kPinLineRoom) {
                overflow.drop(c);
                continue;
            }
            pin.push_back(c);
        }
    }

    bool blanksDropped = false;

private:
    bool trims() const { return kind != PinLineKind::New; }

    // Drops the blanks at the end of what has been read.
    void trimEnd() {
        if (!trims()) return;
        while (!pin.empty() && isBlank(pin.back())) {
            pin.pop_back();
            blanksDropped = true;
        }
    }

    // The prompt was written again: what came before is not the answer to it.
    void startAgain() {
        std::fill(pin.begin(), pin.end(), '\0');
        pin.clear();
        overflow = Overflow(trims());
        blanksDropped = false;
        redraws = platform::promptRedraws();
    }

    SecureString& pin;
    PinLineKind kind;
    Overflow overflow;
    std::uint32_t redraws;
};

}  // namespace

bool readPinLine(std::istream& in, SecureString& pin, PinLineKind kind) {
    const std::istream::sentry sentry(in, true);  // flushes the prompt; skips nothing
    if (!sentry) return false;
    std::ios_base::iostate state = std::ios_base::goodbit;
    LineReader reader(pin, kind);
    try {
        reader.appendLine(*in.rdbuf(), state);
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
    return reader.blanksDropped;
}

PinLine readSecretLine(std::istream& in, std::string_view prompt, platform::PromptStream stream, PinLineKind kind) {
    PinLine line;
    line.pin.reserve(kPinLineRoom);
    platform::setPromptToRedraw(prompt, stream);
    platform::setInputEcho(false);
    try {
        line.blanksDropped = readPinLine(in, line.pin, kind);
        line.inputEnded = in.eof();
        in.clear();
    } catch (...) {
        platform::setInputEcho(true);
        throw;
    }
    platform::setInputEcho(true);
    return line;
}
