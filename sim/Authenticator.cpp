#include "sim/Authenticator.h"

#include <openssl/crypto.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_set>

#include "sim/Cbor.h"
#include "sim/CtapStatus.h"

namespace sim {

namespace {
constexpr std::uint32_t kMaxPinRetries = 8;
constexpr std::uint32_t kWrongPinsUntilPowerCycle = 3;
constexpr std::size_t kMaxResidentCredentials = 256;
// A reset is taken only this soon after power-up, and the key waits this long
// for the user's touch.
constexpr std::uint64_t kResetWindowMs = 10000;
constexpr std::uint32_t kTouchWaitMs = 30000;
// A new PIN arrives padded with zeros to 64 bytes; it may hold 63 of them.
constexpr std::size_t kPaddedPinLength = 64;

const std::uint8_t kAaguid[16] = {'K', 'e', 'l', 'v', 'o', 'r', 'o', 'M', 'F', 'A', '-', 's', 'i', 'm', 0, 1};

std::string commandName(std::uint8_t command) {
    switch (command) {
        case 0x01: return "authenticatorMakeCredential";
        case 0x02: return "authenticatorGetAssertion";
        case 0x04: return "authenticatorGetInfo";
        case 0x06: return "authenticatorClientPIN";
        case 0x07: return "authenticatorReset";
        case 0x08: return "authenticatorGetNextAssertion";
        case 0x09: return "authenticatorBioEnrollment";
        case 0x0A: return "authenticatorCredentialManagement";
        case 0x0B: return "authenticatorSelection";
        case 0x0C: return "authenticatorLargeBlobs";
        case 0x0D: return "authenticatorConfig";
        case 0x40: return "prototypeBioEnrollment";
        case 0x41: return "prototypeCredentialManagement";
        default: {
            char name[8];
            std::snprintf(name, sizeof name, "0x%02X", command);
            return name;
        }
    }
}

std::string clientPinName(std::uint64_t sub) {
    static const char* const names[] = {"",
                                        "getPINRetries",
                                        "getKeyAgreement",
                                        "setPIN",
                                        "changePIN",
                                        "getPinToken",
                                        "getPinUvAuthTokenUsingUvWithPermissions",
                                        "getUVRetries",
                                        "0x08",
                                        "getPinUvAuthTokenUsingPinWithPermissions"};
    if (sub >= 1 && sub <= 9) return std::string("clientPIN.") + names[sub];
    return "clientPIN." + std::to_string(sub);
}

std::string credentialManagementName(std::uint64_t sub) {
    static const char* const names[] = {"",
                                        "getCredsMetadata",
                                        "enumerateRPsBegin",
                                        "enumerateRPsGetNextRP",
                                        "enumerateCredentialsBegin",
                                        "enumerateCredentialsGetNextCredential",
                                        "deleteCredential",
                                        "updateUserInformation"};
    if (sub >= 1 && sub <= 7) return std::string("credentialManagement.") + names[sub];
    return "credentialManagement." + std::to_string(sub);
}

// An RP ID of more than 32 bytes as a key that may shorten it keeps it: the
// ellipsis "…" (U+2026, 3 bytes) and the ID's last 29 bytes, started at a
// character's first byte, so 32 bytes at most.
std::string shortenedRpId(const std::string& id) {
    constexpr std::size_t kKept = 32;
    static const std::string ellipsis = "\xE2\x80\xA6";
    if (id.size() <= kKept) return id;
    std::size_t from = id.size() - (kKept - ellipsis.size());
    while (from < id.size() && (static_cast<unsigned char>(id[from]) & 0xC0) == 0x80) ++from;
    return ellipsis + id.substr(from);
}

cbor::Item coseKey(const std::uint8_t* x, const std::uint8_t* y, std::int64_t algorithm) {
    cbor::Map key;
    key.add(1, cbor::integer(2))  // kty: EC2
        .add(3, cbor::integer(algorithm))
        .add(-1, cbor::integer(1))  // crv: P-256
        .add(-2, cbor::bytes(x, 32))
        .add(-3, cbor::bytes(y, 32));
    return key.build();
}
}  // namespace

Authenticator::Authenticator(const KeyConfig& config, Counters& counters)
    : config(config),
      stats(counters),
      retries(config.pinRetries),
      pinHash(config.pinHash),
      forcePinChange(config.forcePinChange),
      pinCodePoints(config.pinCodePoints),
      settings(factorySettings()),
      uptime([] { return std::uint64_t{0}; }),
      blobArray(config.largeBlobArray.empty() ? emptyLargeBlobArray() : config.largeBlobArray),
      sensor(config.sensor) {
    held.reserve(config.credentials.size());
    for (const auto& credential : config.credentials) {
        const auto* rp = reinterpret_cast<const std::uint8_t*>(credential.rpId.data());
        held.push_back(Held{credential, sha256(rp, credential.rpId.size()), std::nullopt});
    }
}

void Authenticator::powerCycle() {
    wrongInARow = 0;
    token.reset();
    agreementKeys[0].reset();
    agreementKeys[1].reset();
    listing = Listing::None;
    listed.clear();
    writingBlobArray = false;
    pendingBlobArray.clear();
    enrollment.reset();
    timeoutsInARow = 0;
}

std::vector<StoredCredential> Authenticator::credentials() const {
    std::vector<StoredCredential> out;
    out.reserve(held.size());
    for (const auto& h : held) out.push_back(h.credential);
    return out;
}

Bytes Authenticator::handle(const std::uint8_t* request, std::size_t length) {
    if (length == 0) return status(kInvalidLength);
    const std::uint8_t command = request[0];
    count(stats.ctap2, commandName(command));

    cbor::Item params;
    if (length > 1) {
        params = cbor::decode(request + 1, length - 1);
        if (!params) {
            listing = Listing::None;
            return status(kInvalidCbor);
        }
        if (!cbor_isa_map(params.get())) {
            listing = Listing::None;
            return status(kCborUnexpectedType);
        }
    }

    bool keepListing = false;
    Bytes answer;
    switch (command) {
        case 0x04: answer = getInfo(); break;
        case 0x06: answer = clientPin(params.get()); break;
        case 0x0A:
            // A CTAP 2.0 key knows only the preview command.
            answer = config.pinUvAuthToken ? credentialManagement(params.get(), false, keepListing)
                                           : status(kInvalidCommand);
            break;
        case 0x41: answer = credentialManagement(params.get(), true, keepListing); break;
        case 0x09:
            answer = sensor && sensor->bioEnroll ? bioEnrollment(params.get(), false) : status(kInvalidCommand);
            break;
        case 0x40:
            answer = sensor && sensor->preview ? bioEnrollment(params.get(), true) : status(kInvalidCommand);
            break;
        case 0x07: answer = reset(); break;
        case 0x0C: answer = largeBlobs(params.get()); break;
        case 0x0D: answer = authenticatorConfig(params.get()); break;
        case 0x0B: answer = status(kOk); break;  // authenticatorSelection: the user touched the key
        default: answer = status(kInvalidCommand); break;
    }
    if (!keepListing) {
        listing = Listing::None;
        listed.clear();
    }
    return answer;
}

Bytes Authenticator::getInfo() const {
    const bool ctap21 = config.pinUvAuthToken;
    std::vector<cbor::Item> versions;
    versions.push_back(cbor::text("FIDO_2_0"));
    versions.push_back(cbor::text(ctap21 ? "FIDO_2_1" : "FIDO_2_1_PRE"));

    // Text keys in canonical order: shorter first, then bytewise.
    const bool configurable = ctap21 && config.config.authnrCfg;
    cbor::Map options;
    if (settings.enterpriseAttestation) options.add("ep", cbor::boolean(*settings.enterpriseAttestation));
    options.add("rk", cbor::boolean(true)).add("up", cbor::boolean(true));
    if (settings.alwaysUv) options.add("alwaysUv", cbor::boolean(*settings.alwaysUv));
    if (ctap21) options.add("credMgmt", cbor::boolean(true));
    if (configurable) options.add("authnrCfg", cbor::boolean(true));
    // A sensor says whether it holds a fingerprint yet.
    const bool enrolled = sensor && !sensor->templates.empty();
    if (sensor && sensor->bioEnroll) options.add("bioEnroll", cbor::boolean(enrolled));
    options.add("clientPin", cbor::boolean(pinHash.has_value()));
    if (offersLargeBlobs()) options.add("largeBlobs", cbor::boolean(true));
    if (ctap21) options.add("pinUvAuthToken", cbor::boolean(true));
    if (configurable && config.config.setMinPinLength) options.add("setMinPINLength", cbor::boolean(true));
    if (!ctap21) options.add("credentialMgmtPreview", cbor::boolean(true));
    if (sensor && sensor->preview) options.add("userVerificationMgmtPreview", cbor::boolean(enrolled));

    std::vector<cbor::Item> protocols;
    for (int version : config.pinProtocols) protocols.push_back(cbor::integer(version));

    cbor::Map info;
    info.add(0x01, cbor::array(std::move(versions)))
        .add(0x03, cbor::bytes(kAaguid, sizeof kAaguid))
        .add(0x04, options.build())
        .add(0x05, cbor::integer(static_cast<std::int64_t>(kMaxMsgSize)))
        .add(0x06, cbor::array(std::move(protocols)));
    if (offersLargeBlobs())
        info.add(0x0B, cbor::integer(static_cast<std::int64_t>(config.maxSerializedLargeBlobArray)));
    if (ctap21) {
        info.add(0x0C, cbor::boolean(forcePinChange))
            .add(0x0D, cbor::integer(static_cast<std::int64_t>(settings.minPinLength)));
    }
    if (config.firmwareVersion) info.add(0x0E, cbor::integer(static_cast<std::int64_t>(*config.firmwareVersion)));
    if (configurable && config.config.setMinPinLength && config.config.maxRpIds != 0)
        info.add(0x10, cbor::integer(config.config.maxRpIds));  // maxRPIDsForSetMinPINLength
    if (ctap21) {
        const std::size_t room = held.size() >= kMaxResidentCredentials ? 0 : kMaxResidentCredentials - held.size();
        info.add(0x14, cbor::integer(static_cast<std::int64_t>(room)));  // remainingDiscoverableCredentials
    }
    if (config.maxPinLength) info.add(0x1D, cbor::integer(*config.maxPinLength));  // maxPINLength
    return ok(info.build());
}

std::uint8_t Authenticator::selectProtocol(const cbor_item_t* params, std::int64_t key,
                                           const PinProtocol*& protocol) const {
    const cbor_item_t* item = cbor::find(params, key);
    if (item == nullptr) return kMissingParameter;
    const auto version = cbor::asUnsigned(item);
    if (!version) return kCborUnexpectedType;
    if (std::find(config.pinProtocols.begin(), config.pinProtocols.end(), static_cast<int>(*version)) ==
            config.pinProtocols.end() ||
        (*version != 1 && *version != 2))
        return kInvalidParameter;
    protocol = *version == 1 ? &protocolOne : &protocolTwo;
    return kOk;
}

EcKeyPair& Authenticator::keyAgreement(int version) {
    auto& slot = agreementKeys[version - 1];
    if (!slot) slot.emplace();
    return *slot;
}

Bytes Authenticator::clientPin(const cbor_item_t* params) {
    const cbor_item_t* subItem = cbor::find(params, 0x02);
    if (subItem == nullptr) return status(kMissingParameter);
    const auto sub = cbor::asUnsigned(subItem);
    if (!sub) return status(kCborUnexpectedType);
    count(stats.subcommands, clientPinName(*sub));

    switch (*sub) {
        case 0x01: {  // getPINRetries; the protocol parameter is optional and not looked at
            cbor::Map answer;
            answer.add(0x03, cbor::integer(retries)).add(0x04, cbor::boolean(wrongInARow >= kWrongPinsUntilPowerCycle));
            return ok(answer.build());
        }
        case 0x02: {  // getKeyAgreement
            const PinProtocol* protocol = nullptr;
            if (const auto error = selectProtocol(params, 0x01, protocol)) return status(error);
            const EcKeyPair& key = keyAgreement(protocol->version);
            ++stats.keyAgreements;
            workMs += config.costs.keyAgreementMs;
            cbor::Map answer;
            answer.add(0x01, coseKey(key.x().data(), key.y().data(), -25));  // ECDH-ES+HKDF-256
            return ok(answer.build());
        }
        case 0x03: return setPin(params);
        case 0x04: return changePin(params);
        case 0x05: return pinToken(params, false);
        case 0x09:
            if (!config.pinUvAuthToken) return status(kInvalidSubcommand);
            return pinToken(params, true);
        default: return status(kInvalidSubcommand);
    }
}

Bytes Authenticator::pinToken(const cbor_item_t* params, bool withPermissions) {
    const cbor_item_t* agreement = cbor::find(params, 0x03);
    const cbor_item_t* hashItem = cbor::find(params, 0x06);
    if (cbor::find(params, 0x01) == nullptr || agreement == nullptr || hashItem == nullptr)
        return status(kMissingParameter);
    const PinProtocol* protocol = nullptr;
    if (const auto error = selectProtocol(params, 0x01, protocol)) return status(error);
    const auto pinHashEnc = cbor::asBytes(hashItem);
    if (!pinHashEnc || !cbor_isa_map(agreement)) return status(kCborUnexpectedType);

    std::uint64_t permissions = kPermMakeCredential | kPermGetAssertion;
    std::optional<std::string> rpId;
    if (withPermissions) {
        const cbor_item_t* permItem = cbor::find(params, 0x09);
        if (permItem == nullptr) return status(kMissingParameter);
        const auto requested = cbor::asUnsigned(permItem);
        if (!requested) return status(kCborUnexpectedType);
        if (*requested == 0) return status(kInvalidParameter);
        // Configuration only by a key that takes authenticatorConfig, large-blob
        // writes where the key keeps large blobs, bio enrollment only with a
        // sensor.
        std::uint64_t offered = kPermMakeCredential | kPermGetAssertion | kPermCredentialManagement;
        if (config.config.authnrCfg) offered |= kPermAuthenticatorConfig;
        if (offersLargeBlobs()) offered |= kPermLargeBlobWrite;
        if (sensor) offered |= kPermBioEnrollment;
        if (*requested & ~offered) return status(kUnauthorizedPermission);
        if ((*requested & kPermLargeBlobWrite) && config.faults.refusesLargeBlobWrites)
            return status(kUnauthorizedPermission);
        if ((*requested & kPermAuthenticatorConfig) && config.config.refusesAcfgTokens)
            return status(kUnauthorizedPermission);
        if (const cbor_item_t* rpItem = cbor::find(params, 0x0A)) {
            rpId = cbor::asText(rpItem);
            if (!rpId) return status(kCborUnexpectedType);
        }
        if ((*requested & (kPermMakeCredential | kPermGetAssertion)) && !rpId) return status(kMissingParameter);
        permissions = *requested;
        if (config.config.tokensLackAcfg) permissions &= ~kPermAuthenticatorConfig;
    } else if (cbor::find(params, 0x09) != nullptr || cbor::find(params, 0x0A) != nullptr) {
        return status(kInvalidParameter);
    }

    if (!pinHash) return status(kPinNotSet);
    if (retries == 0) return status(kPinBlocked);
    if (wrongInARow >= kWrongPinsUntilPowerCycle) return status(kPinAuthBlocked);

    Bytes shared;
    if (const auto error = sharedSecret(params, *protocol, shared)) return status(error);
    const Bytes* secret = &shared;
    workMs += config.costs.pinTokenMs;

    --retries;
    const auto given = protocol->decrypt(shared, *pinHashEnc);
    if (!given || given->size() != 16 || CRYPTO_memcmp(given->data(), pinHash->data(), 16) != 0) {
        OPENSSL_cleanse(shared.data(), shared.size());
        return status(wrongPin(protocol->version));
    }
    retries = kMaxPinRetries;
    wrongInARow = 0;
    // The right PIN, but the key demands a new one first.
    if (forcePinChange) {
        OPENSSL_cleanse(shared.data(), shared.size());
        return status(kPinPolicyViolation);
    }
    Bytes value = randomBytes(32);
    keepToken(value, protocol->version, permissions, rpId, !withPermissions);
    ++stats.pinTokens;
    logToken(value);

    cbor::Map answer;
    answer.add(0x02, cbor::bytes(protocol->encrypt(*secret, value)));
    OPENSSL_cleanse(value.data(), value.size());
    OPENSSL_cleanse(shared.data(), shared.size());
    return ok(answer.build());
}

std::uint8_t Authenticator::sharedSecret(const cbor_item_t* params, const PinProtocol& protocol, Bytes& secret) {
    const cbor_item_t* agreement = cbor::find(params, 0x03);
    if (agreement == nullptr) return kMissingParameter;
    if (!cbor_isa_map(agreement)) return kCborUnexpectedType;
    const auto peerX = cbor::asBytes(cbor::find(agreement, -2));
    const auto peerY = cbor::asBytes(cbor::find(agreement, -3));
    if (!peerX || !peerY) return kInvalidParameter;
    auto shared = protocol.sharedSecret(keyAgreement(protocol.version), *peerX, *peerY);
    if (!shared) return kInvalidParameter;
    secret = std::move(*shared);
    return kOk;
}

std::uint8_t Authenticator::wrongPin(int version) {
    agreementKeys[version - 1].emplace();  // regenerate
    ++wrongInARow;
    if (retries == 0) return kPinBlocked;
    if (wrongInARow >= kWrongPinsUntilPowerCycle) return kPinAuthBlocked;
    return kPinInvalid;
}

std::uint8_t Authenticator::acceptNewPin(const PinProtocol& protocol, const Bytes& secret, const Bytes& newPinEnc,
                                         Bytes& hash, std::uint32_t& codePoints) {
    auto padded = protocol.decrypt(secret, newPinEnc);
    if (!padded || padded->size() != kPaddedPinLength) return kInvalidParameter;
    std::size_t length = 0;
    while (length < padded->size() && (*padded)[length] != 0) ++length;
    // At least one zero of padding: at most 63 bytes of PIN.
    const bool fits = length < kPaddedPinLength;
    // Code points: every byte but UTF-8's continuation bytes starts one.
    codePoints = 0;
    for (std::size_t i = 0; i < length; ++i) codePoints += ((*padded)[i] & 0xC0) != 0x80;
    // Looked at where it lies, which is wiped below: no copy of the PIN stays.
    const std::string_view pin(reinterpret_cast<const char*>(padded->data()), length);
    const bool refused =
        std::find(config.refusedPins.begin(), config.refusedPins.end(), pin) != config.refusedPins.end();
    hash = sha256(padded->data(), length);
    hash.resize(16);
    OPENSSL_cleanse(padded->data(), padded->size());
    const bool tooLong = config.maxPinLength && codePoints > *config.maxPinLength;
    if (!fits || codePoints < settings.minPinLength || tooLong || refused) return kPinPolicyViolation;
    return kOk;
}

Bytes Authenticator::setPin(const cbor_item_t* params) {
    const cbor_item_t* authItem = cbor::find(params, 0x04);
    const cbor_item_t* newPinItem = cbor::find(params, 0x05);
    if (cbor::find(params, 0x03) == nullptr || authItem == nullptr || newPinItem == nullptr)
        return status(kMissingParameter);
    const PinProtocol* protocol = nullptr;
    if (const auto error = selectProtocol(params, 0x01, protocol)) return status(error);
    const auto authParam = cbor::asBytes(authItem);
    const auto newPinEnc = cbor::asBytes(newPinItem);
    if (!authParam || !newPinEnc) return status(kCborUnexpectedType);
    if (pinHash) return status(kNotAllowed);

    Bytes secret;
    if (const auto error = sharedSecret(params, *protocol, secret)) return status(error);
    // pinUvAuthParam = authenticate(shared secret, newPinEnc).
    if (!protocol->verify(secret, *newPinEnc, *authParam)) return status(kPinAuthInvalid);
    Bytes hash;
    std::uint32_t codePoints = 0;
    const auto error = acceptNewPin(*protocol, secret, *newPinEnc, hash, codePoints);
    OPENSSL_cleanse(secret.data(), secret.size());
    if (error) return status(error);
    pinHash = std::move(hash);
    pinCodePoints = codePoints;
    retries = kMaxPinRetries;
    return status(kOk);
}

Bytes Authenticator::changePin(const cbor_item_t* params) {
    const cbor_item_t* authItem = cbor::find(params, 0x04);
    const cbor_item_t* newPinItem = cbor::find(params, 0x05);
    const cbor_item_t* hashItem = cbor::find(params, 0x06);
    if (cbor::find(params, 0x03) == nullptr || authItem == nullptr || newPinItem == nullptr || hashItem == nullptr)
        return status(kMissingParameter);
    const PinProtocol* protocol = nullptr;
    if (const auto error = selectProtocol(params, 0x01, protocol)) return status(error);
    const auto authParam = cbor::asBytes(authItem);
    const auto newPinEnc = cbor::asBytes(newPinItem);
    const auto pinHashEnc = cbor::asBytes(hashItem);
    if (!authParam || !newPinEnc || !pinHashEnc) return status(kCborUnexpectedType);
    if (!pinHash) return status(kPinNotSet);
    if (retries == 0) return status(kPinBlocked);
    if (wrongInARow >= kWrongPinsUntilPowerCycle) return status(kPinAuthBlocked);

    Bytes secret;
    if (const auto error = sharedSecret(params, *protocol, secret)) return status(error);
    // pinUvAuthParam = authenticate(shared secret, newPinEnc || pinHashEnc).
    Bytes message = *newPinEnc;
    message.insert(message.end(), pinHashEnc->begin(), pinHashEnc->end());
    if (!protocol->verify(secret, message, *authParam)) {
        OPENSSL_cleanse(secret.data(), secret.size());
        return status(kPinAuthInvalid);
    }
    --retries;
    const auto given = protocol->decrypt(secret, *pinHashEnc);
    if (!given || given->size() != 16 || CRYPTO_memcmp(given->data(), pinHash->data(), 16) != 0) {
        OPENSSL_cleanse(secret.data(), secret.size());
        return status(wrongPin(protocol->version));
    }
    retries = kMaxPinRetries;
    wrongInARow = 0;
    Bytes hash;
    std::uint32_t codePoints = 0;
    const auto error = acceptNewPin(*protocol, secret, *newPinEnc, hash, codePoints);
    OPENSSL_cleanse(secret.data(), secret.size());
    if (error) return status(error);
    // A demanded change must bring a PIN other than the old one.
    if (forcePinChange && hash == *pinHash) return status(kPinPolicyViolation);
    pinHash = std::move(hash);
    pinCodePoints = codePoints;
    forcePinChange = false;
    token.reset();
    return status(kOk);
}

Bytes Authenticator::reset() {
    if (uptime() > kResetWindowMs) return status(kNotAllowed);
    switch (config.touch.when) {
        case Touch::When::Late: userWaitMs += kTouchWaitMs; return status(kUserActionTimeout);
        case Touch::When::Never: userWaitMs += kTouchWaitMs; return status(kActionTimeout);
        case Touch::When::Declined: return status(kOperationDenied);
        case Touch::When::InTime: break;
    }
    userWaitMs += config.touch.afterMs;
    held.clear();
    blobArray = emptyLargeBlobArray();
    writingBlobArray = false;
    pinHash.reset();
    forcePinChange = false;
    settings = factorySettings();
    retries = kMaxPinRetries;
    wrongInARow = 0;
    token.reset();
    agreementKeys[0].reset();
    agreementKeys[1].reset();
    return status(kOk);
}

void Authenticator::keepToken(const Bytes& value, int protocol, std::uint64_t permissions,
                              std::optional<std::string> rpId, bool legacy) {
    Token kept{randomBytes(value.size()), randomBytes(value.size()), protocol, permissions, std::move(rpId), legacy};
    for (std::size_t i = 0; i < value.size(); ++i) kept.masked[i] = value[i] ^ kept.pad[i];
    token = std::move(kept);
}

std::uint8_t Authenticator::authParamStatus(const cbor_item_t* params, std::int64_t protocolKey, std::int64_t authKey,
                                            const Bytes& message) const {
    const cbor_item_t* authItem = cbor::find(params, authKey);
    if (authItem == nullptr) return kPuatRequired;
    const PinProtocol* protocol = nullptr;
    if (const auto error = selectProtocol(params, protocolKey, protocol)) return error;
    const auto authParam = cbor::asBytes(authItem);
    if (!authParam) return kCborUnexpectedType;
    return tokenSigned(*protocol, message, *authParam) ? kOk : kPinAuthInvalid;
}

Bytes Authenticator::signedMessage(std::size_t padding, std::initializer_list<std::uint8_t> head, const Bytes& tail) {
    Bytes message;
    message.reserve(padding + head.size() + tail.size());
    message.insert(message.end(), padding, 0xFF);
    message.insert(message.end(), head.begin(), head.end());
    message.insert(message.end(), tail.begin(), tail.end());
    return message;
}

Bytes Authenticator::encodedOrNothing(const cbor_item_t* subParams) {
    return subParams != nullptr ? cbor::encode(subParams) : Bytes();
}

bool Authenticator::tokenSigned(const PinProtocol& protocol, const Bytes& message, const Bytes& signature) const {
    if (!token || token->protocol != protocol.version) return false;
    Bytes value(token->masked.size());
    for (std::size_t i = 0; i < value.size(); ++i) value[i] = token->masked[i] ^ token->pad[i];
    const bool good = protocol.verify(value, message, signature);
    OPENSSL_cleanse(value.data(), value.size());
    return good;
}

void Authenticator::logToken(const Bytes& value) const {
    if (!config.tokenLog) return;
    // Written straight from a buffer that is wiped afterwards: no stream
    // buffer keeps a copy.
    char line[2 * 64 + 1];
    const std::size_t n = std::min<std::size_t>(value.size(), 64);
    for (std::size_t i = 0; i < n; ++i) std::snprintf(line + 2 * i, 3, "%02X", value[i]);
    line[2 * n] = '\n';
    const int fd = ::open(config.tokenLog->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    const bool written = fd >= 0 && ::write(fd, line, 2 * n + 1) == static_cast<ssize_t>(2 * n + 1);
    if (fd >= 0) ::close(fd);
    OPENSSL_cleanse(line, sizeof line);
    if (!written) std::fprintf(stderr, "sim: cannot append to the token log %s\n", config.tokenLog->c_str());
}

Bytes Authenticator::credentialManagement(const cbor_item_t* params, bool preview, bool& keepListing) {
    const cbor_item_t* subItem = cbor::find(params, 0x01);
    if (subItem == nullptr) return status(kMissingParameter);
    const auto sub = cbor::asUnsigned(subItem);
    if (!sub) return status(kCborUnexpectedType);
    count(stats.subcommands, credentialManagementName(*sub));
    if (config.faults.userActionTimeout) return status(kUserActionTimeout);

    switch (*sub) {
        case 0x03: keepListing = true; return nextRelyingParty();
        case 0x05: keepListing = true; return nextCredential();
        case 0x01:
        case 0x02:
        case 0x04:
        case 0x06: break;
        case 0x07:
            // CTAP 2.1 brought it; the preview command has it only where the
            // firmware kept that command in step.
            if (!config.pinUvAuthToken) return status(kInvalidSubcommand);
            if (preview && !config.userUpdateUnderPreview) return status(kInvalidCommand);
            break;
        default: return status(kInvalidSubcommand);
    }

    // pinUvAuthParam = authenticate(token, subCommand || subCommandParams).
    const cbor_item_t* subParams = cbor::find(params, 0x02);
    const Bytes message = signedMessage(0, {static_cast<std::uint8_t>(*sub)}, encodedOrNothing(subParams));
    if (const auto error = authParamStatus(params, 0x03, 0x04, message)) return status(error);
    // The preview command of CTAP 2.0 days also takes a token from getPinToken.
    if (!(token->permissions & kPermCredentialManagement) && !(preview && token->legacy))
        return status(kPinAuthInvalid);

    switch (*sub) {
        case 0x01: {  // getCredsMetadata
            if (token->rpId) return status(kPinAuthInvalid);
            cbor::Map answer;
            answer.add(0x01, cbor::integer(static_cast<std::int64_t>(held.size())))
                .add(0x02, cbor::integer(static_cast<std::int64_t>(
                               held.size() >= kMaxResidentCredentials ? 0 : kMaxResidentCredentials - held.size())));
            return ok(answer.build());
        }
        case 0x02:
            if (token->rpId) return status(kPinAuthInvalid);
            keepListing = true;
            return beginRelyingParties();
        case 0x04: keepListing = true; return beginCredentials(subParams);
        case 0x07: return updateUserInformation(subParams);
        default: return deleteCredential(subParams);
    }
}

Bytes Authenticator::relyingPartyAnswer(std::size_t index, bool withTotal) {
    const std::string& id = held[index].credential.rpId;
    const std::string returned = config.shortensRpIds ? shortenedRpId(id) : id;
    cbor::Map rp;
    rp.add("id", cbor::text(returned));
    // The name the relying party gave with its first credential that has one.
    for (const Held& h : held) {
        if (h.credential.rpId != id || !h.credential.rpName) continue;
        rp.add("name", cbor::text(*h.credential.rpName));
        break;
    }
    cbor::Map answer;
    const auto* returnedBytes = reinterpret_cast<const std::uint8_t*>(returned.data());
    Bytes hash = config.faults.hashesShortenedRpIds ? sha256(returnedBytes, returned.size()) : held[index].rpIdHash;
    if (config.faults.rpIdHashBytes && *config.faults.rpIdHashBytes < hash.size())
        hash.resize(*config.faults.rpIdHashBytes);
    answer.add(0x03, rp.build()).add(0x04, cbor::bytes(hash));
    if (withTotal) answer.add(0x05, cbor::integer(static_cast<std::int64_t>(listed.size())));
    return ok(answer.build());
}

Bytes Authenticator::beginRelyingParties() {
    // In order of first appearance in the credential list.
    listed.clear();
    std::unordered_set<std::string> seen;
    for (std::size_t i = 0; i < held.size(); ++i)
        if (seen.insert(held[i].credential.rpId).second) listed.push_back(i);
    if (listed.empty()) {
        listing = Listing::None;
        return status(kNoCredentials);
    }
    listing = Listing::RelyingParties;
    nextListed = 1;
    return relyingPartyAnswer(listed[0], true);
}

Bytes Authenticator::nextRelyingParty() {
    if (listing != Listing::RelyingParties || nextListed >= listed.size()) {
        listing = Listing::None;
        return status(kNotAllowed);
    }
    return relyingPartyAnswer(listed[nextListed++], false);
}

Bytes Authenticator::credentialAnswer(std::size_t index, bool withTotal) {
    Held& h = held[index];
    if (!h.publicKey) {
        const EcKeyPair pair;
        std::array<std::uint8_t, 64> point{};
        std::copy(pair.x().begin(), pair.x().end(), point.begin());
        std::copy(pair.y().begin(), pair.y().end(), point.begin() + 32);
        h.publicKey = point;
    }
    const StoredCredential& c = h.credential;
    cbor::Map user;
    if (c.userId) user.add("id", cbor::bytes(*c.userId));
    if (c.userName) user.add("name", cbor::text(*c.userName));
    if (c.displayName) user.add("displayName", cbor::text(*c.displayName));
    cbor::Map descriptor;
    descriptor.add("id", cbor::bytes(c.credentialId)).add("type", cbor::text("public-key"));

    cbor::Map answer;
    answer.add(0x06, user.build())
        .add(0x07, descriptor.build())
        .add(0x08, coseKey(h.publicKey->data(), h.publicKey->data() + 32, -7));  // ES256
    if (withTotal) answer.add(0x09, cbor::integer(static_cast<std::int64_t>(listed.size())));
    if (c.credProtect) answer.add(0x0A, cbor::integer(*c.credProtect));
    if (c.largeBlobKey) answer.add(0x0B, cbor::bytes(*c.largeBlobKey));
    return ok(answer.build());
}

Bytes Authenticator::beginCredentials(const cbor_item_t* subParams) {
    const cbor_item_t* hashItem = cbor::find(subParams, 0x01);
    if (hashItem == nullptr) return status(kMissingParameter);
    const auto hash = cbor::asBytes(hashItem);
    if (!hash) return status(kCborUnexpectedType);
    if (hash->size() != 32) return status(kInvalidParameter);
    if (token->rpId) {
        const auto* rp = reinterpret_cast<const std::uint8_t*>(token->rpId->data());
        if (sha256(rp, token->rpId->size()) != *hash) return status(kPinAuthInvalid);
    }
    listed.clear();
    for (std::size_t i = 0; i < held.size(); ++i)
        if (held[i].rpIdHash == *hash) listed.push_back(i);
    if (listed.empty()) {
        listing = Listing::None;
        return status(kNoCredentials);
    }
    listing = Listing::Credentials;
    nextListed = 1;
    return credentialAnswer(listed[0], true);
}

Bytes Authenticator::nextCredential() {
    if (listing != Listing::Credentials || nextListed >= listed.size()) {
        listing = Listing::None;
        return status(kNotAllowed);
    }
    return credentialAnswer(listed[nextListed++], false);
}

Bytes Authenticator::deleteCredential(const cbor_item_t* subParams) {
    const cbor_item_t* descriptor = cbor::find(subParams, 0x02);
    if (descriptor == nullptr) return status(kMissingParameter);
    const auto id = cbor::asBytes(cbor::find(descriptor, "id"));
    if (!id) return status(kMissingParameter);
    const auto it =
        std::find_if(held.begin(), held.end(), [&](const Held& h) { return h.credential.credentialId == *id; });
    if (it == held.end()) return status(kNoCredentials);
    if (token->rpId && *token->rpId != it->credential.rpId) return status(kPinAuthInvalid);
    held.erase(it);
    return status(kOk);
}

}  // namespace sim
