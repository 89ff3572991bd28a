// kelvoro-credman-sim <scenario.json> [OPTION...]: the production program's
// code running against the simulated keys of a scenario, with the program's
// own options. Its output is the program's; it writes the scenario's stats
// file, if one is named, when the program ends.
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
    "written to FILE at the end.\n"
    "\n"
    "  -h, --help  show this help and exit\n";

int usageError(const char* problem) {
    std::fprintf(stderr, "kelvoro-credman-sim: %s\nTry 'kelvoro-credman-sim --help' for more information.\n", problem);
    return 2;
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
    return result;
}
