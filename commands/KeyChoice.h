#pragma once
// How the commands that work on one key find it: --key=SERIAL, the serial
// number as the dialogue and --list-keys show it, or --key=NODE, its device
// node; without --key, the one key of the supported vendor plugged in.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "fido/FidoProvider.h"
#include "fido/KeySurvey.h"

// The keys of the survey that `key` names, in the survey's order: each key
// that was read and whose serial number or node is `key`; without `key`,
// every key. Keys that could not be opened are matched by their node.
struct KeySelection {
    std::vector<const Fido::SurveyedKey*> keys;
    std::vector<const Fido::UnopenedKey*> unopened;
};
KeySelection selectKeys(const Fido::Survey& survey, const std::optional<std::string>& key);

// The one key a command works on. On none, several (without --key) or a
// --key that matches nothing, a line on err names what was found (the serial
// numbers, or the nodes of keys without one) and the result is empty: the
// command exits 2. A key that --key names but that could not be opened or
// read is reported on err too (exit 1: `unusable` is set).
struct OneKey {
    const Fido::SurveyedKey* key = nullptr;
    bool unusable = false;
};
OneKey chooseOneKey(const Fido::Survey& survey, const std::optional<std::string>& key, std::ostream& err);

// The exit status for "no key, or no single key, to work on".
constexpr int kNoKeyChosenStatus = 2;

// The keys plugged in now (Fido::surveyKeys); none after a line on err when
// they could not be looked for at all (the command then exits 1).
std::optional<Fido::Survey> lookForKeys(std::ostream& err);

// Says on err, when the survey filled all the room it had, that the list may
// lack keys; returns whether it did (the command then exits 1).
bool reportFullDeviceList(const Fido::Survey& survey, std::ostream& err);

// The key a one-key command works on, with what it needs around it: the
// libraries up for as long as the command runs, the keys looked for, and the
// one that --key names (or the one plugged in) chosen as chooseOneKey does.
class KeyAtHand {
public:
    // Returns 0 once a key is chosen, or the status to exit with: 1 when the
    // keys could not be looked for or the key named could not be used,
    // kNoKeyChosenStatus otherwise (the line on err says why).
    int find(const std::optional<std::string>& key, std::ostream& err);

    const Fido::SurveyedKey& key() const { return *chosen; }
    const Fido::Device& device() const { return *chosenDevice; }
    DeviceStatus status() const { return chosen->state.status; }
    std::string serial() const { return std::to_string(chosenDevice->serialNumber); }

private:
    FidoProvider libraries;
    Fido::Survey survey;
    const Fido::SurveyedKey* chosen = nullptr;
    const Fido::Device* chosenDevice = nullptr;
};
