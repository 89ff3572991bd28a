#pragma once
// The CTAP2 side of a simulated key: authenticatorGetInfo,
// authenticatorClientPIN (PIN/UV auth protocols 1 and 2: retries, key
// agreement, setPIN, changePIN, tokens), authenticatorReset and
// authenticatorCredentialManagement (0x0A, and the 0x41 preview; its
// updateUserInformation in sim/UserInformation.cpp),
// authenticatorLargeBlobs (0x0C, sim/LargeBlob.cpp), and on a key with a
// fingerprint sensor authenticatorBioEnrollment (0x09, and the 0x40 preview;
// sim/Bio.cpp).
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "sim/Key.h"
#include "sim/PinProtocol.h"

typedef struct cbor_item_t cbor_item_t;

namespace sim {

class Authenticator {
public:
    Authenticator(const KeyConfig& config, Counters& counters);

    // One CTAP2 request: the command byte, then its CBOR parameters. Returns
    // the answer: a status byte, then CBOR for a successful command.
    Bytes handle(const std::uint8_t* request, std::size_t length);

    // A power cycle: the count of wrong PINs in a row, the PIN token, the
    // key-agreement keys and any enumeration in progress are reset.
    void powerCycle();

    std::vector<StoredCredential> credentials() const;
    // The serialized large-blob array, checksum included, as the key holds it.
    const Bytes& largeBlobArray() const { return blobArray; }

    static constexpr std::uint64_t kMaxMsgSize = 1200;
    static constexpr std::uint64_t kPermLargeBlobWrite = 0x10;
    // The sensor as it is now: the templates held, the finger's samples not
    // yet played; none on a key without one.
    std::optional<Sensor> sensorState() const;
    // Whether the user pulled the key out while it waited for a sample: the
    // request gets no answer, and the key is gone. Told once.
    bool takePulledOut() {
        const bool out = pulledOut;
        pulledOut = false;
        return out;
    }
    // Whether the user typed Ctrl-C while the key waited for a sample: the
    // request gets no answer, and the key still waits. Told once.
    bool takeInterrupted() {
        const bool typed = interrupted;
        interrupted = false;
        return typed;
    }
    std::uint32_t pinRetries() const { return retries; }
    std::uint32_t consecutiveWrongPins() const { return wrongInARow; }
    bool pinSet() const { return pinHash.has_value(); }
    const std::optional<Bytes>& storedPinHash() const { return pinHash; }
    bool pinChangeForced() const { return forcePinChange; }
    std::uint32_t minPinLength() const { return settings.minPinLength; }
    std::uint32_t pinLength() const { return pinCodePoints; }
    std::optional<bool> alwaysUv() const { return settings.alwaysUv; }
    std::optional<bool> enterpriseAttestation() const { return settings.enterpriseAttestation; }
    const std::vector<std::string>& minPinLengthRpIds() const { return settings.rpIds; }

    // The time since the key was powered up, in milliseconds; a reset is
    // taken only in its first 10 seconds.
    void setUptime(std::function<std::uint64_t()> clock) { uptime = std::move(clock); }

    // The milliseconds the last request waited for the user's touch, once.
    std::uint32_t takeUserWaitMs() {
        const std::uint32_t ms = userWaitMs;
        userWaitMs = 0;
        return ms;
    }

    // The milliseconds of work (Costs) the last requests cost, once.
    std::uint32_t takeWorkMs() {
        const std::uint32_t ms = workMs;
        workMs = 0;
        return ms;
    }

private:
    struct Held {
        StoredCredential credential;
        Bytes rpIdHash;
        std::optional<std::array<std::uint8_t, 64>> publicKey;  // x then y, made when first listed
    };
    // The key keeps its token only XOR a random pad of the same length, and
    // unmasks it into a copy that is wiped after each use. The memory test
    // searches the whole simulated program, the key included, for the tokens
    // handed out: every copy it finds is then one the program or libfido2 kept.
    struct Token {
        Bytes masked;
        Bytes pad;
        int protocol = 0;
        std::uint64_t permissions = 0;
        std::optional<std::string> rpId;
        bool legacy = false;  // from getPinToken
    };
    enum class Listing { None, RelyingParties, Credentials };
    // What authenticatorConfig changes; a reset puts back the scenario's.
    struct Settings {
        std::uint32_t minPinLength = 4;  // code points
        std::optional<bool> alwaysUv;
        std::optional<bool> enterpriseAttestation;
        std::vector<std::string> rpIds;  // may read the minimum (minPinLength extension)
    };
    Settings factorySettings() const;

    Bytes getInfo() const;
    void keepToken(const Bytes& value, int protocol, std::uint64_t permissions, std::optional<std::string> rpId,
                   bool legacy);
    bool tokenSigned(const PinProtocol& protocol, const Bytes& message, const Bytes& signature) const;
    // Whether the request's pinUvAuthParam (under `authKey`) is the kept
    // token's signature of `message`, under the protocol named under
    // `protocolKey`: 0, or the status the key answers (PUAT_REQUIRED without
    // one, the protocol's error, PIN_AUTH_INVALID for a wrong signature).
    std::uint8_t authParamStatus(const cbor_item_t* params, std::int64_t protocolKey, std::int64_t authKey,
                                 const Bytes& message) const;
    // What a pinUvAuthParam signs: `padding` bytes 0xFF (32 for the commands
    // that CTAP 2.1 has so padded), `head`, then `tail`. Made in room for all
    // of it at once: GCC 16 takes pushes after a 32-byte vector for writes
    // past its end (-Warray-bounds).
    static Bytes signedMessage(std::size_t padding, std::initializer_list<std::uint8_t> head, const Bytes& tail);
    // A subcommand's parameters as they were sent, for its signed message;
    // nothing where it has none.
    static Bytes encodedOrNothing(const cbor_item_t* subParams);
    void logToken(const Bytes& value) const;
    Bytes clientPin(const cbor_item_t* params);
    Bytes setPin(const cbor_item_t* params);
    Bytes changePin(const cbor_item_t* params);
    Bytes reset();
    // 0 and the new PIN's hash from its padded, encrypted form, or an error status.
    // Its length in code points goes to `codePoints`.
    std::uint8_t acceptNewPin(const PinProtocol& protocol, const Bytes& secret, const Bytes& newPinEnc, Bytes& hash,
                              std::uint32_t& codePoints);
    // 0 and the shared secret from the platform's key under 0x03, or an error status.
    std::uint8_t sharedSecret(const cbor_item_t* params, const PinProtocol& protocol, Bytes& secret);
    // Counts a wrong PIN; the status it is answered with.
    std::uint8_t wrongPin(int version);
    Bytes pinToken(const cbor_item_t* params, bool withPermissions);
    Bytes credentialManagement(const cbor_item_t* params, bool preview, bool& keepListing);
    Bytes beginRelyingParties();
    Bytes nextRelyingParty();
    Bytes beginCredentials(const cbor_item_t* subParams);
    Bytes nextCredential();
    Bytes deleteCredential(const cbor_item_t* subParams);
    Bytes updateUserInformation(const cbor_item_t* subParams);  // sim/UserInformation.cpp
    Bytes relyingPartyAnswer(std::size_t held, bool withTotal);
    // authenticatorBioEnrollment, in sim/Bio.cpp.
    Bytes bioEnrollment(const cbor_item_t* params, bool preview);
    Bytes enrollBegin(const cbor_item_t* subParams);
    Bytes captureNextSample(const cbor_item_t* subParams);
    Bytes takeSample(bool first, std::uint32_t timeoutMs);
    Bytes enumerateEnrollments() const;
    Bytes setFriendlyName(const cbor_item_t* subParams);
    Bytes removeEnrollment(const cbor_item_t* subParams);
    Bytes fingerprintSensorInfo() const;
    // authenticatorConfig (Config.cpp).
    Bytes authenticatorConfig(const cbor_item_t* params);
    Bytes setMinPinLength(const cbor_item_t* subParams);
    Bytes credentialAnswer(std::size_t held, bool withTotal);
    bool offersLargeBlobs() const { return config.largeBlobs && config.pinUvAuthToken; }
    Bytes largeBlobs(const cbor_item_t* params);
    static Bytes emptyLargeBlobArray();

    // 0 and the protocol named under `key` of the parameters, or an error status.
    std::uint8_t selectProtocol(const cbor_item_t* params, std::int64_t key, const PinProtocol*& protocol) const;
    EcKeyPair& keyAgreement(int version);
    void count(std::map<std::string, std::uint64_t>& map, const std::string& name) { ++map[name]; }

    const KeyConfig& config;
    Counters& stats;
    PinProtocol protocolOne{1};
    PinProtocol protocolTwo{2};
    std::vector<Held> held;
    std::uint32_t retries;
    std::optional<Bytes> pinHash;  // LEFT(SHA-256(PIN), 16); none: no PIN set
    bool forcePinChange;
    std::uint32_t pinCodePoints;  // the PIN's length, which a raised minimum is held against
    Settings settings;
    std::function<std::uint64_t()> uptime;
    std::uint32_t userWaitMs = 0;
    std::uint32_t wrongInARow = 0;
    std::optional<EcKeyPair> agreementKeys[2];
    std::optional<Token> token;
    Listing listing = Listing::None;
    std::vector<std::size_t> listed;  // indices into held
    std::size_t nextListed = 0;
    std::uint32_t workMs = 0;
    // The large-blob array, and one being written in fragments.
    Bytes blobArray;
    Bytes pendingBlobArray;
    std::size_t expectedBlobLength = 0;
    std::uint64_t blobArrayReads = 0;  // gets at offset 0
    bool writingBlobArray = false;

    // The fingerprint sensor: the templates it holds and the finger's script.
    struct Enrollment {
        Bytes templateId;
        std::uint32_t remaining = 0;
    };
    std::optional<Sensor> sensor;
    std::optional<Enrollment> enrollment;
    std::size_t fingerPlayed = 0;
    // Samples in a row without a touch; at the sensor's limit the key ends
    // the enrollment and takes no other until it is cancelled.
    std::uint32_t timeoutsInARow = 0;
    std::uint32_t nextTemplateId = 1;
    bool pulledOut = false;
    bool interrupted = false;
};

}  // namespace sim
