// Windows implementation of the memory part of the platform layer.
#include "platform/Platform.h"

#include <windows.h>

namespace platform {

// Windows has no per-process switch that keeps a debugger of the same user
// out; error reporting's dumps are the system's setting.
void protectProcessMemory() {}

std::size_t pageSize() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
}

bool lockPage(const void* page) { return VirtualLock(const_cast<void*>(page), pageSize()) != 0; }

void unlockPage(const void* page) { VirtualUnlock(const_cast<void*>(page), pageSize()); }

}  // namespace platform
