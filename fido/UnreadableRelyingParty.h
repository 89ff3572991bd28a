#pragma once
// A relying party whose credentials a listing could not read.
#include <cstdint>
#include <string>
#include <vector>

namespace Fido {

// A relying party the key listed whose credentials the listing left out.
struct UnreadableRelyingParty {
    enum class Reason : std::uint8_t {
        // The ID the key returned does not hash to the rpIDHash it returned:
        // the key keeps a shortened ID (CTAP 2.1 allows it for an ID longer
        // than 32 bytes), and libfido2 asks for the credentials by the hash
        // of the ID it is given.
        ShortenedId,
        // The key answered FIDO_ERR_NO_CREDENTIALS when asked for the
        // credentials of a relying party it had just listed.
        NoCredentialsAnswered,
    };

    std::string rpId;                     // as the key returned it; outside text
    std::vector<unsigned char> rpIdHash;  // as the key returned it (32 bytes from a key that keeps to CTAP)
    Reason reason = Reason::ShortenedId;
};

}  // namespace Fido
