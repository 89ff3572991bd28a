#pragma once
// The states that show a screen: the entry builds the screen, runs it once
// and destroys it; the screen raises the event that leads on.
#include <string>

#include "app/Events.h"
#include "app/TracedState.h"
#include "ui/CredentialListScreens.h"
#include "ui/DeviceListScreens.h"
#include "ui/OutcomeScreens.h"
#include "ui/PinEnterInteraction.h"

template <class Interactor, template <class, class> class Screen>
struct ScreenState : TracedState {
    template <class Ev, class Machine>
    void on_entry(const Ev&, Machine& machine) {
        traceEntry();
        Screen<Machine, Interactor> screen(machine);
        screen.run();
    }
};

template <class I>
struct EmptyDeviceList_ : ScreenState<I, EmptyDeviceListInteraction> {
    std::string name() const override { return "EmptyDeviceList"; }
};

template <class I>
struct DeviceSelection_ : ScreenState<I, DeviceSelectionInteraction> {
    std::string name() const override { return "DeviceSelection"; }
};

template <class I>
struct PinEnterForCredEnum_ : ScreenState<I, EnumPinEnterInteraction> {
    std::string name() const override { return "PinEnterForCredEnum"; }
};

template <class I>
struct WrongPinCredEnum_ : ScreenState<I, RetryInteraction> {
    std::string name() const override { return "WrongPinCredEnum"; }
};

template <class I>
struct AuthFail_ : TracedState {
    std::string name() const override { return "AuthFail"; }

    // The screen refers to the event's message; the event outlives it.
    template <class Machine>
    void on_entry(const Event::AuthentificationFailed& event, Machine& machine) {
        traceEntry();
        PinFailedInteraction<Machine, I> screen(machine, event.message);
        screen.run();
    }
};

template <class I>
struct EmptyCredentialList_ : ScreenState<I, EmptyCredListInteraction> {
    std::string name() const override { return "EmptyCredentialList"; }
};

template <class I>
struct CredentialSelection_ : ScreenState<I, CredentialSelectionInteraction> {
    std::string name() const override { return "CredentialSelection"; }
};

template <class I>
struct CredentialFullInformation_ : ScreenState<I, CredentialFullInformationInteraction> {
    std::string name() const override { return "CredentialFullInformation"; }
};

template <class I>
struct PinEnterForCredDelete_ : ScreenState<I, DeletePinEnterInteraction> {
    std::string name() const override { return "PinEnterForCredDelete"; }
};

template <class I>
struct WrongPinCredDelete_ : ScreenState<I, RetryInteraction> {
    std::string name() const override { return "WrongPinCredDelete"; }
};

template <class I>
struct DeleteCredentialReport_ : ScreenState<I, DeleteCredentialReportInteraction> {
    std::string name() const override { return "DeleteCredentialReport"; }
};

// The final state: its entry raises nothing, so the dialogue ends here.
struct Finish : TracedState {
    std::string name() const override { return "Finish"; }
};
