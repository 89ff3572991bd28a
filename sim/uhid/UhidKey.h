#pragma once
// A simulated key plugged in through uhid: the kernel's events for the device drive the key model, and
// the model's input reports go back to the kernel, which hands each to every open hidraw descriptor.
#include <cstdint>
#include <string>

#include "sim/Key.h"
#include "sim/uhid/UhidDevice.h"

namespace sim::uhid {

class UhidKey {
public:
    // Creates the uhid device for `config`; `phys` must be unique among the devices of this machine.
    UhidKey(const KeyConfig& config, const std::string& phys);

    int fd() const { return device.fd(); }
    const std::string& phys() const { return physicalPath; }
    // False once the key model has left (the unplugAfterOpens fault): the device is then destroyed.
    bool plugged() const { return device.exists(); }

    // Handles the events the kernel has queued for this device.
    void serviceEvents();

private:
    void opened();
    void closed();
    void output(const std::uint8_t* data, std::size_t size);

    Key key;
    UhidDevice device;
    std::string physicalPath;
    int handle = -1;
};

}  // namespace sim::uhid
