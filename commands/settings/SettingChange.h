#pragma once
// What the settings commands share: the checks made before anything is sent,
// the PIN asked, the change sent and its outcome told, and the key read again
// to say what it holds now.
#include <cstdint>
#include <functional>
#include <istream>
#include <optional>
#include <ostream>
#include <string>

#include "commands/ChangeOutcome.h"
#include "commands/KeyChoice.h"
#include "fido/Device.h"
#include "secret/SecureString.h"

// The key and what its settings may be changed with: none when it cannot be
// changed at all, after the line that says why on err (the status is then
// `refused`). In this order: a key that could not be read, one without
// settings (no authnrCfg), one without the setting asked for (`offered`
// false, `lacking` naming what its getInfo lacks, "alwaysUv").
struct SettingKey {
    const Fido::Device* device = nullptr;
    std::string serial;
    int refused = 0;
};
SettingKey settingKey(const KeyAtHand& chosen, bool offered, const std::string& lacking, const ChangeWords& words,
                      std::ostream& err);

// The checks made only when something would be sent: the key has a PIN, it
// is not blocked, and it does not demand a new PIN (it gives no token until
// it has one). Returns 0 when the change may be sent, or the status after
// the line on err.
int checkUnlockable(const KeyAtHand& chosen, const ChangeWords& words, std::ostream& err);

// Asks for the key's PIN: 0 with it in `pin`; else the status after the line
// on err (the input ended).
int askPin(const Fido::Device& device, std::istream& in, std::ostream& err, const ChangeWords& words,
           SecureString& pin);

// Runs `change` with the PIN: 0 when the key took it; else the status and
// line of reportFailedChange, each refusal of the key in words of its own (a
// wrong PIN with the attempts left, a blocked PIN, a token the key did not
// take for its settings, a setting it keeps as it is).
int sendWithPin(const Fido::Device& device, std::string_view pin, std::ostream& err, const ChangeWords& words,
                const std::function<void(std::string_view pin)>& change);

// askPin, then sendWithPin; the PIN is wiped before it returns.
int sendSetting(const Fido::Device& device, std::istream& in, std::ostream& err, const ChangeWords& words,
                const std::function<void(std::string_view pin)>& change);

// The key's getInfo read again after a change it took. None after a line on
// err that the key took the change and could not be read again, which names
// kelvoro-credman --list-keys (the status is then kMayHaveChangedStatus: the
// report could not be made).
std::optional<Fido::Device> readBack(const Fido::Device& device, std::ostream& err);

// Ends a change the key answered as taken whose getInfo, read again, does
// not show it: "kelvoro-credman: KelvoroMFA key 123456 took the change, yet
// its getInfo " `shown` "; " and the words' mayHave on err. The key said it
// made the change and shows otherwise, so either may be so: returns
// kMayHaveChangedStatus.
int reportNotShown(std::uint64_t serial, const std::string& shown, const ChangeWords& words, std::ostream& err);

// Writes a setting that is so already: nothing was sent, exit status 0.
int reportAlreadySo(const std::string& text, std::ostream& out, std::ostream& err);

// The line for a key that demands a new PIN: "KelvoroMFA key 123456 demands
// a new PIN before its next use; give it one with: kelvoro-credman
// --change-pin --key=123456" ("already demands" where it did before).
std::string pinChangeDemandedText(const std::string& serial, bool already = false);
