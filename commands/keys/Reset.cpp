#include "commands/keys/Reset.h"

#include <chrono>
#include <string>

#include "commands/ChangeOutcome.h"
#include "commands/KeyChoice.h"
#include "fido/Exception.h"
#include "fido/KeySurvey.h"
#include "fido/Replug.h"
#include "ui/LineInput.h"
#include "ui/OutsideText.h"

namespace {

// How long the user has to pull the key out, and to plug it in again.
constexpr std::chrono::seconds unplugTime{30};
constexpr std::chrono::seconds plugTime{30};
constexpr std::size_t confirmationRoom = 64;

const char* const nothingDeleted = " Nothing was deleted.";

int notReset(const std::string& text, std::ostream& err) {
    err << "kelvoro-credman: " << text << '\n' << std::flush;
    return kUnchangedStatus;
}

std::string keyName(const KeyAtHand& chosen) {
    std::string name = "KelvoroMFA key " + chosen.serial();
    if (!chosen.key().product.empty()) name += " (" + outsideText(chosen.key().product) + ")";
    return name;
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string trimmed(const std::string& line) {
    std::size_t start = 0;
    std::size_t end = line.size();
    while (start < end && blank(line[start])) ++start;
    while (end > start && blank(line[end - 1])) --end;
    return line.substr(start, end - start);
}

}  // namespace

int resetKey(const ProgramRequest& request, std::istream& in, std::ostream& out, std::ostream& err) {
    KeyAtHand chosen;
    if (const int status = chosen.find(request.key, err); status != 0) return status;
    const std::uint64_t serial = chosen.device().serialNumber;
    const std::string serialText = std::to_string(serial);

    err << "Resetting " << keyName(chosen)
        << " deletes every credential on it and its PIN, for good.\n"
           "To go on, type the key's serial number ("
        << serialText << "): " << std::flush;
    std::string typed;
    readLine(in, typed, confirmationRoom);
    err << '\n';
    if (trimmed(typed) != serialText)
        return notReset("What was typed is not the key's serial number." + std::string(nothingDeleted), err);

    Fido::ReplugWatch watch(serial);
    err << "Unplug the key now.\n" << std::flush;
    if (!watch.waitUntilGone(unplugTime)) {
        return notReset(
            "The key was not unplugged within " + std::to_string(unplugTime.count()) + " seconds." + nothingDeleted,
            err);
    }
    err << "Plug it in again.\n" << std::flush;
    const Fido::ReturnedKey returned = watch.waitForReturn(plugTime);
    const std::optional<Fido::Device>& back = watch.returned();
    if (returned == Fido::ReturnedKey::None || !back) {
        return notReset(
            "No key was plugged in within " + std::to_string(plugTime.count()) + " seconds." + nothingDeleted, err);
    }
    if (returned == Fido::ReturnedKey::Different) {
        return notReset("A different key (serial number " + std::to_string(back->serialNumber) +
                            ") was plugged in, not KelvoroMFA key " + serialText + "." + nothingDeleted,
                        err);
    }

    err << "Touch the key to confirm the reset.\n" << std::flush;
    try {
        back->reset();
    } catch (const Fido::NotAllowedException&) {
        return notReset(
            "The key no longer takes a reset: a key takes one only in its first seconds after it is "
            "plugged in." +
                std::string(nothingDeleted) + " Run the command again and touch the key at once.",
            err);
    } catch (const Fido::UserActionTimeoutException&) {
        return notReset("The key was not touched in time." + std::string(nothingDeleted), err);
    } catch (const Fido::NotOpenedException& e) {
        return notReset("The key could not be opened for the reset (" + outsideText(e.what()) +
                            "), so nothing was sent to it." + nothingDeleted,
                        err);
    } catch (const Fido::NoAnswerException& e) {
        notReset("The key went away or failed during the reset (" + outsideText(e.what()) +
                     "); it may not have been reset. List it with: kelvoro-credman --list-keys",
                 err);
        return kMayHaveChangedStatus;
    } catch (const Fido::Exception& e) {
        return notReset("The key refused the reset (" + outsideText(e.what()) + ")." + nothingDeleted, err);
    }
    return reportChanged("KelvoroMFA key " + serialText +
                             " is reset: it holds no credentials and no PIN. Set a PIN with: kelvoro-credman --set-pin "
                             "--key=" +
                             serialText + "\n",
                         out, err);
}
