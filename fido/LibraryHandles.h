#pragma once
// Owners for the libfido2 objects the device layer works with. Every object is
// released by the matching libfido2 function whichever way an operation ends.
#include <cstddef>
#include <memory>

#include <fido.h>
#include <fido/credman.h>

namespace Fido {

// Closes the device first where it is still open (fido_dev_close does
// nothing to a closed one), so a device object handed on open, as the walk
// over the keys hands each key it opened, never leaves its node open.
struct DevFree {
    void operator()(fido_dev_t* dev) const noexcept {
        if (dev == nullptr) return;
        fido_dev_close(dev);
        fido_dev_free(&dev);
    }
};
struct CborInfoFree {
    void operator()(fido_cbor_info_t* info) const noexcept { fido_cbor_info_free(&info); }
};
struct RpListFree {
    void operator()(fido_credman_rp_t* rp) const noexcept { fido_credman_rp_free(&rp); }
};
struct RkListFree {
    void operator()(fido_credman_rk_t* rk) const noexcept { fido_credman_rk_free(&rk); }
};

struct CredFree {
    void operator()(fido_cred_t* cred) const noexcept { fido_cred_free(&cred); }
};

using DevPtr = std::unique_ptr<fido_dev_t, DevFree>;
using CredPtr = std::unique_ptr<fido_cred_t, CredFree>;
using CborInfoPtr = std::unique_ptr<fido_cbor_info_t, CborInfoFree>;
using RpListPtr = std::unique_ptr<fido_credman_rp_t, RpListFree>;
using RkListPtr = std::unique_ptr<fido_credman_rk_t, RkListFree>;

// A device-info array of a fixed capacity. It is freed with the number of
// entries the manifest reported, which the manifest writes into `found`.
class DevInfoList {
public:
    explicit DevInfoList(std::size_t capacity) : list(fido_dev_info_new(capacity)) {}
    ~DevInfoList() { fido_dev_info_free(&list, found); }
    DevInfoList(const DevInfoList&) = delete;
    DevInfoList& operator=(const DevInfoList&) = delete;

    fido_dev_info_t* list;
    std::size_t found = 0;
};

// An open key: opened with fido_dev_open_with_info, closed with fido_dev_close
// when the guard goes out of scope. The device object itself is not freed.
class OpenKey {
public:
    // Throws Fido::NotOpenedException when the key cannot be opened.
    explicit OpenKey(fido_dev_t* dev);
    // Takes over a key that is open already, to close it as above.
    struct AlreadyOpen {};
    OpenKey(fido_dev_t* dev, AlreadyOpen) noexcept : dev(dev) {}
    ~OpenKey() { close(); }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;

    // Closes the key now, before the guard goes out of scope.
    void close() noexcept {
        if (dev == nullptr) return;
        fido_dev_close(dev);
        dev = nullptr;
    }

private:
    fido_dev_t* dev;
};

#ifdef KELVORO_HAVE_FIDO_PUAT
// The PIN/UV auth token that fido_dev_get_puat leaves on a device object:
// cleared when the guard goes out of scope, and libfido2 overwrites its copy
// as it frees it. Until then every credential-management call on the object
// uses the token, whatever PIN it is given.
class HeldToken {
public:
    explicit HeldToken(fido_dev_t* dev) : dev(dev) {}
    ~HeldToken() { fido_dev_set_puat(dev, nullptr, 0); }
    HeldToken(const HeldToken&) = delete;
    HeldToken& operator=(const HeldToken&) = delete;

private:
    fido_dev_t* dev;
};
#endif

}  // namespace Fido
