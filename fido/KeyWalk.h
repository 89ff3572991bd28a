#pragma once
// The walk over libfido2's list of FIDO devices that every listing of the
// keys makes, the dialogue's and `--list-keys`; only what is done with each
// key found differs.
#include <functional>
#include <vector>

#include "fido/UnopenedKey.h"

typedef struct fido_dev_info fido_dev_info_t;

namespace Fido {

// Calls `take` for each FIDO2 key of the supported vendor that opens, in the
// order libfido2 reports them; the key is closed again by then. Appends each
// key of the supported vendor that is plugged in but cannot be opened to
// `unopened`, as it is found: first those libfido2 lists and cannot open, then
// those it left out, found in the system's own description of the devices.
// An exception from `take` ends the walk. Throws Fido::Exception when the
// devices cannot be listed at all.
void walkKeys(const std::function<void(const fido_dev_info_t*)>& take, std::vector<UnopenedKey>& unopened);

}  // namespace Fido
