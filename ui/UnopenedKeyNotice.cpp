#include "ui/UnopenedKeyNotice.h"

#include "ui/OutsideText.h"

UnopenedKeyNotice unopenedKeyFacts(const Fido::UnopenedKey& key) {
    using Result = platform::NodeAccess::Result;
    const std::string& node = key.node;
    UnopenedKeyNotice notice;
    notice.what = "KelvoroMFA key " + node;
    if (!key.product.empty()) notice.what += " (" + key.product + ")";
    switch (key.access.result) {
        case Result::Allowed:
            if (key.lock == platform::NodeLock::Held) {
                notice.reason = "another program is using it";
                notice.remedy = "close that program (a browser, ssh-agent, another kelvoro-credman)";
            } else {
                notice.reason = "it did not answer libfido2 (" + key.libraryResult + ")";
                notice.remedy = plugInAgainRemedy;
            }
            break;
        case Result::Denied:
            notice.reason = key.access.reason;
            notice.remedy = "give this user read and write access to " + node;
            break;
        case Result::Failed:
            notice.reason = key.access.reason;
            notice.remedy = plugInAgainRemedy;
            break;
    }
    return notice;
}

UnopenedKeyNotice unopenedKeyNotice(const Fido::UnopenedKey& key) {
    UnopenedKeyNotice notice = unopenedKeyFacts(key);
    notice.what = outsideText(notice.what);
    notice.reason = outsideText(notice.reason);
    notice.remedy = outsideText(notice.remedy);
    return notice;
}

std::string unopenedKeyLine(const Fido::UnopenedKey& key) {
    const UnopenedKeyNotice notice = unopenedKeyNotice(key);
    return "kelvoro-credman: " + notice.what + " not listed: " + notice.reason + "; " + notice.remedy +
           ", see TROUBLESHOOTING in kelvoro-credman(1)";
}

void writeUnopenedKeys(std::ostream& out, const std::vector<Fido::UnopenedKey>& keys) {
    for (const Fido::UnopenedKey& key : keys) out << unopenedKeyLine(key) << '\n' << std::flush;
}
