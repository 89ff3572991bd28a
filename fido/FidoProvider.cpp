#include "fido/FidoProvider.h"

#include <fido.h>
#include <hidapi.h>

#include "fido/Exception.h"
#include "fido/KeyWalk.h"
#include "fido/LibraryText.h"

FidoProvider::FidoProvider() {
    fido_init(0);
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
    const auto take = [&devices, &stopped](const fido_dev_info_t* entry) {
        const auto name = [&stopped, entry] {
            stopped.emplace();
            stopped->path = Fido::orEmpty(fido_dev_info_path(entry));
            stopped->vendorId = static_cast<std::uint16_t>(fido_dev_info_vendor(entry));
            stopped->productId = static_cast<std::uint16_t>(fido_dev_info_product(entry));
            stopped->product = Fido::orEmpty(fido_dev_info_product_string(entry));
        };
        try {
            devices.emplace_back(entry);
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
