#include "fido/KeySurvey.h"

#include <cstddef>
#include <utility>

#include <fido.h>

#include "fido/Exception.h"
#include "fido/LibraryHandles.h"
#include "fido/LibraryText.h"

namespace {

// USB vendor ID of the supported keys, set when the program is built.
constexpr std::uint16_t supportedVendorId = KELVORO_VENDOR_ID;

// libfido2 reports at most this many FIDO HID devices of any vendor, as for
// the dialogue's list.
constexpr std::size_t maxDevices = 15;

Fido::SurveyedKey fromEntry(const fido_dev_info_t* entry) {
    Fido::SurveyedKey key;
    key.path = Fido::orEmpty(fido_dev_info_path(entry));
    key.vendorId = static_cast<std::uint16_t>(fido_dev_info_vendor(entry));
    key.productId = static_cast<std::uint16_t>(fido_dev_info_product(entry));
    key.product = Fido::orEmpty(fido_dev_info_product_string(entry));
    return key;
}

bool listed(const Fido::DevInfoList& infos, const std::string& path) {
    for (std::size_t i = 0; i < infos.found; ++i) {
        const char* entryPath = fido_dev_info_path(fido_dev_info_ptr(infos.list, i));
        if (entryPath != nullptr && path == entryPath) return true;
    }
    return false;
}

}  // namespace

namespace Fido {

std::vector<SurveyedKey> surveyKeys() {
    DevInfoList infos(maxDevices);
    if (infos.list == nullptr) throw Exception("fido_dev_info_new", "unable to allocate memory");
    const int r = fido_dev_info_manifest(infos.list, maxDevices, &infos.found);
    if (r != FIDO_OK) throwError("fido_dev_info_manifest", r);

    std::vector<SurveyedKey> keys;
    std::vector<SurveyedKey> unopened;
    for (std::size_t i = 0; i < infos.found; ++i) {
        const fido_dev_info_t* entry = fido_dev_info_ptr(infos.list, i);
        if (static_cast<std::uint16_t>(fido_dev_info_vendor(entry)) != supportedVendorId) continue;
        DevPtr probe(fido_dev_new_with_info(entry));
        if (!probe) throw Exception("fido_dev_new_with_info", "unable to allocate memory");
        const int opened = fido_dev_open_with_info(probe.get());
        if (opened != FIDO_OK) {
            SurveyedKey key = fromEntry(entry);
            key.access = platform::nodeAccess(key.path.c_str());
            key.openResult = opened;
            unopened.push_back(std::move(key));
            continue;
        }
        const bool fido2 = fido_dev_is_fido2(probe.get());
        fido_dev_close(probe.get());
        if (!fido2) continue;

        SurveyedKey key = fromEntry(entry);
        try {
            key.device.emplace(entry);
            key.state = key.device->readState();
        } catch (const Exception& e) {
            key.failure = e.what();
        }
        keys.push_back(std::move(key));
    }

    // A key whose node libfido2 could not open is missing from its manifest;
    // the system's own description of the FIDO devices shows it.
    for (const platform::FidoNode& node : platform::fidoNodes()) {
        if (node.vendorId != supportedVendorId || listed(infos, node.path)) continue;
        platform::NodeAccess access = platform::nodeAccess(node.path.c_str());
        if (access.result == platform::NodeAccess::Result::Allowed) continue;
        SurveyedKey key;
        key.path = node.path;
        key.vendorId = node.vendorId;
        key.product = node.product;
        key.access = std::move(access);
        key.openResult = FIDO_OK;
        unopened.push_back(std::move(key));
    }

    for (SurveyedKey& key : unopened) keys.push_back(std::move(key));
    return keys;
}

}  // namespace Fido
