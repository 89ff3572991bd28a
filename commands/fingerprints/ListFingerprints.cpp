#include "commands/fingerprints/ListFingerprints.h"

#include <string>
#include <vector>

#include "commands/WriteAll.h"
#include "commands/fingerprints/FingerprintListFormats.h"
#include "commands/fingerprints/SensorKey.h"
#include "fido/Fingerprints.h"

int listFingerprints(const ProgramRequest& request, std::istream& in, std::ostream& out, std::ostream& err) {
    KeyAtHand chosen;
    if (const int status = findSensorKey(chosen, request.key, "", err); status != 0) return status;
    const Fido::Device& device = chosen.device();
    const FingerprintChange words{"", ""};  // a listing changes nothing

    Fido::SensorInfo info;
    const auto readInfo = [&] { info = Fido::readSensorInfo(device); };
    if (const std::optional<int> failed = failedRequest(device, readInfo, words, err)) return *failed;
    std::vector<Fido::Fingerprint> found;
    {
        SecureString pin;
        if (!readPinFor(chosen, "", in, err, pin)) return 1;
        const auto readList = [&] { found = Fido::readFingerprints(device, pin.view()); };
        if (const std::optional<int> failed = failedRequest(device, readList, words, err)) return *failed;
    }
    SensorRecord record;
    record.node = chosen.key().path;
    record.serialNumber = device.serialNumber;
    record.product = chosen.key().product;
    record.kind = info.kind;
    record.maxSamples = info.maxSamples;
    for (const Fido::Fingerprint& f : found)
        record.fingerprints.push_back({std::string(f.id.begin(), f.id.end()), f.name});
    return writeAll(fingerprintList(record, request.format), out, err);
}
