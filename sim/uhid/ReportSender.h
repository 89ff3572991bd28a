#pragma once
// Which client wrote a report. A uhid device sees the reports of all hidraw descriptors alike, so the
// client is told by its framing: the program's vendor channel pads its frames with 0xEE, libfido2
// with zeros.
#include <cstdint>

#include "sim/Key.h"

namespace sim::uhid {

// Opener::Hidapi for an initialisation frame padded with 0xEE, Opener::Fido for one padded with
// zeros, Opener::Other for a continuation frame, a frame without padding or one padded otherwise.
Opener senderOf(const std::uint8_t* report64);

}  // namespace sim::uhid
