// Reading a key's discoverable credentials through CTAP2 credential
// management, relying party by relying party.
//
// Where libfido2 can keep a PIN/UV auth token on the device object
// (fido_dev_get_puat), the listing takes one token with the credential
// management permission and reads everything with it: one key agreement and
// one token in all. Otherwise every call is given the PIN and takes a token
// of its own.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <fido.h>
#include <fido/credman.h>
#include <openssl/sha.h>

#include "fido/Credential.h"
#include "fido/CredentialInventory.h"
#include "fido/Device.h"
#include "fido/Exception.h"
#include "fido/LibraryHandles.h"
#include "fido/LibraryText.h"
#include "fido/PinCopy.h"

namespace Fido {

namespace {

struct MetadataFree {
    void operator()(fido_credman_metadata_t* metadata) const noexcept { fido_credman_metadata_free(&metadata); }
};
using MetadataPtr = std::unique_ptr<fido_credman_metadata_t, MetadataFree>;

using Reason = UnreadableRelyingParty::Reason;

std::vector<unsigned char> rpIdHashAt(const fido_credman_rp_t* rps, std::size_t i) {
    const unsigned char* hash = fido_credman_rp_id_hash_ptr(rps, i);
    if (hash == nullptr) return {};
    return {hash, hash + fido_credman_rp_id_hash_len(rps, i)};
}

// Whether the key's rpIDHash is the SHA-256 of the ID it returned, as it is
// of the full ID libfido2 hashes to ask for the credentials. A key that gave
// no hash is taken at its word.
bool hashMatchesId(const std::string& rpId, const std::vector<unsigned char>& rpIdHash) {
    if (rpIdHash.empty()) return true;
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(rpId.data()), rpId.size(), digest);
    return std::equal(rpIdHash.begin(), rpIdHash.end(), std::begin(digest), std::end(digest));
}

// Whether the relying party the key listed is the one with this full ID: its
// rpIDHash is the ID's SHA-256. A key that gave no hash is matched by the ID
// it returned.
bool isRelyingParty(const std::string& fullId, const std::string& rpId, const std::vector<unsigned char>& rpIdHash) {
    if (rpIdHash.empty()) return rpId == fullId;
    return hashMatchesId(fullId, rpIdHash);
}

CredentialMetadata readMetadata(fido_dev_t* dev, const char* pin) {
    MetadataPtr metadata(fido_credman_metadata_new());
    if (!metadata) throw Exception("fido_credman_metadata_new", "unable to allocate memory");
    const int r = fido_credman_get_dev_metadata(dev, metadata.get(), pin);
    if (r != FIDO_OK) throwError("fido_credman_get_dev_metadata", r);
    return {fido_credman_rk_existing(metadata.get()), fido_credman_rk_remaining(metadata.get())};
}

// The relying parties, then each one's credentials; a relying party whose
// credentials cannot be asked for by its ID is skipped and named. `pin` goes
// to every call; nullptr when the device object holds a token, which the
// calls then use.
void readCredentials(const Device& device, const char* pin, const std::optional<std::string>& fullRpId,
                     CredentialInventory& inventory) {
    fido_dev_t* dev = device.handle.get();
    RpListPtr rps(fido_credman_rp_new());
    if (!rps) throw Exception("fido_credman_rp_new", "unable to allocate memory");
    int r = fido_credman_get_dev_rp(dev, rps.get(), pin);
    if (r == FIDO_ERR_NO_CREDENTIALS) return;
    if (r != FIDO_OK) throwError("fido_credman_get_dev_rp", r);

    const std::size_t rpCount = fido_credman_rp_count(rps.get());
    RkListPtr rks(fido_credman_rk_new());
    if (!rks) throw Exception("fido_credman_rk_new", "unable to allocate memory");

    for (std::size_t i = 0; i < rpCount; ++i) {
        std::string rpId = orEmpty(fido_credman_rp_id(rps.get(), i));
        std::vector<unsigned char> rpIdHash = rpIdHashAt(rps.get(), i);
        if (fullRpId) {
            // Asked for by the full ID, which libfido2 hashes as the key did.
            if (!isRelyingParty(*fullRpId, rpId, rpIdHash)) continue;
            inventory.relyingPartyFound = true;
            rpId = *fullRpId;
        } else if (!hashMatchesId(rpId, rpIdHash)) {
            // libfido2 asks by the hash of the ID it is given: for a shortened
            // ID that is no relying party the key holds.
            inventory.unreadable.push_back({std::move(rpId), std::move(rpIdHash), Reason::ShortenedId});
            continue;
        }
        r = fido_credman_get_dev_rk(dev, rpId.c_str(), rks.get(), pin);
        if (r == FIDO_ERR_NO_CREDENTIALS) {
            inventory.unreadable.push_back({std::move(rpId), std::move(rpIdHash), Reason::NoCredentialsAnswered});
            continue;
        }
        if (r != FIDO_OK) throwError("fido_credman_get_dev_rk", r);
        const std::string rpName = orEmpty(fido_credman_rp_name(rps.get(), i));
        for (std::size_t k = 0; k < fido_credman_rk_count(rks.get()); ++k)
            inventory.credentials.emplace_back(device, fido_credman_rk(rks.get(), k), rpId, rpName);
    }
}

// Whether the metadata must be asked for before the credentials: the key's
// authenticatorGetInfo did not give the room left (remainingDiscoverable-
// Credentials, 0x14; a CTAP 2.0 key has none).
bool metadataFirst(const Device& device, bool withMetadata) { return withMetadata && device.credentialSlotsLeft < 0; }

CredentialInventory readAll(const Device& device, const char* pin, bool withMetadata,
                            const std::optional<std::string>& fullRpId) {
    CredentialInventory inventory;
    if (metadataFirst(device, withMetadata)) inventory.metadata = readMetadata(device.handle.get(), pin);
    readCredentials(device, pin, fullRpId, inventory);
    if (withMetadata && !inventory.metadata) {
        // The room left is getInfo's; the count held is the credentials
        // listed, unless a relying party's could not be read or only one
        // relying party was read: then only the metadata knows it.
        if (inventory.unreadable.empty() && !fullRpId) {
            inventory.metadata = CredentialMetadata{inventory.credentials.size(),
                                                    static_cast<std::uint64_t>(device.credentialSlotsLeft)};
        } else {
            inventory.metadata = readMetadata(device.handle.get(), pin);
        }
    }
    return inventory;
}

}  // namespace

#ifdef KELVORO_HAVE_FIDO_PUAT

CredentialInventory Device::readInventory(std::string_view pin, bool withMetadata,
                                          const std::optional<std::string>& rpId) const {
    // Released in reverse order on every way out: the lists, the token (which
    // libfido2 overwrites as it lets it go), the key is closed, then the PIN's
    // copy is overwritten. The device object is shared with the deletion,
    // which must take its own token from the PIN typed to confirm it: a token
    // left on the object would be used instead.
    const PinCopy pinCopy(pin, "fido_dev_get_puat");
    OpenKey key(handle.get());
    const HeldToken token(handle.get());

    const int r = fido_dev_get_puat(handle.get(), FIDO_PUAT_CREDMAN, nullptr, pinCopy.c_str());
    if (r != FIDO_OK) throwError("fido_dev_get_puat", r);
    return readAll(*this, nullptr, withMetadata, rpId);
}

#else

CredentialInventory Device::readInventory(std::string_view pin, bool withMetadata,
                                          const std::optional<std::string>& rpId) const {
    // Released in reverse order on every way out: the lists, the key is
    // closed, then the PIN's copy is overwritten.
    const PinCopy pinCopy(
        pin, metadataFirst(*this, withMetadata) ? "fido_credman_get_dev_metadata" : "fido_credman_get_dev_rp");
    OpenKey key(handle.get());
    return readAll(*this, pinCopy.c_str(), withMetadata, rpId);
}

#endif

std::vector<Credential> Device::getCredentials(std::string_view pin,
                                               std::vector<UnreadableRelyingParty>& unreadable) const {
    CredentialInventory inventory = readInventory(pin, false);
    unreadable = std::move(inventory.unreadable);
    return std::move(inventory.credentials);
}

std::vector<Credential> Device::getCredentials(std::string_view pin) const {
    std::vector<UnreadableRelyingParty> unreadable;
    return getCredentials(pin, unreadable);
}

}  // namespace Fido
