#include "commands/ChangeOutcome.h"

#include "commands/WriteAll.h"
#include "ui/KeyHelpNotice.h"
#include "ui/OutsideText.h"

int reportUnchanged(std::string_view reason, const ChangeWords& words, std::ostream& err) {
    err << "kelvoro-credman: " << reason << ' ' << words.unchanged << '\n' << std::flush;
    return kUnchangedStatus;
}

int reportFailedChange(Delivery delivery, std::uint64_t serial, std::string_view refusedText, std::string_view detail,
                       const ChangeWords& words, std::ostream& err) {
    const std::string key = "KelvoroMFA key " + std::to_string(serial);
    switch (delivery) {
        case Delivery::NotSent:
            if (detail.empty()) return reportUnchanged(refusedText, words, err);
            return reportUnchanged(
                key + " could not be opened (" + outsideText(detail) + "), so nothing was sent to it.", words, err);
        case Delivery::Refused: return reportUnchanged(refusedText, words, err);
        case Delivery::NoAnswer: writeNoAnswer(err, serial, detail, words.mayHave); return kMayHaveChangedStatus;
    }
    return reportUnchanged(refusedText, words, err);
}

int reportFailedChange(const PinRefusal& refusal, std::uint64_t serial, const ChangeWords& words, std::ostream& err) {
    return reportFailedChange(refusal.delivery, serial, refusal.text, refusal.detail, words, err);
}

int reportChanged(std::string_view text, std::ostream& out, std::ostream& err) {
    return writeAll(text, out, err) == 0 ? kChangeDoneStatus : kMayHaveChangedStatus;
}
