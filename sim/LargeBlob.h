#pragma once
// The large-blob array of a simulated key (CTAP 2.1 authenticatorLargeBlobs):
// its serialized form, a CBOR array followed by LEFT(SHA-256(array), 16), and
// the entries a platform seals into it, each a map {1: ciphertext || tag,
// 2: nonce, 3: origSize}, the contents deflate-compressed and encrypted with
// AES-256-GCM under one credential's largeBlobKey, with the associated data
// "blob" || uint64LE(origSize).
#include <optional>
#include <string>
#include <vector>

#include "sim/Key.h"

namespace sim {

// The bytes of the serialized array holding these encoded entries, checksum
// included.
Bytes serializedLargeBlobArray(const std::vector<Bytes>& entries);

// One entry, encoded: the contents compressed and sealed under `key` (32 bytes).
Bytes sealedLargeBlob(const Bytes& key, const std::string& contents);

// The encoded entries of a serialized array; none when its checksum fails or
// it is not a CBOR array.
std::optional<std::vector<Bytes>> largeBlobEntries(const Bytes& serialized);

// The contents of an encoded entry where `key` opens it; none otherwise.
std::optional<std::string> openedLargeBlob(const Bytes& entry, const Bytes& key);

}  // namespace sim
