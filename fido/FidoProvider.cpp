#include "fido/FidoProvider.h"

#include <utility>

#include <fido.h>
#include <hidapi.h>

#include "fido/Exception.h"
#include "fido/KeyWalk.h"
#include "fido/LibraryText.h"

FidoProvider::FidoProvider() {
    // An open whose authenticatorGetInfo fails fails: libfido2 would otherwise
    // open the key as U2F only, and a key with a PIN would look like one
    // without (fido_dev_has_pin) or like a U2F-only device.
    fido_init(FIDO_DISABLE_U2F_FALLBACK);
    hid_init();
}

FidoProvider::~FidoProvider() { hid_exit(); }

std::vector<Fido::Device> FidoProvider::enumDevices(std::vector<Fido::UnopenedKey>& unopened) {
    std::optional<Fido::SurveyedKey> stopped;
    return enumDevices(unopened, stopped);
}

std::vector<Fido::Device> FidoProvider::enumDevices(std::vector<Fido::UnopenedKey>& unopened,
                                                    std::optional<Fido::SurveyedKey>& stopped) {
    std::vector<Fido::Device> devices;
    const auto take = [&devices, &stopped](const fido_dev_info_t* entry, Fido::DevPtr opened) {
        const auto name = [&stopped, entry] {
            stopped.emplace();
            stopped->path = Fido::orEmpty(fido_dev_info_path(entry));
            stopped->vendorId = static_cast<std::uint16_t>(fido_dev_info_vendor(entry));
            stopped->productId = static_cast<std::uint16_t>(fido_dev_info_product(entry));
            stopped->product = Fido::orEmpty(fido_dev_info_product_string(entry));
        };
        try {
            devices.emplace_back(entry, std::move(opened));
        } catch (const Fido::StatusWordException& e) {
            name();
            stopped->failure = e.what();
            stopped->refusedStatusWord = e.statusWord();
            throw;
        } catch (const Fido::Exception& e) {
            name();
            stopped->failure = e.what();
            throw;
        }
    };
    Fido::walkKeys(take, unopened, Fido::dialogueListRoom);
    return devices;
}
