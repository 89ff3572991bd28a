#pragma once
// Reading the PIN typed on one line, straight into its SecureString.
#include <cstddef>
#include <istream>

#include "secret/SecureString.h"

// The most of a line the PIN reader keeps. It is well above the longest PIN
// a key takes (CTAP2: 63 bytes), so a line it cuts is never a PIN that can be
// right; the rest of such a line is read and thrown away.
constexpr std::size_t kPinLineRoom = 256;

// Reads the PIN typed on the next line that holds one into `pin`, which is
// empty on entry: the whole line without its line end (LF, or CR LF) and
// without the blanks (space, tab) at its start and end. Blanks inside it are
// kept, as CTAP2 allows any character in a PIN; so is a CR that is not the
// line end's. Lines that are empty or hold only blanks are skipped. The
// characters go from the stream buffer into `pin` one by one, staged nowhere
// else, and the line is consumed up to and including its LF, nothing beyond
// it. A PIN longer than kPinLineRoom bytes leaves its first kPinLineRoom
// bytes in `pin`, untrimmed, and the rest of its line is consumed without
// being kept. At the end of input the PIN is what the last line held, or
// empty. Sets failbit when the PIN is empty and eofbit at the end of input. A
// failing stream buffer sets badbit, and its exception is passed on if the
// stream asks for exceptions on badbit.
void readPinLine(std::istream& in, SecureString& pin);

// The PIN prompt's reader, the dialogue's and the commands': the PIN typed
// on the next line of `in`, read with echo off (platform::setInputEcho, which
// also restores echo on every ending signal) by readPinLine, into a
// SecureString that has room for all the reader keeps from the start, so the
// characters go to one locked heap block, never through the inner buffer.
// Echo is on again on every way out; the stream's state is cleared.
SecureString readSecretLine(std::istream& in);
