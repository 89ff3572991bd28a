#include "sim/uhid/UhidDevice.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace sim::uhid {

namespace {
constexpr std::uint16_t kBusUsb = 0x03;

[[noreturn]] void fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

void copyText(std::uint8_t* field, std::size_t size, const std::string& text) {
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(field, text.data(), n);
    field[n] = 0;
}
}  // namespace

UhidDevice::UhidDevice(const DeviceIdentity& identity) {
    descriptor = ::open("/dev/uhid", O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) fail("open /dev/uhid");

    uhid_event event{};
    event.type = UHID_CREATE2;
    auto& create = event.u.create2;
    copyText(create.name, sizeof create.name, identity.name);
    copyText(create.phys, sizeof create.phys, identity.phys);
    create.bus = kBusUsb;
    create.vendor = identity.vendorId;
    create.product = identity.productId;
    const std::size_t size = std::min(identity.reportDescriptor.size(), sizeof create.rd_data);
    create.rd_size = static_cast<std::uint16_t>(size);
    if (size > 0) std::memcpy(create.rd_data, identity.reportDescriptor.data(), size);
    try {
        write(event);
    } catch (...) {
        ::close(descriptor);
        throw;
    }
    created = true;
}

UhidDevice::~UhidDevice() {
    try {
        destroy();
    } catch (const std::system_error&) {
        // Closing the descriptor below destroys the device all the same.
    }
    ::close(descriptor);
}

bool UhidDevice::readEvent(uhid_event& event) {
    std::memset(&event, 0, sizeof event);
    const ssize_t n = ::read(descriptor, &event, sizeof event);
    if (n >= 0) return true;
    if (errno == EAGAIN || errno == EINTR) return false;
    fail("read /dev/uhid");
}

void UhidDevice::sendInput(const std::uint8_t* data, std::size_t length) {
    uhid_event event{};
    event.type = UHID_INPUT2;
    event.u.input2.size = static_cast<std::uint16_t>(std::min<std::size_t>(length, UHID_DATA_MAX));
    std::memcpy(event.u.input2.data, data, event.u.input2.size);
    write(event);
}

void UhidDevice::refuseGetReport(std::uint32_t id) {
    uhid_event event{};
    event.type = UHID_GET_REPORT_REPLY;
    event.u.get_report_reply.id = id;
    event.u.get_report_reply.err = EIO;
    write(event);
}

void UhidDevice::refuseSetReport(std::uint32_t id) {
    uhid_event event{};
    event.type = UHID_SET_REPORT_REPLY;
    event.u.set_report_reply.id = id;
    event.u.set_report_reply.err = EIO;
    write(event);
}

void UhidDevice::destroy() {
    if (!created) return;
    created = false;
    uhid_event event{};
    event.type = UHID_DESTROY;
    write(event);
}

void UhidDevice::write(const uhid_event& event) {
    for (;;) {
        const ssize_t n = ::write(descriptor, &event, sizeof event);
        if (n == static_cast<ssize_t>(sizeof event)) return;
        if (n < 0 && errno == EINTR) continue;
        if (n >= 0) errno = EIO;
        fail("write /dev/uhid");
    }
}

}  // namespace sim::uhid
