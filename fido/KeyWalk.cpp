#include "fido/KeyWalk.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <fido.h>

#include "fido/Exception.h"
#include "fido/LibraryHandles.h"
#include "fido/LibraryText.h"
#include "platform/Platform.h"

namespace Fido {

namespace {

// USB vendor ID of the supported keys, set when the program is built.
constexpr std::uint16_t supportedVendorId = KELVORO_VENDOR_ID;

// The record of a key of the supported vendor left out of the list, with the
// system's answer on opening its node and on its lock. `openResult` is
// libfido2's result of opening it, FIDO_OK where it never tried.
UnopenedKey unopenedKey(std::string node, std::string product, std::optional<std::uint16_t> productId, int openResult) {
    UnopenedKey key;
    key.access = platform::nodeAccess(node.c_str());
    // libfido2 gives up on a key that another program has open and locked.
    // Asked only where libfido2 tried to open the key and the node opens.
    if (openResult != FIDO_OK && key.access.result == platform::NodeAccess::Result::Allowed)
        key.lock = platform::nodeLock(node.c_str());
    key.node = std::move(node);
    key.product = std::move(product);
    key.productId = productId;
    key.libraryResult = fido_strerr(openResult);
    return key;
}

std::uint16_t vendorOf(const fido_dev_info_t* entry) { return static_cast<std::uint16_t>(fido_dev_info_vendor(entry)); }

// libfido2's list of the FIDO devices, made anew with twice the room while
// it comes back full, up to room.most entries.
std::unique_ptr<DevInfoList> listDevices(DeviceListRoom room) {
    std::size_t capacity = room.first;
    for (;;) {
        auto infos = std::make_unique<DevInfoList>(capacity);
        if (infos->list == nullptr) throw Exception("fido_dev_info_new", "unable to allocate memory");
        const int r = fido_dev_info_manifest(infos->list, capacity, &infos->found);
        if (r != FIDO_OK) throwError("fido_dev_info_manifest", r);
        if (infos->found < capacity || capacity >= room.most) return infos;
        capacity = std::min(capacity * 2, room.most);
    }
}

// libfido2 leaves out of its list a FIDO device whose node it cannot open,
// since it opens the node to read its report descriptor. The system's own
// description of the FIDO devices shows a key of the supported vendor that it
// left out, and the system's reason. A node that opens is not reported: it
// was left out for another reason (the list was full).
void findUnlistedKeys(const DevInfoList& infos, std::vector<UnopenedKey>& unopened) {
    for (platform::FidoNode& node : platform::fidoNodes()) {
        if (node.vendorId != supportedVendorId) continue;
        bool listed = false;
        for (std::size_t i = 0; i < infos.found && !listed; ++i) {
            const char* path = fido_dev_info_path(fido_dev_info_ptr(infos.list, i));
            listed = path != nullptr && node.path == path;
        }
        if (listed) continue;
        UnopenedKey key = unopenedKey(std::move(node.path), std::move(node.product), node.productId, FIDO_OK);
        if (key.access.result != platform::NodeAccess::Result::Allowed) unopened.push_back(std::move(key));
    }
}

}  // namespace

bool walkKeys(const TakeKey& take, std::vector<UnopenedKey>& unopened, DeviceListRoom room) {
    const std::unique_ptr<DevInfoList> infos = listDevices(room);

    for (std::size_t i = 0; i < infos->found; ++i) {
        const fido_dev_info_t* entry = fido_dev_info_ptr(infos->list, i);
        // The vendor ID comes from the system's device information, known
        // without opening the device. Another vendor's device is not ours to
        // open: libfido2 would send it an INIT in the middle of its owner's
        // work, and wait for it while another program holds it.
        if (vendorOf(entry) != supportedVendorId) continue;
        const char* path = fido_dev_info_path(entry);
        std::string product = orEmpty(fido_dev_info_product_string(entry));
        const auto productId = static_cast<std::uint16_t>(fido_dev_info_product(entry));

        // libfido2 tries for about 21 s to lock a key that another program
        // has open and locked before it gives up; the lock is asked first,
        // without waiting, and such a key is not handed to libfido2 at all.
        if (path != nullptr && platform::nodeLock(path) == platform::NodeLock::Held) {
            UnopenedKey key = unopenedKey(path, std::move(product), productId, FIDO_OK);
            key.lock = platform::NodeLock::Held;
            unopened.push_back(std::move(key));
            continue;
        }

        // Opened once: a key whose authenticatorGetInfo fails does not open
        // (no fallback to U2F), so a FIDO2 key that did not answer is named,
        // not taken for a U2F-only device.
        DevPtr dev(fido_dev_new_with_info(entry));
        if (!dev) throw Exception("fido_dev_new_with_info", "unable to allocate memory");
        const int opened = fido_dev_open_with_info(dev.get());
        if (opened != FIDO_OK) {
            if (path != nullptr) unopened.push_back(unopenedKey(path, std::move(product), productId, opened));
            continue;
        }
        // A U2F-only device of the vendor is none of its keys.
        if (fido_dev_is_fido2(dev.get())) take(entry, std::move(dev));
    }
    findUnlistedKeys(*infos, unopened);
    return infos->found >= room.most;
}

}  // namespace Fido
