#pragma once
// Asking for a new PIN, as --set-pin and --change-pin do: typed twice, and
// checked against the rules a PIN must keep before the key hears of it.
#include <istream>
#include <ostream>
#include <string>

#include "fido/PinRules.h"
#include "secret/SecureString.h"

// How many times a new PIN may be refused (by a rule, a mismatch, or the
// key's own policy) before the command gives up.
constexpr int kNewPinTries = 3;

// The text for a broken rule, with its numbers: "The new PIN has 3
// characters; this key needs at least 6."
std::string pinRuleText(const Fido::PinRuleBreak& broken);

// The text for a PIN the key's own policy refused.
extern const char* const kPinPolicyRefusedText;

// The text for the current PIN given as the new one to a key that demands a
// new PIN (forcePINChange), which refuses it.
extern const char* const kSamePinRefusedText;

// Asks for the new PIN and its repetition on err, for the key whose serial
// number is given, until one keeps the rules and both agree; each refusal is
// said on err and counted in `refusals`, which are at most kNewPinTries.
// Returns false, `pin` empty, when the tries are used up or the input ends.
bool promptNewPin(std::uint64_t serial, const Fido::PinLimits& limits, std::istream& in, std::ostream& err,
                  int& refusals, SecureString& pin);
