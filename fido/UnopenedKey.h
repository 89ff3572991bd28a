#pragma once
// A key of the supported vendor that is plugged in but cannot be opened. The
// enumeration leaves it out of the key list and hands it up as this record,
// so that the program can tell the user why the key is missing and what to
// do (ui/UnopenedKeyNotice.h writes the line on standard error).
#include <cstdint>
#include <optional>
#include <string>

#include "platform/Platform.h"

namespace Fido {

struct UnopenedKey {
    std::string node;     // its device node, e.g. "/dev/hidraw3"
    std::string product;  // its product name as the key or the system gives it; empty when none
    // Whether this process may open the node, and if not, the system's
    // reason ("Permission denied").
    platform::NodeAccess access;
    // Whether another program holds the key; asked before libfido2 opens a
    // key it lists (Held: libfido2 never tried), and again when libfido2
    // failed to open the key and the node opens. Unknown where not asked.
    platform::NodeLock lock = platform::NodeLock::Unknown;
    // libfido2's result of opening the key, as its FIDO_ERR_* name;
    // FIDO_ERR_SUCCESS, its name for FIDO_OK, when libfido2 never tried: it
    // did not list the key, or another program held it.
    std::string libraryResult;
    // Its USB product ID, as the system's device information gives it, known
    // without opening the key; none where the system does not say.
    std::optional<std::uint16_t> productId = std::nullopt;
};

}  // namespace Fido
