#pragma once
// Waiting for the user to pull a key out and plug a key in again, as a reset
// needs: a key takes one only in its first seconds after power-up. Two calls,
// so that the caller can ask for each step between them. Time is counted on
// the platform clock.
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "fido/Device.h"

namespace Fido {

// Which key came back after the one watched went.
enum class ReturnedKey {
    Same,       // a key of the vendor with the serial number watched
    Different,  // a key of the vendor with another serial number, not there when the key went
    None,       // no new key of the vendor within the time given
};

class ReplugWatch {
public:
    explicit ReplugWatch(std::uint64_t serialNumber) : serial(serialNumber) {}

    // Waits until no key of the vendor with the serial number is listed.
    // True once it is gone; false when it is still there after `limit`.
    bool waitUntilGone(std::chrono::milliseconds limit);

    // After waitUntilGone: waits until a key of the vendor is listed that was
    // not there when the watched key went, and tells which it is.
    ReturnedKey waitForReturn(std::chrono::milliseconds limit);

    // The key that came back (Same or Different), built afresh; none before
    // it came or when none did.
    const std::optional<Device>& returned() const { return back; }

    // How often the keys are listed while waiting.
    static constexpr std::chrono::milliseconds kPollInterval{250};

private:
    std::uint64_t serial;
    std::vector<std::uint64_t> stayed;  // serial numbers of the vendor's keys there when it went
    std::optional<Device> back;
};

}  // namespace Fido
