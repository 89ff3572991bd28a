#include "commands/pin/PinChange.h"

#include <optional>

#include "commands/PinRefusal.h"
#include "commands/pin/NewPinPrompt.h"
#include "fido/Exception.h"

int writeNewPin(const Fido::Device& device, std::istream& in, std::ostream& err, const ChangeWords& words,
                const std::function<void(std::string_view newPin)>& write,
                const std::function<bool(std::string_view newPin)>& isCurrentPin) {
    int refusals = 0;
    for (;;) {
        SecureString pin;
        if (!promptNewPin(device.serialNumber, device.newPinLimits(), in, err, refusals, pin)) {
            err << "kelvoro-credman: no new PIN was given"
                << (refusals >= kNewPinTries ? " in " + std::to_string(kNewPinTries) + " tries" : std::string()) << ". "
                << kPinUnchanged << '\n'
                << std::flush;
            return kUnchangedStatus;
        }
        bool policyRefused = false;
        const std::optional<PinRefusal> refusal = refusalOf(device, [&] {
            try {
                write(pin.view());
            } catch (const Fido::PinPolicyViolationException&) {
                policyRefused = true;
            }
        });
        if (policyRefused) {
            const bool same = device.pinChangeRequired && isCurrentPin && isCurrentPin(pin.view());
            err << (same ? kSamePinRefusedText : kPinPolicyRefusedText) << '\n' << std::flush;
            if (++refusals < kNewPinTries) continue;
            err << "kelvoro-credman: no new PIN was given in " << kNewPinTries << " tries. " << kPinUnchanged << '\n'
                << std::flush;
            return kUnchangedStatus;
        }
        if (!refusal) return 0;
        return reportFailedChange(*refusal, device.serialNumber, words, err);
    }
}
