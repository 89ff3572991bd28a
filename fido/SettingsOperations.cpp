// A key's settings over libfido2's authenticatorConfig calls, and getInfo
// read again to see what the key says after a change.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <fido.h>
#include <fido/config.h>

#include "fido/Device.h"
#include "fido/Exception.h"
#include "fido/LibraryHandles.h"
#include "fido/PinCopy.h"

namespace Fido {

namespace {

// One authenticatorConfig call with the PIN: the key opened for it and
// closed on every way out, then the PIN's copy overwritten.
template <class Call>
void configure(const Device& device, std::string_view pin, const char* operation, Call call) {
    const PinCopy copy(pin, operation);
    OpenKey key(device.handle.get());
    const int r = call(device.handle.get(), copy.c_str());
    key.close();
    if (r != FIDO_OK) throwError(operation, r);
}

// A CBOR head: the major type's byte, and the bytes of a longer argument.
std::size_t cborHeadBytes(std::size_t argument) {
    if (argument < 24) return 1;
    if (argument <= 0xFF) return 2;
    if (argument <= 0xFFFF) return 3;
    return 5;
}

}  // namespace

std::size_t minPinLengthRpIdsBytes(const std::vector<std::string>& rpIds) {
    std::size_t bytes = 1 + 1 + cborHeadBytes(rpIds.size());  // the map of one pair, its key 0x02, the array
    for (const std::string& id : rpIds) bytes += cborHeadBytes(id.size()) + id.size();
    return bytes;
}

void Device::setMinPinLength(std::string_view pin, std::optional<std::size_t> raiseTo,
                             const std::vector<std::string>& rpIds, bool& sitesTaken) const {
    sitesTaken = false;
    std::vector<const char*> ids;
    ids.reserve(rpIds.size());
    for (const std::string& id : rpIds) ids.push_back(id.c_str());
    // Released in reverse order on every way out: the token, the key is
    // closed, then the PIN's copy is overwritten.
    const PinCopy copy(pin, "fido_dev_set_pin_minlen");
    OpenKey key(handle.get());
#ifdef KELVORO_HAVE_FIDO_PUAT
    const HeldToken token(handle.get());
    const int got = fido_dev_get_puat(handle.get(), FIDO_PUAT_CONFIG, nullptr, copy.c_str());
    if (got != FIDO_OK) throwError("fido_dev_get_puat", got);
#endif
    if (!ids.empty()) {
        const int r = fido_dev_set_pin_minlen_rpid(handle.get(), ids.data(), ids.size(), copy.c_str());
        if (r != FIDO_OK) throwError("fido_dev_set_pin_minlen_rpid", r);
        sitesTaken = true;
    }
    if (raiseTo) {
        const int r = fido_dev_set_pin_minlen(handle.get(), *raiseTo, copy.c_str());
        if (r != FIDO_OK) throwError("fido_dev_set_pin_minlen", r);
    }
}

void Device::forcePinChange(std::string_view pin) const {
    configure(*this, pin, "fido_dev_force_pin_change", fido_dev_force_pin_change);
}

void Device::toggleAlwaysUv(std::string_view pin) const {
    configure(*this, pin, "fido_dev_toggle_always_uv", fido_dev_toggle_always_uv);
}

void Device::enableEnterpriseAttestation(std::string_view pin) const {
    configure(*this, pin, "fido_dev_enable_entattest", fido_dev_enable_entattest);
}

Device Device::reread() const {
    Device now = *this;
    OpenKey key(handle.get());
    CborInfoPtr info(fido_cbor_info_new());
    if (!info) throw Exception("fido_cbor_info_new", "unable to allocate memory");
    const int r = fido_dev_get_cbor_info(handle.get(), info.get());
    key.close();
    if (r != FIDO_OK) throwError("fido_dev_get_cbor_info", r);
    now.readPinFacts(info.get());
    return now;
}

}  // namespace Fido
