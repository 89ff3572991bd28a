#include "fido/Replug.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>

#include <fido.h>

#include "fido/Exception.h"
#include "fido/KeyWalk.h"
#include "platform/Platform.h"

namespace {

// The keys of the vendor listed now that could be read, found by the walk
// every listing of the keys makes: another vendor's device is not opened,
// and a key that another program holds is passed over, not waited for. A key
// that fails to be read (half plugged in, just pulled out) is not counted:
// the next round looks again; so is a round in which the devices could not
// be listed at all.
std::vector<Fido::Device> vendorKeys() {
    std::vector<Fido::Device> keys;
    std::vector<Fido::UnopenedKey> unopened;
    const auto take = [&keys](const fido_dev_info_t* entry, Fido::DevPtr opened) {
        try {
            keys.emplace_back(entry, std::move(opened));
        } catch (const Fido::Exception&) {
            return;  // not readable yet
        }
    };
    try {
        Fido::walkKeys(take, unopened, Fido::everyDeviceRoom);
    } catch (const Fido::Exception&) {
        keys.clear();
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
