#pragma once
// Lifetime of the FIDO2 and HID libraries, and the enumeration of keys.
#include <vector>

#include "fido/Credential.h"
#include "fido/Device.h"

class FidoProvider {
public:
    using Device = Fido::Device;
    using Credential = Fido::Credential;

    FidoProvider();   // fido_init(0), then hid_init()
    ~FidoProvider();  // hid_exit()
    FidoProvider(const FidoProvider&) = delete;
    FidoProvider& operator=(const FidoProvider&) = delete;

    // The supported keys plugged in now, in the order libfido2 reports them.
    // A key of the supported vendor that cannot be opened is left out, and a
    // line on standard error says why (fido/UnopenedKey.h).
    static std::vector<Fido::Device> enumDevices();
};
