#include "fido/FidoProvider.h"

#include <utility>

#include <fido.h>
#include <hidapi.h>

#include "fido/KeyWalk.h"

FidoProvider::FidoProvider() {
    // An open whose authenticatorGetInfo fails fails: libfido2 would otherwise
    // open the key as U2F only, and a key with a PIN would look like one
    // without (fido_dev_has_pin) or like a U2F-only device.
    fido_init(FIDO_DISABLE_U2F_FALLBACK);
    hid_init();
}

FidoProvider::~FidoProvider() { hid_exit(); }

std::vector<Fido::Device> FidoProvider::enumDevices(std::vector<Fido::UnopenedKey>& unopened) {
    std::vector<Fido::Device> devices;
    Fido::walkKeys([&devices](const fido_dev_info_t* entry,
                              Fido::DevPtr opened) { devices.emplace_back(entry, std::move(opened)); },
                   unopened, Fido::dialogueListRoom);
    return devices;
}
