#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "commands/ListFormat.h"

// What the program is asked to do: without options the interactive dialogue;
// otherwise one command, which ends the program when it is done.
enum class Command : std::uint8_t {
    Dialogue,
    ListKeys,
    ListCredentials,
    DeleteCredential,
    CleanLargeBlobs,
    SetPin,
    ChangePin,
    Reset,
    RenameCredential,
    SetMinPinLength,
    ForcePinChange,
    AlwaysUv,
    EnableEnterpriseAttestation,
    ListFingerprints,
    AddFingerprint,
    RenameFingerprint,
    DeleteFingerprint,
};

struct ProgramRequest {
    // Set when the program ends on the command line itself: after --help or
    // --version, or a usage error.
    std::optional<int> exitStatus;
    Command command = Command::Dialogue;
    ListFormat format = ListFormat::Text;
    // --key: a serial number or a node, as the user wrote it.
    std::optional<std::string> key;
    // --delete-credential, --rename-credential: the full credential ID.
    std::vector<unsigned char> credentialId;
    // --user-name, --display-name: a credential's new names, UTF-8 of at most
    // kLongestUserName bytes; none: the name stays as it is. An empty display
    // name removes it.
    std::optional<std::string> userName;
    std::optional<std::string> displayName;
    // --rp-id: the full ID of the relying party to work in.
    std::optional<std::string> rpId;
    // --set-min-pin-length: the new minimum, in characters (code points), and
    // --min-pin-length-rp: the sites that may read it, in the order given.
    std::size_t minPinLength = 0;
    std::vector<std::string> minPinLengthRpIds;
    // --always-uv: on or off.
    bool alwaysUv = false;
    // --rename-fingerprint, --delete-fingerprint: the full fingerprint ID.
    std::vector<unsigned char> templateId;
    // --name: a fingerprint's name, UTF-8.
    std::optional<std::string> name;
};

// The command line, read with getopt_long as GNU tools read theirs: long
// options may be shortened, options and operands may be mixed, "--" ends the
// options. --help (-h) and --version answer and end the program before any key
// is looked for; the first option that asks for an answer gives it, and a
// wrong one before it is a usage error. The program takes no operand, and at
// most one command.
//
// exitStatus is 0 after --help or --version (written to out), 1 when that
// answer could not be written (a "write error" line on err), 2 after a usage
// error (two lines on err: what was wrong, and where to look for help).
ProgramRequest readCommandLine(int argc, char* argv[], std::ostream& out, std::ostream& err);

// The shortest credential ID --delete-credential takes, in bytes: WebAuthn's
// credential IDs hold at least 16 bytes, so a shorter one is a shortened form.
constexpr std::size_t kShortestCredentialId = 16;

// The longest user name or display name --rename-credential gives, in bytes:
// the least that CTAP 2.1 has a key keep of each.
constexpr std::size_t kLongestUserName = 64;
