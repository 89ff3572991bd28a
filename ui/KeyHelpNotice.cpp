#include "ui/KeyHelpNotice.h"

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
