// kelvoro-bench-command: in one run, the wall time of the dialogue's listing
// (Fido::Device::getCredentials, on a key found beforehand) and of the whole
// `--list-credentials` command (the keys looked for, the PIN read, the
// metadata and the credentials read, the list written), on the same simulated
// key: 100 credentials in 25 relying parties, whose key agreements and PIN
// tokens cost what is given (slept for real). The key is plugged in afresh
// for each, so each starts from the same key.
//
//   kelvoro-bench-command TOKEN_MS KEY_AGREEMENT_MS
//
// Prints one line for each: what was timed ("dialogue-listing" or
// "list-credentials"), the wall time (ms), the tokens, the key agreements, the
// modelled key work (ms), then the libfido2 opens, the CTAPHID requests and the
// CTAP2 commands the key received. The listing's counts are its own; the
// command's include the search for the key that comes before its listing.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands/CommandLine.h"
#include "commands/credentials/ListCredentials.h"
#include "fido/Credential.h"
#include "fido/Device.h"
#include "fido/FidoProvider.h"
#include "secret/SecureString.h"
#include "sim/Sim.h"
#include "tests/bench/BenchKey.h"

namespace {

using Clock = std::chrono::steady_clock;

std::uint64_t total(const std::map<std::string, std::uint64_t>& counts) {
    std::uint64_t sum = 0;
    for (const auto& entry : counts) sum += entry.second;
    return sum;
}

struct Work {
    std::uint64_t tokens = 0;
    std::uint64_t agreements = 0;
    std::uint64_t opens = 0;
    std::uint64_t ctaphid = 0;
    std::uint64_t ctap2 = 0;
};

Work workOf(const sim::Counters& c) {
    return {c.pinTokens, c.keyAgreements, c.opens.at(sim::Opener::Fido), total(c.ctaphid), total(c.ctap2)};
}

Work since(const Work& before, const Work& after) {
    return {after.tokens - before.tokens, after.agreements - before.agreements, after.opens - before.opens,
            after.ctaphid - before.ctaphid, after.ctap2 - before.ctap2};
}

void print(const char* what, Clock::duration wall, const Work& w, std::uint32_t tokenMs, std::uint32_t agreementMs) {
    std::printf("%-16s %10.1f %7llu %15llu %12llu %6llu %8llu %6llu\n", what,
                std::chrono::duration<double, std::milli>(wall).count(), static_cast<unsigned long long>(w.tokens),
                static_cast<unsigned long long>(w.agreements),
                static_cast<unsigned long long>(w.tokens * tokenMs + w.agreements * agreementMs),
                static_cast<unsigned long long>(w.opens), static_cast<unsigned long long>(w.ctaphid),
                static_cast<unsigned long long>(w.ctap2));
}

void timeDialogueListing(const std::string& scenario, std::uint32_t tokenMs, std::uint32_t agreementMs) {
    sim::loadScenario(scenario);
    const FidoProvider provider;
    std::vector<Fido::UnopenedKey> unopened;
    const std::vector<Fido::Device> devices = FidoProvider::enumDevices(unopened);
    if (devices.size() != 1) throw std::runtime_error("the key is not listed");
    const SecureString pin("1234");
    const Work before = workOf(sim::counters(0));

    const auto start = Clock::now();
    const std::vector<Fido::Credential> list = devices[0].getCredentials(pin);
    const auto end = Clock::now();

    if (list.size() != static_cast<std::size_t>(bench::kCredentials))
        throw std::runtime_error("the listing missed credentials");
    print("dialogue-listing", end - start, since(before, workOf(sim::counters(0))), tokenMs, agreementMs);
}

void timeListCredentials(const std::string& scenario, std::uint32_t tokenMs, std::uint32_t agreementMs) {
    sim::loadScenario(scenario);
    ProgramRequest request;
    request.command = Command::ListCredentials;
    std::istringstream in("1234\n");
    std::ostringstream out;
    std::ostringstream err;

    const auto start = Clock::now();
    const int status = listCredentials(request, in, out, err);
    const auto end = Clock::now();

    if (status != 0)
        throw std::runtime_error("--list-credentials ended with " + std::to_string(status) + ": " + err.str());
    if (out.str().find("100 listed") == std::string::npos)
        throw std::runtime_error("--list-credentials did not list the 100 credentials: " + out.str());
    print("list-credentials", end - start, workOf(sim::counters(0)), tokenMs, agreementMs);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kelvoro-bench-command TOKEN_MS KEY_AGREEMENT_MS\n");
        return 2;
    }
    try {
        const auto tokenMs = static_cast<std::uint32_t>(std::stoul(argv[1]));
        const auto agreementMs = static_cast<std::uint32_t>(std::stoul(argv[2]));
        const std::string scenario = bench::costedKeyScenario(tokenMs, agreementMs);
        timeDialogueListing(scenario, tokenMs, agreementMs);
        timeListCredentials(scenario, tokenMs, agreementMs);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelvoro-bench-command: %s\n", e.what());
        return 1;
    }
    return 0;
}
