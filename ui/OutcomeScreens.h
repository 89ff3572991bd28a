#pragma once
// What follows a key operation: a wrong PIN, a failure for good, a deletion;
// and the header naming the key just checked.
#include <cstdint>
#include <optional>
#include <string>

#include "app/Events.h"
#include "fido/Exception.h"
#include "ui/CmdEnterInteraction.h"
#include "ui/DeviceStatusText.h"
#include "ui/Interaction.h"
#include "ui/PinOutcomeText.h"

// The PIN attempts the key has left. When the counter cannot be read (the key
// was pulled out) the line names no number; the menu is offered all the same.
template <class Machine, class Interactor>
class RetryInteraction : public CmdEnterInteraction<Machine, Interactor> {
public:
    using CmdEnterInteraction<Machine, Interactor>::CmdEnterInteraction;

    void show() override {
        this->write(incorrectPinText(attemptsLeft()) + "\n\n");
        this->writeMenu();
    }

protected:
    std::optional<std::int32_t> attemptsLeft() const {
        try {
            return this->machine.activeDevice().getRetryCount();
        } catch (const Fido::Exception&) {
            return std::nullopt;
        }
    }

    void addCommands() override {
        this->parsers.addCommand(Event::TriedAgain{}, "T", "to try again");
        this->addCommand(this->backToListCmd);
        this->addCommand(this->exitCmd);
    }
};

// Shows the message of the failed operation; the message belongs to the event
// that led here, which outlives the screen.
template <class Machine, class Interactor>
class PinFailedInteraction : public CmdEnterInteraction<Machine, Interactor> {
public:
    PinFailedInteraction(Machine& machine, const std::string& message)
        : CmdEnterInteraction<Machine, Interactor>(machine), message(message) {}

    void show() override {
        this->write(message + "\n\n");
        this->writeMenu();
    }

protected:
    void addCommands() override {
        this->addCommand(this->backToListCmd);
        this->addCommand(this->exitCmd);
    }

private:
    const std::string& message;
};

template <class Machine, class Interactor>
class DeleteCredentialReportInteraction : public CmdEnterInteraction<Machine, Interactor> {
public:
    using CmdEnterInteraction<Machine, Interactor>::CmdEnterInteraction;

    void show() override {
        this->write("The selected credential was deleted successfully.\n\n");
        this->writeMenu();
    }

protected:
    void addCommands() override {
        this->parsers.addCommand(Event::CredentialDeleted{}, "A", "to get back to the list of credentials");
        this->addCommand(this->backToListCmd);
        this->addCommand(this->exitCmd);
    }
};

// "Selected Device: <serial number>" and a blank line.
template <class Interactor, class Device>
void writeSelectedDeviceHeader(const Device& device) {
    writeMessage<Interactor>("Selected Device: " + std::to_string(device.serialNumber) + "\n\n");
}

// The same with the status that kept the key from being used.
template <class Interactor, class Device>
void writeSelectedDeviceHeader(const Device& device, std::int32_t status) {
    writeMessage<Interactor>("Selected Device: " + std::to_string(device.serialNumber) + "; " +
                             deviceStatusText(status) + "\n\n");
}
