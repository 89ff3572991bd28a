// libfido2 joined to the simulated keys through its public custom-I/O API.
// The linker's --wrap (kelvoro_link_sim) sends the program's calls of the
// functions below here:
//  - fido_dev_info_manifest lists the plugged simulated keys, each entry set
//    with fido_dev_info_set and report-level I/O functions, but for those
//    whose node refuses the user (the nodeDenied fault), as libfido2 does,
//    and as many as there is room for; it fails with the deviceListFails
//    fault;
//  - fido_dev_new_with_info and fido_dev_open give a device on a simulated
//    path the I/O functions with fido_dev_set_io_functions. (Functions taken
//    from the entry alone would make libfido2 treat the handle as its own
//    hidraw handle and ask it for report sizes.)
//  - fido_dev_info_vendor and fido_dev_info_product answer the key's IDs,
//    which fido_dev_info_set cannot carry.
// Every other libfido2 function is the real one.
#include <fido.h>

#include <memory>

#include "sim/Glue.h"

extern "C" {
fido_dev_t* __real_fido_dev_new_with_info(const fido_dev_info_t*);
int __real_fido_dev_open(fido_dev_t*, const char*);
int16_t __real_fido_dev_info_vendor(const fido_dev_info_t*);
int16_t __real_fido_dev_info_product(const fido_dev_info_t*);
}

namespace {
void* ioOpen(const char* path) {
    if (path == nullptr) return nullptr;
    return sim::glue::Port::open(path, sim::Opener::Fido).release();
}

void ioClose(void* handle) { delete static_cast<sim::glue::Port*>(handle); }

// libfido2 asks for one 64-byte report; like its hidraw reader, no report in
// time is a failure (-1), and so is a blocking read that would never end.
int ioRead(void* handle, unsigned char* buf, size_t len, int ms) {
    const int n = static_cast<sim::glue::Port*>(handle)->read(buf, len, ms);
    return n > 0 ? n : -1;
}

int ioWrite(void* handle, const unsigned char* buf, size_t len) {
    return static_cast<sim::glue::Port*>(handle)->write(buf, len);
}

const fido_dev_io_t kIo = {ioOpen, ioClose, ioRead, ioWrite};

std::shared_ptr<sim::Key> keyOf(const fido_dev_info_t* di) {
    const char* path = di == nullptr ? nullptr : fido_dev_info_path(di);
    return sim::glue::isSimPath(path) ? sim::glue::find(path) : nullptr;
}
}  // namespace

extern "C" {

int __wrap_fido_dev_info_manifest(fido_dev_info_t* devlist, size_t ilen, size_t* olen) {
    if (olen == nullptr) return FIDO_ERR_INVALID_ARGUMENT;
    *olen = 0;
    if (devlist == nullptr) return ilen == 0 ? FIDO_OK : FIDO_ERR_INVALID_ARGUMENT;
    // libfido2 answers so when it cannot read the system's list of devices.
    if (sim::glue::deviceListFails()) return FIDO_ERR_INTERNAL;
    sim::glue::beforeListing();
    for (const auto& entry : sim::glue::plugged()) {
        if (*olen >= ilen) break;
        const sim::KeyConfig& config = entry.key->config();
        // libfido2 opens each hidraw node to read its report descriptor, so a
        // node this user may not open is not listed.
        if (config.faults.nodeDenied) continue;
        const int r = fido_dev_info_set(devlist, *olen, entry.path.c_str(), config.manufacturer.c_str(),
                                        config.product.c_str(), &kIo, nullptr);
        if (r != FIDO_OK) return r;
        ++*olen;
    }
    return FIDO_OK;
}

fido_dev_t* __wrap_fido_dev_new_with_info(const fido_dev_info_t* di) {
    fido_dev_t* dev = __real_fido_dev_new_with_info(di);
    if (dev != nullptr && di != nullptr && sim::glue::isSimPath(fido_dev_info_path(di)) &&
        fido_dev_set_io_functions(dev, &kIo) != FIDO_OK)
        fido_dev_free(&dev);
    return dev;
}

int __wrap_fido_dev_open(fido_dev_t* dev, const char* path) {
    if (dev != nullptr && sim::glue::isSimPath(path)) {
        const int r = fido_dev_set_io_functions(dev, &kIo);
        if (r != FIDO_OK) return r;
    }
    return __real_fido_dev_open(dev, path);
}

int16_t __wrap_fido_dev_info_vendor(const fido_dev_info_t* di) {
    if (const auto key = keyOf(di)) return static_cast<int16_t>(key->config().vendorId);
    return __real_fido_dev_info_vendor(di);
}

int16_t __wrap_fido_dev_info_product(const fido_dev_info_t* di) {
    if (const auto key = keyOf(di)) return static_cast<int16_t>(key->config().productId);
    return __real_fido_dev_info_product(di);
}

}  // extern "C"
