#pragma once
// The states that work with the key's PIN: reading the credentials and
// deleting the chosen one. Each turns the outcome into exactly one event.
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/Events.h"
#include "app/TracedState.h"
#include "fido/Credential.h"
#include "fido/Exception.h"
#include "fido/UnreadableRelyingParty.h"
#include "ui/KeyHelpNotice.h"
#include "ui/LargeBlobNotice.h"
#include "ui/PinOutcomeText.h"
#include "ui/UnreadableRelyingPartyNotice.h"

namespace PinOutcome {

// The failure screen's texts, which the commands give too.
inline const char* const blocked = kPinBlockedText;
inline const char* const authBlocked = kAuthBlockedText;
inline const char* const unknown = kUnknownErrorText;

// Runs a PIN-protected key operation and raises exactly one event: the
// operation's own on success, WrongPinEntered for a wrong PIN, or
// AuthentificationFailed with the message for the other failures of the
// device layer. Anything else propagates and raises nothing.
template <class Machine, class Operation>
void run(Machine& machine, Operation&& operation) {
    std::optional<decltype(operation())> succeeded;
    std::string message;
    try {
        succeeded.emplace(operation());
    } catch (const Fido::PinInvalidException&) {
        machine.process_event(Event::WrongPinEntered{});
        return;
    } catch (const Fido::PinBlockedException&) {
        message = blocked;
    } catch (const Fido::AuthBlockedException&) {
        message = authBlocked;
    } catch (const Fido::PinPolicyViolationException&) {
        // The PIN was right, but the key demands a new one first: the
        // screen's text is as for any other failure, standard error says
        // which command gives it one.
        message = unknown;
        writePinChangeDemanded(std::cerr, machine.activeDevice().serialNumber);
    } catch (const Fido::Exception&) {
        message = unknown;
    }
    if (succeeded) {
        machine.process_event(std::move(*succeeded));
    } else {
        machine.process_event(Event::AuthentificationFailed{std::move(message)});
    }
}

// The PIN as the key operations take it: a view of the event's own string.
inline std::string_view view(const Event::PinEntered& event) { return event.pin.view(); }

}  // namespace PinOutcome

template <class Provider>
struct GetCredentials_ : TracedState {
    std::string name() const override { return "GetCredentials"; }

    template <class Machine>
    void on_entry(const Event::PinEntered& event, Machine& machine) {
        traceEntry();
        const auto& device = machine.activeDevice();
        PinOutcome::run(machine, [&] {
            using Credentials = Event::SuccessfulCredEnumeration_<typename Provider::Credential>;
            // Relying parties left out of the list are named on standard
            // error before the list is shown.
            std::vector<Fido::UnreadableRelyingParty> unreadable;
            Credentials listed{device.getCredentials(PinOutcome::view(event), unreadable)};
            writeUnreadableRelyingParties(std::cerr, unreadable);
            return listed;
        });
    }
};

template <class Provider>
struct DeleteCredential_ : TracedState {
    std::string name() const override { return "DeleteCredential"; }

    template <class Machine>
    void on_entry(const Event::PinEntered& event, Machine& machine) {
        traceEntry();
        const auto& credential = machine.activeCredential();
        PinOutcome::run(machine, [&] {
            Fido::DeletionOutcome outcome;
            try {
                outcome = credential.remove(PinOutcome::view(event));
            } catch (const Fido::NoAnswerException& e) {
                // The screen says "Unknown error." as for any failure;
                // standard error says that the deletion may have happened.
                const std::uint64_t serial = machine.activeDevice().serialNumber;
                writeNoAnswer(std::cerr, serial, e.what(), deletionMayHaveHappened(serial));
                throw;
            }
            // The credential's large blob goes with it; a blob that stayed is
            // named on standard error, and the deletion is reported as made.
            if (outcome.blob == Fido::DeletionOutcome::Blob::Stayed ||
                outcome.blob == Fido::DeletionOutcome::Blob::Unanswered) {
                writeLargeBlobStayed(std::cerr, machine.activeDevice().serialNumber,
                                     outcome.blob == Fido::DeletionOutcome::Blob::Stayed, outcome.failure);
            }
            return Event::SuccessfulCredDeletion{};
        });
    }
};
