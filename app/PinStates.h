#pragma once
// The states that work with the key's PIN: reading the credentials and
// deleting the chosen one. Each turns the outcome into exactly one event.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/Events.h"
#include "app/TracedState.h"
#include "fido/Exception.h"

namespace PinOutcome {

inline const char* const blocked = "The PIN is blocked.";
inline const char* const authBlocked =
    "An incorrect PIN was entered 3 times in a row. To continue, reconnect your device and start from the "
    "beginning.";
inline const char* const unknown = "Unknown error.";

// Runs a PIN-protected key operation. A wrong PIN raises WrongPinEntered and
// gives false; the other failures of the device layer set the message shown
// on the failure screen. Anything else propagates.
template <class Machine, class Operation>
bool run(Machine& machine, std::string& message, Operation&& operation) {
    try {
        operation();
    } catch (const Fido::PinInvalidException&) {
        machine.process_event(Event::WrongPinEntered{});
        return false;
    } catch (const Fido::PinBlockedException&) {
        message = blocked;
    } catch (const Fido::AuthBlockedException&) {
        message = authBlocked;
    } catch (const Fido::Exception&) {
        message = unknown;
    }
    return true;
}

// The PIN as the key operations take it: a view of the event's own string.
inline std::string_view view(const Event::PinEntered& event) { return {event.pin.data(), event.pin.size()}; }

}  // namespace PinOutcome

template <class Provider>
struct GetCredentials_ : TracedState {
    std::string name() const override { return "GetCredentials"; }

    template <class Machine>
    void on_entry(const Event::PinEntered& event, Machine& machine) {
        traceEntry();
        std::string message;
        std::vector<typename Provider::Credential> list;
        const auto& device = machine.activeDevice();
        if (!PinOutcome::run(machine, message, [&] { list = device.getCredentials(PinOutcome::view(event)); })) {
            return;
        }
        if (!message.empty()) {
            machine.process_event(Event::AuthentificationFailed{std::move(message)});
        } else {
            machine.process_event(Event::SuccessfulCredEnumeration_<typename Provider::Credential>{std::move(list)});
        }
    }
};

template <class Provider>
struct DeleteCredential_ : TracedState {
    std::string name() const override { return "DeleteCredential"; }

    template <class Machine>
    void on_entry(const Event::PinEntered& event, Machine& machine) {
        traceEntry();
        std::string message;
        const auto& credential = machine.activeCredential();
        if (!PinOutcome::run(machine, message, [&] { credential.remove(PinOutcome::view(event)); })) {
            return;
        }
        if (!message.empty()) {
            machine.process_event(Event::AuthentificationFailed{std::move(message)});
        } else {
            machine.process_event(Event::SuccessfulCredDeletion{});
        }
    }
};
