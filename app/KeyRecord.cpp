/*
 * Flattens a surveyed key into the record that the list formats print. A key that was not opened,
 * or failed while it was read, gets a reason and a remedy, and everyKeyRead later judges the whole
 * list by the reason alone.
 */
#include "app/KeyRecord.h"

#include <array>
#include <cstddef>

#include <fido.h>

#include "ui/DeviceStatusText.h"

namespace {

// What to do about a key that did not answer or is gone: the same advice as
// the line on standard error that names a key the dialogue leaves out.
constexpr const char* plugInAgain = "plug the key in again";

void notOpened(KeyRecord& record, const platform::NodeAccess& access, int openResult) {
    using Result = platform::NodeAccess::Result;
    // Access was allowed, so the open itself failed and openResult explains why; otherwise the
    // access check supplies the reason.
    if (access.result == Result::Allowed) {
        record.reason = std::string("it did not answer libfido2 (") + fido_strerr(openResult) + ")";
    } else {
        record.reason = access.reason;
    }
    if (access.result == Result::Denied) {
        record.remedy = "give this user read and write access to " + record.node;
    } else {
        record.remedy = plugInAgain;
    }
}

}  // namespace

std::string statusWord(std::int32_t status) {
    static const std::array<const char*, 5> words = {
        "ok", "pin-not-set", "pin-blocked", "not-supported", "unknown-error",
    };
    // The status is the index: 1 gives "pin-not-set", while -1 and 5 fall back to "unknown-error".
    // The negative test comes before the cast, which would turn -1 into a huge index.
    if (status < 0 || static_cast<std::size_t>(status) >= words.size()) return "unknown-error";
    return words[static_cast<std::size_t>(status)];
}

KeyRecord keyRecord(const Fido::SurveyedKey& key) {
    KeyRecord record;
    record.node = key.path;
    record.vendorId = key.vendorId;
    record.productId = key.productId;
    record.product = key.product;
    DeviceStatus status = UnknownError;
    // The order matters: access is tested first, and device is dereferenced only once it is known
    // to be set. The first two branches leave the status at UnknownError.
    if (key.access) {
        notOpened(record, *key.access, key.openResult);
    } else if (!key.device) {
        record.reason = "it did not answer while it was read (" + key.failure + ")";
        record.remedy = plugInAgain;
    } else {
        record.firmwareVersion = key.device->firmwareVersion;
        record.serialNumber = key.device->serialNumber;
        status = key.state.status;
        record.pinRetries = key.state.pinRetries;
        if (status == UnknownError) {
            record.reason = "it did not answer while its state was read (" + key.state.failure + ")";
            record.remedy = plugInAgain;
        }
    }
    record.status = statusWord(status);
    record.statusText = deviceStatusText(status);
    return record;
}

bool everyKeyRead(const std::vector<KeyRecord>& records) {
    for (const KeyRecord& record : records) {
        // A blocked PIN sets no reason, so such a key counts as read; an empty list gives true.
        if (record.reason) return false;
    }
    return true;
}
