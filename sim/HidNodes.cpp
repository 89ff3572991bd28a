// The HID device checks of the platform layer for the simulated keys, linked
// in place of the system's. Every plugged key is a FIDO device the system
// describes; a key with the nodeDenied fault answers as a hidraw node without
// read and write permission, every other key's node opens; a key with the
// heldByAnotherProgram fault has its node locked.
#include <cerrno>
#include <cstring>

#include "platform/Platform.h"
#include "sim/Glue.h"

namespace platform {

NodeAccess nodeAccess(const char* path) {
    const auto key = sim::glue::isSimPath(path) ? sim::glue::find(path) : nullptr;
    if (key == nullptr || !key->present()) return {NodeAccess::Result::Failed, std::strerror(ENOENT)};
    if (key->config().faults.nodeDenied) return {NodeAccess::Result::Denied, std::strerror(EACCES)};
    return {};
}

NodeLock nodeLock(const char* path) {
    const auto key = sim::glue::isSimPath(path) ? sim::glue::find(path) : nullptr;
    if (key == nullptr || !key->present()) return NodeLock::Unknown;
    return key->config().faults.heldByAnotherProgram ? NodeLock::Held : NodeLock::Free;
}

std::vector<FidoNode> fidoNodes() {
    std::vector<FidoNode> nodes;
    for (const auto& entry : sim::glue::plugged())
        nodes.push_back(
            {entry.path, entry.key->config().vendorId, entry.key->config().productId, entry.key->config().product});
    return nodes;
}

}  // namespace platform
