#pragma once
// One virtual HID device of the kernel's uhid driver: created on its own /dev/uhid file descriptor with
// UHID_CREATE2 and destroyed with UHID_DESTROY (or when the descriptor is closed).
#include <linux/uhid.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "sim/uhid/FidoReportDescriptor.h"

namespace sim::uhid {

struct DeviceIdentity {
    std::string name;  // HID_NAME; shown by hidapi as the product
    std::string phys;  // HID_PHYS; lets this program find the device's hidraw node
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::vector<std::uint8_t> reportDescriptor{std::begin(kFidoReportDescriptor), std::end(kFidoReportDescriptor)};
};

class UhidDevice {
public:
    // Opens /dev/uhid and creates a USB-bus HID device, a FIDO one unless the identity's report
    // descriptor says otherwise. Throws std::system_error.
    explicit UhidDevice(const DeviceIdentity& identity);
    ~UhidDevice();
    UhidDevice(const UhidDevice&) = delete;
    UhidDevice& operator=(const UhidDevice&) = delete;

    int fd() const { return descriptor; }
    bool exists() const { return created; }

    // Reads the next event from the kernel into `event` (zero-filled beyond what the kernel wrote).
    // Returns false when none is waiting. Throws std::system_error.
    bool readEvent(uhid_event& event);

    // Sends one input report. Throws std::system_error.
    void sendInput(const std::uint8_t* data, std::size_t length);
    // Answers a feature or output report request of the kernel with an error: the key has none.
    void refuseGetReport(std::uint32_t id);
    void refuseSetReport(std::uint32_t id);

    // Unplugs the device; the file descriptor stays open until destruction.
    void destroy();

private:
    void write(const uhid_event& event);

    int descriptor = -1;
    bool created = false;
};

}  // namespace sim::uhid
