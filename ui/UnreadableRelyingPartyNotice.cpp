#include "ui/UnreadableRelyingPartyNotice.h"

#include "ui/OutsideText.h"

namespace {

const char* reasonText(Fido::UnreadableRelyingParty::Reason reason) {
    using Reason = Fido::UnreadableRelyingParty::Reason;
    switch (reason) {
        case Reason::ShortenedId: return "the key shortened its ID, and libfido2 reads credentials only by the full ID";
        case Reason::NoCredentialsAnswered:
            return "the key listed it, then answered that it holds no credentials for it";
    }
    return "the key did not give them";
}

}  // namespace

std::string unreadableRelyingPartyLine(const Fido::UnreadableRelyingParty& rp) {
    return "kelvoro-credman: credentials of relying party " + outsideText(rp.rpId) +
           " not listed: " + reasonText(rp.reason) + "; manage them in a web browser's security-key settings";
}

void writeUnreadableRelyingParties(std::ostream& out, const std::vector<Fido::UnreadableRelyingParty>& rps) {
    for (const Fido::UnreadableRelyingParty& rp : rps) out << unreadableRelyingPartyLine(rp) << '\n' << std::flush;
}

std::string unreadableRelyingPartyCommandLine(const Fido::UnreadableRelyingParty& rp) {
    if (rp.reason != Fido::UnreadableRelyingParty::Reason::ShortenedId) return unreadableRelyingPartyLine(rp);
    return "kelvoro-credman: credentials of relying party " + outsideText(rp.rpId) +
           " not listed: the key shortened its ID; give the full ID with --rp-id=ID to list or delete them";
}
