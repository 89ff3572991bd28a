// Deleting one discoverable credential from its key.
#include <fido.h>
#include <fido/credman.h>

#include "fido/Credential.h"
#include "fido/Device.h"
#include "fido/Exception.h"
#include "fido/LibraryHandles.h"
#include "fido/PinCopy.h"

namespace Fido {

void Credential::remove(std::string_view pin) const {
    const PinCopy pinCopy(pin, "fido_credman_del_dev_rk");
    fido_dev_t* dev = device->handle.get();
    OpenKey key(dev);
    const int r = fido_credman_del_dev_rk(dev, credentialId.data(), credentialId.size(), pinCopy.c_str());
    key.close();
    if (r != FIDO_OK) throwError("fido_credman_del_dev_rk", r);
}

}  // namespace Fido
