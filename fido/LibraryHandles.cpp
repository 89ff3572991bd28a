#include "fido/LibraryHandles.h"

#include "fido/Exception.h"

namespace Fido {

OpenKey::OpenKey(fido_dev_t* device) : dev(device) {
    const int r = fido_dev_open_with_info(dev);
    if (r != FIDO_OK) throw NotOpenedException("fido_dev_open_with_info", fido_strerr(r));
    // The key was found as a FIDO2 key; opened now as U2F only, it is not
    // the key it was (libfido2's fallback to U2F is off: see FidoProvider).
    if (!fido_dev_is_fido2(dev)) {
        fido_dev_close(dev);
        throw NotOpenedException("fido_dev_open_with_info", "opened as a U2F-only device");
    }
}

}  // namespace Fido
