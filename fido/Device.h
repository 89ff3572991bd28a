#pragma once
// One supported key found by the enumeration.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fido/DeviceStatus.h"
#include "fido/LibraryHandles.h"
#include "fido/PinRules.h"

namespace Fido {

class Credential;
struct CredentialInventory;
struct UnreadableRelyingParty;

// What checking a key found: its status, the PIN attempts it has left where
// the check read them (Ok, PinBlocked), and, for UnknownError, the failure
// that stopped the check.
struct DeviceState {
    DeviceStatus status = UnknownError;
    std::optional<std::int32_t> pinRetries;
    std::string failure;
};

class Device {
public:
    // Builds the device from a libfido2 device-info entry and its device
    // object, which the walk over the keys opened (fido/KeyWalk.h), and reads
    // its firmware version and PIN facts (authenticatorGetInfo) and serial
    // number; the key is closed again when it returns or throws. Throws a
    // Fido::Exception on failure.
    //
    // With `state`, the key's state is read in the same opening and written
    // there, as readState() finds it but without opening the key again: the
    // PIN's presence from that authenticatorGetInfo's clientPin, then the
    // retry counter where there is a PIN. A failure of that reading is the
    // state's (UnknownError), not the construction's.
    Device(const fido_dev_info_t* info, DevPtr opened, DeviceState* state = nullptr);

    // Whether the key can be used; never throws a Fido::Exception.
    DeviceStatus checkStatus() const;

    // The same check, with what it read on the way; never throws a
    // Fido::Exception. Talks to the key exactly as checkStatus does: opens it
    // (a key that opens only as U2F, or not at all, is UnknownError: its
    // authenticatorGetInfo was not read), takes the PIN's presence from the
    // clientPin of the authenticatorGetInfo libfido2 read in that opening,
    // and reads the retry counter in an opening of its own.
    DeviceState readState() const;

    // PIN attempts left, as the key reports them.
    std::int32_t getRetryCount() const;

    // The key's discoverable credentials, grouped by relying party, as the
    // dialogue lists them: readInventory without the metadata, its relying
    // parties that could not be read put in `unreadable`.
    std::vector<Credential> getCredentials(std::string_view pin, std::vector<UnreadableRelyingParty>& unreadable) const;
    // The same, leaving out what could not be read.
    std::vector<Credential> getCredentials(std::string_view pin) const;

    // The bounds a new PIN for this key must keep: at least max(4, minPinLength)
    // code points, at most 63 bytes and the key's maximum where known.
    PinLimits newPinLimits() const;

    // Gives a key without a PIN its first PIN. Throws Fido::PinRuleException,
    // without a word sent, for a PIN that breaks a rule of newPinLimits();
    // Fido::PinPolicyViolationException when the key's own policy refuses it.
    void setPin(std::string_view newPin) const;

    // Changes the key's PIN; the way out of a demanded PIN change too. Throws
    // as setPin for the new PIN, and Fido::PinInvalidException,
    // PinBlockedException or AuthBlockedException for the old one.
    void changePin(std::string_view oldPin, std::string_view newPin) const;

    // Erases everything the key holds: credentials and PIN. The key takes it
    // only in its first seconds after power-up (else Fido::NotAllowedException)
    // and only with a touch (none in time: Fido::UserActionTimeoutException).
    void reset() const;
    // Everything credential management gives of the key's discoverable
    // credentials, in one opening of the key: the counts when asked for,
    // every credential, and each relying party whose credentials cannot be
    // read (skipped, not a failure). The counts cost the metadata request
    // only where authenticatorGetInfo did not give the room left
    // (credentialSlotsLeft) or a relying party could not be read; otherwise
    // the count held is the credentials listed. Where libfido2
    // keeps a token, all of it is read with one. Throws a Fido::Exception on
    // any other failure, and nothing partly read is returned.
    //
    // With `rpId`, the full ID of one relying party: only the relying party
    // whose rpIDHash is that ID's SHA-256 is read, by that ID, shortened or
    // not, its credentials carrying it; relyingPartyFound says whether the key
    // holds one.
    CredentialInventory readInventory(std::string_view pin, bool withMetadata,
                                      const std::optional<std::string>& rpId = std::nullopt) const;

    // The key's settings (authenticatorConfig, fido/SettingsOperations.cpp).
    // Each opens the key, sends one command with a token that the PIN gets
    // (with the acfg permission where the key uses permissions), and closes
    // it. Throws a Fido::Exception as the PIN operations do; a refusal of the
    // key without an exception of its own is a Fido::KeyRefusalException.
    // Sets the sites that may read the minimum PIN length (the minPinLength
    // extension; the key keeps this list in place of the one before), where
    // any are given, then raises the minimum to `raiseTo`, where given (the
    // key then demands a new PIN of a shorter PIN): two commands in one
    // opening of the key, with one token where libfido2 keeps one.
    // `sitesTaken` tells, when it throws, whether the key had taken the sites.
    void setMinPinLength(std::string_view pin, std::optional<std::size_t> raiseTo,
                         const std::vector<std::string>& rpIds, bool& sitesTaken) const;
    // Makes the key demand a new PIN before its next use.
    void forcePinChange(std::string_view pin) const;
    void toggleAlwaysUv(std::string_view pin) const;
    void enableEnterpriseAttestation(std::string_view pin) const;
    // This device with the facts of a new getInfo: what the key says now.
    Device reread() const;

    // Shared by all copies; freed with fido_dev_free by the last one, never
    // left open between operations.
    std::shared_ptr<fido_dev_t> handle;
    std::uint64_t serialNumber = 0;
    std::string productName;
    std::string manufacturer;
    std::uint64_t firmwareVersion = 0;

    // Read from the same authenticatorGetInfo as the firmware version. Each is
    // optional in a key's answer.
    std::uint64_t minPinLength = 0;             // code points; 0: not told
    std::optional<std::uint64_t> maxPinLength;  // code points; none: not told
    bool pinChangeRequired = false;             // forcePINChange: the PIN must be changed before use
    std::int64_t credentialSlotsLeft = -1;      // discoverable credentials it has room for; -1: not told
    std::optional<bool> pinSet;                 // the clientPin option; none: the key has no PIN support
    // The credMgmt option: CTAP 2.1 credential management, which brings
    // updateUserInformation. A 2.1-pre key has only credentialMgmtPreview.
    bool credentialManagement21 = false;
    bool largeBlobs = false;              // the largeBlobs option: the key keeps a large-blob array
    std::uint64_t maxLargeBlobArray = 0;  // maxSerializedLargeBlobArray, in bytes; 0: not told
    // The bioEnroll option (CTAP 2.1's bio enrollment, 0x09), else
    // userVerificationMgmtPreview (the preview command 0x40): whether the
    // key's fingerprint sensor holds a fingerprint; none: it has no sensor.
    std::optional<bool> fingerprintsEnrolled;

    // The settings authenticatorConfig changes, from the same getInfo. An
    // option the key does not list is one it does not have.
    std::optional<bool> alwaysUv;               // alwaysUv: user verification for every use; none: not offered
    std::optional<bool> enterpriseAttestation;  // ep: enabled; none: not offered
    bool configurable = false;                  // authnrCfg: takes authenticatorConfig
    bool minPinLengthSettable = false;          // setMinPINLength: takes that subcommand
    std::uint64_t maxMinPinLengthRpIds = 0;     // maxRPIDsForSetMinPINLength; 0: not told

private:
    void readPinFacts(const fido_cbor_info_t* info);
    // The state from the facts read and, where there is a PIN, the retry
    // counter of the key, which is open.
    DeviceState stateOfOpenKey() const;
};

// libfido2 (1.12 on) encodes the parameters of one authenticatorConfig
// command in a buffer of this many bytes: a list of RP IDs that does not fit
// is not sent at all.
constexpr std::size_t kConfigParameterBytes = 128;
// The bytes the RP IDs take there, CBOR-encoded as setMinPINLength's
// parameters ({0x02: [id, ...]}).
std::size_t minPinLengthRpIdsBytes(const std::vector<std::string>& rpIds);

}  // namespace Fido
