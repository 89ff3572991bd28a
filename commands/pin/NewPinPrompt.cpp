#include "commands/pin/NewPinPrompt.h"

#include "commands/PinPrompt.h"

#include <optional>
#include <string_view>

namespace {

std::string count(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The prompt that unlocks a key drops the blanks at the ends of its line, so a
// PIN with one there could be set here but never typed here again.
std::optional<std::string> outerBlankText(std::string_view pin) {
    const bool first = isBlank(pin.front());
    const bool last = isBlank(pin.back());
    if (!first && !last) return std::nullopt;
    const char* where = first && last ? "begins and ends" : first ? "begins" : "ends";
    return std::string("The new PIN ") + where +
           " with a blank (a space or a tab). The PIN prompts drop the blanks at the ends of a line, so such a "
           "PIN could not be typed here to unlock the key.";
}

// The next new PIN typed, the whole line; says so when the line was empty.
bool promptWholePin(const std::string& text, std::istream& in, std::ostream& err, SecureString& pin) {
    PinLine line = promptPinLine(text, in, err, PinLineKind::New);
    pin = std::move(line.pin);
    if (pin.empty() && !line.inputEnded) err << kNoPinTyped << '\n' << std::flush;
    return !pin.empty();
}

}  // namespace

const char* const kSamePinRefusedText =
    "The key demands a new PIN, different from its current one, and refused the current PIN; the PIN is unchanged.";

const char* const kPinPolicyRefusedText =
    "The key's PIN policy refused the new PIN (it may be too simple, for instance); the PIN is unchanged.";

std::string pinRuleText(const Fido::PinRuleBreak& broken) {
    using Rule = Fido::PinRuleBreak::Rule;
    switch (broken.rule) {
        case Rule::NotUtf8: return "The new PIN is not valid UTF-8 text.";
        case Rule::ContainsNul: return "The new PIN holds a NUL character, which a PIN may not hold.";
        case Rule::TooFewCodePoints:
            return "The new PIN has " + count(broken.found, "character", "characters") + "; this key needs at least " +
                   std::to_string(broken.limit) + ".";
        case Rule::TooManyBytes:
            return "The new PIN takes " + count(broken.found, "byte", "bytes") + " in UTF-8; a PIN may take at most " +
                   std::to_string(broken.limit) + ".";
        case Rule::TooManyCodePoints:
            return "The new PIN has " + count(broken.found, "character", "characters") + "; this key takes at most " +
                   std::to_string(broken.limit) + ".";
    }
    return "The new PIN breaks a rule.";
}

bool promptNewPin(std::uint64_t serial, const Fido::PinLimits& limits, std::istream& in, std::ostream& err,
                  int& refusals, SecureString& pin) {
    const std::string key = std::to_string(serial);
    while (refusals < kNewPinTries) {
        SecureString first;
        if (!promptWholePin("New PIN for KelvoroMFA key " + key + ": ", in, err, first)) return false;
        if (const std::optional<Fido::PinRuleBreak> broken = Fido::checkNewPin(first.view(), limits)) {
            err << pinRuleText(*broken) << '\n' << std::flush;
            ++refusals;
            continue;
        }
        if (const std::optional<std::string> blank = outerBlankText(first.view())) {
            err << *blank << '\n' << std::flush;
            ++refusals;
            continue;
        }
        SecureString again;
        if (!promptWholePin("Enter the new PIN again: ", in, err, again)) return false;
        if (again != first) {
            err << "The two PINs differ.\n" << std::flush;
            ++refusals;
            continue;
        }
        pin = std::move(first);
        return true;
    }
    return false;
}
