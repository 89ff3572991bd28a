#pragma once
// The two PIN prompts. The PIN is read as one line with echo off and handed to
// the machine in a PinEntered event; it is held only in SecureStrings, each of
// which overwrites it when it goes away.
#include <istream>
#include <string_view>

#include "app/Events.h"
#include "secret/SecureString.h"
#include "ui/Interaction.h"
#include "ui/PinLine.h"

// The PIN typed after `prompt`, which the screen wrote on standard output
// and which is written there again when the program is continued at it.
template <class Interactor>
SecureString readSecret(std::string_view prompt) {
    return readSecretLine(Interactor::in(), prompt, platform::PromptStream::Output).pin;
}

template <class Machine, class Interactor>
class PinEnterInteraction : public Interaction<Machine, Interactor> {
public:
    using Interaction<Machine, Interactor>::Interaction;

    void run() override {
        this->show();
        readInput();
    }

    void show() override { this->write(prompt()); }

    // The Enter key was not echoed, so the screen moves to the next line
    // itself. At the end of input the PIN is empty and raised all the same.
    void readInput() override {
        Event::PinEntered event{readSecret<Interactor>(prompt())};
        this->write("\n");
        this->machine.process_event(event);
    }

protected:
    virtual const char* prompt() const = 0;
};

template <class Machine, class Interactor>
class EnumPinEnterInteraction : public PinEnterInteraction<Machine, Interactor> {
public:
    using PinEnterInteraction<Machine, Interactor>::PinEnterInteraction;

protected:
    const char* prompt() const override { return "Enter device pin: "; }
};

template <class Machine, class Interactor>
class DeletePinEnterInteraction : public PinEnterInteraction<Machine, Interactor> {
public:
    using PinEnterInteraction<Machine, Interactor>::PinEnterInteraction;

protected:
    const char* prompt() const override { return "Enter device PIN to confirm credential deletion: "; }
};
