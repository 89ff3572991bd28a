// kelvoro-credman-sim <scenario.json> [OPTION...]: the production program's
// code running against the simulated keys of a scenario, with the program's
// own options. Its output is the program's; it writes the scenario's stats
// file, if one is named, when the program ends.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>

#include "commands/ProgramMain.h"
#include "sim/Sim.h"

namespace {

constexpr const char* usage =
    "Usage: kelvoro-credman-sim SCENARIO.json [OPTION...]\n"
    "\n"
    "Runs kelvoro-credman with the OPTIONs given (see kelvoro-credman --help), its\n"
    "dialogue on standard input and output by default, against the simulated\n"
    "KelvoroMFA keys that SCENARIO.json plugs in (its format: sim/Scenario.h in the\n"
    "source tree). No real key is looked at. The program's standard error and exit\n"
    "status are its own; a scenario that cannot be read, or a stats file that\n"
    "cannot be written, ends it with status 2. With KELVORO_SIM_SAVE=FILE in the\n"
    "environment, the scenario with the keys as the program left them is\n"
    "written to FILE at the end. With KELVORO_SIM_WAIT_AT_EXIT=1, it reads\n"
    "standard input to its end before it exits, so that a test can look at\n"
    "the memory the program leaves behind.\n"
    "\n"
    "  -h, --help  show this help and exit\n";

int usageError(const char* problem) {
    std::fprintf(stderr, "kelvoro-credman-sim: %s\nTry 'kelvoro-credman-sim --help' for more information.\n", problem);
    return 2;
}

// The program's work is done and its output written; what it left in memory
// stays there while this waits for the end of standard input.
void waitForEndOfInput() {
    std::fflush(stdout);
    std::fflush(stderr);
    char byte = 0;
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
        if (n > 0 || (n < 0 && errno == EINTR)) continue;
        return;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(usage, stdout);
        if (std::fflush(stdout) == 0) return 0;
        std::perror("kelvoro-credman-sim: write error");
        return 1;
    }
    if (argc < 2) return usageError("missing scenario file");
    try {
        sim::loadScenarioFile(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    const std::string scenarioPath = argv[1];
    // The program's command line: its name, then what follows the scenario.
    argv[1] = argv[0];
    const int result = programMain(argc - 1, argv + 1);
    try {
        sim::writeStats();
        // The keys as the program left them, for a test's next run.
        if (const char* save = std::getenv("KELVORO_SIM_SAVE")) {
            std::ifstream in(scenarioPath);
            std::ostringstream text;
            text << in.rdbuf();
            std::ofstream(save) << sim::savedScenario(text.str());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    if (const char* wait = std::getenv("KELVORO_SIM_WAIT_AT_EXIT"); wait != nullptr && std::strcmp(wait, "1") == 0)
        waitForEndOfInput();
    return result;
}
