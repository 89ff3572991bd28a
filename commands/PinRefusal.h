#pragma once
// What a PIN-protected operation of a command ended in, when it did not
// succeed: the dialogue's text for it and a stable word for scripts.
#include <functional>
#include <optional>
#include <string>

#include "commands/RequestDelivery.h"
#include "fido/Device.h"

struct PinRefusal {
    // "wrong-pin", "pin-blocked", "auth-blocked", "pin-not-set",
    // "pin-change-required", "unknown-error"
    std::string word;
    // The dialogue's text: "Incorrect PIN! 7 attempts left.", "The PIN is
    // blocked.", ...; for another failure, "Unknown error."
    std::string text;
    // The device layer's message, for a failure without a text of its own
    // ("fido_credman_get_dev_rk: FIDO_ERR_RX"); empty otherwise.
    std::string detail;
    // How far the request got: a key that could not be opened was sent
    // nothing; one that gave no answer may have done what was asked.
    Delivery delivery = Delivery::Refused;
};

// Runs the operation and returns nothing when it succeeds, or what refused it
// when it throws a Fido::Exception. A wrong PIN is counted again on the key
// (the attempts it has left), as the dialogue does.
std::optional<PinRefusal> refusalOf(const Fido::Device& device, const std::function<void()>& operation);
