#include "sim/uhid/UhidKey.h"

#include <algorithm>

#include "sim/uhid/FidoReportDescriptor.h"
#include "sim/uhid/ReportSender.h"

namespace sim::uhid {

namespace {
DeviceIdentity identityOf(const KeyConfig& config, const std::string& phys) {
    return DeviceIdentity{config.product, phys, config.vendorId, config.productId};
}
}  // namespace

UhidKey::UhidKey(const KeyConfig& config, const std::string& phys)
    : key(config), device(identityOf(config, phys)), physicalPath(phys) {}

void UhidKey::serviceEvents() {
    uhid_event event;
    while (device.readEvent(event)) {
        switch (event.type) {
            case UHID_OPEN: opened(); break;
            case UHID_CLOSE: closed(); break;
            case UHID_OUTPUT:
                if (event.u.output.rtype == UHID_OUTPUT_REPORT)
                    output(event.u.output.data, std::min<std::size_t>(event.u.output.size, UHID_DATA_MAX));
                break;
            case UHID_GET_REPORT: device.refuseGetReport(event.u.get_report.id); break;
            case UHID_SET_REPORT: device.refuseSetReport(event.u.set_report.id); break;
            default: break;  // UHID_START, UHID_STOP
        }
    }
}

// The kernel reports the first open of the device and the last close, from any client: libfido2's
// enumeration, which opens each node to read its report descriptor, counts as an open; a nested open
// (the program's vendor channel beside its libfido2 handle) is not seen, so it is not counted.
void UhidKey::opened() {
    if (handle >= 0) return;
    handle = key.open(Opener::Other, [this](const std::uint8_t* report) { device.sendInput(report, kFidoReportSize); });
    if (handle < 0) device.destroy();
}

void UhidKey::closed() {
    if (handle >= 0) key.close(handle);
    handle = -1;
    if (!key.present()) device.destroy();
}

// hidraw hands a write on to the device whole: the report ID 0 of an unnumbered report, then the
// 64 report bytes.
void UhidKey::output(const std::uint8_t* data, std::size_t size) {
    if (size == kFidoReportSize + 1 && data[0] == 0) {
        ++data;
        --size;
    }
    if (size != kFidoReportSize) return;
    key.receive(data, senderOf(data));
}

}  // namespace sim::uhid
