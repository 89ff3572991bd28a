// The device-node check of the platform layer for the simulated keys, linked
// in place of the system's: a key with the nodeDenied fault answers as a
// hidraw node without read and write permission, every other key's node opens.
#include <cerrno>
#include <cstring>

#include "platform/Platform.h"
#include "sim/Glue.h"

namespace platform {

NodeAccess nodeAccess(const char* path) {
    const auto key = sim::glue::isSimPath(path) ? sim::glue::find(path) : nullptr;
    if (key == nullptr) return {NodeAccess::Result::Failed, std::strerror(ENOENT)};
    if (key->config().faults.nodeDenied) return {NodeAccess::Result::Denied, std::strerror(EACCES)};
    return {};
}

}  // namespace platform
