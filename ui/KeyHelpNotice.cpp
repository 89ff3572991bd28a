#include "ui/KeyHelpNotice.h"

#include "ui/OutsideText.h"

std::optional<std::string> keyHelpLine(std::uint64_t serialNumber, std::int32_t status) {
    const std::string serial = std::to_string(serialNumber);
    if (status == PinNotSet) {
        return "kelvoro-credman: KelvoroMFA key " + serial +
               " has no PIN; set one with: kelvoro-credman --set-pin --key=" + serial;
    }
    if (status == PinBlocked) {
        return "kelvoro-credman: the PIN of KelvoroMFA key " + serial +
               " is blocked; only a reset makes the key usable again, and a reset deletes every credential on it: "
               "kelvoro-credman --reset --key=" +
               serial;
    }
    if (status == NotSupported) {
        return "kelvoro-credman: KelvoroMFA key " + serial +
               " has firmware older than version 6, the first whose credentials can be managed; update the key's "
               "firmware with the vendor's tool";
    }
    return std::nullopt;
}

void writeKeyHelp(std::ostream& out, std::uint64_t serialNumber, std::int32_t status) {
    if (const std::optional<std::string> line = keyHelpLine(serialNumber, status)) out << *line << '\n' << std::flush;
}

void writePinChangeDemanded(std::ostream& out, std::uint64_t serialNumber) {
    const std::string serial = std::to_string(serialNumber);
    out << "kelvoro-credman: KelvoroMFA key " << serial
        << " demands a new PIN; change it with: kelvoro-credman --change-pin --key=" << serial << '\n'
        << std::flush;
}

std::string deletionMayHaveHappened(std::uint64_t serialNumber) {
    return "the credential may have been deleted: list the key's credentials to see, with: kelvoro-credman "
           "--list-credentials --key=" +
           std::to_string(serialNumber);
}

void writeNoAnswer(std::ostream& out, std::uint64_t serialNumber, std::string_view detail, std::string_view mayHave) {
    out << "kelvoro-credman: KelvoroMFA key " << serialNumber << " gave no answer (" << outsideText(detail) << "); "
        << mayHave << '\n'
        << std::flush;
}
