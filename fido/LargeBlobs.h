#pragma once
// A key's large-blob array (CTAP 2.1 authenticatorLargeBlobs) as far as the
// program deals with it: what each credential keeps there, which entries no
// credential on the key can open, and writing the array without them. A
// blob's contents may be a secret: they are never kept or shown, and every
// buffer that held them is wiped.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "fido/Credential.h"

namespace Fido {

class Device;

// The array as libfido2 reads it: one CBOR array. libfido2 checks the key's
// checksum and takes an array whose checksum fails for an empty one, as CTAP
// 2.1 tells a platform to.
struct LargeBlobArray {
    // The array's size on the key: its CBOR and the 16-byte checksum.
    std::uint64_t bytes = 0;
    // Per credential given, in their order: the size of its blob's contents
    // where it has one; none where it has none or no largeBlobKey.
    std::vector<std::optional<std::uint64_t>> blobBytes;
};

// One entry of the array that none of the credentials given opens.
struct OrphanEntry {
    std::size_t index = 0;    // its place in the array, from 0
    std::uint64_t bytes = 0;  // its encoded size in the array
};

struct LargeBlobCheck {
    std::uint64_t arrayBytes = 0;  // as LargeBlobArray::bytes
    std::size_t entries = 0;
    std::vector<OrphanEntry> orphans;
    std::vector<unsigned char> digest;  // SHA-256 of the array read, to tell it again
};

// Reads the array and each blob of these credentials (fido_dev_largeblob_get
// per credential with a largeBlobKey); needs no PIN. Opens the key once.
LargeBlobArray readLargeBlobs(const Device& device, const std::vector<Credential>& credentials);

// Reads the array and finds the entries none of these credentials' keys opens
// (AES-256-GCM under the largeBlobKey, as CTAP 2.1 seals them).
LargeBlobCheck findOrphans(const Device& device, const std::vector<Credential>& credentials);

// Writes the array without the entries of `orphans`, in one write
// (fido_dev_largeblob_set_array) with a token that has the large-blob-write
// permission. The array is read again first: when it is no longer the one
// `check` saw, nothing is written and the result is false. `writeSent` is
// set once the write's first request is about to go out: a failure before
// that wrote nothing.
bool writeWithoutOrphans(const Device& device, const LargeBlobCheck& check, std::string_view pin, bool& writeSent);

}  // namespace Fido
