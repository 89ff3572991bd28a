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
        return PinRefusal{"wrong-pin", incorrectPinText(attemptsLeft(device)), {}, Delivery::Refused};
    } catch (const Fido::PinBlockedException&) {
        return PinRefusal{"pin-blocked", kPinBlockedText, {}, Delivery::Refused};
    } catch (const Fido::AuthBlockedException&) {
        return PinRefusal{"auth-blocked", kAuthBlockedText, {}, Delivery::Refused};
    } catch (const Fido::PinPolicyViolationException&) {
        // Where a PIN was right, the one policy a key holds against it is a
        // demanded change (forcePINChange).
        return PinRefusal{"pin-change-required",
                          "The key demands a new PIN: change it with kelvoro-credman --change-pin --key=" +
                              std::to_string(device.serialNumber) + ".",
                          {},
                          Delivery::Refused};
    } catch (const Fido::PinNotSetException&) {
        return PinRefusal{"pin-not-set", "PIN not set", {}, Delivery::Refused};
    } catch (const Fido::Exception& e) {
        return PinRefusal{"unknown-error", kUnknownErrorText, e.what(), deliveryOf(e)};
    }
}
