// authenticatorLargeBlobs (0x0C) of a simulated key: the array read and
// written in fragments, checked by its checksum, written only with a token
// that has the large-blob-write permission; and the sealing of entries that
// scenarios plant and tests open.
#include "sim/LargeBlob.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <memory>
#include <stdexcept>

#include "sim/Authenticator.h"
#include "sim/Cbor.h"
#include "sim/CtapStatus.h"
#include "sim/PinProtocol.h"

namespace sim {

namespace {

// Beside the statuses every command family answers (sim/CtapStatus.h).
constexpr std::uint8_t kInvalidSeq = 0x04;
constexpr std::uint8_t kLargeBlobStorageFull = 0x3B;
constexpr std::uint8_t kIntegrityFailure = 0x3C;

constexpr std::size_t kChecksumLength = 16;
constexpr std::size_t kNonceLength = 12;
constexpr std::size_t kTagLength = 16;

struct CipherFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherPtr = std::unique_ptr<EVP_CIPHER_CTX, CipherFree>;
Bytes checksum(const std::uint8_t* data, std::size_t length) {
    Bytes digest = sha256(data, length);
    digest.resize(kChecksumLength);
    return digest;
}

Bytes associatedData(std::uint64_t origSize) {
    Bytes ad{'b', 'l', 'o', 'b'};
    for (int i = 0; i < 8; ++i) ad.push_back(static_cast<std::uint8_t>(origSize >> (8 * i)));
    return ad;
}

// Raw DEFLATE (RFC 1951), as CTAP 2.1 asks.
Bytes deflated(const std::string& contents) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("simulated key: deflateInit2");
    Bytes out(deflateBound(&stream, contents.size()));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(contents.data()));
    stream.avail_in = static_cast<uInt>(contents.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int r = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (r != Z_STREAM_END) throw std::runtime_error("simulated key: deflate");
    return out;
}

std::optional<std::string> inflated(const Bytes& data, std::uint64_t origSize) {
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return std::nullopt;
    std::string out(origSize, '\0');
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int r = inflate(&stream, Z_FINISH);
    const bool whole = r == Z_STREAM_END && stream.total_out == origSize;
    inflateEnd(&stream);
    if (!whole) return std::nullopt;
    return out;
}

}  // namespace

Bytes serializedLargeBlobArray(const std::vector<Bytes>& entries) {
    std::vector<cbor::Item> items;
    for (const Bytes& entry : entries) {
        cbor::Item item = cbor::decode(entry.data(), entry.size());
        if (!item) throw std::runtime_error("simulated key: a large-blob entry that is not CBOR");
        items.push_back(std::move(item));
    }
    const cbor::Item array = cbor::array(std::move(items));
    Bytes out = cbor::encode(array.get());
    const Bytes sum = checksum(out.data(), out.size());
    out.insert(out.end(), sum.begin(), sum.end());
    return out;
}

Bytes sealedLargeBlob(const Bytes& key, const std::string& contents) {
    if (key.size() != 32) throw std::runtime_error("simulated key: a largeBlobKey has 32 bytes");
    const Bytes plain = deflated(contents);
    const Bytes nonce = randomBytes(kNonceLength);
    const Bytes ad = associatedData(contents.size());
    CipherPtr ctx(EVP_CIPHER_CTX_new());
    Bytes sealed(plain.size() + kTagLength);
    int length = 0;
    int tail = 0;
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce.data()) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &length, ad.data(), static_cast<int>(ad.size())) != 1 ||
        EVP_EncryptUpdate(ctx.get(), sealed.data(), &length, plain.data(), static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), sealed.data() + length, &tail) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagLength, sealed.data() + plain.size()) != 1)
        throw std::runtime_error("simulated key: AES-256-GCM");
    cbor::Map entry;
    entry.add(1, cbor::bytes(sealed))
        .add(2, cbor::bytes(nonce))
        .add(3, cbor::integer(static_cast<std::int64_t>(contents.size())));
    const cbor::Item item = entry.build();
    return cbor::encode(item.get());
}

std::optional<std::vector<Bytes>> largeBlobEntries(const Bytes& serialized) {
    if (serialized.size() < kChecksumLength + 1) return std::nullopt;
    const std::size_t body = serialized.size() - kChecksumLength;
    if (checksum(serialized.data(), body) !=
        Bytes(serialized.begin() + static_cast<std::ptrdiff_t>(body), serialized.end()))
        return std::nullopt;
    const cbor::Item array = cbor::decode(serialized.data(), body);
    if (!array || !cbor_isa_array(array.get())) return std::nullopt;
    std::vector<Bytes> entries;
    cbor_item_t** items = cbor_array_handle(array.get());
    for (std::size_t i = 0; i < cbor_array_size(array.get()); ++i) entries.push_back(cbor::encode(items[i]));
    return entries;
}

std::optional<std::string> openedLargeBlob(const Bytes& entry, const Bytes& key) {
    const cbor::Item item = cbor::decode(entry.data(), entry.size());
    if (!item || !cbor_isa_map(item.get()) || key.size() != 32) return std::nullopt;
    const auto sealed = cbor::asBytes(cbor::find(item.get(), 1));
    const auto nonce = cbor::asBytes(cbor::find(item.get(), 2));
    const auto origSize = cbor::asUnsigned(cbor::find(item.get(), 3));
    if (!sealed || !nonce || !origSize || sealed->size() < kTagLength || nonce->size() != kNonceLength)
        return std::nullopt;
    const Bytes ad = associatedData(*origSize);
    const std::size_t cipherLength = sealed->size() - kTagLength;
    Bytes plain(cipherLength + 1);
    Bytes tag(sealed->begin() + static_cast<std::ptrdiff_t>(cipherLength), sealed->end());
    CipherPtr ctx(EVP_CIPHER_CTX_new());
    int length = 0;
    int tail = 0;
    const bool opened =
        ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce->data()) == 1 &&
        EVP_DecryptUpdate(ctx.get(), nullptr, &length, ad.data(), static_cast<int>(ad.size())) == 1 &&
        EVP_DecryptUpdate(ctx.get(), plain.data(), &length, sealed->data(), static_cast<int>(cipherLength)) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagLength, tag.data()) == 1 &&
        EVP_DecryptFinal_ex(ctx.get(), plain.data() + length, &tail) == 1;
    if (!opened) return std::nullopt;
    plain.resize(cipherLength);
    return inflated(plain, *origSize);
}

Bytes Authenticator::emptyLargeBlobArray() { return serializedLargeBlobArray({}); }

// Parameters: 0x01 get (how many bytes), 0x02 set (a fragment), 0x03 offset,
// 0x04 length (the whole array's, with the first fragment), 0x05
// pinUvAuthParam, 0x06 pinUvAuthProtocol.
Bytes Authenticator::largeBlobs(const cbor_item_t* params) {
    if (!offersLargeBlobs()) return status(kInvalidCommand);
    const cbor_item_t* getItem = cbor::find(params, 0x01);
    const cbor_item_t* setItem = cbor::find(params, 0x02);
    const cbor_item_t* offsetItem = cbor::find(params, 0x03);
    const cbor_item_t* lengthItem = cbor::find(params, 0x04);
    if ((getItem == nullptr) == (setItem == nullptr)) return status(kInvalidParameter);
    if (offsetItem == nullptr) return status(kMissingParameter);
    const auto offset = cbor::asUnsigned(offsetItem);
    if (!offset) return status(kCborUnexpectedType);
    const std::size_t maxFragment = kMaxMsgSize - 64;

    if (getItem != nullptr) {
        count(stats.subcommands, "largeBlobs.get");
        if (lengthItem != nullptr) return status(kInvalidParameter);
        const auto wanted = cbor::asUnsigned(getItem);
        if (!wanted) return status(kCborUnexpectedType);
        if (*wanted > maxFragment) return status(kInvalidLength);
        if (*offset > blobArray.size()) return status(kInvalidParameter);
        if (*offset == 0 && ++blobArrayReads == config.faults.largeBlobArrayChangesBeforeRead) {
            if (auto entries = largeBlobEntries(blobArray)) {
                entries->push_back(sealedLargeBlob(randomBytes(32), "written by another program"));
                blobArray = serializedLargeBlobArray(*entries);
            }
        }
        const std::size_t from = static_cast<std::size_t>(*offset);
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(*wanted), blobArray.size() - from);
        cbor::Map answer;
        answer.add(0x01, cbor::bytes(blobArray.data() + from, n));
        Bytes out{kOk};
        const cbor::Item item = answer.build();
        const Bytes body = cbor::encode(item.get());
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }

    count(stats.subcommands, "largeBlobs.set");
    const auto fragment = cbor::asBytes(setItem);
    if (!fragment) return status(kCborUnexpectedType);
    if (fragment->size() > maxFragment) return status(kInvalidLength);
    if (*offset == 0) {
        if (lengthItem == nullptr) return status(kInvalidParameter);
        const auto total = cbor::asUnsigned(lengthItem);
        if (!total) return status(kCborUnexpectedType);
        if (*total > config.maxSerializedLargeBlobArray) return status(kLargeBlobStorageFull);
        if (*total < kChecksumLength + 1) return status(kInvalidParameter);
        expectedBlobLength = static_cast<std::size_t>(*total);
        pendingBlobArray.clear();
        writingBlobArray = true;
    } else if (lengthItem != nullptr) {
        return status(kInvalidParameter);
    }
    if (!writingBlobArray || *offset != pendingBlobArray.size()) return status(kInvalidSeq);

    // A key with a PIN takes a fragment only under a token with the
    // large-blob-write permission: pinUvAuthParam = authenticate(token,
    // 32 x 0xff || 0x0c 0x00 || uint32LE(offset) || SHA-256(fragment)).
    if (pinHash) {
        const auto offsetByte = [&](int i) { return static_cast<std::uint8_t>(*offset >> (8 * i)); };
        const Bytes message = signedMessage(
            32, {0x0c, 0x00, offsetByte(0), offsetByte(1), offsetByte(2), offsetByte(3)}, sha256(*fragment));
        if (const auto error = authParamStatus(params, 0x06, 0x05, message)) return status(error);
        if (!(token->permissions & kPermLargeBlobWrite)) return status(kPinAuthInvalid);
    }
    if (pendingBlobArray.size() + fragment->size() > expectedBlobLength) return status(kInvalidParameter);
    pendingBlobArray.insert(pendingBlobArray.end(), fragment->begin(), fragment->end());
    if (pendingBlobArray.size() < expectedBlobLength) return status(kOk);

    writingBlobArray = false;
    const std::size_t body = pendingBlobArray.size() - kChecksumLength;
    const Bytes sum = checksum(pendingBlobArray.data(), body);
    const bool whole = CRYPTO_memcmp(sum.data(), pendingBlobArray.data() + body, kChecksumLength) == 0;
    if (!whole) {
        pendingBlobArray.clear();
        return status(kIntegrityFailure);
    }
    blobArray = std::move(pendingBlobArray);
    pendingBlobArray.clear();
    ++stats.largeBlobWrites;
    return status(kOk);
}

}  // namespace sim
