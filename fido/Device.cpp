// Building a Fido::Device from a libfido2 device-info entry: firmware version
// from authenticatorGetInfo, serial number over the vendor channel.
#include "fido/Device.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <fido.h>

#include "fido/Exception.h"
#include "fido/LibraryHandles.h"
#include "fido/LibraryText.h"
#include "hid/HidChannel.h"

namespace {

// ISO 7816 GET DATA for the key's serial number: CLA 00, INS CA, P1 01,
// P2 81, Le 08.
constexpr unsigned char serialApdu[] = {0x00, 0xCA, 0x01, 0x81, 0x08};
constexpr std::uint16_t statusOk = 0x9000;

// The response data as one unsigned big-endian number, low 64 bits kept.
std::uint64_t bigEndian(const std::string& bytes) {
    std::uint64_t value = 0;
    for (const char byte : bytes) value = (value << 8) + static_cast<unsigned char>(byte);
    return value;
}

std::uint64_t readSerialNumber(HidChannel& channel) {
    std::string response;
    std::uint16_t statusWord = 0;
    const std::int32_t r = channel.transact(serialApdu, sizeof serialApdu, response, &statusWord);
    if (r == hid::kErrOther) throw Fido::HidException("Transmit error");
    // A time-out, a broken sequence or a CTAPHID error frame: no status word
    // came back, so the key did not refuse anything.
    if (r < 0) throw Fido::HidException("no answer to the serial-number request (" + std::to_string(r) + ")");
    if (statusWord != statusOk) throw Fido::StatusWordException(statusWord);
    return bigEndian(response);
}

// The value of one option of the key's getInfo answer; none when absent.
std::optional<bool> option(const fido_cbor_info_t* info, std::string_view name) {
    char** names = fido_cbor_info_options_name_ptr(info);
    const bool* values = fido_cbor_info_options_value_ptr(info);
    const std::size_t count = fido_cbor_info_options_len(info);
    if (names == nullptr || values == nullptr) return std::nullopt;
    for (std::size_t i = 0; i < count; ++i)
        if (names[i] != nullptr && name == names[i]) return values[i];
    return std::nullopt;
}

}  // namespace

namespace Fido {

void Device::readPinFacts(const fido_cbor_info_t* info) {
    minPinLength = fido_cbor_info_minpinlen(info);
#ifdef KELVORO_HAVE_FIDO_MAXPINLEN
    if (const std::uint64_t longest = fido_cbor_info_maxpinlen(info); longest != 0) maxPinLength = longest;
#endif
    pinChangeRequired = fido_cbor_info_new_pin_required(info);
    credentialSlotsLeft = fido_cbor_info_rk_remaining(info);
    pinSet = option(info, "clientPin");
    credentialManagement21 = option(info, "credMgmt").value_or(false);
    fingerprintsEnrolled = option(info, "bioEnroll");
    if (!fingerprintsEnrolled) fingerprintsEnrolled = option(info, "userVerificationMgmtPreview");
    alwaysUv = option(info, "alwaysUv");
    enterpriseAttestation = option(info, "ep");
    configurable = option(info, "authnrCfg").value_or(false);
    minPinLengthSettable = option(info, "setMinPINLength").value_or(false);
    maxMinPinLengthRpIds = fido_cbor_info_maxrpid_minpinlen(info);
    largeBlobs = option(info, "largeBlobs").value_or(false);
    maxLargeBlobArray = fido_cbor_info_maxlargeblob(info);
}

Device::Device(const fido_dev_info_t* info, DevPtr opened, DeviceState* state) {
    if (!opened) throw Exception("fido_dev_new_with_info", "unable to allocate memory");
    // DevFree closes the key should making the shared owner fail.
    handle.reset(opened.release(), DevFree{});

    // Released in reverse order on every way out: the vendor channel, the
    // info object, then the key is closed. The device object stays in handle.
    OpenKey key(handle.get(), OpenKey::AlreadyOpen{});

    CborInfoPtr cborInfo(fido_cbor_info_new());
    if (!cborInfo) throw Exception("fido_cbor_info_new", "unable to allocate memory");
    const int r = fido_dev_get_cbor_info(handle.get(), cborInfo.get());
    if (r != FIDO_OK) throwError("fido_dev_get_cbor_info", r);
    const std::uint64_t firmware = fido_cbor_info_fwversion(cborInfo.get());
    readPinFacts(cborInfo.get());

    std::unique_ptr<HidChannel> channel = hid::openDevice(orEmpty(fido_dev_info_path(info)));
    if (!channel) throw Exception("hid::openDevice", "unable to open hid device");
    const std::uint64_t serial = readSerialNumber(*channel);

    std::string product = orEmpty(fido_dev_info_product_string(info));
    std::string maker = orEmpty(fido_dev_info_manufacturer_string(info));

    serialNumber = serial;
    productName = std::move(product);
    manufacturer = std::move(maker);
    firmwareVersion = firmware;
    if (state != nullptr) *state = stateOfOpenKey();
}

}  // namespace Fido
