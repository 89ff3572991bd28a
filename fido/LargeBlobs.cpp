// The large-blob array over libfido2: read whole, each credential's blob
// looked up by its largeBlobKey, entries no credential opens found and the
// array written without them.
#include "fido/LargeBlobs.h"

#include <cbor.h>
#include <fido.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "fido/Device.h"
#include "fido/Exception.h"
#include "fido/LibraryHandles.h"
#include "fido/PinCopy.h"

namespace Fido {

namespace {

constexpr std::size_t kChecksumLength = 16;
constexpr std::size_t kNonceLength = 12;
constexpr std::size_t kTagLength = 16;

// A buffer libfido2 allocated with malloc, wiped before it is freed: the
// array's entries are sealed, a blob's contents are not.
struct WipedFree {
    std::size_t length = 0;
    void operator()(unsigned char* data) const noexcept {
        OPENSSL_cleanse(data, length);
        std::free(data);
    }
};
using LibraryBuffer = std::unique_ptr<unsigned char, WipedFree>;

struct ItemFree {
    void operator()(cbor_item_t* item) const noexcept { cbor_decref(&item); }
};
using ItemPtr = std::unique_ptr<cbor_item_t, ItemFree>;

struct CipherFree {
    void operator()(EVP_CIPHER_CTX* ctx) const noexcept { EVP_CIPHER_CTX_free(ctx); }
};

// The serialized array (its CBOR, without the checksum), as libfido2 gives it.
class ArrayBytes {
public:
    explicit ArrayBytes(fido_dev_t* dev) {
        unsigned char* data = nullptr;
        std::size_t length = 0;
        const int r = fido_dev_largeblob_get_array(dev, &data, &length);
        buffer = LibraryBuffer(data, WipedFree{length});
        if (r != FIDO_OK) throwError("fido_dev_largeblob_get_array", r);
        if (data == nullptr) throw Exception("fido_dev_largeblob_get_array", "no array");
    }
    const unsigned char* data() const { return buffer.get(); }
    std::size_t size() const { return buffer.get_deleter().length; }

    std::vector<unsigned char> digest() const {
        std::vector<unsigned char> out(SHA256_DIGEST_LENGTH);
        SHA256(data(), size(), out.data());
        return out;
    }

private:
    LibraryBuffer buffer;
};

ItemPtr parsedArray(const ArrayBytes& bytes) {
    cbor_load_result result{};
    ItemPtr array(cbor_load(bytes.data(), bytes.size(), &result));
    if (!array || !cbor_isa_array(array.get()) || !cbor_array_is_definite(array.get()))
        throw Exception("fido_dev_largeblob_get_array", "not a CBOR array");
    return array;
}

const cbor_item_t* mapValue(const cbor_item_t* map, std::uint8_t key) {
    const std::size_t n = cbor_map_size(map);
    const cbor_pair* pairs = cbor_map_handle(map);
    for (std::size_t i = 0; i < n; ++i) {
        if (cbor_isa_uint(pairs[i].key) && cbor_get_int(pairs[i].key) == key) return pairs[i].value;
    }
    return nullptr;
}

// Whether `key` opens this entry, {1: ciphertext || tag, 2: nonce, 3:
// origSize}: AES-256-GCM with the associated data "blob" ||
// uint64LE(origSize). The contents are decrypted into a buffer that is wiped,
// and only the tag's verdict is kept.
bool opens(const cbor_item_t* entry, const LargeBlobKey& key) {
    if (key.size() != 32 || !cbor_isa_map(entry) || !cbor_map_is_definite(entry)) return false;
    const cbor_item_t* sealed = mapValue(entry, 1);
    const cbor_item_t* nonce = mapValue(entry, 2);
    const cbor_item_t* origSize = mapValue(entry, 3);
    if (sealed == nullptr || nonce == nullptr || origSize == nullptr || !cbor_isa_bytestring(sealed) ||
        !cbor_bytestring_is_definite(sealed) || !cbor_isa_bytestring(nonce) || !cbor_bytestring_is_definite(nonce) ||
        !cbor_isa_uint(origSize))
        return false;
    const std::size_t sealedLength = cbor_bytestring_length(sealed);
    if (sealedLength < kTagLength || cbor_bytestring_length(nonce) != kNonceLength) return false;
    const std::uint64_t size = cbor_get_int(origSize);
    unsigned char ad[12] = {'b', 'l', 'o', 'b'};
    for (int i = 0; i < 8; ++i) ad[4 + i] = static_cast<unsigned char>(size >> (8 * i));

    const std::size_t cipherLength = sealedLength - kTagLength;
    if (cipherLength > static_cast<std::size_t>(INT32_MAX)) return false;
    LargeBlobKey plain(cipherLength + 1);  // wiped as it goes
    unsigned char tag[kTagLength];
    std::copy_n(cbor_bytestring_handle(sealed) + cipherLength, kTagLength, tag);
    std::unique_ptr<EVP_CIPHER_CTX, CipherFree> ctx(EVP_CIPHER_CTX_new());
    int length = 0;
    int tail = 0;
    return ctx &&
           EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), cbor_bytestring_handle(nonce)) == 1 &&
           EVP_DecryptUpdate(ctx.get(), nullptr, &length, ad, sizeof ad) == 1 &&
           EVP_DecryptUpdate(ctx.get(), plain.data(), &length, cbor_bytestring_handle(sealed),
                             static_cast<int>(cipherLength)) == 1 &&
           EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagLength, tag) == 1 &&
           EVP_DecryptFinal_ex(ctx.get(), plain.data() + length, &tail) == 1;
}

std::uint64_t encodedSize(const cbor_item_t* item) {
    unsigned char* out = nullptr;
    std::size_t room = 0;
    const std::size_t length = cbor_serialize_alloc(item, &out, &room);
    const LibraryBuffer owned(out, WipedFree{room});
    return length;
}

LargeBlobCheck check(const ArrayBytes& bytes, const std::vector<Credential>& credentials) {
    const ItemPtr array = parsedArray(bytes);
    LargeBlobCheck out;
    out.arrayBytes = bytes.size() + kChecksumLength;
    out.entries = cbor_array_size(array.get());
    out.digest = bytes.digest();
    cbor_item_t** entries = cbor_array_handle(array.get());
    for (std::size_t i = 0; i < out.entries; ++i) {
        const bool owned = std::any_of(credentials.begin(), credentials.end(),
                                       [&](const Credential& c) { return opens(entries[i], c.largeBlobKey); });
        if (!owned) out.orphans.push_back({i, encodedSize(entries[i])});
    }
    return out;
}

}  // namespace

LargeBlobArray readLargeBlobs(const Device& device, const std::vector<Credential>& credentials) {
    fido_dev_t* dev = device.handle.get();
    OpenKey key(dev);
    LargeBlobArray out;
    out.bytes = ArrayBytes(dev).size() + kChecksumLength;
    for (const Credential& credential : credentials) {
        if (credential.largeBlobKey.empty()) {
            out.blobBytes.emplace_back();
            continue;
        }
        unsigned char* data = nullptr;
        std::size_t length = 0;
        const int r =
            fido_dev_largeblob_get(dev, credential.largeBlobKey.data(), credential.largeBlobKey.size(), &data, &length);
        const LibraryBuffer contents(data, WipedFree{length});
        if (r == FIDO_ERR_NOTFOUND) {
            out.blobBytes.emplace_back();
            continue;
        }
        if (r != FIDO_OK) throwError("fido_dev_largeblob_get", r);
        out.blobBytes.emplace_back(length);
    }
    return out;
}

LargeBlobCheck findOrphans(const Device& device, const std::vector<Credential>& credentials) {
    fido_dev_t* dev = device.handle.get();
    OpenKey key(dev);
    return check(ArrayBytes(dev), credentials);
}

bool writeWithoutOrphans(const Device& device, const LargeBlobCheck& seen, std::string_view pin, bool& writeSent) {
    writeSent = false;
    const PinCopy pinCopy(pin, "fido_dev_largeblob_set_array");
    fido_dev_t* dev = device.handle.get();
    OpenKey key(dev);
    const ArrayBytes bytes(dev);
    if (bytes.digest() != seen.digest) return false;
    const ItemPtr array = parsedArray(bytes);
    ItemPtr kept(cbor_new_definite_array(seen.entries));
    if (!kept) throw Exception("cbor_new_definite_array", "unable to allocate memory");
    cbor_item_t** entries = cbor_array_handle(array.get());
    std::size_t next = 0;
    for (std::size_t i = 0; i < cbor_array_size(array.get()); ++i) {
        if (next < seen.orphans.size() && seen.orphans[next].index == i) {
            ++next;
            continue;
        }
        if (!cbor_array_push(kept.get(), entries[i])) throw Exception("cbor_array_push", "unable to allocate memory");
    }
    unsigned char* out = nullptr;
    std::size_t room = 0;
    const std::size_t length = cbor_serialize_alloc(kept.get(), &out, &room);
    const LibraryBuffer serialized(out, WipedFree{room});
    if (length == 0) throw Exception("cbor_serialize_alloc", "unable to allocate memory");
    writeSent = true;
    const int r = fido_dev_largeblob_set_array(dev, serialized.get(), length, pinCopy.c_str());
    if (r != FIDO_OK) throwError("fido_dev_largeblob_set_array", r);
    return true;
}

}  // namespace Fido
