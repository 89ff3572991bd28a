// Windows implementation of the thread identifier of the platform layer.
#include "platform/Platform.h"

#include <windows.h>

namespace platform {

std::uint32_t currentThreadId() { return static_cast<std::uint32_t>(GetCurrentThreadId()); }

}  // namespace platform
