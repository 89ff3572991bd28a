#pragma once
// Lifetime of the FIDO2 and HID libraries, and the enumeration of keys.
#include <optional>
#include <vector>

#include "fido/Credential.h"
#include "fido/Device.h"
#include "fido/KeySurvey.h"
#include "fido/UnopenedKey.h"

class FidoProvider {
public:
    using Device = Fido::Device;
    using Credential = Fido::Credential;

    FidoProvider();   // fido_init without libfido2's fallback to U2F, then hid_init()
    ~FidoProvider();  // hid_exit()
    FidoProvider(const FidoProvider&) = delete;
    FidoProvider& operator=(const FidoProvider&) = delete;

    // The supported keys plugged in now, in the order libfido2 reports them,
    // among the first 15 FIDO devices of any vendor that it reports.
    // A key of the supported vendor that is plugged in but cannot be opened
    // is left out of the list and appended to `unopened`, as it is found: a
    // caller still has the ones found before a failure that ends the
    // enumeration with an exception.
    static std::vector<Fido::Device> enumDevices(std::vector<Fido::UnopenedKey>& unopened);
    // The same; when a key that opened cannot be read as a key of the list,
    // which ends the enumeration with that exception, `stopped` is that key:
    // its node, IDs, name, and the failure (no device).
    static std::vector<Fido::Device> enumDevices(std::vector<Fido::UnopenedKey>& unopened,
                                                 std::optional<Fido::SurveyedKey>& stopped);
};
