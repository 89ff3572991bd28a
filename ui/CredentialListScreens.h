#pragma once
// The credentials of the selected key, with shortened or full IDs, and the
// screen shown when the key holds none.
#include <cstddef>
#include <string>

#include "app/Events.h"
#include "ui/CmdEnterInteraction.h"
#include "ui/CredentialIdText.h"
#include "ui/OutsideText.h"

// Numbered credential lines; the ID in its short or full form. The names
// were chosen by websites and are printed through outsideText.
template <class Machine, class Interactor>
class CredentialListInteraction : public CmdEnterInteraction<Machine, Interactor> {
public:
    using CmdEnterInteraction<Machine, Interactor>::CmdEnterInteraction;

    void show() override {
        this->write("Enter a number from the list of credentials to delete:\n\n");
        this->writeMenu();
    }

protected:
    void addCredentialItems(bool shortIds) {
        const auto& credentials = this->machine.credentials.value();
        for (std::size_t i = 0; i < credentials.size(); ++i) {
            const auto& credential = credentials[i];
            const std::string id =
                shortIds ? shortCredentialId(credential.credentialId) : fullCredentialId(credential.credentialId);
            const std::string text =
                "RP ID: " + outsideText(credential.rpId) + "; Username: " + outsideText(credential.userName) +
                "; Display Name: " + outsideText(credential.displayName) + "; Credential ID: " + id;
            this->parsers.addItem(Event::ItemSelected{i}, std::to_string(i + 1), text);
        }
    }

    void onInvalidNumber() override { this->write("Invalid credential number entered.\n\n"); }
};

template <class Machine, class Interactor>
class CredentialSelectionInteraction : public CredentialListInteraction<Machine, Interactor> {
public:
    using CredentialListInteraction<Machine, Interactor>::CredentialListInteraction;

protected:
    void addCommands() override {
        this->addCredentialItems(true);
        this->addCommand(this->showFullIdCmd);
        this->addCommand(this->backToListCmd);
        this->addCommand(this->exitCmd);
    }
};

template <class Machine, class Interactor>
class CredentialFullInformationInteraction : public CredentialListInteraction<Machine, Interactor> {
public:
    using CredentialListInteraction<Machine, Interactor>::CredentialListInteraction;

protected:
    void addCommands() override {
        this->addCredentialItems(false);
        this->addCommand(this->backToListCmd);
        this->addCommand(this->exitCmd);
    }
};

template <class Machine, class Interactor>
class EmptyCredListInteraction : public CmdEnterInteraction<Machine, Interactor> {
public:
    using CmdEnterInteraction<Machine, Interactor>::CmdEnterInteraction;

    void show() override {
        this->write("No credential detected on the selected device.\n\n");
        this->writeMenu();
    }

protected:
    void addCommands() override {
        this->addCommand(this->backToListCmd);
        this->addCommand(this->exitCmd);
    }
};
