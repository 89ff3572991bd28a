#pragma once
// The states that talk to a key without its PIN: listing the keys and
// checking the chosen one.
#include <iostream>
#include <optional>
#include <utility>
#include <vector>

#include "app/Events.h"
#include "app/TracedState.h"
#include "fido/DeviceStatus.h"
#include "fido/Exception.h"
#include "fido/KeySurvey.h"
#include "fido/UnopenedKey.h"
#include "ui/UnopenedKeyNotice.h"
#include "ui/UnreadKeyNotice.h"

template <class Provider>
struct EnumDevices_ : TracedState {
    std::string name() const override { return "EnumDevices"; }

    template <class Ev, class Machine>
    void on_entry(const Ev&, Machine& machine) {
        traceEntry();
        using Device = typename Provider::Device;
        std::vector<Device> list;
        // Keys left out because they cannot be opened are named on standard
        // error, those found before a failure too.
        std::vector<Fido::UnopenedKey> unopened;
        // A key that opened but could not be read ends the listing; it is
        // named on standard error, after those.
        std::optional<Fido::SurveyedKey> stopped;
        try {
            list = Provider::enumDevices(unopened, stopped);
        } catch (const Fido::Exception&) {
            writeUnopenedKeys(std::cerr, unopened);
            if (stopped) {
                std::cerr << stoppedKeyListLine(stopped->path, stopped->product, stopped->refusedStatusWord,
                                                stopped->failure)
                          << '\n'
                          << std::flush;
            }
            // A partly built list is never offered.
            machine.process_event(Event::UnknownError{"UnknownError"});
            return;
        }
        writeUnopenedKeys(std::cerr, unopened);
        machine.process_event(Event::FinishedDeviceEnumeration_<Device>{std::move(list)});
    }
};

template <class Provider>
struct ActiveDevice_ : TracedState {
    std::string name() const override { return "ActiveDevice"; }

    template <class Ev, class Machine>
    void on_entry(const Ev&, Machine& machine) {
        traceEntry();
        const DeviceStatus status = machine.activeDevice().checkStatus();
        if (status != DeviceStatus::Ok) {
            machine.process_event(Event::DeviceCheckFailed{status});
        } else {
            machine.process_event(Event::DeviceChecked{});
        }
    }
};
