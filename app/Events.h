#pragma once
// The events of the application state machine. Every event is a copyable
// value: the machine copies an event into its queue when it is raised during
// a transition. PinEntered's copies each overwrite the PIN when they go away.
#include <cstdint>
#include <string>
#include <vector>

#include "secret/SecureString.h"

namespace Event {

template <class Device>
struct FinishedDeviceEnumeration_ {
    std::vector<Device> list;
};

struct UnknownError {
    std::string message;
};

struct DeviceChecked {};

struct DeviceCheckFailed {
    std::int32_t status = 0;
};

struct PinEntered {
    SecureString pin;
};

template <class Credential>
struct SuccessfulCredEnumeration_ {
    std::vector<Credential> list;
};

struct WrongPinEntered {};

struct AuthentificationFailed {
    std::string message;
};

struct SuccessfulCredDeletion {};

struct ItemSelected {
    std::uint64_t index = 0;
};

struct ShowFullId {};
struct TriedAgain {};
struct CredentialDeleted {};
struct Back {};
struct Exit {};

}  // namespace Event
