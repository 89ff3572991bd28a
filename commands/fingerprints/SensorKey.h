#pragma once
// What the fingerprint commands share: the one key they work on, which must
// have a fingerprint sensor and a PIN before anything is sent to it; the
// sample outcomes in words; a fingerprint's ID as it is listed.
#include <cstdint>
#include <functional>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "commands/ChangeOutcome.h"
#include "commands/KeyChoice.h"
#include "commands/PinRefusal.h"
#include "fido/Device.h"
#include "fido/Fingerprints.h"
#include "secret/SecureString.h"

// Finds the key, as the one-key commands do, and checks it before a word is
// sent to it: a sensor (getInfo's bioEnroll or userVerificationMgmtPreview),
// and a PIN that is set and not blocked. Returns 0, or the status to exit
// with after a line on err: "kelvoro-credman: KelvoroMFA key 123456 has no
// fingerprint sensor." and `unchanged` ("Nothing was enrolled."; empty for a
// command that changes nothing), or the PIN's remedy.
int findSensorKey(KeyAtHand& chosen, const std::optional<std::string>& key, std::string_view unchanged,
                  std::ostream& err);

// Reads the key's PIN behind its prompt; false after a line on err when none
// was typed ("kelvoro-credman: No PIN was typed." and `unchanged`).
bool readPinFor(const KeyAtHand& chosen, std::string_view unchanged, std::istream& in, std::ostream& err,
                SecureString& pin);

// A fingerprint's ID as the commands print it and take it: upper-case hex.
std::string fingerprintIdText(const std::vector<unsigned char>& id);

// CTAP 2.1's lastEnrollSampleStatus in words: "good", "too high", ...,
// "no up transition"; another value as "status 0x0F".
std::string sampleText(std::uint8_t status);

// The line of a fingerprint command that went wrong: "kelvoro-credman: ",
// the text, and, after a blank, `unchanged` where it is not empty; flushed.
// Returns 1.
int refusedLine(std::string_view text, std::string_view unchanged, std::ostream& err);

// A usage error found once the key was read, written as the command line's
// are: two lines, what was wrong and where to look for help. Returns 2.
int lateUsageError(std::string_view problem, std::ostream& err);

// What a fingerprint command says of a request that did not succeed: for a
// change its ChangeWords; for a listing both empty.
using FingerprintChange = ChangeWords;

// Runs a request and returns nothing when it succeeds; otherwise the status
// to exit with, after the line that says what the key did
// (commands/ChangeOutcome.h):
// - it could not be opened: "kelvoro-credman: KelvoroMFA key 123456 could not
//   be opened (fido_dev_open_with_info: FIDO_ERR_RX), so nothing was sent to
//   it. " and `unchanged`; 1;
// - it refused: the PIN's text ("Incorrect PIN! 7 attempts left.") or
//   "KelvoroMFA key 123456 refused (fido_bio_dev_enroll_remove:
//   FIDO_ERR_INVALID_OPTION).", and `unchanged`; 1;
// - it gave no answer: "kelvoro-credman: KelvoroMFA key 123456 gave no answer
//   (fido_bio_dev_enroll_remove: FIDO_ERR_RX); " and `mayHave`; 3; for a
//   request that changes nothing (an empty `mayHave`): "... gave no answer
//   (...)." and `unchanged`; 1.
std::optional<int> failedRequest(const Fido::Device& device, const std::function<void()>& request,
                                 const FingerprintChange& words, std::ostream& err);

// The key's fingerprints, read with its PIN, and among them the one with
// this full ID. None after the line on err when the list could not be read
// (failedRequest's, with `unchanged`) or there is no such fingerprint: a
// usage error (2) when the ID is only the start of one ("fingerprint ID '00'
// is shortened: give it in full, as --list-fingerprints prints it"), else
// "kelvoro-credman: KelvoroMFA key 123456 holds no fingerprint with ID
// 0009." and `unchanged` (1).
struct FoundFingerprint {
    std::vector<Fido::Fingerprint> listed;
    std::optional<std::size_t> index;
    int status = 0;  // when none was found
};
FoundFingerprint findFingerprint(const Fido::Device& device, const std::vector<unsigned char>& id, std::string_view pin,
                                 std::string_view unchanged, std::ostream& err);
