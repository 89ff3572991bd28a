// Reading a key's discoverable credentials through CTAP2 credential
// management, relying party by relying party.
#include <cstddef>
#include <string>

#include <fido.h>
#include <fido/credman.h>

#include "fido/Credential.h"
#include "fido/Device.h"
#include "fido/Exception.h"
#include "fido/LibraryHandles.h"
#include "fido/PinCopy.h"

namespace Fido {

std::vector<Credential> Device::getCredentials(std::string_view pin) const {
    // Released in reverse order on every way out: the resident-key list, the
    // relying-party list, then the key is closed, then the PIN's copy is
    // overwritten.
    const PinCopy pinCopy(pin, "fido_credman_get_dev_rp");
    OpenKey key(handle.get());

    RpListPtr rps(fido_credman_rp_new());
    if (!rps) throw Exception("fido_credman_rp_new", "unable to allocate memory");
    int r = fido_credman_get_dev_rp(handle.get(), rps.get(), pinCopy.c_str());
    if (r == FIDO_ERR_NO_CREDENTIALS) return {};
    if (r != FIDO_OK) throwError("fido_credman_get_dev_rp", r);

    const std::size_t rpCount = fido_credman_rp_count(rps.get());
    RkListPtr rks(fido_credman_rk_new());
    if (!rks) throw Exception("fido_credman_rk_new", "unable to allocate memory");

    std::vector<Credential> credentials;
    for (std::size_t i = 0; i < rpCount; ++i) {
        const char* id = fido_credman_rp_id(rps.get(), i);
        const std::string rpId = id != nullptr ? id : "";
        r = fido_credman_get_dev_rk(handle.get(), rpId.c_str(), rks.get(), pinCopy.c_str());
        if (r != FIDO_OK) throwError("fido_credman_get_dev_rk", r);
        for (std::size_t k = 0; k < fido_credman_rk_count(rks.get()); ++k)
            credentials.emplace_back(*this, fido_credman_rk(rks.get(), k), rpId);
    }
    return credentials;
}

}  // namespace Fido
