// The line on standard error for a key left out of the list: the key, the
// reason and the remedy, every outside text escaped.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "ui/UnopenedKeyNotice.h"

namespace {

using Result = platform::NodeAccess::Result;

struct Case {
    const char* what;
    Fido::UnopenedKey key;
    const char* line;
};

const Case cases[] = {
    {"no permission",
     {"/dev/hidraw3", "KelvoroMFA Key", {Result::Denied, "Permission denied"}, platform::NodeLock::Unknown, "FIDO_OK"},
     "kelvoro-credman: KelvoroMFA key /dev/hidraw3 (KelvoroMFA Key) not listed: Permission denied; give this "
     "user read and write access to /dev/hidraw3, see TROUBLESHOOTING in kelvoro-credman(1)"},
    {"node gone, no product name",
     {"/dev/hidraw0", "", {Result::Failed, "No such file or directory"}, platform::NodeLock::Unknown, "FIDO_OK"},
     "kelvoro-credman: KelvoroMFA key /dev/hidraw0 not listed: No such file or directory; plug the key in "
     "again, see TROUBLESHOOTING in kelvoro-credman(1)"},
    {"node opens, key silent",
     {"/dev/hidraw1", "Nano", {}, platform::NodeLock::Unknown, "FIDO_ERR_RX"},
     "kelvoro-credman: KelvoroMFA key /dev/hidraw1 (Nano) not listed: it did not answer libfido2 (FIDO_ERR_RX); "
     "plug the key in again, see TROUBLESHOOTING in kelvoro-credman(1)"},
    // libfido2 gives up on a key another program has open and locked.
    {"held by another program",
     {"/dev/hidraw4", "KelvoroMFA Key", {}, platform::NodeLock::Held, "FIDO_ERR_INTERNAL"},
     "kelvoro-credman: KelvoroMFA key /dev/hidraw4 (KelvoroMFA Key) not listed: another program is using it; close "
     "that program (a browser, ssh-agent, another kelvoro-credman), see TROUBLESHOOTING in kelvoro-credman(1)"},
    {"node opens, not locked",
     {"/dev/hidraw5", "", {}, platform::NodeLock::Free, "FIDO_ERR_INTERNAL"},
     "kelvoro-credman: KelvoroMFA key /dev/hidraw5 not listed: it did not answer libfido2 (FIDO_ERR_INTERNAL); plug "
     "the key in again, see TROUBLESHOOTING in kelvoro-credman(1)"},
    // The key chose its name; a terminal must not obey it, nor may it start a
    // line of its own.
    {"controls in the name and the path",
     {"/dev/hid\nraw2",
      "Key\x1b[2J\r\nkelvoro-credman: \xc2\x9b",
      {Result::Denied, "Permission denied"},
      platform::NodeLock::Unknown,
      "FIDO_OK"},
     "kelvoro-credman: KelvoroMFA key /dev/hid\\x0Araw2 (Key\\x1B[2J\\x0D\\x0Akelvoro-credman: \\xC2\\x9B) not "
     "listed: Permission denied; give this user read and write access to /dev/hid\\x0Araw2, see "
     "TROUBLESHOOTING in kelvoro-credman(1)"},
};

TEST(UnopenedKeyNotice, NamesNodeProductReasonAndRemedy) {
    for (const Case& c : cases) EXPECT_EQ(unopenedKeyLine(c.key), c.line) << c.what;
}

// The parts are the line's own pieces, for a caller that lays them out
// otherwise.
TEST(UnopenedKeyNotice, PartsMakeUpTheLine) {
    for (const Case& c : cases) {
        const UnopenedKeyNotice notice = unopenedKeyNotice(c.key);
        EXPECT_EQ("kelvoro-credman: " + notice.what + " not listed: " + notice.reason + "; " + notice.remedy +
                      ", see TROUBLESHOOTING in kelvoro-credman(1)",
                  c.line)
            << c.what;
    }
}

TEST(UnopenedKeyNotice, OneLineForEachKeyInOrder) {
    std::ostringstream out;
    writeUnopenedKeys(out, {cases[0].key, cases[2].key});
    EXPECT_EQ(out.str(), std::string(cases[0].line) + "\n" + cases[2].line + "\n");
}

}  // namespace
