// kelvoro-bench-tool: the benchmark's scenario and the check of the keys'
// counters afterwards (run by tests/bench/run-bench).
//
//   kelvoro-bench-tool scenario OUT.json
//       15 KelvoroMFA keys, each with 100 credentials in 25 relying parties;
//       the counters go to "stats.json" beside OUT.json.
//   kelvoro-bench-tool check STATS.json CHOSEN
//       prints the counters of every key and compares them with the CTAP
//       traffic of the benchmark's dialogue, CHOSEN being the number typed
//       at the key list (1-based). Exit status 1 on any difference.
//   kelvoro-bench-tool check-command STATS.json
//       the same after `--list-credentials` on every key: what each key's
//       listing takes is checked (the enumeration, the tokens, nothing left
//       open; no metadata, since the keys' authenticatorGetInfo gives the
//       room left), not how the keys are looked for.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

namespace {

using Json = nlohmann::ordered_json;
using Counts = std::map<std::string, std::uint64_t>;

constexpr int kKeys = 15;
constexpr int kCredentials = 100;
constexpr int kRelyingParties = 25;
constexpr int kPerRelyingParty = kCredentials / kRelyingParties;

// `bytes` big-endian bytes of value (at most 8), as upper-case hex.
std::string hex(std::uint64_t value, int bytes) {
    std::string out;
    char pair[3];
    for (int i = bytes - 1; i >= 0; --i) {
        std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned>((value >> (8 * i)) & 0xFF));
        out += pair;
    }
    return out;
}

int writeScenario(const std::string& path) {
    Json keys = Json::array();
    for (int k = 0; k < kKeys; ++k) {
        Json credentials = Json::array();
        for (int c = 0; c < kCredentials; ++c) {
            // Relying parties take turns, so each first appears among the
            // first 25 credentials and holds 4 of them.
            const int rp = c % kRelyingParties;
            credentials.push_back({
                {"rpId", "rp" + std::to_string(rp + 1) + ".example.com"},
                {"userId", hex(static_cast<std::uint64_t>(k * kCredentials + c), 4)},
                {"userName", "user" + std::to_string(c + 1)},
                {"displayName", "User " + std::to_string(c + 1)},
                {"credentialId", hex(static_cast<std::uint64_t>(k), 4) + hex(static_cast<std::uint64_t>(c), 4) +
                                     hex(0x0123456789ABCDEFull, 8) + hex(0xFEDCBA9876543210ull, 8) +
                                     hex(static_cast<std::uint64_t>(k * kCredentials + c), 8)},
            });
        }
        keys.push_back({
            {"vendorId", "0x1209"},
            {"productId", "0x0001"},
            {"manufacturer", "Kelvoro"},
            {"product", "KelvoroMFA Key"},
            {"serial", hex(static_cast<std::uint64_t>(100001 + k), 4)},
            {"firmwareVersion", 7},
            {"fido2", true},
            {"pin", "1234"},
            {"pinRetries", 8},
            {"pinProtocols", {2, 1}},
            {"credentials", std::move(credentials)},
        });
    }
    Json root;
    root["keys"] = std::move(keys);
    root["stats"] = "stats.json";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << root.dump() << '\n';
    out.close();
    if (!out) {
        std::cerr << "cannot write " << path << '\n';
        return 2;
    }
    return 0;
}

// The CTAP traffic that the dialogue "list the keys, choose one, PIN, list
// its credentials, full IDs, back, exit" causes on one key. The key list is
// built twice (at start and after "back"); each time every key is enumerated
// and then checked for the list's status column.
struct Expected {
    std::uint64_t fidoOpens = 0, hidapiOpens = 0, pinTokens = 0, keyAgreements = 0;
    Counts ctaphid, ctap2, subcommands;

    // Every libfido2 open: CTAPHID INIT on the broadcast channel, then
    // authenticatorGetInfo, which libfido2 reads when it opens a CTAP2 key.
    void fidoOpen() {
        ++fidoOpens;
        ++ctaphid["INIT"];
        cbor("authenticatorGetInfo");
    }
    void cbor(const std::string& command, const std::string& subcommand = "") {
        ++ctaphid["CBOR"];
        ++ctap2[command];
        if (!subcommand.empty()) ++subcommands[subcommand];
    }
    // One enumeration of the key: the one open, in which it is told a FIDO2
    // key and built, its explicit authenticatorGetInfo; the vendor channel
    // (its own INIT, then the serial-number APDU in vendor command 0x41).
    void enumeration() {
        fidoOpen();
        cbor("authenticatorGetInfo");
        ++hidapiOpens;
        ++ctaphid["INIT"];
        ++ctaphid["VENDOR_C1"];
    }
    // The status check: one open to ask whether a PIN is set, a second one
    // to read the retry counter.
    void statusCheck() {
        fidoOpen();
        fidoOpen();
        cbor("authenticatorClientPIN", "clientPIN.getPINRetries");
    }
    // A PIN/UV auth token for credential management: key agreement, then the
    // token with the cm permission.
    void pinToken() {
        cbor("authenticatorClientPIN", "clientPIN.getKeyAgreement");
        ++keyAgreements;
        cbor("authenticatorClientPIN", "clientPIN.getPinUvAuthTokenUsingPinWithPermissions");
        ++pinTokens;
    }
    // The credential listing: one open; the relying parties, then each
    // relying party's credentials. Where libfido2 keeps a token, one token
    // serves them all; otherwise each call takes a token of its own.
    void credentialListing() {
#ifdef KELVORO_HAVE_FIDO_PUAT
        const bool tokenPerCall = false;
#else
        const bool tokenPerCall = true;
#endif
        fidoOpen();
        pinToken();
        cbor("authenticatorCredentialManagement", "credentialManagement.enumerateRPsBegin");
        for (int rp = 1; rp < kRelyingParties; ++rp)
            cbor("authenticatorCredentialManagement", "credentialManagement.enumerateRPsGetNextRP");
        for (int rp = 0; rp < kRelyingParties; ++rp) {
            if (tokenPerCall) pinToken();
            cbor("authenticatorCredentialManagement", "credentialManagement.enumerateCredentialsBegin");
            for (int c = 1; c < kPerRelyingParty; ++c)
                cbor("authenticatorCredentialManagement", "credentialManagement.enumerateCredentialsGetNextCredential");
        }
    }
};

Expected expectedFor(bool chosen) {
    Expected e;
    e.enumeration();  // the first key list
    e.statusCheck();
    if (chosen) {
        e.statusCheck();  // the chosen key is checked again before the PIN is asked
        e.credentialListing();
        // "f" shows the stored list again without talking to the key.
    }
    e.enumeration();  // "b": the key list is built anew
    e.statusCheck();
    return e;
}

Counts countsOf(const Json& object) {
    Counts out;
    for (const auto& item : object.items()) out[item.key()] = item.value().get<std::uint64_t>();
    return out;
}

const char* const kTableHeader =
    "key     opens(fido2,hid) INIT CBOR C1 getInfo clientPIN credMgmt agreements tokens reportsIn reportsOut\n";

std::uint64_t countOf(const Counts& c, const char* name) { return c.count(name) ? c.at(name) : 0; }

// libfido2 sends credential management as 0x0A or, on some versions, as the
// prototype command 0x41: either is the same request.
Counts ctap2Of(const Json& k, std::uint64_t& prototypeRequests) {
    Counts ctap2 = countsOf(k["ctap2"]);
    if (const auto it = ctap2.find("prototypeCredentialManagement"); it != ctap2.end()) {
        ctap2["authenticatorCredentialManagement"] += it->second;
        prototypeRequests += it->second;
        ctap2.erase(it);
    }
    return ctap2;
}

std::string keyLine(const Json& k, const Counts& ctaphid, const Counts& ctap2) {
    char line[200];
    std::snprintf(line, sizeof line, "%-7s %7llu,%-8llu %4llu %4llu %2llu %7llu %9llu %8llu %10llu %6llu %9llu %10llu",
                  k["path"].get<std::string>().c_str(),
                  static_cast<unsigned long long>(k["opens"]["libfido2"].get<std::uint64_t>()),
                  static_cast<unsigned long long>(k["opens"]["hidapi"].get<std::uint64_t>()),
                  static_cast<unsigned long long>(countOf(ctaphid, "INIT")),
                  static_cast<unsigned long long>(countOf(ctaphid, "CBOR")),
                  static_cast<unsigned long long>(countOf(ctaphid, "VENDOR_C1")),
                  static_cast<unsigned long long>(countOf(ctap2, "authenticatorGetInfo")),
                  static_cast<unsigned long long>(countOf(ctap2, "authenticatorClientPIN")),
                  static_cast<unsigned long long>(countOf(ctap2, "authenticatorCredentialManagement")),
                  static_cast<unsigned long long>(k["keyAgreements"].get<std::uint64_t>()),
                  static_cast<unsigned long long>(k["pinTokens"].get<std::uint64_t>()),
                  static_cast<unsigned long long>(k["reportsIn"].get<std::uint64_t>()),
                  static_cast<unsigned long long>(k["reportsOut"].get<std::uint64_t>()));
    return line;
}

void addTotals(Counts& total, const Json& k, const Counts& ctaphid, const Counts& ctap2) {
    for (const auto& [name, n] : ctaphid) total["CTAPHID " + name] += n;
    for (const auto& [name, n] : ctap2) total[name] += n;
    total["PIN tokens"] += k["pinTokens"].get<std::uint64_t>();
    total["key agreements"] += k["keyAgreements"].get<std::uint64_t>();
    total["reports in"] += k["reportsIn"].get<std::uint64_t>();
    total["reports out"] += k["reportsOut"].get<std::uint64_t>();
}

void printTotals(const Counts& total, std::uint64_t prototypeRequests) {
    std::cout << "totals:";
    for (const auto& [name, n] : total) std::cout << "  " << name << ' ' << n;
    std::cout << '\n';
    if (prototypeRequests != 0)
        std::cout << "credential management went as the prototype command 0x41 " << prototypeRequests << " times\n";
}

struct Checker {
    std::string key;
    int mismatches = 0;

    void same(const std::string& what, std::uint64_t expected, std::uint64_t counted) {
        if (expected == counted) return;
        std::cout << "MISMATCH " << key << ' ' << what << ": expected " << expected << ", counted " << counted << '\n';
        ++mismatches;
    }
    void same(const std::string& what, const Counts& expected, const Counts& counted) {
        Counts all = expected;
        for (const auto& [name, n] : counted) all.emplace(name, 0);
        for (const auto& [name, unused] : all) {
            (void)unused;
            const auto e = expected.count(name) ? expected.at(name) : 0;
            const auto c = counted.count(name) ? counted.at(name) : 0;
            same(what + '.' + name, e, c);
        }
    }
};

// The stats file's keys; none, with the reason on standard error, when it cannot be read.
std::optional<Json> readKeys(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        std::cerr << "cannot read " << path << '\n';
        return std::nullopt;
    }
    try {
        return Json::parse(in)["keys"];
    } catch (const std::exception& e) {
        std::cerr << path << ": " << e.what() << '\n';
        return std::nullopt;
    }
}

int keyCountMismatches(const Json& keys) {
    if (keys.size() == static_cast<std::size_t>(kKeys)) return 0;
    std::cout << "MISMATCH " << keys.size() << " keys in the stats, expected " << kKeys << '\n';
    return 1;
}

// Nothing stays open, nothing is lost, the PIN counter is untouched.
void sameAtTheEnd(Checker& c, const Json& k) {
    c.same("ctaphidErrors", 0, k["ctaphidErrors"].get<std::uint64_t>());
    c.same("openHandles.libfido2", 0, k["openHandles"]["libfido2"].get<std::uint64_t>());
    c.same("openHandles.hidapi", 0, k["openHandles"]["hidapi"].get<std::uint64_t>());
    c.same("credentials", kCredentials, k["credentials"].get<std::uint64_t>());
    c.same("pinRetries", 8, k["pinRetries"].get<std::uint64_t>());
}

int check(const std::string& path, int chosen) {
    const std::optional<Json> read = readKeys(path);
    if (!read) return 2;
    const Json& keys = *read;
    int mismatches = keyCountMismatches(keys);

    std::cout << kTableHeader;
    Counts total;
    std::uint64_t prototypeRequests = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const Json& k = keys[i];
        const Counts ctaphid = countsOf(k["ctaphid"]);
        const Counts ctap2 = ctap2Of(k, prototypeRequests);
        std::cout << keyLine(k, ctaphid, ctap2) << (static_cast<int>(i) + 1 == chosen ? "  (chosen)" : "") << '\n';
        addTotals(total, k, ctaphid, ctap2);

        const Expected e = expectedFor(static_cast<int>(i) + 1 == chosen);
        Checker c{k["path"].get<std::string>()};
        c.same("opens.libfido2", e.fidoOpens, k["opens"]["libfido2"].get<std::uint64_t>());
        c.same("opens.hidapi", e.hidapiOpens, k["opens"]["hidapi"].get<std::uint64_t>());
        c.same("ctaphid", e.ctaphid, ctaphid);
        c.same("ctap2", e.ctap2, ctap2);
        c.same("subcommands", e.subcommands, countsOf(k["subcommands"]));
        c.same("pinTokens", e.pinTokens, k["pinTokens"].get<std::uint64_t>());
        c.same("keyAgreements", e.keyAgreements, k["keyAgreements"].get<std::uint64_t>());
        sameAtTheEnd(c, k);
        mismatches += c.mismatches;
    }
    printTotals(total, prototypeRequests);
    if (mismatches != 0) {
        std::cout << mismatches << " counters differ from the CTAP traffic of the dialogue\n";
        return 1;
    }
    std::cout << "CTAP traffic: exactly that of the dialogue's calls on all " << kKeys << " keys\n";
    return 0;
}

// What `--list-credentials` sends every key for its listing: the credential
// management commands, the key agreements and the tokens. How the keys are
// looked for before (opens, getInfo, the vendor channel, the retry counter)
// is printed but not checked here.
Counts listingPart(const Counts& subcommands) {
    Counts part;
    for (const auto& [name, n] : subcommands) {
        if (name.rfind("credentialManagement.", 0) == 0 || name == "clientPIN.getKeyAgreement" ||
            name == "clientPIN.getPinUvAuthTokenUsingPinWithPermissions")
            part[name] = n;
    }
    return part;
}

int checkCommand(const std::string& path) {
    const std::optional<Json> read = readKeys(path);
    if (!read) return 2;
    const Json& keys = *read;
    int mismatches = keyCountMismatches(keys);

    std::cout << kTableHeader;
    Counts total;
    std::uint64_t prototypeRequests = 0;
    Expected e;
    e.credentialListing();
    for (const Json& k : keys) {
        const Counts ctaphid = countsOf(k["ctaphid"]);
        const Counts ctap2 = ctap2Of(k, prototypeRequests);
        std::cout << keyLine(k, ctaphid, ctap2) << '\n';
        addTotals(total, k, ctaphid, ctap2);

        Checker c{k["path"].get<std::string>()};
        c.same("ctap2.authenticatorCredentialManagement", e.ctap2["authenticatorCredentialManagement"],
               countOf(ctap2, "authenticatorCredentialManagement"));
        c.same("subcommands", listingPart(e.subcommands), listingPart(countsOf(k["subcommands"])));
        c.same("pinTokens", e.pinTokens, k["pinTokens"].get<std::uint64_t>());
        c.same("keyAgreements", e.keyAgreements, k["keyAgreements"].get<std::uint64_t>());
        sameAtTheEnd(c, k);
        mismatches += c.mismatches;
    }
    printTotals(total, prototypeRequests);
    if (mismatches != 0) {
        std::cout << mismatches << " counters differ from those of the listing's calls\n";
        return 1;
    }
    std::cout << "CTAP traffic of the listings: exactly that of the calls on all " << kKeys << " keys\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "scenario" && argc == 3) return writeScenario(argv[2]);
    if (command == "check" && argc == 4) return check(argv[2], std::stoi(argv[3]));
    if (command == "check-command" && argc == 3) return checkCommand(argv[2]);
    std::cerr << "usage: kelvoro-bench-tool scenario OUT.json | check STATS.json CHOSEN | check-command STATS.json\n";
    return 2;
}
