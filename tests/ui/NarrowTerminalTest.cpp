// The data commands' text form on a terminal narrower than its table: one
// field a line instead of lines the terminal wraps. The whole program on
// simulated keys, on a pseudo-terminal of a given width.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <string>
#include <vector>

#include "TerminalSession.h"

namespace {

struct WidthCase {
    const char* name;
    std::vector<std::string> arguments;
    unsigned short columns;
    std::string shown;  // what the terminal shows, from the list's first line on
};

void PrintTo(const WidthCase& c, std::ostream* out) { *out << c.name; }

class ListOnTerminal : public ::testing::TestWithParam<WidthCase> {};

TEST_P(ListOnTerminal, FitsTheTerminalsWidth) {
    const WidthCase& c = GetParam();
    std::vector<std::string> command = {CREDMAN_SIM, SIM_SCENARIO};
    command.insert(command.end(), c.arguments.begin(), c.arguments.end());
    TerminalStart start(command);
    start.columns = c.columns;
    TerminalSession terminal(start);
    ASSERT_TRUE(terminal.started());
    if (c.arguments.front() == "--list-credentials") {
        ASSERT_TRUE(terminal.showsWithinPatience("Enter PIN of KelvoroMFA key 123456: ")) << terminal.shown;
        ASSERT_TRUE(terminal.echoOffWithinPatience());
        terminal.type("1234\n");
    }
    const std::string lastLine = c.shown.substr(c.shown.rfind("\r\n", c.shown.size() - 3) + 2);
    EXPECT_TRUE(terminal.showsWithinPatience(lastLine)) << terminal.shown;
    const int status = terminal.endStatus();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::size_t from = terminal.shown.find(c.arguments.front() == "--list-keys" ? "NODE" : "Key 123456");
    ASSERT_NE(from, std::string::npos) << terminal.shown;
    EXPECT_EQ(terminal.shown.substr(from), c.shown);
}

const std::string kCredentialTable =
    "Key 123456 on sim:0 (KelvoroMFA Key): 3 listed, 3 stored, 253 slots left\r\n"
    "    USER NAME  DISPLAY NAME   USER ID  CRED PROTECT  CREDENTIAL ID\r\n"
    "  example.com\r\n"
    "    alice      Alice          0102     -             00112233445566778899AABBCCDDEEFF\r\n"
    "    bob        Bob            0103     -             FFEEDDCCBBAA99887766554433221100\r\n"
    "  github.com\r\n"
    "    alice-gh   Alice Liddell  0A0B     -             "
    "A1B2C3D4E5F60718293A4B5C6D7E8F90A1B2C3D4E5F60718293A4B5C6D7E8F90\r\n";

const std::string kCredentialFields =
    "Key 123456 on sim:0 (KelvoroMFA Key): 3 listed, 3 stored, 253 slots left\r\n"
    "  example.com\r\n"
    "    USER NAME      alice\r\n"
    "    DISPLAY NAME   Alice\r\n"
    "    USER ID        0102\r\n"
    "    CRED PROTECT   -\r\n"
    "    CREDENTIAL ID  00112233445566778899AABBCCDDEEFF\r\n"
    "    USER NAME      bob\r\n"
    "    DISPLAY NAME   Bob\r\n"
    "    USER ID        0103\r\n"
    "    CRED PROTECT   -\r\n"
    "    CREDENTIAL ID  FFEEDDCCBBAA99887766554433221100\r\n"
    "  github.com\r\n"
    "    USER NAME      alice-gh\r\n"
    "    DISPLAY NAME   Alice Liddell\r\n"
    "    USER ID        0A0B\r\n"
    "    CRED PROTECT   -\r\n"
    "    CREDENTIAL ID  A1B2C3D4E5F60718293A4B5C6D7E8F90A1B2C3D4E5F60718293A4B5C6D7E8F90\r\n";

INSTANTIATE_TEST_SUITE_P(
    Widths, ListOnTerminal,
    ::testing::Values(WidthCase{"CredentialsWide", {"--list-credentials", "--key=123456"}, 160, kCredentialTable},
                      WidthCase{"CredentialsNarrow", {"--list-credentials", "--key=123456"}, 40, kCredentialFields},
                      WidthCase{"KeysNarrow",
                                {"--list-keys"},
                                60,
                                "NODE          sim:0\r\n"
                                "USB ID        1209:0001\r\n"
                                "FIRMWARE      7\r\n"
                                "SERIAL        123456\r\n"
                                "PIN RETRIES   8\r\n"
                                "MIN PIN       4\r\n"
                                "SETTINGS      no-cfg\r\n"
                                "FINGERPRINTS  none\r\n"
                                "STATUS        Ok\r\n"
                                "NAME          KelvoroMFA Key\r\n"
                                "\r\n"
                                "NODE          sim:1\r\n"
                                "USB ID        1209:0002\r\n"
                                "FIRMWARE      6\r\n"
                                "SERIAL        12345678\r\n"
                                "PIN RETRIES   8\r\n"
                                "MIN PIN       4\r\n"
                                "SETTINGS      no-cfg\r\n"
                                "FINGERPRINTS  none\r\n"
                                "STATUS        Ok\r\n"
                                "NAME          KelvoroMFA Key Nano\r\n"}),
    [](const ::testing::TestParamInfo<WidthCase>& info) { return std::string(info.param.name); });

}  // namespace
