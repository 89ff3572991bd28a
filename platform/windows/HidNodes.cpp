// Windows implementation of the HID device checks of the platform layer.
#include "platform/Platform.h"

#include <windows.h>

#include <string>

namespace platform {

// Opened, and closed at once, as libfido2 and hidapi open a HID device; the
// reason is the system's message for the error, without its line end.
NodeAccess nodeAccess(const char* path) {
    HANDLE handle = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        return {};
    }
    const DWORD error = GetLastError();
    char text[256] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                        text, sizeof text, nullptr);
    std::string reason(text, length);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.'))
        reason.pop_back();
    if (reason.empty()) reason = "error " + std::to_string(error);
    const bool denied = error == ERROR_ACCESS_DENIED;
    return {denied ? NodeAccess::Result::Denied : NodeAccess::Result::Failed, reason};
}

// Windows has no lock of the kind libfido2 takes on Linux.
NodeLock nodeLock(const char*) { return NodeLock::Unknown; }

// libfido2 lists every FIDO device that Windows lets it see; there is no
// description of the others to read.
std::vector<FidoNode> fidoNodes() { return {}; }

}  // namespace platform
