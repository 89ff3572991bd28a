// The hidapi C API over the simulated keys, linked in place of libhidapi.
// Paths are those of sim/Sim.h ("sim:0", ...). A read that finds no report
// moves the virtual clock by its time-out and returns 0 at once; a blocking
// read (negative time-out) returns 0 as well instead of waiting forever.
#include <hidapi.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>

#include "sim/Glue.h"
#include "sim/Scenario.h"

// The state behind a hidapi handle. It owns the port, the mode that hid_read turns into a
// time-out, and the description that hid_get_device_info builds on demand and hid_close frees.
struct hid_device_ {
    std::unique_ptr<sim::glue::Port> port;
    bool nonblocking = false;
    hid_device_info* info = nullptr;
};

namespace {
const wchar_t* const kNoError = L"Success";
// One message shared by all handles, written by the open functions and read by hid_error for a
// null device. It points only at string literals, so nothing ever frees it.
const wchar_t* lastError = kNoError;

// Widens byte by byte without decoding UTF-8. The cast through unsigned char keeps a byte such as
// 0xE9 from turning into a negative value, and calloc has already written the terminator.
wchar_t* wideCopy(const std::string& text) {
    auto* out = static_cast<wchar_t*>(std::calloc(text.size() + 1, sizeof(wchar_t)));
    if (out == nullptr) return nullptr;
    for (std::size_t i = 0; i < text.size(); ++i) out[i] = static_cast<unsigned char>(text[i]);
    return out;
}

char* copy(const std::string& text) {
    auto* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (out != nullptr) std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

// Every string is a separate allocation because hid_free_enumeration frees each one. If a string
// cannot be allocated its field stays null and the entry is still returned; only a failure to
// allocate the entry itself gives null.
hid_device_info* describe(const std::string& path, const sim::Key& key) {
    auto* info = static_cast<hid_device_info*>(std::calloc(1, sizeof(hid_device_info)));
    if (info == nullptr) return nullptr;
    const sim::KeyConfig& config = key.config();
    info->path = copy(path);
    info->vendor_id = config.vendorId;
    info->product_id = config.productId;
    info->serial_number = wideCopy(sim::hexText(config.serial));
    info->release_number = 0x0100;
    info->manufacturer_string = wideCopy(config.manufacturer);
    info->product_string = wideCopy(config.product);
    info->usage_page = 0xF1D0;  // FIDO alliance
    info->usage = 0x01;         // CTAPHID
    info->interface_number = 0;
    info->next = nullptr;
    info->bus_type = HID_API_BUS_USB;
    return info;
}

int copyString(const std::string& text, wchar_t* out, std::size_t maxlen) {
    if (out == nullptr || maxlen == 0) return -1;
    std::size_t i = 0;
    // One place is kept for the terminator, so text that is too long is cut and still reported as
    // success: "Serial" with maxlen 4 becomes "Ser".
    for (; i < text.size() && i + 1 < maxlen; ++i) out[i] = static_cast<unsigned char>(text[i]);
    out[i] = L'\0';
    return 0;
}
}  // namespace

extern "C" {

int HID_API_EXPORT HID_API_CALL hid_init(void) { return 0; }

int HID_API_EXPORT HID_API_CALL hid_exit(void) { return 0; }

struct hid_device_info HID_API_EXPORT* HID_API_CALL hid_enumerate(unsigned short vendor_id, unsigned short product_id) {
    hid_device_info* first = nullptr;
    // tail points at the link to fill next, first the head and then the last entry's next, so the
    // list keeps the order of plugged() without a special case for the first entry.
    hid_device_info** tail = &first;
    for (const auto& entry : sim::glue::plugged()) {
        const sim::KeyConfig& config = entry.key->config();
        // An ID of zero matches any key, as hidapi defines it.
        if ((vendor_id != 0 && vendor_id != config.vendorId) || (product_id != 0 && product_id != config.productId))
            continue;
        hid_device_info* info = describe(entry.path, *entry.key);
        // When memory runs out the entries gathered so far are returned; the last one already has
        // a null next.
        if (info == nullptr) break;
        *tail = info;
        tail = &info->next;
    }
    return first;
}

void HID_API_EXPORT HID_API_CALL hid_free_enumeration(struct hid_device_info* devs) {
    while (devs != nullptr) {
        // The link must be read before its entry is freed. A null list is accepted, which
        // hid_close relies on when no description was ever built.
        hid_device_info* next = devs->next;
        std::free(devs->path);
        std::free(devs->serial_number);
        std::free(devs->manufacturer_string);
        std::free(devs->product_string);
        std::free(devs);
        devs = next;
    }
}

HID_API_EXPORT hid_device* HID_API_CALL hid_open_path(const char* path) {
    if (path == nullptr) return nullptr;
    // The opener tag travels with the port: the key counts opens by it, and Key::receive handles
    // frames from hidapi differently under the ignoreVendorInit fault.
    auto port = sim::glue::Port::open(path, sim::Opener::Hidapi);
    if (!port) {
        lastError = L"No such simulated key";
        return nullptr;
    }
    lastError = kNoError;
    auto* device = new hid_device_();
    device->port = std::move(port);
    return device;
}

HID_API_EXPORT hid_device* HID_API_CALL hid_open(unsigned short vendor_id, unsigned short product_id,
                                                 const wchar_t* serial_number) {
    for (const auto& entry : sim::glue::plugged()) {
        const sim::KeyConfig& config = entry.key->config();
        // Unlike in hid_enumerate, zero is no wildcard here; both IDs must match exactly. Without
        // a serial number the first matching key in plugged order is opened.
        if (config.vendorId != vendor_id || config.productId != product_id) continue;
        if (serial_number != nullptr) {
            // The comparison uses the same hex text that describe reports, so a serial number
            // taken from an enumeration finds its key again. Letter case counts.
            const std::string serial = sim::hexText(config.serial);
            std::wstring wide(serial.begin(), serial.end());
            if (wide != serial_number) continue;
        }
        return hid_open_path(entry.path.c_str());
    }
    lastError = L"No such simulated key";
    return nullptr;
}

int HID_API_EXPORT HID_API_CALL hid_write(hid_device* dev, const unsigned char* data, size_t length) {
    if (dev == nullptr) return -1;
    // hidapi callers put the report ID in the first byte, which is the layout Port::write takes,
    // so the data passes through unchanged.
    return dev->port->write(data, length);
}

int HID_API_EXPORT HID_API_CALL hid_read_timeout(hid_device* dev, unsigned char* data, size_t length,
                                                 int milliseconds) {
    if (dev == nullptr) return -1;
    return dev->port->read(data, length, milliseconds);
}

int HID_API_EXPORT HID_API_CALL hid_read(hid_device* dev, unsigned char* data, size_t length) {
    if (dev == nullptr) return -1;
    // The mode becomes a time-out: 0 polls the queue and leaves the clock alone, while -1 stands
    // for a blocking read.
    return hid_read_timeout(dev, data, length, dev->nonblocking ? 0 : -1);
}

int HID_API_EXPORT HID_API_CALL hid_set_nonblocking(hid_device* dev, int nonblock) {
    if (dev == nullptr) return -1;
    dev->nonblocking = nonblock != 0;
    return 0;
}

// CTAPHID uses only input and output reports through read and write, so these three requests fail
// for every device.
int HID_API_EXPORT HID_API_CALL hid_send_feature_report(hid_device*, const unsigned char*, size_t) { return -1; }
int HID_API_EXPORT HID_API_CALL hid_get_feature_report(hid_device*, unsigned char*, size_t) { return -1; }
int HID_API_EXPORT HID_API_CALL hid_get_input_report(hid_device*, unsigned char*, size_t) { return -1; }

void HID_API_EXPORT HID_API_CALL hid_close(hid_device* dev) {
    if (dev == nullptr) return;
    // The description belongs to the handle and goes with it; deleting the device then destroys
    // the port.
    hid_free_enumeration(dev->info);
    delete dev;
}

int HID_API_EXPORT_CALL hid_get_manufacturer_string(hid_device* dev, wchar_t* string, size_t maxlen) {
    if (dev == nullptr) return -1;
    // The device strings come from the key's configuration, so asking for them exchanges no
    // reports and leaves the queue as it was.
    return copyString(dev->port->key()->config().manufacturer, string, maxlen);
}

int HID_API_EXPORT_CALL hid_get_product_string(hid_device* dev, wchar_t* string, size_t maxlen) {
    if (dev == nullptr) return -1;
    return copyString(dev->port->key()->config().product, string, maxlen);
}

int HID_API_EXPORT_CALL hid_get_serial_number_string(hid_device* dev, wchar_t* string, size_t maxlen) {
    if (dev == nullptr) return -1;
    return copyString(sim::hexText(dev->port->key()->config().serial), string, maxlen);
}

struct hid_device_info HID_API_EXPORT* HID_API_CALL hid_get_device_info(hid_device* dev) {
    if (dev == nullptr) return nullptr;
    // Built once and kept, so repeated calls return the same pointer. It stays valid until
    // hid_close, and the caller must not free it. After a failed allocation the next call tries
    // again.
    if (dev->info == nullptr) dev->info = describe(dev->port->path(), *dev->port->key());
    return dev->info;
}

int HID_API_EXPORT_CALL hid_get_indexed_string(hid_device*, int, wchar_t*, size_t) { return -1; }

// A failed open leaves no handle to ask, so its message is fetched with null. Calls on an open
// handle record no message, only their return value.
HID_API_EXPORT const wchar_t* HID_API_CALL hid_error(hid_device* dev) { return dev == nullptr ? lastError : kNoError; }

HID_API_EXPORT const struct hid_api_version* HID_API_CALL hid_version(void) {
    // Static, because the caller keeps the returned pointer after the call.
    static const hid_api_version version{HID_API_VERSION_MAJOR, HID_API_VERSION_MINOR, HID_API_VERSION_PATCH};
    return &version;
}

HID_API_EXPORT const char* HID_API_CALL hid_version_str(void) { return HID_API_VERSION_STR; }

}  // extern "C"
