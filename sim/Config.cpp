// authenticatorConfig (CTAP 2.1, 0x0D): enableEnterpriseAttestation,
// toggleAlwaysUv, setMinPINLength, and vendorPrototype, which this key has no
// vendor commands for. Each capability is a switch of the key's
// ConfigSwitches; a key without authnrCfg does not know the command.
#include <cstdint>
#include <string>

#include "sim/Authenticator.h"
#include "sim/Cbor.h"
#include "sim/CtapStatus.h"

namespace sim {

namespace {

constexpr std::uint64_t kEnableEnterpriseAttestation = 0x01;
constexpr std::uint64_t kToggleAlwaysUv = 0x02;
constexpr std::uint64_t kSetMinPinLength = 0x03;
constexpr std::uint64_t kVendorPrototype = 0xFF;
// The longest PIN a key takes: 63 bytes, so no minimum above 63 code points.
constexpr std::uint64_t kLongestPin = 63;

// A subcommand's name, as the counters and a scenario's "refusals" give it.
std::string subcommandName(std::uint64_t sub) {
    switch (sub) {
        case kEnableEnterpriseAttestation: return "enableEnterpriseAttestation";
        case kToggleAlwaysUv: return "toggleAlwaysUv";
        case kSetMinPinLength: return "setMinPINLength";
        case kVendorPrototype: return "vendorPrototype";
        default: return std::to_string(sub);
    }
}

}  // namespace

Authenticator::Settings Authenticator::factorySettings() const {
    Settings factory;
    factory.minPinLength = config.minPinLength;
    factory.alwaysUv = config.config.alwaysUv;
    factory.enterpriseAttestation = config.config.enterpriseAttestation;
    factory.rpIds = config.config.minPinLengthRpIds;
    return factory;
}

Bytes Authenticator::authenticatorConfig(const cbor_item_t* params) {
    if (!config.pinUvAuthToken || !config.config.authnrCfg) return status(kInvalidCommand);
    const cbor_item_t* subItem = cbor::find(params, 0x01);
    if (subItem == nullptr) return status(kMissingParameter);
    const auto sub = cbor::asUnsigned(subItem);
    if (!sub) return status(kCborUnexpectedType);
    count(stats.subcommands, "authenticatorConfig." + subcommandName(*sub));

    // A subcommand the key does not offer is refused before the token is
    // looked at.
    switch (*sub) {
        case kEnableEnterpriseAttestation:
            if (!settings.enterpriseAttestation) return status(kInvalidSubcommand);
            break;
        case kToggleAlwaysUv:
            if (!settings.alwaysUv) return status(kInvalidSubcommand);
            break;
        case kSetMinPinLength:
            if (!config.config.setMinPinLength) return status(kInvalidSubcommand);
            break;
        default: return status(kInvalidSubcommand);  // vendorPrototype among them: none offered
    }

    const cbor_item_t* subParams = cbor::find(params, 0x02);
    // A key with a PIN, or one that demands user verification always, takes
    // the command only with a token that has the acfg permission:
    // pinUvAuthParam = authenticate(token, 32 x 0xFF || 0x0D || subCommand || subCommandParams).
    if (pinHash || settings.alwaysUv.value_or(false)) {
        const Bytes message = signedMessage(32, {0x0D, static_cast<std::uint8_t>(*sub)}, encodedOrNothing(subParams));
        if (const auto error = authParamStatus(params, 0x03, 0x04, message)) return status(error);
        if (!(token->permissions & kPermAuthenticatorConfig)) return status(kPinAuthInvalid);
    }
    // What the key answers of its own once the token checked out.
    const auto refusal = config.config.refusals.find(subcommandName(*sub));
    if (refusal != config.config.refusals.end()) return status(refusal->second);
    if (config.faults.settingsNotKept) return status(kOk);

    switch (*sub) {
        case kEnableEnterpriseAttestation: settings.enterpriseAttestation = true; return status(kOk);
        case kToggleAlwaysUv:
            if (config.config.alwaysUvLocked) return status(kOperationDenied);
            settings.alwaysUv = !*settings.alwaysUv;
            return status(kOk);
        default: return setMinPinLength(subParams);
    }
}

Bytes Authenticator::setMinPinLength(const cbor_item_t* subParams) {
    std::uint64_t length = settings.minPinLength;
    if (const cbor_item_t* lengthItem = cbor::find(subParams, 0x01)) {
        const auto given = cbor::asUnsigned(lengthItem);
        if (!given) return status(kCborUnexpectedType);
        length = *given;
    }
    std::vector<std::string> rpIds;
    const cbor_item_t* rpIdsItem = cbor::find(subParams, 0x02);
    if (rpIdsItem != nullptr) {
        if (!cbor_isa_array(rpIdsItem) || !cbor_array_is_definite(rpIdsItem)) return status(kCborUnexpectedType);
        for (std::size_t i = 0; i < cbor_array_size(rpIdsItem); ++i) {
            cbor_item_t* element = cbor_array_get(rpIdsItem, i);
            const auto id = cbor::asText(element);
            cbor_decref(&element);
            if (!id) return status(kCborUnexpectedType);
            rpIds.push_back(*id);
        }
    }
    bool force = false;
    if (const cbor_item_t* forceItem = cbor::find(subParams, 0x03)) {
        if (!cbor_is_bool(forceItem)) return status(kCborUnexpectedType);
        force = cbor_get_bool(forceItem);
    }

    // The minimum never goes down but by a reset.
    if (length < settings.minPinLength || length > kLongestPin || length > config.config.highestMinimum)
        return status(kPinPolicyViolation);
    if (rpIdsItem != nullptr &&
        (rpIds.size() > config.config.maxRpIds || rpIds.size() > config.config.rpIdRoom.value_or(UINT32_MAX)))
        return status(kKeyStoreFull);
    if (force && !pinHash) return status(kPinNotSet);

    settings.minPinLength = static_cast<std::uint32_t>(length);
    if (rpIdsItem != nullptr) settings.rpIds = std::move(rpIds);
    // A PIN shorter than the new minimum must be changed before it is used.
    if (force || (pinHash && pinCodePoints < length)) forcePinChange = true;
    return status(kOk);
}

}  // namespace sim
