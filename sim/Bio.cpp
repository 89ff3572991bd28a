// The simulated key's fingerprint sensor: authenticatorBioEnrollment, CTAP
// 2.1's command 0x09 and the preview 0x40 that came before it, which take the
// same parameters. Modality 1 (fingerprint) is the only one.
//
//   0x01 modality, 0x02 subCommand, 0x03 subCommandParams,
//   0x04 pinUvAuthProtocol, 0x05 pinUvAuthParam, 0x06 getModality
//   subCommandParams: 0x01 templateId, 0x02 templateFriendlyName,
//   0x03 timeoutMilliseconds
//   answers: 0x01 modality, 0x02 fingerprintKind,
//   0x03 maxCaptureSamplesRequiredForEnroll, 0x04 templateId,
//   0x05 lastEnrollSampleStatus, 0x06 remainingSamples, 0x07 templateInfos,
//   0x08 maxTemplateFriendlyName
//
// The requests that change or read the templates carry
// authenticate(token, modality || subCommand || subCommandParams), with a
// token that has the bio enrollment permission (be); the preview command
// also takes a token from getPinToken, as CTAP 2.0 keys hand out.
#include <algorithm>

#include "sim/Authenticator.h"
#include "sim/Cbor.h"
#include "sim/CtapStatus.h"

namespace sim {

namespace {

constexpr std::uint64_t kFingerprint = 1;
// A sample waits this long for the finger when the request names no time.
constexpr std::uint32_t kDefaultSampleTimeoutMs = 30000;

std::string bioName(std::uint64_t sub) {
    static const char* const names[] = {"",
                                        "enrollBegin",
                                        "enrollCaptureNextSample",
                                        "cancelCurrentEnrollment",
                                        "enumerateEnrollments",
                                        "setFriendlyName",
                                        "removeEnrollment",
                                        "getFingerprintSensorInfo"};
    if (sub >= 1 && sub <= 7) return std::string("bioEnrollment.") + names[sub];
    return "bioEnrollment." + std::to_string(sub);
}

std::uint32_t sampleTimeout(const cbor_item_t* subParams) {
    const auto ms = cbor::asUnsigned(cbor::find(subParams, 0x03));
    if (!ms || *ms == 0) return kDefaultSampleTimeoutMs;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(*ms, UINT32_MAX));
}

}  // namespace

std::optional<Sensor> Authenticator::sensorState() const {
    if (!sensor) return std::nullopt;
    Sensor now = *sensor;
    now.finger.erase(now.finger.begin(),
                     now.finger.begin() + static_cast<std::ptrdiff_t>(std::min(fingerPlayed, now.finger.size())));
    return now;
}

Bytes Authenticator::bioEnrollment(const cbor_item_t* params, bool preview) {
    if (const cbor_item_t* getModality = cbor::find(params, 0x06); getModality != nullptr) {
        count(stats.subcommands, "bioEnrollment.getModality");
        cbor::Map answer;
        answer.add(0x01, cbor::integer(kFingerprint));
        return ok(answer.build());
    }
    const cbor_item_t* subItem = cbor::find(params, 0x02);
    if (subItem == nullptr) return status(kMissingParameter);
    const auto sub = cbor::asUnsigned(subItem);
    if (!sub) return status(kCborUnexpectedType);
    count(stats.subcommands, bioName(*sub));
    const auto modality = cbor::asUnsigned(cbor::find(params, 0x01));
    if (!modality) return status(kMissingParameter);
    if (*modality != kFingerprint) return status(kInvalidParameter);

    switch (*sub) {
        case 0x03:  // cancelCurrentEnrollment: no token needed
            enrollment.reset();
            timeoutsInARow = 0;
            return status(kOk);
        case 0x07: return fingerprintSensorInfo();
        case 0x01:
        case 0x02:
        case 0x04:
        case 0x05:
        case 0x06: break;
        default: return status(kInvalidSubcommand);
    }

    const cbor_item_t* subParams = cbor::find(params, 0x03);
    const Bytes message = signedMessage(0, {static_cast<std::uint8_t>(*modality), static_cast<std::uint8_t>(*sub)},
                                        encodedOrNothing(subParams));
    if (const auto error = authParamStatus(params, 0x04, 0x05, message)) return status(error);
    if (!(token->permissions & kPermBioEnrollment) && !(preview && token->legacy)) return status(kPinAuthInvalid);

    switch (*sub) {
        case 0x01: return enrollBegin(subParams);
        case 0x02: return captureNextSample(subParams);
        case 0x04: return enumerateEnrollments();
        case 0x05: return setFriendlyName(subParams);
        default: return removeEnrollment(subParams);
    }
}

Bytes Authenticator::fingerprintSensorInfo() const {
    cbor::Map answer;
    answer.add(0x01, cbor::integer(kFingerprint))
        .add(0x02, cbor::integer(sensor->fingerprintKind))
        .add(0x03, cbor::integer(sensor->maxSamples))
        .add(0x08, cbor::integer(sensor->maxNameBytes));
    return ok(answer.build());
}

Bytes Authenticator::enrollBegin(const cbor_item_t* subParams) {
    enrollment.reset();
    if (timeoutsInARow >= sensor->timeoutsAllowed) return status(kNotAllowed);
    if (sensor->templates.size() >= sensor->maxTemplates) return status(kFpDatabaseFull);
    Bytes id;
    do {
        id = {static_cast<std::uint8_t>(nextTemplateId >> 8), static_cast<std::uint8_t>(nextTemplateId)};
        ++nextTemplateId;
    } while (std::any_of(sensor->templates.begin(), sensor->templates.end(),
                         [&](const StoredTemplate& t) { return t.id == id; }));
    enrollment = Enrollment{id, sensor->maxSamples};
    return takeSample(true, sampleTimeout(subParams));
}

Bytes Authenticator::captureNextSample(const cbor_item_t* subParams) {
    const auto id = cbor::asBytes(cbor::find(subParams, 0x01));
    if (!id) return status(kMissingParameter);
    if (timeoutsInARow >= sensor->timeoutsAllowed) return status(kNotAllowed);
    if (!enrollment || enrollment->templateId != *id) return status(kInvalidParameter);
    return takeSample(false, sampleTimeout(subParams));
}

// One sample of the finger's script: its status and the samples still
// needed, the key's time-out, the key pulled out while it waits, or the
// user's Ctrl-C while it waits.
Bytes Authenticator::takeSample(bool first, std::uint32_t timeoutMs) {
    FingerSample sample;  // good, once the script is played out
    if (fingerPlayed < sensor->finger.size()) sample = sensor->finger[fingerPlayed];
    ++fingerPlayed;
    workMs += sensor->sampleMs;
    switch (sample.kind) {
        case FingerSample::Kind::Unplug:
            enrollment.reset();
            pulledOut = true;
            return status(kOk);  // never sent
        case FingerSample::Kind::Interrupt:
            interrupted = true;
            return status(kOk);  // never sent: the enrollment goes on
        case FingerSample::Kind::Timeout:
            userWaitMs += timeoutMs;
            // The key gives up on the enrollment after its own number of
            // samples in a row without a touch, the first sample's included.
            if (++timeoutsInARow >= sensor->timeoutsAllowed) enrollment.reset();
            return status(kUserActionTimeout);
        case FingerSample::Kind::Status: break;
    }
    timeoutsInARow = 0;
    if (sample.status == 0x00 && enrollment->remaining > 0) --enrollment->remaining;
    cbor::Map answer;
    if (first) answer.add(0x04, cbor::bytes(enrollment->templateId));
    answer.add(0x05, cbor::integer(sample.status)).add(0x06, cbor::integer(enrollment->remaining));
    if (enrollment->remaining == 0) {
        sensor->templates.push_back(StoredTemplate{enrollment->templateId, ""});
        enrollment.reset();
    }
    return ok(answer.build());
}

Bytes Authenticator::enumerateEnrollments() const {
    // CTAP 2.1: no template at all is answered CTAP2_ERR_INVALID_OPTION.
    if (sensor->templates.empty()) return status(kInvalidOption);
    std::vector<cbor::Item> infos;
    for (const StoredTemplate& t : sensor->templates) {
        cbor::Map info;
        info.add(0x01, cbor::bytes(t.id));
        if (!t.name.empty()) info.add(0x02, cbor::text(t.name));
        infos.push_back(info.build());
    }
    cbor::Map answer;
    answer.add(0x07, cbor::array(std::move(infos)));
    return ok(answer.build());
}

Bytes Authenticator::setFriendlyName(const cbor_item_t* subParams) {
    const auto id = cbor::asBytes(cbor::find(subParams, 0x01));
    const auto name = cbor::asText(cbor::find(subParams, 0x02));
    if (!id || !name) return status(kMissingParameter);
    if (name->size() > sensor->maxNameBytes) return status(kInvalidLength);
    const auto it = std::find_if(sensor->templates.begin(), sensor->templates.end(),
                                 [&](const StoredTemplate& t) { return t.id == *id; });
    if (it == sensor->templates.end()) return status(kInvalidOption);
    it->name = *name;
    return status(kOk);
}

Bytes Authenticator::removeEnrollment(const cbor_item_t* subParams) {
    const auto id = cbor::asBytes(cbor::find(subParams, 0x01));
    if (!id) return status(kMissingParameter);
    const auto it = std::find_if(sensor->templates.begin(), sensor->templates.end(),
                                 [&](const StoredTemplate& t) { return t.id == *id; });
    if (it == sensor->templates.end()) return status(kInvalidOption);
    sensor->templates.erase(it);
    return status(kOk);
}

}  // namespace sim
