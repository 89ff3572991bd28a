// Replacing the user entity of one discoverable credential on its key:
// credential management's updateUserInformation (CTAP 2.1).
#include <fido.h>
#include <fido/credman.h>

#include "fido/Credential.h"
#include "fido/Device.h"
#include "fido/Exception.h"
#include "fido/LibraryHandles.h"
#include "fido/PinCopy.h"

namespace Fido {

void Credential::updateUser(std::string_view pin, const std::string& newUserName,
                            const std::string& newDisplayName) const {
    // Released in reverse order on every way out: the key is closed, the
    // credential object freed, then the PIN's copy is overwritten.
    const PinCopy pinCopy(pin, "fido_credman_set_dev_rk");
    CredPtr cred(fido_cred_new());
    if (!cred) throw Exception("fido_cred_new", "unable to allocate memory");
    // The key finds the credential by its ID and replaces the whole user
    // entity: the ID it has, the names it is to have. An empty name goes as
    // none, which the key removes.
    int r = fido_cred_set_id(cred.get(), credentialId.data(), credentialId.size());
    if (r != FIDO_OK) throw Exception("fido_cred_set_id", fido_strerr(r));
    r = fido_cred_set_user(cred.get(), userId.data(), userId.size(),
                           newUserName.empty() ? nullptr : newUserName.c_str(),
                           newDisplayName.empty() ? nullptr : newDisplayName.c_str(), nullptr);
    if (r != FIDO_OK) throw Exception("fido_cred_set_user", fido_strerr(r));

    fido_dev_t* dev = device->handle.get();
    // A key whose getInfo fails does not open (no fallback to U2F): nothing
    // was sent.
    OpenKey key(dev);
    r = fido_credman_set_dev_rk(dev, cred.get(), pinCopy.c_str());
    key.close();
    if (r == FIDO_ERR_INVALID_COMMAND) throw InvalidCommandException("fido_credman_set_dev_rk", fido_strerr(r));
    if (r != FIDO_OK) throwError("fido_credman_set_dev_rk", r);
}

}  // namespace Fido
