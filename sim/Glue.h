#pragma once
// Shared by the hidapi and libfido2 glue of the simulated keys: an open
// handle on a key with its own queue of input reports, as a hidraw file
// descriptor has.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "sim/Key.h"

namespace sim::glue {

class Port {
public:
    // Opens the plugged key with this path; null when there is none or the
    // key refuses the open.
    static std::unique_ptr<Port> open(const std::string& path, Opener opener);
    ~Port();

    // Sends one output report (report ID first, as hidraw takes it). Returns
    // the length, or -1 when the key is gone.
    int write(const std::uint8_t* data, std::size_t length);
    // Takes the oldest queued input report: its length, 0 when none is
    // queued (the virtual clock then moves by the time-out, if positive), -1
    // when none is queued and the key is gone.
    int read(std::uint8_t* data, std::size_t length, int timeoutMs);

    const std::shared_ptr<Key>& key() const { return owner; }
    const std::string& path() const { return devicePath; }

private:
    Port() = default;
    std::shared_ptr<Key> owner;
    std::string devicePath;
    Opener opener = Opener::Other;
    int id = -1;
    std::deque<std::array<std::uint8_t, 64>> queue;
};

// The key with this path, plugged or not; null for a path of no key.
std::shared_ptr<Key> find(const std::string& path);

// Keys plugged in now, in scenario order, with their paths.
struct Plugged {
    std::string path;
    std::shared_ptr<Key> key;
};
std::vector<Plugged> plugged();

bool isSimPath(const char* path);

// Called as each listing of the FIDO devices begins: the keys' user plans
// (KeyConfig::user) pull keys out and plug them in.
void beforeListing();
// Whether libfido2's list of the FIDO devices fails now: the scenario says
// so, or a plugged key has the deviceListFails fault.
bool deviceListFails();

// The virtual clock in nanoseconds.
std::uint64_t virtualTimeNs();

}  // namespace sim::glue
