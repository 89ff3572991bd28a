#include "commands/KeyChoice.h"

#include <string>

#include "commands/keys/KeyRecord.h"
#include "fido/Exception.h"
#include "ui/OutsideText.h"
#include "ui/UnopenedKeyNotice.h"

namespace {

// How a key is named in the lines below: its serial number where it was
// read, else its node.
std::string keyName(const Fido::SurveyedKey& key) {
    if (key.device) return std::to_string(key.device->serialNumber);
    return outsideText(key.path);
}

std::string keyNames(const Fido::Survey& survey) {
    std::string names;
    for (const Fido::SurveyedKey& key : survey.keys) names += (names.empty() ? "" : ", ") + keyName(key);
    for (const Fido::UnopenedKey& key : survey.unopened) names += (names.empty() ? "" : ", ") + outsideText(key.node);
    return names;
}

bool names(const std::string& key, const Fido::SurveyedKey& candidate) {
    if (key == candidate.path) return true;
    return candidate.device && key == std::to_string(candidate.device->serialNumber);
}

}  // namespace

KeySelection selectKeys(const Fido::Survey& survey, const std::optional<std::string>& key) {
    KeySelection selection;
    for (const Fido::SurveyedKey& candidate : survey.keys) {
        if (!key || names(*key, candidate)) selection.keys.push_back(&candidate);
    }
    for (const Fido::UnopenedKey& candidate : survey.unopened) {
        if (!key || *key == candidate.node) selection.unopened.push_back(&candidate);
    }
    return selection;
}

OneKey chooseOneKey(const Fido::Survey& survey, const std::optional<std::string>& key, std::ostream& err) {
    const KeySelection selection = selectKeys(survey, key);
    const std::size_t found = selection.keys.size() + selection.unopened.size();
    OneKey chosen;
    if (found == 1 && !selection.keys.empty() && selection.keys.front()->device) {
        chosen.key = selection.keys.front();
        return chosen;
    }
    if (found == 1) {
        // The one key there is could not be used: why, and nothing else.
        chosen.unusable = true;
        if (!selection.unopened.empty()) {
            err << unopenedKeyLine(*selection.unopened.front()) << '\n' << std::flush;
        } else {
            // Why, and what to do, as the key list says it.
            const KeyRecord record = keyRecord(*selection.keys.front());
            err << "kelvoro-credman: KelvoroMFA key " << outsideText(record.node)
                << " could not be read: " << outsideText(record.reason.value_or(record.statusText)) << "; "
                << outsideText(record.remedy.value_or(plugInAgainRemedy)) << '\n'
                << std::flush;
        }
        return chosen;
    }
    if (key && found > 1) {
        std::string nodes;
        for (const Fido::SurveyedKey* candidate : selection.keys)
            nodes += (nodes.empty() ? "" : ", ") + outsideText(candidate->path);
        err << "kelvoro-credman: " << found << " KelvoroMFA keys have the serial number '" << outsideText(*key)
            << "'; choose one by its node with --key=NODE: " << nodes << '\n'
            << std::flush;
    } else if (key) {
        err << "kelvoro-credman: no KelvoroMFA key plugged in has the serial number or node '" << outsideText(*key)
            << "'";
        const std::string all = keyNames(survey);
        err << (all.empty() ? "; none is plugged in" : "; found: " + all) << '\n' << std::flush;
    } else if (found == 0) {
        err << "kelvoro-credman: no KelvoroMFA key is plugged in\n" << std::flush;
    } else {
        err << "kelvoro-credman: " << found << " KelvoroMFA keys are plugged in (" << keyNames(survey)
            << "); choose one with --key=SERIAL or --key=NODE\n"
            << std::flush;
    }
    return chosen;
}

std::optional<Fido::Survey> lookForKeys(std::ostream& err) {
    try {
        return Fido::surveyKeys();
    } catch (const Fido::Exception& e) {
        err << "kelvoro-credman: the keys could not be looked for: " << e.what() << '\n' << std::flush;
        return std::nullopt;
    }
}

int KeyAtHand::find(const std::optional<std::string>& key, std::ostream& err) {
    std::optional<Fido::Survey> found = lookForKeys(err);
    if (!found) return 1;
    survey = std::move(*found);
    const OneKey one = chooseOneKey(survey, key, err);
    if (one.unusable) return 1;
    if (one.key == nullptr || !one.key->device) return kNoKeyChosenStatus;
    chosen = one.key;
    chosenDevice = &*one.key->device;
    return 0;
}

bool reportFullDeviceList(const Fido::Survey& survey, std::ostream& err) {
    if (!survey.deviceListFull) return false;
    err << "kelvoro-credman: the system lists more FIDO devices than this program looks at; keys may be missing "
           "from the list\n"
        << std::flush;
    return true;
}
