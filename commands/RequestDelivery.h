#pragma once
// How far a key request that failed got: the difference between "the key is
// as it was" and "the change may have happened".
#include "fido/Exception.h"

enum class Delivery {
    NotSent,   // nothing of it reached the key: it could not be opened
    Refused,   // the key answered no (a CTAP status), or a rule stopped it first
    NoAnswer,  // sent, or maybe sent, and no answer came
};

// What the device layer's exception says of the request it ended.
inline Delivery deliveryOf(const Fido::Exception& failure) {
    if (dynamic_cast<const Fido::NotOpenedException*>(&failure) != nullptr) return Delivery::NotSent;
    if (dynamic_cast<const Fido::NoAnswerException*>(&failure) != nullptr) return Delivery::NoAnswer;
    return Delivery::Refused;
}
