#pragma once
// A provider of scripted keys for driving the whole machine: each key answers
// from a table the test fills, and tests may hook into the key operations to
// raise events or throw while a transition is running.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fido/Credential.h"
#include "fido/DeviceStatus.h"
#include "fido/Exception.h"
#include "fido/KeySurvey.h"
#include "fido/UnopenedKey.h"
#include "fido/UnreadableRelyingParty.h"

struct FakeKey {
    std::uint64_t serial = 0;
    std::string product = "KelvoroMFA Key";
    std::uint64_t firmware = 7;
    DeviceStatus status = DeviceStatus::Ok;
    std::int32_t retries = 8;
    std::vector<std::string> credentialUsers;  // one credential per user
};

struct FakeWorld {
    std::vector<FakeKey> keys;
    std::vector<Fido::UnopenedKey> unopened;  // handed up at every listing, before it fails
    bool enumerationFails = false;
    int enumerations = 0;
    int checks = 0;
    std::function<void()> onCheckStatus;  // runs inside the entry of ActiveDevice
};

FakeWorld& world();

// PINs the fake keys understand: "1234" is right; the others fail as named.
void failForPin(std::string_view pin, const char* operation);

class FakeDevice;

class FakeCredential {
public:
    FakeCredential(const FakeDevice& device, std::string user) : device(&device), userName(std::move(user)) {}
    Fido::DeletionOutcome remove(std::string_view pin) const;

    const FakeDevice* device;
    std::vector<unsigned char> credentialId{0x00, 0x11, 0x22, 0x33};
    std::string rpId = "example.com";
    std::string userName;
    std::string displayName;
};

class FakeDevice {
public:
    explicit FakeDevice(std::size_t index) : index(index) {
        serialNumber = key().serial;
        productName = key().product;
        firmwareVersion = key().firmware;
    }
    FakeKey& key() const { return world().keys.at(index); }

    DeviceStatus checkStatus() const {
        ++world().checks;
        if (world().onCheckStatus) world().onCheckStatus();
        return key().status;
    }
    std::int32_t getRetryCount() const { return key().retries; }
    std::vector<FakeCredential> getCredentials(std::string_view pin,
                                               std::vector<Fido::UnreadableRelyingParty>& unreadable) const {
        failForPin(pin, "fido_credman_get_dev_rp");
        unreadable.clear();
        std::vector<FakeCredential> list;
        for (const auto& user : key().credentialUsers) list.emplace_back(*this, user);
        return list;
    }

    std::size_t index;
    std::uint64_t serialNumber = 0;
    std::string productName;
    std::string manufacturer;
    std::uint64_t firmwareVersion = 0;
};

struct FakeProvider {
    using Device = FakeDevice;
    using Credential = FakeCredential;

    static std::vector<FakeDevice> enumDevices(std::vector<Fido::UnopenedKey>& unopened,
                                               std::optional<Fido::SurveyedKey>& /*stopped*/) {
        ++world().enumerations;
        unopened.insert(unopened.end(), world().unopened.begin(), world().unopened.end());
        if (world().enumerationFails) throw Fido::Exception("fido_dev_info_manifest", "FIDO_ERR_INTERNAL");
        std::vector<FakeDevice> list;
        for (std::size_t i = 0; i < world().keys.size(); ++i) list.emplace_back(i);
        return list;
    }
};
