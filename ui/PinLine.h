#pragma once
// Reading the PIN typed on one line, straight into its SecureString.
#include <cstddef>
#include <istream>
#include <string_view>

#include "platform/Platform.h"
#include "secret/SecureString.h"

// The most of a line the PIN reader keeps. It is well above the longest PIN
// a key takes (CTAP2: 63 bytes), so a line it cuts is never a PIN that can be
// right; the rest of such a line is read and thrown away.
constexpr std::size_t kPinLineRoom = 256;

// What a PIN line is, at each prompt.
enum class PinLineKind {
    // The dialogue's PIN: the line without the blanks (space, tab) at its ends;
    // lines that are empty or hold only blanks are skipped.
    Unlock,
    // The PIN that unlocks a key at a command's prompt: as Unlock, but an empty
    // line (or one of blanks only) is an empty PIN, the answer "no PIN".
    UnlockOrNone,
    // A new PIN: the whole line but its line end, blanks included; an empty
    // line is an empty PIN.
    New,
};

// Reads the PIN typed on the next line into `pin`, which is empty on entry:
// the line without its line end (LF, or CR LF), and for the unlocking kinds
// without the blanks at its start and end. Blanks inside it are kept, as CTAP2
// allows any character in a PIN; so is a CR that is not the line end's. The
// characters go from the stream buffer into `pin` one by one, staged nowhere
// else, and the line is consumed up to and including its LF, nothing beyond
// it. A PIN longer than kPinLineRoom bytes leaves its first kPinLineRoom
// bytes in `pin`, untrimmed, and the rest of its line is consumed without
// being kept. At the end of input the PIN is what the last line held, or
// empty. When the prompt was written again (platform::promptRedraws) what was
// read before is dropped: the user types the PIN anew. Sets failbit when the
// PIN is empty and eofbit at the end of input. A failing stream buffer sets
// badbit, and its exception is passed on if the stream asks for exceptions on
// badbit. Returns whether blanks at the ends of the PIN's line were dropped.
bool readPinLine(std::istream& in, SecureString& pin, PinLineKind kind = PinLineKind::Unlock);

// The prompt's PIN, whether blanks at the ends of its line were dropped, and
// whether the input ended there.
struct PinLine {
    SecureString pin;
    bool blanksDropped = false;
    bool inputEnded = false;
};

// The PIN prompt's reader, the dialogue's and the commands': the PIN typed
// on the next line of `in`, read with echo off (platform::setInputEcho, which
// throws away what was typed ahead of the prompt and restores echo on every
// ending signal) by readPinLine, into a SecureString that has room for all
// the reader keeps from the start, so the characters go to one locked heap
// block, never through the inner buffer. `prompt`, already written on
// `stream`, is written again when the program is continued at it after a
// stop. Echo is on again on every way out; the stream's state is cleared.
PinLine readSecretLine(std::istream& in, std::string_view prompt, platform::PromptStream stream,
                       PinLineKind kind = PinLineKind::Unlock);
