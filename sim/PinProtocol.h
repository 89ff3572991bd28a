#pragma once
// The cryptography of the CTAP 2.1 PIN/UV auth protocols one and two, on the
// authenticator's side (OpenSSL libcrypto): ECDH over P-256, the KDF, the
// AES-256-CBC encryption and the HMAC-SHA-256 authentication.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

typedef struct evp_pkey_st EVP_PKEY;

namespace sim {

using Bytes = std::vector<std::uint8_t>;

Bytes sha256(const std::uint8_t* data, std::size_t length);
inline Bytes sha256(const Bytes& data) { return sha256(data.data(), data.size()); }
Bytes randomBytes(std::size_t length);

// A P-256 key pair.
class EcKeyPair {
public:
    EcKeyPair();  // generates a fresh pair
    ~EcKeyPair();
    EcKeyPair(EcKeyPair&&) noexcept;
    EcKeyPair& operator=(EcKeyPair&&) noexcept;

    const std::array<std::uint8_t, 32>& x() const { return publicX; }
    const std::array<std::uint8_t, 32>& y() const { return publicY; }

    // The x coordinate of the ECDH product with a peer's public point; none
    // when the point is not on the curve.
    std::optional<Bytes> ecdh(const Bytes& peerX, const Bytes& peerY) const;

private:
    EVP_PKEY* key = nullptr;
    std::array<std::uint8_t, 32> publicX{};
    std::array<std::uint8_t, 32> publicY{};
};

// One PIN/UV auth protocol (1 or 2) as the authenticator runs it.
class PinProtocol {
public:
    explicit PinProtocol(int version) : version(version) {}

    // The shared secret from the platform's key-agreement point: SHA-256(Z)
    // for protocol 1, the HMAC key and the AES key from HKDF for protocol 2.
    std::optional<Bytes> sharedSecret(const EcKeyPair& own, const Bytes& peerX, const Bytes& peerY) const;
    Bytes encrypt(const Bytes& secret, const Bytes& plaintext) const;
    // None when the ciphertext has an impossible length.
    std::optional<Bytes> decrypt(const Bytes& secret, const Bytes& ciphertext) const;
    Bytes authenticate(const Bytes& key, const Bytes& message) const;
    bool verify(const Bytes& key, const Bytes& message, const Bytes& signature) const;

    const int version;
};

}  // namespace sim
