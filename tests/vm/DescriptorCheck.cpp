// vm_descriptor_check: runs inside the VM, as root. Plugs in one uhid device
// for each crafted report descriptor (tests/platform/CraftedDescriptors.h) at
// once, then asks libfido2 for its list of FIDO devices and our platform layer
// for the FIDO nodes it finds in sysfs. For every descriptor, libfido2 lists
// the device if and only if our check finds it. The kernel refuses some of
// the descriptors (it gives them no hidraw node); the others must get one, so
// that the comparison is not an empty one.
#include <fido.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/Platform.h"
#include "sim/uhid/HidrawNode.h"
#include "sim/uhid/UhidDevice.h"
#include "tests/platform/CraftedDescriptors.h"

namespace {

std::set<std::string> libfido2Nodes() {
    constexpr std::size_t room = 64;
    std::set<std::string> nodes;
    fido_dev_info_t* list = fido_dev_info_new(room);
    std::size_t found = 0;
    if (list == nullptr || fido_dev_info_manifest(list, room, &found) != FIDO_OK) {
        std::printf("FAIL fido_dev_info_manifest\n");
    } else {
        for (std::size_t i = 0; i < found; ++i) nodes.insert(fido_dev_info_path(fido_dev_info_ptr(list, i)));
    }
    fido_dev_info_free(&list, room);
    return nodes;
}

std::set<std::string> ourNodes() {
    std::set<std::string> nodes;
    for (const platform::FidoNode& node : platform::fidoNodes()) nodes.insert(node.path);
    return nodes;
}

// The kernel's answer to each device: its events are read and dropped.
void drain(const std::vector<std::unique_ptr<sim::uhid::UhidDevice>>& devices) {
    uhid_event event{};
    for (const auto& device : devices)
        if (device)
            while (device->readEvent(event)) {
            }
}

}  // namespace

int main() {
    fido_init(0);
    const auto& cases = crafted::cases();
    std::vector<std::unique_ptr<sim::uhid::UhidDevice>> devices;
    std::vector<std::string> phys;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        sim::uhid::DeviceIdentity identity;
        identity.name = "Crafted " + std::to_string(i);
        identity.phys = "kelvoro-descriptor-check/" + std::to_string(i);
        identity.vendorId = 0x1209;
        identity.productId = static_cast<std::uint16_t>(0x0100 + i);
        identity.reportDescriptor = cases[i].descriptor;
        phys.push_back(identity.phys);
        try {
            devices.push_back(std::make_unique<sim::uhid::UhidDevice>(identity));
        } catch (const std::system_error& error) {
            std::printf("     %s: the kernel refused the device (%s)\n", cases[i].what, error.what());
            devices.push_back(nullptr);
        }
    }

    // The kernel binds each device it can parse to hid-generic and gives it a
    // hidraw node; one that it cannot parse gets none, and nothing says so.
    // Wait until every device that the kernel parses has its node (the time
    // limit only bounds a hang), then take what there is.
    std::vector<std::optional<std::string>> nodes(cases.size());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    for (;;) {
        drain(devices);
        bool waiting = false;
        for (std::size_t i = 0; i < cases.size(); ++i) {
            if (devices[i] && !nodes[i]) nodes[i] = sim::uhid::findHidrawNode(phys[i]);
            waiting = waiting || (devices[i] && cases[i].kernelParses && !nodes[i]);
        }
        if (!waiting || std::chrono::steady_clock::now() > until) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

    const std::set<std::string> listed = libfido2Nodes();
    const std::set<std::string> ours = ourNodes();
    int passed = 0, failed = 0;
    const auto check = [&](bool ok, const std::string& what) {
        std::printf("%s %s\n", ok ? "PASS" : "FAIL", what.c_str());
        (ok ? passed : failed) += 1;
    };
    std::size_t withNode = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string what = cases[i].what;
        if (!nodes[i]) {
            std::printf("     %s: no hidraw node\n", what.c_str());
            continue;
        }
        ++withNode;
        const bool byLibfido2 = listed.count(*nodes[i]) != 0;
        const bool byUs = ours.count(*nodes[i]) != 0;
        check(byLibfido2 == byUs, what + " (" + *nodes[i] + "): libfido2 " +
                                      (byLibfido2 ? "lists it" : "leaves it out") + ", our check " +
                                      (byUs ? "finds it" : "leaves it out"));
        check(byLibfido2 == cases[i].fido, what + ": libfido2's verdict is the table's");
    }
    // The descriptors the kernel can parse: all but the long item, the item
    // cut short and the empty one.
    check(withNode >= 5,
          std::to_string(withNode) + " of " + std::to_string(cases.size()) + " descriptors have a hidraw node");
    devices.clear();
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
