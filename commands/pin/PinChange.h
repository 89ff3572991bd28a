#pragma once
// What --set-pin and --change-pin share: the key's PIN written, with the new
// PIN asked again when a rule or the key's own policy refuses it.
#include <functional>
#include <istream>
#include <ostream>
#include <string_view>

#include "commands/ChangeOutcome.h"
#include "fido/Device.h"

// Asks for a new PIN (commands/pin/NewPinPrompt.h) and hands it to `write`,
// asking again when the key's policy refuses it, up to the tries a new PIN
// has. Returns 0 when `write` succeeded; else the status and line of
// reportFailedChange (commands/ChangeOutcome.h) with `words`: what refused the
// PIN and that the PIN is unchanged, or that the key gave no answer and what
// may have happened. A key that demands a new PIN refuses its current one:
// `isCurrentPin`, where given, tells that refusal from the key's other rules.
int writeNewPin(const Fido::Device& device, std::istream& in, std::ostream& err, const ChangeWords& words,
                const std::function<void(std::string_view newPin)>& write,
                const std::function<bool(std::string_view newPin)>& isCurrentPin = {});

// The commands' words for "the key's PIN is as it was".
constexpr const char* kPinUnchanged = "The PIN is unchanged.";
