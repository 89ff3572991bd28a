// Reading a key's discoverable credentials through CTAP2 credential
// management, relying party by relying party.
//
// Where libfido2 can keep a PIN/UV auth token on the device object
// (fido_dev_get_puat), the listing takes one token with the credential
// management permission and reads everything with it: one key agreement and
// one token in all. Otherwise, and for a key that refuses such a token, every
// call is given the PIN and takes a token of its own.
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

namespace {

// The relying parties, then each one's credentials. `pin` goes to every call;
// nullptr when the device object holds a token, which the calls then use.
std::vector<Credential> readCredentials(const Device& device, const char* pin) {
    fido_dev_t* dev = device.handle.get();
    RpListPtr rps(fido_credman_rp_new());
    if (!rps) throw Exception("fido_credman_rp_new", "unable to allocate memory");
    int r = fido_credman_get_dev_rp(dev, rps.get(), pin);
    if (r == FIDO_ERR_NO_CREDENTIALS) return {};
    if (r != FIDO_OK) throwError("fido_credman_get_dev_rp", r);

    const std::size_t rpCount = fido_credman_rp_count(rps.get());
    RkListPtr rks(fido_credman_rk_new());
    if (!rks) throw Exception("fido_credman_rk_new", "unable to allocate memory");

    std::vector<Credential> credentials;
    for (std::size_t i = 0; i < rpCount; ++i) {
        const char* id = fido_credman_rp_id(rps.get(), i);
        const std::string rpId = id != nullptr ? id : "";
        r = fido_credman_get_dev_rk(dev, rpId.c_str(), rks.get(), pin);
        if (r != FIDO_OK) throwError("fido_credman_get_dev_rk", r);
        for (std::size_t k = 0; k < fido_credman_rk_count(rks.get()); ++k)
            credentials.emplace_back(device, fido_credman_rk(rks.get(), k), rpId);
    }
    return credentials;
}

}  // namespace

#ifdef KELVORO_HAVE_FIDO_PUAT

std::vector<Credential> Device::getCredentials(std::string_view pin) const {
    // Released in reverse order on every way out: the lists, the token (which
    // libfido2 overwrites as it lets it go), the key is closed, then the PIN's
    // copy is overwritten. The device object is shared with the deletion,
    // which must take its own token from the PIN typed to confirm it: a token
    // left on the object would be used instead.
    const PinCopy pinCopy(pin, "fido_dev_get_puat");
    OpenKey key(handle.get());
    const HeldToken token(handle.get());

    const int r = fido_dev_get_puat(handle.get(), FIDO_PUAT_CREDMAN, nullptr, pinCopy.c_str());
    if (r == FIDO_OK) return readCredentials(*this, nullptr);
    if (r != FIDO_ERR_UNSUPPORTED_OPTION) throwError("fido_dev_get_puat", r);
    // A key that will not give a token for later calls: a token per call.
    return readCredentials(*this, pinCopy.c_str());
}

#else

std::vector<Credential> Device::getCredentials(std::string_view pin) const {
    // Released in reverse order on every way out: the lists, the key is
    // closed, then the PIN's copy is overwritten.
    const PinCopy pinCopy(pin, "fido_credman_get_dev_rp");
    OpenKey key(handle.get());
    return readCredentials(*this, pinCopy.c_str());
}

#endif

}  // namespace Fido
