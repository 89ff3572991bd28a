#pragma once
// What a command that changes a key says of the change, and the status it
// exits with. A change that did not plainly succeed is one of three:
// - refused before anything was sent: a rule, the key's state, or a key that
//   could not be opened (Fido::NotOpenedException): the key is as it was;
// - sent and refused by the key, which answered with a CTAP status: the key
//   is as it was;
// - sent and not answered (Fido::NoAnswerException: the key went away, the
//   transport failed, the answer was not the protocol's): the change may have
//   happened, and the command says so and how to find out. It never spends a
//   PIN attempt to find out.
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "commands/PinRefusal.h"
#include "commands/RequestDelivery.h"

// The exit statuses of a changing command (2 stays the usage error's and
// "no single key to work on").
constexpr int kChangeDoneStatus = 0;
constexpr int kUnchangedStatus = 1;
// The change may have happened, or it happened and its report could not be
// written.
constexpr int kMayHaveChangedStatus = 3;

// The words of one kind of change.
struct ChangeWords {
    // The key as it was: "The PIN is unchanged.", "Nothing was deleted."
    std::string unchanged;
    // What may have happened and what to do, after "; ": "the PIN may have
    // been changed: try the new PIN first."
    std::string mayHave;
};

// Ends a change refused before it was sent or by the key: the line
// "kelvoro-credman: " reason " " unchanged, flushed; returns kUnchangedStatus.
int reportUnchanged(std::string_view reason, const ChangeWords& words, std::ostream& err);

// Ends a change whose request failed, as its delivery says:
// - NotSent: "kelvoro-credman: KelvoroMFA key 123456 could not be opened
//   (fido_dev_open_with_info: FIDO_ERR_RX), so nothing was sent to it. " and
//   unchanged; kUnchangedStatus;
// - Refused: as reportUnchanged with `refusedText`; kUnchangedStatus;
// - NoAnswer: "kelvoro-credman: KelvoroMFA key 123456 gave no answer
//   (fido_dev_set_pin: FIDO_ERR_RX); " and mayHave; kMayHaveChangedStatus.
int reportFailedChange(Delivery delivery, std::uint64_t serial, std::string_view refusedText, std::string_view detail,
                       const ChangeWords& words, std::ostream& err);
// The same for a PIN-protected request's refusal (commands/PinRefusal.h).
int reportFailedChange(const PinRefusal& refusal, std::uint64_t serial, const ChangeWords& words, std::ostream& err);

// Ends a change that the key made: writes its report to out (writeAll) and
// returns kChangeDoneStatus, or kMayHaveChangedStatus when the report could
// not be written (the key is changed all the same).
int reportChanged(std::string_view text, std::ostream& out, std::ostream& err);
