#pragma once
// Every key of the supported vendor plugged in now, whatever its state: the
// keys the dialogue lists, read as it reads them, and beside them the keys it
// leaves out because they cannot be opened or do not answer. Nothing is
// written anywhere, nothing is asked of the user and nothing on a key changes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fido/Device.h"
#include "platform/Platform.h"

namespace Fido {

struct SurveyedKey {
    std::string path;  // the key's node, e.g. /dev/hidraw3
    std::uint16_t vendorId = 0;
    std::optional<std::uint16_t> productId;  // unknown for a key libfido2 did not list
    std::string product;                     // the USB product string; may be empty

    // A key that opened: the device as the dialogue builds it, or, when that
    // failed, the device layer's message in `failure`; the check of a built
    // device in `state`.
    std::optional<Device> device;
    DeviceState state;

    // A key that did not open: the system's answer about its node, and
    // libfido2's result of opening it (FIDO_OK when libfido2 did not list it).
    std::optional<platform::NodeAccess> access;
    int openResult = 0;

    std::string failure;  // why a key that opened could not be built
};

// The keys in the order of the dialogue's list, each key that opened but
// could not be built in its place among them; then the keys that did not open,
// in the order the dialogue names them on standard error. Throws
// Fido::Exception only when libfido2 cannot list the devices at all.
std::vector<SurveyedKey> surveyKeys();

}  // namespace Fido
