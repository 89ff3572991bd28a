#pragma once
// The list of connected keys, the screen shown when there is none, and the
// notice written when the program gives up.
#include <cstddef>
#include <string>

#include "app/Events.h"
#include "ui/CmdEnterInteraction.h"
#include "ui/DeviceStatusText.h"
#include "ui/Interaction.h"
#include "ui/OutsideText.h"

// One numbered line per key with its name, firmware version, serial number and
// current status; the status of every key is read before anything is printed.
// The name is the key's own USB product string, printed through outsideText.
template <class Machine, class Interactor>
class DeviceSelectionInteraction : public CmdEnterInteraction<Machine, Interactor> {
public:
    using CmdEnterInteraction<Machine, Interactor>::CmdEnterInteraction;

    void show() override {
        this->write("Enter a number to select device from connected KelvoroMFA list:\n\n");
        this->writeMenu();
    }

protected:
    void addCommands() override {
        const auto& devices = this->machine.devices.value();
        for (std::size_t i = 0; i < devices.size(); ++i) {
            const auto& device = devices[i];
            const std::string text = "Name: " + outsideText(device.productName) +
                                     "; Firmware version: " + std::to_string(device.firmwareVersion) +
                                     "; Serial number: " + std::to_string(device.serialNumber) + "; " +
                                     deviceStatusText(device.checkStatus());
            this->parsers.addItem(Event::ItemSelected{i}, std::to_string(i + 1), text);
        }
        this->addCommand(this->updateListCmd);
        this->addCommand(this->exitCmd);
    }

    void onInvalidNumber() override { this->write("Invalid device number entered.\n\n"); }
};

template <class Machine, class Interactor>
class EmptyDeviceListInteraction : public CmdEnterInteraction<Machine, Interactor> {
public:
    using CmdEnterInteraction<Machine, Interactor>::CmdEnterInteraction;

    void show() override {
        this->write("KelvoroMFA list is empty.\n\n");
        this->writeMenu();
    }

protected:
    void addCommands() override {
        this->addCommand(this->updateListCmd);
        this->addCommand(this->exitCmd);
    }
};

// The message, directly followed by "Programm will be closed." and a line end.
template <class Interactor>
void writeClosingNotice(const std::string& message) {
    Interactor::out() << message << "Programm will be closed.\n" << std::flush;
}
