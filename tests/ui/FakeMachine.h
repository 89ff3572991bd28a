#pragma once
// A stand-in for the state machine: it holds the shared data like the real one
// and writes down every event a screen raises, instead of acting on it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/ApplicationDataStorage.h"
#include "app/Events.h"
#include "fido/DeviceStatus.h"
#include "fido/Exception.h"
#include "secret/SecureString.h"

struct FakeDevice {
    std::string productName;
    std::uint64_t firmwareVersion = 0;
    std::uint64_t serialNumber = 0;
    DeviceStatus status = Ok;
    std::int32_t retries = 0;
    bool unplugged = false;  // the retry counter can no longer be read
    std::shared_ptr<int> statusChecks = std::make_shared<int>(0);

    DeviceStatus checkStatus() const {
        ++*statusChecks;
        return status;
    }
    std::int32_t getRetryCount() const {
        if (unplugged) throw Fido::HidException("device not found");
        return retries;
    }
};

struct FakeCredential {
    std::vector<unsigned char> credentialId;
    std::string rpId;
    std::string userName;
    std::string displayName;
};

struct FakeProvider {
    using Device = FakeDevice;
    using Credential = FakeCredential;
};

struct FakeMachine : ApplicationDataStorage<FakeProvider> {
    std::string name() const override { return "FakeMachine"; }

    // Each raised event in words, e.g. "ItemSelected 0" or "Exit".
    std::vector<std::string> events;
    // The PINs of the PinEntered events, in order.
    std::vector<SecureString> pins;

    void process_event(const Event::ItemSelected& e) { events.push_back("ItemSelected " + std::to_string(e.index)); }
    void process_event(const Event::Back&) { events.push_back("Back"); }
    void process_event(const Event::Exit&) { events.push_back("Exit"); }
    void process_event(const Event::ShowFullId&) { events.push_back("ShowFullId"); }
    void process_event(const Event::TriedAgain&) { events.push_back("TriedAgain"); }
    void process_event(const Event::CredentialDeleted&) { events.push_back("CredentialDeleted"); }
    void process_event(const Event::PinEntered& e) {
        events.push_back("PinEntered");
        pins.push_back(e.pin);
    }
};
