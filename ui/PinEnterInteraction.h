#pragma once
// The two PIN prompts. The PIN is read as one line with echo off and handed to
// the machine in a PinEntered event; it is held only in SecureStrings, each of
// which overwrites it when it goes away.
#include <istream>

#include "app/Events.h"
#include "secret/SecureString.h"
#include "ui/Interaction.h"
#include "ui/PinLine.h"

template <class Interactor>
SecureString readSecret() {
    return readSecretLine(Interactor::in());
}

template <class Machine, class Interactor>
class PinEnterInteraction : public Interaction<Machine, Interactor> {
public:
    using Interaction<Machine, Interactor>::Interaction;

    void run() override {
        this->show();
        readInput();
    }

    // The Enter key was not echoed, so the screen moves to the next line
    // itself. At the end of input the PIN is empty and raised all the same.
    void readInput() override {
        Event::PinEntered event{readSecret<Interactor>()};
        this->write("\n");
        this->machine.process_event(event);
    }
};

template <class Machine, class Interactor>
class EnumPinEnterInteraction : public PinEnterInteraction<Machine, Interactor> {
public:
    using PinEnterInteraction<Machine, Interactor>::PinEnterInteraction;
    void show() override { this->write("Enter device pin: "); }
};

template <class Machine, class Interactor>
class DeletePinEnterInteraction : public PinEnterInteraction<Machine, Interactor> {
public:
    using PinEnterInteraction<Machine, Interactor>::PinEnterInteraction;
    void show() override { this->write("Enter device PIN to confirm credential deletion: "); }
};
