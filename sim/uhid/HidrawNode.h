#pragma once
// Finds the hidraw node that the kernel made for a HID device, by the device's HID_PHYS.
#include <optional>
#include <string>

namespace sim::uhid {

// "/dev/hidrawN" of the HID device whose uevent carries HID_PHYS=<phys>, once both the sysfs entry
// and the device node exist; none before.
std::optional<std::string> findHidrawNode(const std::string& phys);

}  // namespace sim::uhid
