#include "commands/CommandTable.h"

#include <cctype>

#include "ui/OutsideText.h"

#include "commands/PinPrompt.h"
#include "commands/credentials/CleanLargeBlobs.h"
#include "commands/credentials/DeleteCredential.h"
#include "commands/credentials/ListCredentials.h"
#include "commands/credentials/RenameCredential.h"
#include "commands/fingerprints/AddFingerprint.h"
#include "commands/fingerprints/DeleteFingerprint.h"
#include "commands/fingerprints/ListFingerprints.h"
#include "commands/fingerprints/RenameFingerprint.h"
#include "commands/keys/ListKeys.h"
#include "commands/keys/Reset.h"
#include "commands/pin/ChangePin.h"
#include "commands/pin/SetPin.h"
#include "commands/settings/AlwaysUv.h"
#include "commands/settings/EnableEnterpriseAttestation.h"
#include "commands/settings/ForcePinChange.h"
#include "commands/settings/SetMinPinLength.h"
#include "ui/OutsideText.h"

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    const int lower = std::tolower(static_cast<unsigned char>(c));
    if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
    return -1;
}

// A whole credential ID in hex, in either case; empty when the text is not one.
std::vector<unsigned char> credentialIdBytes(std::string_view text) {
    std::vector<unsigned char> bytes;
    if (text.size() % 2 != 0) return {};
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = hexValue(text[i]);
        const int low = hexValue(text[i + 1]);
        if (high < 0 || low < 0) return {};
        bytes.push_back(static_cast<unsigned char>(high * 16 + low));
    }
    return bytes;
}

std::string readCredentialId(ProgramRequest& request, std::string_view text) {
    request.credentialId = credentialIdBytes(text);
    if (request.credentialId.empty()) {
        return "invalid credential ID '" + std::string(text) +
               "': give it in full, in hex, as --list-credentials prints it";
    }
    if (request.credentialId.size() < kShortestCredentialId) {
        return "credential ID '" + std::string(text) +
               "' is shortened: give it in full, as --list-credentials prints it";
    }
    return {};
}

// Read once the whole line is, the names among it.
std::string readRenamedCredential(ProgramRequest& request, std::string_view text) {
    if (!request.userName && !request.displayName)
        return "option '--rename-credential' needs '--user-name', '--display-name' or both";
    return readCredentialId(request, text);
}

std::string readTemplateId(ProgramRequest& request, std::string_view text) {
    request.templateId = credentialIdBytes(text);
    if (request.templateId.empty()) {
        return "invalid fingerprint ID '" + std::string(text) +
               "': give it in full, in hex, as --list-fingerprints prints it";
    }
    return {};
}

std::string readName(ProgramRequest& request, std::string_view text) {
    if (text.empty()) return "option '--name' needs a name";
    if (!isValidUtf8(text)) return "the name given to '--name' is not UTF-8 text";
    request.name = std::string(text);
    return {};
}

std::string readKey(ProgramRequest& request, std::string_view text) {
    if (text.empty()) return "option '--key' needs a serial number or a node";
    request.key = std::string(text);
    return {};
}

struct FormatName {
    std::string_view name;
    ListFormat format;
};
constexpr FormatName formats[] = {{"text", ListFormat::Text}, {"json", ListFormat::Json}, {"csv", ListFormat::Csv}};

std::string readFormat(ProgramRequest& request, std::string_view text) {
    for (const FormatName& f : formats) {
        if (f.name != text) continue;
        request.format = f.format;
        return {};
    }
    return "invalid argument '" + std::string(text) + "' for '--format'; valid arguments are 'text', 'json', 'csv'";
}

// A whole number of characters, as a minimum PIN length is given.
std::string readMinPinLength(ProgramRequest& request, std::string_view text) {
    constexpr std::size_t kMostDigits = 3;
    const bool digits =
        !text.empty() && text.size() <= kMostDigits && text.find_first_not_of("0123456789") == std::string_view::npos;
    if (!digits || std::stoul(std::string(text)) == 0) {
        return "invalid argument '" + outsideText(text) +
               "' for '--set-min-pin-length'; give the fewest characters a PIN may have, e.g. 8";
    }
    request.minPinLength = std::stoul(std::string(text));
    return {};
}

std::string readMinPinLengthRp(ProgramRequest& request, std::string_view text) {
    if (text.empty() || !isValidUtf8(text))
        return "option '--min-pin-length-rp' needs a site's RP ID, e.g. login.example.com";
    request.minPinLengthRpIds.emplace_back(text);
    return {};
}

std::string readOnOff(ProgramRequest& request, std::string_view text) {
    if (text != "on" && text != "off")
        return "invalid argument '" + outsideText(text) + "' for '--always-uv'; valid arguments are 'on', 'off'";
    request.alwaysUv = text == "on";
    return {};
}

// A credential's new name: UTF-8 of at most kLongestUserName bytes.
std::string nameProblem(std::string_view option, std::string_view text) {
    if (!isValidUtf8(text)) return "the argument of '--" + std::string(option) + "' is not UTF-8";
    if (text.size() > kLongestUserName) {
        return "the argument of '--" + std::string(option) + "' has " + std::to_string(text.size()) +
               " bytes; a key keeps at most " + std::to_string(kLongestUserName);
    }
    return {};
}

std::string readUserName(ProgramRequest& request, std::string_view text) {
    if (text.empty()) return "option '--user-name' needs a name: a credential keeps its user name";
    request.userName = std::string(text);
    return nameProblem("user-name", text);
}

std::string readDisplayName(ProgramRequest& request, std::string_view text) {
    request.displayName = std::string(text);
    return nameProblem("display-name", text);
}

std::string readRpId(ProgramRequest& request, std::string_view text) {
    if (text.empty()) return "option '--rp-id' needs a relying party's ID";
    request.rpId = std::string(text);
    return {};
}

int runListKeys(const ProgramRequest& request, std::istream& /*in*/, std::ostream& out, std::ostream& err) {
    return listKeys(request.format, out, err);
}

}  // namespace

const std::vector<CommandRow>& commandRows() {
    // clang-format off
    static const std::vector<CommandRow> rows = {
    //  command                    option                argument  group
    //      help
    //      options         reads input  argument's reader  entry
        // The keys (their reset below: the usage errors name it last).
        {Command::ListKeys,         "list-keys",          "",       CommandGroup::Keys,
            "list the KelvoroMFA keys plugged in, once; asks no PIN, reads no input, changes nothing",
            ModFormat,           false, nullptr,            runListKeys},
        // The credentials.
        {Command::ListCredentials,  "list-credentials",   "",       CommandGroup::Credentials,
            "list the credentials of each key, asking each key's PIN once",
            ModKey | ModFormat | ModRpId,
                                 true,  nullptr,            listCredentials},
        {Command::DeleteCredential, "delete-credential",  "ID",     CommandGroup::Credentials,
            "delete the credential with this full ID (hex, as --list-credentials prints it), once the PIN "
            "is entered a second time",
            ModKey | ModRpId,    true,  readCredentialId,   deleteCredential},
        {Command::RenameCredential, "rename-credential",  "ID",     CommandGroup::Credentials,
            "give the credential with this full ID a new user name, display name or both (the other and the "
            "user ID stay); keys with CTAP 2.1 credential management",
            ModKey | ModUserName | ModDisplayName | ModRpId,
                                 true,  readRenamedCredential, renameCredential},
        {Command::CleanLargeBlobs,  "clean-large-blobs",  "",       CommandGroup::Credentials,
            "remove the large blobs that no credential on the key opens, once the PIN is entered a second "
            "time",
            ModKey,              true,  nullptr,            cleanLargeBlobs},
        // The PIN.
        {Command::SetPin,           "set-pin",            "",       CommandGroup::Pin,
            "set the first PIN of a key that has none",
            ModKey,              true,  nullptr,            setPin},
        {Command::ChangePin,        "change-pin",         "",       CommandGroup::Pin,
            "change the PIN of a key",
            ModKey,              true,  nullptr,            changePin},
        // The keys' reset.
        {Command::Reset,            "reset",              "",       CommandGroup::Keys,
            "reset a key, once its serial number is typed, it is plugged in again and touched: deletes "
            "every credential and the PIN",
            ModKey,              true,  nullptr,            resetKey},
        // The settings.
        {Command::SetMinPinLength,  "set-min-pin-length", "N",      CommandGroup::Settings,
            "raise the key's minimum PIN length to N characters; only a reset lowers it again, and a "
            "shorter PIN must then be changed before the key is used again",
            ModKey | ModMinPinLengthRp, true, readMinPinLength, setMinPinLength},
        {Command::ForcePinChange,   "force-pin-change",   "",       CommandGroup::Settings,
            "make the key demand a new PIN (given with --change-pin) before its next use",
            ModKey,              true,  nullptr,            forcePinChange},
        {Command::AlwaysUv,         "always-uv",          "on|off", CommandGroup::Settings,
            "make the key ask for its PIN at every use (on), or not (off); nothing is sent to a key that is "
            "so already",
            ModKey,              true,  readOnOff,          alwaysUv},
        {Command::EnableEnterpriseAttestation, "enable-enterprise-attestation", "", CommandGroup::Settings,
            "let the key give enterprise attestation, where it offers it; only a reset turns it off again",
            ModKey,              true,  nullptr,            enableEnterpriseAttestation},
        // The fingerprints.
        {Command::ListFingerprints, "list-fingerprints",  "",       CommandGroup::Fingerprints,
            "list the fingerprints on a key's sensor, and the sensor's kind, asking the key's PIN once",
            ModKey | ModFormat,  true,  nullptr,            listFingerprints},
        {Command::AddFingerprint,   "add-fingerprint",    "",       CommandGroup::Fingerprints,
            "add a fingerprint to a key's sensor, touch by touch, asking the key's PIN once; Ctrl-C cancels "
            "it on the key",
            ModKey | ModName,    true,  nullptr,            addFingerprint},
        {Command::RenameFingerprint, "rename-fingerprint", "ID",    CommandGroup::Fingerprints,
            "give the fingerprint with this full ID (hex, as --list-fingerprints prints it) the name of --name",
            ModKey | ModName,    true,  readTemplateId,     renameFingerprint},
        {Command::DeleteFingerprint, "delete-fingerprint", "ID",    CommandGroup::Fingerprints,
            "delete the fingerprint with this full ID (hex, as --list-fingerprints prints it), once the PIN "
            "is entered a second time",
            ModKey,              true,  readTemplateId,     deleteFingerprint},
    };
    // clang-format on
    return rows;
}

const std::vector<ModifierRow>& modifierRows() {
    // clang-format off
    static const std::vector<ModifierRow> rows = {
    //  bit        option     argument  help
    //      repeatable  argument's reader
        {ModKey,    "key",     "KEY",
            "the key to work on: its serial number or its node (/dev/hidrawN); needed when several keys are "
            "plugged in",
            false,      readKey},
        {ModFormat, "format",  "FORMAT",
            "the list's format: text (the default), json, csv",
            false,      readFormat},
        {ModUserName, "user-name", "NAME",
            "the credential's new user name: UTF-8, at most 64 bytes",
            false,      readUserName},
        {ModDisplayName, "display-name", "NAME",
            "the credential's new display name: UTF-8, at most 64 bytes; empty (--display-name=) removes it",
            false,      readDisplayName},
        {ModRpId,   "rp-id",   "ID",
            "work in the relying party with this full ID only, also where the key keeps it shortened (its "
            "SHA-256 must be the key's rpIDHash)",
            false,      readRpId},
        {ModMinPinLengthRp, "min-pin-length-rp", "RPID",
            "a site (its RP ID) that may read the key's minimum PIN length; repeat it for more sites. The "
            "key keeps these in place of the ones it had",
            true,       readMinPinLengthRp},
        {ModName,   "name",    "NAME",
            "a fingerprint's name (UTF-8)",
            false,      readName},
    };
    // clang-format on
    return rows;
}

const CommandRow* commandRow(Command command) {
    for (const CommandRow& row : commandRows()) {
        if (row.command == command) return &row;
    }
    return nullptr;
}

std::string_view groupHeading(CommandGroup group) {
    switch (group) {
        case CommandGroup::Keys: return "Keys";
        case CommandGroup::Credentials: return "Credentials";
        case CommandGroup::Pin: return "The PIN";
        case CommandGroup::Settings: return "Settings";
        case CommandGroup::Fingerprints: return "Fingerprints";
    }
    return "";
}
