#pragma once
// The few operating-system services the program needs, one implementation per
// platform: platform/linux (built and tested) and platform/windows.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Monotonic millisecond tick counter (GetTickCount64 on Windows).
std::uint64_t tickCountMs();

// Monotonic clock in nanoseconds (the performance counter on Windows).
std::uint64_t monotonicNs();

// Lets `ms` milliseconds of the clocks above pass (Sleep on Windows).
void sleepMs(std::uint32_t ms);

// Identifier of the calling thread as a 32-bit number.
std::uint32_t currentThreadId();

// Where a PIN prompt was written: standard output (the dialogue) or
// standard error (the commands).
enum class PromptStream { Output, Error };

// Switches echo of typed characters on standard input off or on. Does nothing
// when standard input is not a console (a pipe or a file). Switching it off
// throws away what was typed and not yet read, so that a line typed ahead of a
// PIN prompt is never taken for the PIN. While echo is off, a terminating
// signal first switches it on again; where the system has job control, echo is
// on while the process is stopped, and once it is continued in the terminal's
// foreground echo goes off again, what was typed meanwhile is thrown away and
// the prompt given by setPromptToRedraw is written again. Signals that are
// ignored stay ignored.
void setInputEcho(bool on);

// Whether standard error is a terminal (a console on Windows), on which a
// long task's progress is redrawn in place.
bool errorIsTerminal();

// While a watch is alive, the user's interrupt (Ctrl-C: SIGINT, or the
// console's Ctrl-C and Ctrl-Break) and SIGTERM do not end the process: they
// are noted, and a wait for a device that they interrupt fails at once, so
// that the task can take back what it started before it ends. One watch at a
// time; the actions before it are restored when it ends.
class InterruptWatch {
public:
    InterruptWatch();
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    // The signal noted (SIGINT, SIGTERM), 0 while none came.
    int caught() const;
};

// The prompt to write again on `stream` when the process is continued at it
// (see setInputEcho); given before echo goes off, forgotten when it comes on.
// A prompt longer than the room kept for it is not written again.
void setPromptToRedraw(std::string_view prompt, PromptStream stream);

// How many times the prompt has been written again since the program started:
// what was read of a PIN before that is not the user's answer to it.
std::uint32_t promptRedraws();

// Makes a write to a pipe whose reader has gone fail with EPIPE, which the
// writer reports, instead of ending the process by SIGPIPE (Windows has no
// such signal: nothing to do there).
void ignoreBrokenPipe();

// The width in columns of the terminal that standard output is written to;
// none when it is not a terminal (a pipe, a file) or does not say.
std::optional<std::size_t> outputColumns();

// Keeps the process's memory from being copied out: no core file, and no
// debugger of the same user can attach or read it. Called first thing.
void protectProcessMemory();

// The size of a page of memory.
std::size_t pageSize();

// Keeps the page that starts at `page` in memory, never written to swap.
// Returns false where the system does not allow it (limits, rights).
bool lockPage(const void* page);
void unlockPage(const void* page);

// Whether this process may open the device node at `path` for reading and
// writing, as libfido2 and hidapi open a key, and if not, why. Only ever asked
// about a node of a key of the supported vendor.
struct NodeAccess {
    enum class Result {
        Allowed,  // the node opens
        Denied,   // no permission (EACCES, EPERM; ERROR_ACCESS_DENIED on Windows)
        Failed,   // another reason, e.g. the node is gone
    };
    Result result = Result::Allowed;
    std::string reason;  // the system's words for it ("Permission denied"); empty when allowed
};
NodeAccess nodeAccess(const char* path);

// Whether another program holds the node of a key: libfido2 takes an
// exclusive lock on each key it opens (flock on Linux) and gives up when
// another holds it. Unknown where the system has no such lock (Windows) or
// the node cannot be opened to ask.
enum class NodeLock { Free, Held, Unknown };
NodeLock nodeLock(const char* path);

// A FIDO HID device as the system describes it (on Linux, sysfs), known
// without opening it: its node, its USB vendor and product IDs (the product
// ID where the description gives one), its product name (the USB product
// string, or else the HID device's name; may be empty).
struct FidoNode {
    std::string path;
    std::uint16_t vendorId = 0;
    std::optional<std::uint16_t> productId;
    std::string product;
};
// Every HID device that libfido2 takes for a FIDO device, by the usage page
// (0xF1D0) of its report descriptor, read as libfido2 reads it; in the order
// of their nodes' names. Empty where the system
// offers no such description (Windows: libfido2 lists every device it may see).
std::vector<FidoNode> fidoNodes();

}  // namespace platform
