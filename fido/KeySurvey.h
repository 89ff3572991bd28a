#pragma once
// Every key of the supported vendor plugged in now, whatever its state: the
// keys the dialogue lists, read as it reads them, each key that opens but does
// not answer in its place among them, and the keys that cannot be opened.
// Nothing is written anywhere, nothing is asked of the user and nothing on a
// key changes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fido/Device.h"
#include "fido/UnopenedKey.h"

namespace Fido {

// A key that opened.
struct SurveyedKey {
    std::string path;  // the key's node, e.g. /dev/hidraw3
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::string product;  // the USB product string; may be empty

    // The device as the dialogue builds it, and its state, read in the same
    // opening of the key; or, when building it failed, the device layer's
    // message in `failure`.
    std::optional<Device> device;
    DeviceState state;
    std::string failure;
    // When building it failed because the key refused the serial-number
    // request: the ISO 7816 status word it answered (0x6A82), which no
    // replugging changes. None for every other failure.
    std::optional<std::uint16_t> refusedStatusWord;
};

struct Survey {
    std::vector<SurveyedKey> keys;      // in the order of the dialogue's list
    std::vector<UnopenedKey> unopened;  // in the order the dialogue names them
    // libfido2 filled the largest list of FIDO devices the survey asks for
    // (Fido::everyDeviceRoom): keys beyond it, if any, were not seen.
    bool deviceListFull = false;
};

// Every FIDO device libfido2 reports is looked at, however many there are,
// not only the dialogue's first 15. Throws Fido::Exception only when libfido2
// cannot list the devices at all.
Survey surveyKeys();

}  // namespace Fido
