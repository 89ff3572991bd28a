// kelvoro-bench-listing: the wall time of one credential listing
// (Fido::Device::getCredentials) on a simulated key with 100 credentials in
// 25 relying parties, and the key agreements and PIN tokens it took. The key
// spends a real key's work as given (sleeping for real), so the wall time
// holds it; the modelled time is that work alone, from the counts.
//
//   kelvoro-bench-listing TOKEN_MS KEY_AGREEMENT_MS
//
// Prints one line: the path ("kept-token" or "token-per-call"), the wall time
// (ms), the tokens, the key agreements and the modelled key work (ms). Built
// twice where
// libfido2 can keep a token: once as the program is built, once with the token
// per call, so both paths are measured on the same libfido2.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "fido/Credential.h"
#include "fido/Device.h"
#include "fido/FidoProvider.h"
#include "secret/SecureString.h"
#include "sim/Sim.h"
#include "tests/bench/BenchKey.h"

using bench::costedKeyScenario;
using bench::kCredentials;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kelvoro-bench-listing TOKEN_MS KEY_AGREEMENT_MS\n");
        return 2;
    }
#ifdef KELVORO_HAVE_FIDO_PUAT
    const std::string path = "kept-token";
#else
    const std::string path = "token-per-call";
#endif
    const auto tokenMs = static_cast<std::uint32_t>(std::stoul(argv[1]));
    const auto keyAgreementMs = static_cast<std::uint32_t>(std::stoul(argv[2]));
    try {
        sim::loadScenario(costedKeyScenario(tokenMs, keyAgreementMs));
        FidoProvider provider;
        std::vector<Fido::UnopenedKey> unopened;
        const std::vector<Fido::Device> devices = FidoProvider::enumDevices(unopened);
        if (devices.size() != 1) throw std::runtime_error("the key is not listed");
        const SecureString pin("1234");
        const sim::Counters before = sim::counters(0);

        const auto start = std::chrono::steady_clock::now();
        const std::vector<Fido::Credential> list = devices[0].getCredentials(pin);
        const auto end = std::chrono::steady_clock::now();

        if (list.size() != static_cast<std::size_t>(kCredentials)) throw std::runtime_error("credentials missing");
        const sim::Counters& after = sim::counters(0);
        const std::uint64_t tokens = after.pinTokens - before.pinTokens;
        const std::uint64_t agreements = after.keyAgreements - before.keyAgreements;
        const double wallMs = std::chrono::duration<double, std::milli>(end - start).count();
        std::printf("%-16s %10.1f %7llu %15llu %12llu\n", path.c_str(), wallMs, static_cast<unsigned long long>(tokens),
                    static_cast<unsigned long long>(agreements),
                    static_cast<unsigned long long>(tokens * tokenMs + agreements * keyAgreementMs));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelvoro-bench-listing: %s\n", e.what());
        return 1;
    }
    return 0;
}
