#include "platform/Platform.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

NodeAccess failure(int error) {
    const bool denied = error == EACCES || error == EPERM;
    // The program sets no locale, so the text is the C locale's English one.
    return {denied ? NodeAccess::Result::Denied : NodeAccess::Result::Failed, std::strerror(error)};
}

}  // namespace

// access(2) answers for the file's mode bits and ACLs without touching the
// device. Only when it allows both does the node get opened, and closed at
// once, for what it cannot see: a security module's refusal, or a node whose
// device has gone. Nothing is written to the device.
NodeAccess nodeAccess(const char* path) {
    if (access(path, R_OK | W_OK) != 0) return failure(errno);
    const int fd = open(path, O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return failure(errno);
    close(fd);
    return {};
}

}  // namespace platform
