#include "fido/FidoProvider.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include <fido.h>
#include <hidapi.h>

#include "fido/Exception.h"
#include "fido/KeyWalk.h"
#include "fido/LibraryHandles.h"
#include "fido/LibraryText.h"
#include "fido/UnopenedKey.h"
#include "platform/Platform.h"

namespace {

// USB vendor ID of the supported keys, set when the program is built.
constexpr std::uint16_t supportedVendorId = KELVORO_VENDOR_ID;

// libfido2 reports at most this many FIDO HID devices of any vendor.
constexpr std::size_t maxDevices = 15;

// The record of a key of the supported vendor left out of the list, with the
// system's answer on opening its node and on its lock. `openResult` is
// libfido2's result of opening it, FIDO_OK where it never tried.
Fido::UnopenedKey unopenedKey(std::string node, std::string product, int openResult) {
    Fido::UnopenedKey key;
    key.access = platform::nodeAccess(node.c_str());
    // libfido2 gives up on a key that another program has open and locked.
    // Asked only where libfido2 tried to open the key and the node opens.
    if (openResult != FIDO_OK && key.access.result == platform::NodeAccess::Result::Allowed)
        key.lock = platform::nodeLock(node.c_str());
    key.node = std::move(node);
    key.product = std::move(product);
    key.libraryResult = fido_strerr(openResult);
    return key;
}

// libfido2 leaves out of its manifest a FIDO device whose node it cannot
// open, since it opens the node to read its report descriptor. The system's
// own description of the FIDO devices shows a key of the supported vendor that
// it left out, and the system's reason. A node that opens is not reported: it
// was left out for another reason (the manifest holds at most maxDevices
// entries).
void findUnlistedKeys(const Fido::DevInfoList& infos, std::vector<Fido::UnopenedKey>& unopened) {
    for (const platform::FidoNode& node : platform::fidoNodes()) {
        if (node.vendorId != supportedVendorId) continue;
        bool listed = false;
        for (std::size_t i = 0; i < infos.found && !listed; ++i) {
            const char* path = fido_dev_info_path(fido_dev_info_ptr(infos.list, i));
            listed = path != nullptr && node.path == path;
        }
        if (listed) continue;
        Fido::UnopenedKey key = unopenedKey(node.path, node.product, FIDO_OK);
        if (key.access.result != platform::NodeAccess::Result::Allowed) unopened.push_back(std::move(key));
    }
}

}  // namespace

FidoProvider::FidoProvider() {
    fido_init(0);
    hid_init();
}

FidoProvider::~FidoProvider() { hid_exit(); }

namespace Fido {

void walkKeys(const std::function<void(const fido_dev_info_t*)>& take, std::vector<UnopenedKey>& unopened) {
    DevInfoList infos(maxDevices);
    if (infos.list == nullptr) throw Exception("fido_dev_info_new", "unable to allocate memory");

    const int r = fido_dev_info_manifest(infos.list, maxDevices, &infos.found);
    if (r != FIDO_OK) throwError("fido_dev_info_manifest", r);

    for (std::size_t i = 0; i < infos.found; ++i) {
        const fido_dev_info_t* entry = fido_dev_info_ptr(infos.list, i);
        // The probing object lives until this entry is done with.
        DevPtr probe(fido_dev_new_with_info(entry));
        if (!probe) throw Exception("fido_dev_new_with_info", "unable to allocate memory");
        // The entry's vendor ID comes from the system's device information,
        // read without opening the key.
        const bool supportedVendor = static_cast<std::uint16_t>(fido_dev_info_vendor(entry)) == supportedVendorId;
        const int opened = fido_dev_open_with_info(probe.get());
        if (opened != FIDO_OK) {
            // Left out of the list; only a key of the supported vendor is
            // handed up, and only its node is looked at.
            const char* path = fido_dev_info_path(entry);
            if (supportedVendor && path != nullptr)
                unopened.push_back(unopenedKey(path, orEmpty(fido_dev_info_product_string(entry)), opened));
            continue;
        }

        const bool supported = fido_dev_is_fido2(probe.get()) && supportedVendor;
        fido_dev_close(probe.get());

        if (supported) take(entry);
    }
    findUnlistedKeys(infos, unopened);
}

}  // namespace Fido

std::vector<Fido::Device> FidoProvider::enumDevices(std::vector<Fido::UnopenedKey>& unopened) {
    std::vector<Fido::Device> devices;
    Fido::walkKeys([&devices](const fido_dev_info_t* entry) { devices.emplace_back(entry); }, unopened);
    return devices;
}
