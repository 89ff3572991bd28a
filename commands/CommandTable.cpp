#include "commands/CommandTable.h"

#include <cctype>

#include "commands/PinPrompt.h"
#include "commands/credentials/CleanLargeBlobs.h"
#include "commands/credentials/DeleteCredential.h"
#include "commands/credentials/ListCredentials.h"
#include "commands/credentials/RenameCredential.h"
#include "commands/keys/ListKeys.h"
#include "commands/keys/Reset.h"
#include "commands/pin/ChangePin.h"
#include "commands/pin/SetPin.h"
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
        // The fingerprints.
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
