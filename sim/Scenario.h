#pragma once
// Scenario files: the keys to plug in and where to write their counters.
//
// { "keys": [ { "vendorId": "0x1209", "productId": "0x0001",
//               "manufacturer": "Kelvoro", "product": "KelvoroMFA Key",
//               "serial": "0001E240", "firmwareVersion": 7, "fido2": true,
//               "pin": "1234", "pinRetries": 8, "pinProtocols": [2, 1],
//               "credentials": [ { "rpId": "example.com", "rpName": "Example", "userId": "0102",
//                                  "userName": "alice", "displayName": "Alice",
//                                  "credentialId": "00112233445566778899AABBCCDDEEFF",
//                                  "credProtect": 2 } ],
//               "pinUvAuthToken": true, "shortensRpIds": true,
//               "faults": { "serialStatusWord": "6A82", "ignoreVendorInit": true,
//                           "unplugAfterOpens": 5, "unplugAfterReports": 40, "userActionTimeout": true,
//                           "keepAlives": 2, "replyDelayMs": 0, "nodeDenied": true,
//                           "heldByAnotherProgram": true, "hashesShortenedRpIds": true, "rpIdHashBytes": 16,
//                           "unplugAnswering": { "command": 10, "subCommand": 6, "afterCommand": 13,
//                                               "withParameter": 2, "nth": 1 },
//                           "updateLosesCredential": true },
//               "shortensRpIds": true,
//               "costs": { "keyAgreementMs": 60, "pinTokenMs": 120 },
//               "minPinLength": 6, "maxPinLength": 8, "refusedPins": ["123456"], "forcePinChange": true,
//               "uptimeMs": 12000, "touch": { "afterMs": 2000 }, "plugged": true,
//               "user": { "unplugAfterListings": 1, "plugAfterListings": 2 } } ],
//   "faults": { "deviceListFails": true },
//   "stats": "counters.json", "tokens": "tokens.txt" }
//
// Every field of a key may be left out: the defaults are those of KeyConfig
// (no PIN, 8 retries, protocols [2, 1], no firmware version in getInfo, an
// empty serial). "pin": null and "firmwareVersion": null mean none. Instead of
// "pin", "pinHash" gives LEFT(SHA-256(PIN), 16) in hex, all that the key keeps
// of its PIN, so that the scenario's text need not hold the PIN.
// "pinUvAuthToken": false makes a CTAP 2.0 key (see KeyConfig). A key's
// faults are those of sim::Faults. "deviceListFails" makes libfido2's list of
// the FIDO devices fail (FIDO_ERR_INTERNAL): at the top level for the whole
// run, on a key for as long as that key is plugged in. A key with
// "heldByAnotherProgram" costs every libfido2 open of it the 21 s libfido2
// spends trying the lock, on the virtual clock (not slept).
// "shortensRpIds": true makes a key that keeps an RP ID longer than 32 bytes
// shortened, "…" and its last bytes, 32 in all
// ("…-party-identifier.example.net"), and returns it so from enumerateRPs
// with the full ID's rpIDHash (see KeyConfig). A relying party's name
// ("rpName", returned by enumerateRPs) is taken from its first credential
// that has one. "credProtect" (1 to 3) is returned with the credential by
// enumerateCredentials; without it none is sent. "costs" gives
// the key's own work a duration; "tokens" names a file to which every PIN
// token handed out is appended in hex (relative names as for "stats"). Byte
// strings are hex; IDs are "0x" hex strings or numbers. A field name that is
// not in the format is an error, so that a typo cannot pass unnoticed.
//
// The PIN's life: "minPinLength" (code points, 4 unless given; getInfo 0x0D)
// is the fewest a new PIN (setPIN, changePIN) may have, and "refusedPins" are
// PINs the key's own policy refuses; both are answered
// CTAP2_ERR_PIN_POLICY_VIOLATION. "maxPinLength" (code points; none unless
// given) makes a key that takes no longer PIN and says so in getInfo
// (maxPINLength, 0x1D); a longer new PIN is refused the same way.
// "forcePinChange" (getInfo 0x0C) makes the key refuse every token request
// with PIN_POLICY_VIOLATION, after checking the PIN, until changePIN gives it
// another PIN. authenticatorReset is taken only in the first 10 s after
// power-up (later: CTAP2_ERR_NOT_ALLOWED), counted on the virtual clock from
// "uptimeMs" (how long the key has been powered when the scenario starts; 0
// unless given) or from its last plug; then it waits for the user's "touch":
// {"afterMs": N} comes N ms later (under 30 s; 0 unless given), "late" after
// the key's 30 s (CTAP2_ERR_USER_ACTION_TIMEOUT), "never"
// (CTAP2_ERR_ACTION_TIMEOUT); "declined": the user says no
// (CTAP2_ERR_OPERATION_DENIED). The wait passes on the virtual clock alone,
// with a keep-alive frame saying the key waits for the user. A reset erases
// the credentials and the PIN, and restores the retries.
//
// authenticatorConfig (0x0D): "config": { "authnrCfg": false,
// "setMinPINLength": true, "alwaysUv": null, "enterpriseAttestation": null,
// "maxRpIds": 2, "minPinLengthRpIds": [], "alwaysUvLocked": false,
// "highestMinimum": 63, "rpIdRoom": null, "tokensLackAcfg": false,
// "refusesAcfgTokens": false, "refusals": {} } (these are the defaults: a key
// without it; see sim::ConfigSwitches). "refusals" gives the CTAP status a
// subcommand is answered with, by its name: {"toggleAlwaysUv": "0x30"}. The
// fault "settingsNotKept" answers every subcommand success and keeps the
// settings as they were. "alwaysUv"
// and "enterpriseAttestation" null: the key does not offer the option.
// setMinPINLength never lowers "minPinLength", and a raise above the PIN's
// length ("pinLength", code points; taken from "pin" where given, else 4)
// makes the key demand a new PIN. A reset puts back the scenario's settings.
//
// The user's hands: "plugged": false starts the key unplugged; "user" pulls it
// out once "unplugAfterListings" of the program's listings of the FIDO devices
// (fido_dev_info_manifest) have seen it, and plugs it in, a power cycle, once
// "plugAfterListings" listings have been made; "poweredBeforeSeenMs" is how
// long it has been powered by then (a host slow to enumerate it). A re-plug of the same key
// is both; a different key coming in its place is a second key, unplugged at
// first, with only "plugAfterListings"; a key that never comes back has only
// "unplugAfterListings".
//
// A fingerprint sensor: "sensor": {"commands": "both" | "bioEnroll" |
// "preview" (which of 0x09 and 0x40 the key answers; "both" unless given),
// "kind": "touch" | "swipe", "maxSamples": 4, "maxNameBytes": 32,
// "maxTemplates": 5, "timeoutsAllowed": 3 (samples in a row without a touch
// before the key ends the enrollment), "templates": [{"id": "0001", "name":
// "left thumb"}], "finger": ["poor-quality", "good", "timeout", "unplug",
// "ctrl-c", 15, ...] (each sample the key asks for takes the next; once played
// out every sample is good; "unplug": the key is pulled out while it waits for
// that sample; "ctrl-c": the user types Ctrl-C while it waits, which sends the
// program SIGINT where the keys are joined to it, and the key goes on waiting,
// answering nothing; a number: a lastEnrollSampleStatus past CTAP 2.1's names,
// 15 for 0x0F), "sampleMs": 0 (real time each sample takes, slept)}.
//
// The names ("manufacturer", "product", "rpId", "rpName", "userName", "displayName")
// are JSON strings, which may hold any Unicode text, control characters
// included ("\u001b", "\r", "\n"). For bytes that are not UTF-8, which a
// JSON string cannot hold, a name may instead be {"hex": "..."}: its bytes as
// they are, two hex digits a byte, e.g. "product": {"hex": "C328"}. (libfido2
// refuses a CTAP reply whose text string is not UTF-8, so such an RP ID, user
// name or display name makes the listing of the credentials fail.)
#include <optional>
#include <string>
#include <vector>

#include "sim/Key.h"

namespace sim {

// Bytes in the scenario's text form: upper-case hex, two digits a byte.
std::string hexText(const Bytes& bytes);

// A sample of the finger as a scenario names it: "good", "too-high", ...,
// "no-up-transition" (CTAP 2.1's lastEnrollSampleStatus 0x00 to 0x0E),
// "timeout", "unplug", "ctrl-c"; a status past those is its number, in
// decimal, as a scenario gives it (15 for 0x0F).
std::string fingerSampleName(const FingerSample& sample);

struct Scenario {
    std::vector<KeyConfig> keys;
    bool deviceListFails = false;       // "faults": {"deviceListFails": true} at the top level
    std::optional<std::string> stats;   // as written in the file
    std::optional<std::string> tokens;  // as written in the file
};

// Throws std::runtime_error "scenario: <where>: <what>" when the text is not
// a scenario.
Scenario parseScenario(const std::string& json);

}  // namespace sim
