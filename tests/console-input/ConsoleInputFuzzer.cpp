// libFuzzer target: arbitrary bytes as the whole standard input of the
// complete program, on the simulated keys of scenario.json (two keys with a
// PIN each, a few credentials; the second key has two PIN retries, so that a
// PIN can be blocked). The keys are plugged in afresh for each input, so every
// run starts from the same state. Each run must end at the end of its input
// with exit status 0: a crash, a sanitizer finding or a run that does not end
// (libFuzzer's -timeout) is a fault.
//
// The program reads the real standard input: the input is written to a memory
// file that is descriptor 0, and standard output goes to /dev/null. A
// reproducer also runs outside the fuzzer:
//   build/kelvoro-credman-sim tests/console-input/scenario.json < crash-...
#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "app/Program.h"
#include "sim/Sim.h"

#ifndef KELVORO_FUZZ_SCENARIO
#error "KELVORO_FUZZ_SCENARIO names the scenario file"
#endif

namespace {

std::string scenario;

[[noreturn]] void fail(const char* what) {
    std::perror(what);
    std::abort();
}

std::string readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Makes descriptor 0 a memory file holding exactly the input, read from its
// start, and forgets whatever the previous run left unread in stdin's buffer.
void setStandardInput(const std::uint8_t* data, std::size_t size) {
    __fpurge(stdin);
    clearerr(stdin);
    std::cin.clear();
    if (ftruncate(STDIN_FILENO, 0) != 0) fail("ftruncate");
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = pwrite(STDIN_FILENO, data + written, size - written, static_cast<off_t>(written));
        if (n <= 0) fail("pwrite");
        written += static_cast<std::size_t>(n);
    }
    if (lseek(STDIN_FILENO, 0, SEEK_SET) != 0) fail("lseek");
}

}  // namespace

// Every PIN attempt costs the key agreement's hundreds of kilobytes of heap
// churn. With AddressSanitizer's default quarantine (256 MiB of freed memory
// held back) each run mostly touches fresh pages: 16 MiB still holds several
// whole runs' frees and nearly halves the time of a run. ASAN_OPTIONS
// overrides it.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    scenario = readFile(KELVORO_FUZZ_SCENARIO);
    sim::loadScenario(scenario);  // a malformed scenario stops here, not in a run

    const int input = memfd_create("console-input", 0);
    if (input < 0) fail("memfd_create");
    if (dup2(input, STDIN_FILENO) != STDIN_FILENO) fail("dup2 stdin");
    close(input);

    const int null = open("/dev/null", O_WRONLY);
    if (null < 0) fail("/dev/null");
    std::fflush(stdout);
    if (dup2(null, STDOUT_FILENO) != STDOUT_FILENO) fail("dup2 stdout");
    close(null);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    sim::loadScenario(scenario);
    setStandardInput(data, size);
    if (runProgram() != 0) std::abort();  // the program always exits with status 0
    std::cout.flush();
    std::cout.clear();
    return 0;
}
