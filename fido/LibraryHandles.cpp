/*
 * Opens the device for its guard; if that throws, ~OpenKey never runs.
 */
#include "fido/LibraryHandles.h"

#include "fido/Exception.h"

namespace Fido {

OpenKey::OpenKey(fido_dev_t* device) : dev(device) {
    const int r = fido_dev_open_with_info(dev);
    if (r != FIDO_OK) throwError("fido_dev_open_with_info", r);
}

}  // namespace Fido
