#include "ui/LargeBlobNotice.h"

void writeLargeBlobStayed(std::ostream& out, std::uint64_t serialNumber, bool answered, const std::string& why) {
    const std::string serial = std::to_string(serialNumber);
    out << "kelvoro-credman: KelvoroMFA key " << serial << ": the credential was deleted, but "
        << (answered ? "its large blob stayed on the key ("
                     : "the removal of its large blob got no answer and may "
                       "not have been made (")
        << why << "); " << (answered ? "remove it" : "find out and remove it")
        << " with: kelvoro-credman --clean-large-blobs --key=" << serial << '\n'
        << std::flush;
}
