#include "fido/LibraryHandles.h"

#include "fido/Exception.h"

namespace Fido {

OpenKey::OpenKey(fido_dev_t* device) : dev(device) {
    const int r = fido_dev_open_with_info(dev);
    if (r != FIDO_OK) throw NotOpenedException("fido_dev_open_with_info", fido_strerr(r));
}

}  // namespace Fido
