#include "fido/KeySurvey.h"

#include <utility>

#include <fido.h>

#include "fido/Exception.h"
#include "fido/KeyWalk.h"
#include "fido/LibraryText.h"

namespace Fido {

Survey surveyKeys() {
    Survey survey;
    survey.deviceListFull = walkKeys(
        [&survey](const fido_dev_info_t* entry, DevPtr opened) {
            SurveyedKey key;
            key.path = orEmpty(fido_dev_info_path(entry));
            key.vendorId = static_cast<std::uint16_t>(fido_dev_info_vendor(entry));
            key.productId = static_cast<std::uint16_t>(fido_dev_info_product(entry));
            key.product = orEmpty(fido_dev_info_product_string(entry));
            // A key that cannot be read ends the dialogue's listing; here it
            // is listed with what went wrong, and the walk goes on. Its state
            // is read in the opening it is built in.
            try {
                DeviceState state;
                key.device.emplace(entry, std::move(opened), &state);
                key.state = std::move(state);
            } catch (const StatusWordException& e) {
                key.failure = e.what();
                key.refusedStatusWord = e.statusWord();
            } catch (const Exception& e) {
                key.failure = e.what();
            }
            survey.keys.push_back(std::move(key));
        },
        survey.unopened, everyDeviceRoom);
    return survey;
}

}  // namespace Fido
