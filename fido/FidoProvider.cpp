#include "fido/FidoProvider.h"

#include <fido.h>
#include <hidapi.h>

#include "fido/KeyWalk.h"

FidoProvider::FidoProvider() {
    fido_init(0);
    hid_init();
}

FidoProvider::~FidoProvider() { hid_exit(); }

std::vector<Fido::Device> FidoProvider::enumDevices(std::vector<Fido::UnopenedKey>& unopened) {
    std::vector<Fido::Device> devices;
    Fido::walkKeys([&devices](const fido_dev_info_t* entry) { devices.emplace_back(entry); }, unopened,
                   Fido::dialogueListRoom);
    return devices;
}
