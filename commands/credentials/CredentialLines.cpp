#include "commands/credentials/CredentialLines.h"

#include "ui/CredentialIdText.h"
#include "ui/OutsideText.h"

std::string credentialLines(const Fido::Credential& credential, UserIdLine userId) {
    std::string lines = "  RP ID:         " + outsideText(credential.rpId) + "\n";
    if (userId == UserIdLine::Shown) lines += "  User ID:       " + fullCredentialId(credential.userId) + "\n";
    return lines + "  User name:     " + outsideText(credential.userName) +
           "\n"
           "  Display name:  " +
           outsideText(credential.displayName) +
           "\n"
           "  ID:            " +
           fullCredentialId(credential.credentialId) + "\n";
}
