#pragma once
// The line on standard error that points the way when the dialogue's user
// (or a command that manages credentials) chooses a key that credential
// management cannot use as it is: one without a PIN, one whose PIN is
// blocked, or one whose firmware is too old. Standard output, the dialogue,
// stays as it is.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "fido/DeviceStatus.h"

// "kelvoro-credman: KelvoroMFA key 123456 has no PIN; set one with:
// kelvoro-credman --set-pin --key=123456", for a blocked PIN the line that
// only a reset makes the key usable again and deletes every credential on it,
// for firmware too old the line that says so and that the vendor's tool
// updates it; none for another status. Without its line end.
std::optional<std::string> keyHelpLine(std::uint64_t serialNumber, std::int32_t status);

// Writes the line, if there is one, with its line end, flushed at once.
void writeKeyHelp(std::ostream& out, std::uint64_t serialNumber, std::int32_t status);

// The line for a key that refused its PIN by policy after it was checked:
// one that demands a new PIN (forcePINChange) before anything else.
// "kelvoro-credman: KelvoroMFA key 123456 demands a new PIN; change it with:
// kelvoro-credman --change-pin --key=123456", with its line end, flushed.
void writePinChangeDemanded(std::ostream& out, std::uint64_t serialNumber);

// What a deletion that got no answer may have done, and how to see it: "the
// credential may have been deleted: list the key's credentials to see, with:
// kelvoro-credman --list-credentials --key=123456".
std::string deletionMayHaveHappened(std::uint64_t serialNumber);

// The line for a change whose request got no answer: "kelvoro-credman:
// KelvoroMFA key 123456 gave no answer (" the device layer's message, escaped,
// "); " and what may have happened, with its line end, flushed.
void writeNoAnswer(std::ostream& out, std::uint64_t serialNumber, std::string_view detail, std::string_view mayHave);
