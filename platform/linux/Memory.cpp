#include "platform/Platform.h"

#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace platform {

void protectProcessMemory() {
    // No core file, and no debugger or /proc/PID/mem reader without
    // CAP_SYS_PTRACE: the process is owned by root for those purposes.
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
}

std::size_t pageSize() {
    static const long size = sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<std::size_t>(size) : 4096;
}

bool lockPage(const void* page) { return mlock(page, pageSize()) == 0; }

void unlockPage(const void* page) { munlock(page, pageSize()); }

}  // namespace platform
