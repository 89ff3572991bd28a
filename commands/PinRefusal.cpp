#include "commands/PinRefusal.h"

#include "fido/Exception.h"
#include "ui/PinOutcomeText.h"

namespace {

std::optional<std::int32_t> attemptsLeft(const Fido::Device& device) {
    try {
        return device.getRetryCount();
    } catch (const Fido::Exception&) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<PinRefusal> refusalOf(const Fido::Device& device, const std::function<void()>& operation) {
    try {
        operation();
        return std::nullopt;
    } catch (const Fido::PinInvalidException&) {
        return PinRefusal{"wrong-pin", incorrectPinText(attemptsLeft(device)), {}};
    } catch (const Fido::PinBlockedException&) {
        return PinRefusal{"pin-blocked", kPinBlockedText, {}};
    } catch (const Fido::AuthBlockedException&) {
        return PinRefusal{"auth-blocked", kAuthBlockedText, {}};
    } catch (const Fido::PinNotSetException&) {
        return PinRefusal{"pin-not-set", "PIN not set", {}};
    } catch (const Fido::Exception& e) {
        return PinRefusal{"unknown-error", kUnknownErrorText, e.what()};
    }
}
