#pragma once
// HID report descriptors made to tell apart ways of reading the usage page,
// each with what libfido2 makes of it: whether it takes the device for a FIDO
// device (usage page 0xF1D0). The unit test of the platform layer reads them
// with our check; the VM test gives them to the kernel as uhid devices and
// asks libfido2 itself.
#include <cstdint>
#include <vector>

namespace crafted {

using Descriptor = std::vector<std::uint8_t>;

// A FIDO authenticator's descriptor: 64-byte input and output reports.
inline Descriptor fido(const Descriptor& logicalMaximum = {0x26, 0xFF, 0x00}) {
    Descriptor d = {0x06, 0xD0, 0xF1,  // Usage Page (FIDO Alliance)
                    0x09, 0x01,        // Usage (CTAPHID)
                    0xA1, 0x01,        // Collection (Application)
                    0x09, 0x20, 0x15, 0x00};
    d.insert(d.end(), logicalMaximum.begin(), logicalMaximum.end());
    const Descriptor rest = {0x75, 0x08, 0x95, 0x40, 0x81, 0x02,  // 64 bytes of input
                             0x09, 0x21, 0x15, 0x00, 0x26, 0xFF, 0x00,
                             0x75, 0x08, 0x95, 0x40, 0x91, 0x02,  // 64 bytes of output
                             0xC0};
    d.insert(d.end(), rest.begin(), rest.end());
    return d;
}

inline Descriptor join(Descriptor a, const Descriptor& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The FIDO descriptor with its Usage Page item (06 D0 F1) replaced.
inline Descriptor fidoWithPageItem(const Descriptor& item) {
    const Descriptor d = fido();
    return join(item, Descriptor(d.begin() + 3, d.end()));
}

struct Case {
    const char* what;
    Descriptor descriptor;
    bool fido;                 // libfido2 takes it for a FIDO device
    bool kernelParses = true;  // Linux's HID core reads it: hid-generic binds it and it gets a hidraw node
};

inline const std::vector<Case>& cases() {
    static const Descriptor genericDesktop = {0x05, 0x01};  // Usage Page (Generic Desktop)
    static const std::vector<Case> table = {
        {"FIDO alone", fido(), true},
        // libfido2 keeps the last Usage Page it reads.
        {"FIDO then another page", join(fido(), genericDesktop), false},
        {"another page then FIDO", join(genericDesktop, fido()), true},
        // An item with 4 bytes of data, anywhere, and libfido2 refuses it.
        {"4-byte item", fido({0x27, 0xFF, 0x00, 0x00, 0x00}), false},
        {"FIDO page as a 4-byte item", fidoWithPageItem({0x07, 0xD0, 0xF1, 0x00, 0x00}), false},
        // A long item (prefix 0xFE, size, tag), or any item of tag 15.
        {"long item", join(fido(), {0xFE, 0x00, 0x00}), false, false},
        {"item cut short", join(fido(), {0x26, 0xFF}), false, false},
        {"empty", {}, false, false},
    };
    return table;
}

}  // namespace crafted
