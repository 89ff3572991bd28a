#include "commands/keys/KeyRecord.h"

#include <array>
#include <cstddef>
#include <utility>

#include "ui/DeviceStatusText.h"
#include "ui/UnopenedKeyNotice.h"
#include "ui/UnreadKeyNotice.h"

std::string statusWord(std::int32_t status) {
    static const std::array<const char*, 5> words = {
        "ok", "pin-not-set", "pin-blocked", "not-supported", "unknown-error",
    };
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
    if (!key.device) {
        UnreadKeyFacts facts = unreadKeyFacts(key.refusedStatusWord, key.failure);
        record.reason = std::move(facts.reason);
        record.remedy = std::move(facts.remedy);
    } else {
        record.firmwareVersion = key.device->firmwareVersion;
        record.serialNumber = key.device->serialNumber;
        status = key.state.status;
        record.pinRetries = key.state.pinRetries;
        const Fido::Device& device = *key.device;
        if (device.minPinLength != 0) record.minPinLength = device.minPinLength;
        record.pinChangeRequired = device.pinChangeRequired;
        if (device.credentialSlotsLeft >= 0)
            record.remainingCredentials = static_cast<std::uint64_t>(device.credentialSlotsLeft);
        record.alwaysUv = device.alwaysUv;
        record.enterpriseAttestation = device.enterpriseAttestation;
        record.authnrCfg = device.configurable;
        record.setMinPinLength = device.minPinLengthSettable;
        if (!device.fingerprintsEnrolled) {
            record.bioEnroll = "none";
        } else {
            record.bioEnroll = *device.fingerprintsEnrolled ? "enrolled" : "not-enrolled";
        }
        if (status == UnknownError) {
            record.reason = "it did not answer while its state was read (" + key.state.failure + ")";
            record.remedy = plugInAgainRemedy;
        }
    }
    record.status = statusWord(status);
    record.statusText = deviceStatusText(status);
    return record;
}

KeyRecord keyRecord(const Fido::UnopenedKey& key) {
    const UnopenedKeyNotice notice = unopenedKeyFacts(key);
    KeyRecord record;
    record.node = key.node;
    record.vendorId = KELVORO_VENDOR_ID;
    record.productId = key.productId;
    record.product = key.product;
    record.status = statusWord(UnknownError);
    record.statusText = deviceStatusText(UnknownError);
    record.reason = notice.reason;
    record.remedy = notice.remedy;
    return record;
}

bool everyKeyRead(const std::vector<KeyRecord>& records) {
    for (const KeyRecord& record : records) {
        if (record.reason) return false;
    }
    return true;
}
