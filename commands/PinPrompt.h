#pragma once
// The commands' PIN prompt: the dialogue's reader (ui/PinLine.h) behind a
// prompt on standard error, so that standard output holds only results.
#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "secret/SecureString.h"
#include "ui/PinLine.h"

// What a command that reads a PIN does before anything is read, as the
// dialogue does: the process's memory cannot be copied out, and standard
// input is read without the C library's buffer, which would keep a whole
// line, the PIN's included, after it was used.
void guardSecretInput();

// The prompt for the PIN that unlocks a key, with its serial number:
// "Enter PIN of KelvoroMFA key 123456: ".
std::string unlockPrompt(std::uint64_t serialNumber);

// Writes the prompt on `prompt` (standard error) and flushes it, reads the
// PIN typed on the next line of `in` with echo off, then writes the line end
// that the unechoed Enter did not. An unlocking PIN is read without the blanks
// at its line's ends; a new PIN is the whole line. The PIN is empty when none
// was typed: an empty line, or the end of input.
PinLine promptPinLine(std::string_view text, std::istream& in, std::ostream& prompt,
                      PinLineKind kind = PinLineKind::UnlockOrNone);

// The same for a PIN that unlocks a key. Returns false, with `pin` empty,
// when no PIN was typed.
bool promptPin(std::string_view text, std::istream& in, std::ostream& prompt, SecureString& pin);

// What a command adds to a wrong-PIN refusal of the PIN typed on `line`, each
// at most once: that the PIN was sent in NFC where that changed it, so a PIN
// another program set in a decomposed form is not the one typed; that the
// blanks at the ends of the line were dropped, so a PIN set elsewhere with
// such blanks cannot be typed here. Empty, or one or two sentences each
// after a blank.
std::string wrongPinHints(const PinLine& line);

// The commands' words for an empty PIN line, or input that ended at a prompt.
constexpr const char* kNoPinTyped = "No PIN was typed.";
