/*
 * Derives a shared secret from a peer's P-256 point, then encrypts, decrypts and authenticates
 * bytes with it through OpenSSL. EcKeyPair::ecdh yields the raw value Z, sharedSecret turns it
 * into 32 or 64 bytes depending on the version, and the other PinProtocol methods each take their
 * own part of those bytes. The caller carries the secret from call to call, since PinProtocol
 * holds nothing but its version. A malformed point or ciphertext comes back as nullopt, while
 * failures reported through fail() throw std::runtime_error.
 */
#include "sim/PinProtocol.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/kdf.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>

#include <cstring>
#include <stdexcept>

namespace sim {

namespace {
// These deleters let unique_ptr release OpenSSL objects on early returns and when fail() throws.
struct CtxFree {
    void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CipherFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
struct BuildFree {
    void operator()(OSSL_PARAM_BLD* bld) const { OSSL_PARAM_BLD_free(bld); }
};
struct ParamFree {
    void operator()(OSSL_PARAM* params) const { OSSL_PARAM_free(params); }
};

[[noreturn]] void fail(const char* what) { throw std::runtime_error(std::string("simulated key crypto: ") + what); }

// Always gives 32 bytes. The label goes in without its terminating zero, and both sides must use
// the same label bytes or their keys differ.
Bytes hkdf(const Bytes& ikm, const char* info) {
    std::unique_ptr<EVP_PKEY_CTX, CtxFree> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr));
    const std::uint8_t salt[32] = {};
    Bytes out(32);
    std::size_t length = out.size();
    // The derive calls can return negative values as well as 0 on failure, hence the <= 0 tests.
    // Init has to come first, because the setters work on a context already prepared for
    // derivation.
    if (!ctx || EVP_PKEY_derive_init(ctx.get()) <= 0 || EVP_PKEY_CTX_set_hkdf_md(ctx.get(), EVP_sha256()) <= 0 ||
        EVP_PKEY_CTX_set1_hkdf_salt(ctx.get(), salt, sizeof salt) <= 0 ||
        EVP_PKEY_CTX_set1_hkdf_key(ctx.get(), ikm.data(), static_cast<int>(ikm.size())) <= 0 ||
        EVP_PKEY_CTX_add1_hkdf_info(ctx.get(), reinterpret_cast<const unsigned char*>(info),
                                    static_cast<int>(std::strlen(info))) <= 0 ||
        EVP_PKEY_derive(ctx.get(), out.data(), &length) <= 0 || length != out.size())
        fail("HKDF");
    return out;
}

Bytes hmacSha256(const std::uint8_t* key, std::size_t keyLength, const Bytes& message) {
    Bytes out(32);
    unsigned int length = 0;
    if (HMAC(EVP_sha256(), key, static_cast<int>(keyLength), message.data(), message.size(), out.data(), &length) ==
            nullptr ||
        length != 32)
        fail("HMAC");
    return out;
}

// AES-256-CBC without padding; the input is a whole number of blocks.
Bytes aesCbc(bool encrypt, const std::uint8_t* key, const std::uint8_t* iv, const std::uint8_t* in,
             std::size_t length) {
    std::unique_ptr<EVP_CIPHER_CTX, CipherFree> ctx(EVP_CIPHER_CTX_new());
    // EVP_CipherUpdate may need room for up to a block more than its input, so one spare block is
    // allocated and trimmed off below.
    Bytes out(length + 16);
    int n = 0;
    int tail = 0;
    // Padding is switched off after init and before any data. The final call then fails on a
    // partial block, so a 20-byte input throws instead of being padded.
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key, iv, encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1 ||
        EVP_CipherUpdate(ctx.get(), out.data(), &n, in, static_cast<int>(length)) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), out.data() + n, &tail) != 1)
        fail("AES-256-CBC");
    out.resize(static_cast<std::size_t>(n + tail));
    return out;
}
}  // namespace

Bytes sha256(const std::uint8_t* data, std::size_t length) {
    Bytes out(32);
    unsigned int n = 0;
    if (EVP_Digest(data, length, out.data(), &n, EVP_sha256(), nullptr) != 1 || n != 32) fail("SHA-256");
    return out;
}

Bytes randomBytes(std::size_t length) {
    Bytes out(length);
    if (length && RAND_bytes(out.data(), static_cast<int>(length)) != 1) fail("RAND_bytes");
    return out;
}

EcKeyPair::EcKeyPair() {
    key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    if (key == nullptr) fail("P-256 key generation");
    std::uint8_t point[65];
    std::size_t length = 0;
    // The uncompressed point is 65 bytes: the marker 0x04, X at offset 1 and Y at offset 33.
    if (EVP_PKEY_get_octet_string_param(key, OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point, &length) != 1 ||
        length != 65 || point[0] != 0x04) {
        // A constructor that throws never gets its destructor run, so the key must be freed by
        // hand here.
        EVP_PKEY_free(key);
        fail("P-256 public point");
    }
    std::memcpy(publicX.data(), point + 1, 32);
    std::memcpy(publicY.data(), point + 33, 32);
}

EcKeyPair::~EcKeyPair() { EVP_PKEY_free(key); }

// The EVP_PKEY has one owner. Clearing the source pointer prevents a double free, and the source's
// destructor then frees null, which OpenSSL permits.
EcKeyPair::EcKeyPair(EcKeyPair&& other) noexcept : key(other.key), publicX(other.publicX), publicY(other.publicY) {
    other.key = nullptr;
}

EcKeyPair& EcKeyPair::operator=(EcKeyPair&& other) noexcept {
    // Without this test, self-assignment would free the key and then lose the pointer to it.
    if (this != &other) {
        EVP_PKEY_free(key);
        key = other.key;
        other.key = nullptr;
        publicX = other.publicX;
        publicY = other.publicY;
    }
    return *this;
}

std::optional<Bytes> EcKeyPair::ecdh(const Bytes& peerX, const Bytes& peerY) const {
    // Coordinates must come at full width: one sent as 31 bytes, its leading zero dropped, is
    // refused.
    if (peerX.size() != 32 || peerY.size() != 32) return std::nullopt;
    std::uint8_t point[65];
    point[0] = 0x04;
    std::memcpy(point + 1, peerX.data(), 32);
    std::memcpy(point + 33, peerY.data(), 32);

    std::unique_ptr<OSSL_PARAM_BLD, BuildFree> build(OSSL_PARAM_BLD_new());
    if (!build || OSSL_PARAM_BLD_push_utf8_string(build.get(), OSSL_PKEY_PARAM_GROUP_NAME, "prime256v1", 0) != 1 ||
        OSSL_PARAM_BLD_push_octet_string(build.get(), OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point) != 1)
        fail("OSSL_PARAM_BLD");
    std::unique_ptr<OSSL_PARAM, ParamFree> params(OSSL_PARAM_BLD_to_param(build.get()));
    std::unique_ptr<EVP_PKEY_CTX, CtxFree> fromData(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    if (!params || !fromData || EVP_PKEY_fromdata_init(fromData.get()) != 1) fail("EVP_PKEY_fromdata_init");
    EVP_PKEY* rawPeer = nullptr;
    // Decoding the point checks that it lies on the curve.
    if (EVP_PKEY_fromdata(fromData.get(), &rawPeer, EVP_PKEY_PUBLIC_KEY, params.get()) != 1) return std::nullopt;
    std::unique_ptr<EVP_PKEY, KeyFree> peer(rawPeer);

    std::unique_ptr<EVP_PKEY_CTX, CtxFree> derive(EVP_PKEY_CTX_new(key, nullptr));
    std::size_t length = 0;
    // Calling derive with a null buffer only asks for the size, which is 32 for the X coordinate
    // on P-256.
    if (!derive || EVP_PKEY_derive_init(derive.get()) != 1 || EVP_PKEY_derive_set_peer(derive.get(), peer.get()) != 1 ||
        EVP_PKEY_derive(derive.get(), nullptr, &length) != 1 || length != 32)
        return std::nullopt;
    Bytes z(length);
    if (EVP_PKEY_derive(derive.get(), z.data(), &length) != 1) return std::nullopt;
    return z;
}

std::optional<Bytes> PinProtocol::sharedSecret(const EcKeyPair& own, const Bytes& peerX, const Bytes& peerY) const {
    auto z = own.ecdh(peerX, peerY);
    if (!z) return std::nullopt;
    Bytes secret;
    if (version == 1) {
        secret = sha256(*z);
    } else {
        // The order matters: bytes 0 to 31 are the HMAC key that authenticate uses, and bytes 32
        // to 63 are the AES key that encrypt and decrypt reach at offset 32.
        secret = hkdf(*z, "CTAP2 HMAC key");
        const Bytes aes = hkdf(*z, "CTAP2 AES key");
        secret.insert(secret.end(), aes.begin(), aes.end());
    }
    OPENSSL_cleanse(z->data(), z->size());
    return secret;
}

Bytes PinProtocol::encrypt(const Bytes& secret, const Bytes& plaintext) const {
    if (version == 1) {
        const std::uint8_t iv[16] = {};
        return aesCbc(true, secret.data(), iv, plaintext.data(), plaintext.size());
    }
    // The random IV leads the output, so 32 bytes of plaintext become 48. The plaintext must be
    // whole blocks, and the secret must be the 64-byte form, whose length is not checked here.
    Bytes out = randomBytes(16);
    const Bytes body = aesCbc(true, secret.data() + 32, out.data(), plaintext.data(), plaintext.size());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::optional<Bytes> PinProtocol::decrypt(const Bytes& secret, const Bytes& ciphertext) const {
    if (ciphertext.size() % 16 != 0) return std::nullopt;
    if (version == 1) {
        const std::uint8_t iv[16] = {};
        return aesCbc(false, secret.data(), iv, ciphertext.data(), ciphertext.size());
    }
    // Having passed the multiple-of-16 test, only an empty ciphertext is caught here. It has no
    // IV, and the subtraction below would wrap around.
    if (ciphertext.size() < 16) return std::nullopt;
    return aesCbc(false, secret.data() + 32, ciphertext.data(), ciphertext.data() + 16, ciphertext.size() - 16);
}

Bytes PinProtocol::authenticate(const Bytes& key, const Bytes& message) const {
    // Protocol 2 keys the HMAC with the first 32 bytes of a shared secret (a
    // PIN token has just 32); protocol 1 keeps the first 16 bytes of the MAC.
    Bytes mac = hmacSha256(key.data(), version == 2 && key.size() > 32 ? 32 : key.size(), message);
    if (version == 1) mac.resize(16);
    return mac;
}

bool PinProtocol::verify(const Bytes& key, const Bytes& message, const Bytes& signature) const {
    const Bytes expected = authenticate(key, message);
    // The lengths are compared first because CRYPTO_memcmp reads expected.size() bytes from both
    // buffers. Protocol 1 therefore accepts only 16-byte signatures, protocol 2 only 32-byte ones.
    // The comparison takes the same time wherever the bytes differ.
    return signature.size() == expected.size() &&
           CRYPTO_memcmp(signature.data(), expected.data(), expected.size()) == 0;
}

}  // namespace sim
