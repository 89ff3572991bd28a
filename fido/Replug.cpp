#include "fido/Replug.h"

#include <algorithm>
#include <cstddef>
#include <optional>

#include <fido.h>

#include "fido/Exception.h"
#include "fido/LibraryHandles.h"
#include "platform/Platform.h"

namespace {

// USB vendor ID of the supported keys, set when the program is built.
constexpr std::uint16_t supportedVendorId = KELVORO_VENDOR_ID;
constexpr std::size_t maxDevices = 64;

// A key of the vendor that can be read now; none for one half plugged in or
// just pulled out, which the next round looks at again, and for one that
// another program holds, which libfido2 would wait for.
std::optional<Fido::Device> readKey(const fido_dev_info_t* entry) {
    const char* path = fido_dev_info_path(entry);
    if (path != nullptr && platform::nodeLock(path) == platform::NodeLock::Held) return std::nullopt;
    try {
        return Fido::Device(entry);
    } catch (const Fido::Exception&) {
        return std::nullopt;
    }
}

// The keys of the vendor listed now that could be read.
std::vector<Fido::Device> vendorKeys() {
    Fido::DevInfoList infos(maxDevices);
    std::vector<Fido::Device> keys;
    if (infos.list == nullptr || fido_dev_info_manifest(infos.list, maxDevices, &infos.found) != FIDO_OK) return keys;
    for (std::size_t i = 0; i < infos.found; ++i) {
        const fido_dev_info_t* entry = fido_dev_info_ptr(infos.list, i);
        if (static_cast<std::uint16_t>(fido_dev_info_vendor(entry)) != supportedVendorId) continue;
        if (std::optional<Fido::Device> key = readKey(entry)) keys.push_back(std::move(*key));
    }
    return keys;
}

// Calls `done` on every listing until it is true or `limit` has passed
// (then once more at the end); whether it became true.
template <class Done>
bool pollUntil(std::chrono::milliseconds limit, Done done) {
    const std::uint64_t start = platform::tickCountMs();
    const auto total = static_cast<std::uint64_t>(limit.count());
    for (;;) {
        if (done(vendorKeys())) return true;
        const std::uint64_t spent = platform::tickCountMs() - start;
        if (spent >= total) return false;
        const auto step = static_cast<std::uint64_t>(Fido::ReplugWatch::kPollInterval.count());
        platform::sleepMs(static_cast<std::uint32_t>(std::min(step, total - spent)));
    }
}

}  // namespace

namespace Fido {

bool ReplugWatch::waitUntilGone(std::chrono::milliseconds limit) {
    return pollUntil(limit, [this](const std::vector<Device>& keys) {
        const bool there =
            std::any_of(keys.begin(), keys.end(), [this](const Device& d) { return d.serialNumber == serial; });
        if (there) return false;
        stayed.clear();
        for (const Device& d : keys) stayed.push_back(d.serialNumber);
        return true;
    });
}

ReturnedKey ReplugWatch::waitForReturn(std::chrono::milliseconds limit) {
    back.reset();
    ReturnedKey found = ReturnedKey::None;
    pollUntil(limit, [this, &found](const std::vector<Device>& keys) {
        for (const Device& d : keys) {
            if (d.serialNumber == serial) {
                found = ReturnedKey::Same;
            } else if (std::find(stayed.begin(), stayed.end(), d.serialNumber) == stayed.end()) {
                found = ReturnedKey::Different;
            } else {
                continue;
            }
            back = d;
            return true;
        }
        return false;
    });
    return found;
}

}  // namespace Fido
