#pragma once
// One simulated KelvoroMFA key: a CTAP 2.1 authenticator behind CTAPHID over
// 64-byte HID reports. The model knows nothing of hidapi or libfido2: output
// reports go in through receive(), and every input report the key sends is
// handed to every open handle, as hidraw does, each reader filtering by
// channel ID. Not thread-safe: one thread at a time.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sim {

using Bytes = std::vector<std::uint8_t>;

// A discoverable credential held by the key. Absent user fields are not sent.
struct StoredCredential {
    std::string rpId;
    std::optional<std::string> rpName;  // the relying party's name; the first credential's names it
    std::optional<Bytes> userId;
    std::optional<std::string> userName;
    std::optional<std::string> displayName;
    Bytes credentialId;
    std::optional<std::uint8_t> credProtect;  // 1 to 3, answered with the credential; none: not sent
    std::optional<Bytes> largeBlobKey;        // 32 bytes, made with the largeBlobKey extension; answered with it
};

// Deliberate misbehaviour, as named in a scenario's "faults".
struct Faults {
    std::optional<std::uint16_t> serialStatusWord;  // the serial APDU answers only this status word
    bool ignoreVendorInit = false;                  // INIT through hidapi gets no answer; vendor requests
                                                    // are served on the broadcast channel instead
    std::optional<std::uint64_t> unplugAfterOpens;  // gone after this many successful opens
    bool userActionTimeout = false;                 // credential management answers USER_ACTION_TIMEOUT
    std::uint32_t keepAlives = 0;                   // KEEPALIVE frames before each CBOR answer
    std::uint32_t replyDelayMs = 0;                 // delay before each answer
    bool nodeDenied = false;                        // its node refuses this user, as a hidraw node without
                                                    // read and write permission: every open fails
    bool heldByAnotherProgram = false;              // another program has the key open and locked, as libfido2
                                                    // locks each key it opens: the key is listed, but every
                                                    // libfido2 open fails, after the time libfido2 spends trying
                                                    // the lock (kLockWaitMs); hidapi, which takes no lock, opens it
    bool hashesShortenedRpIds = false;              // with shortensRpIds, enumerateRPs returns the hash of the
                                                    // shortened ID, though the credentials stay found by the
                                                    // full ID's: asked for by it, they answer NO_CREDENTIALS
    // Another program adds an entry to the large-blob array just before this
    // read of it (counted from 1 by its gets at offset 0), as a browser could
    // between a program's reading the array and its writing it.
    std::optional<std::uint64_t> largeBlobArrayChangesBeforeRead;
    bool refusesLargeBlobWrites = false;       // a token asked for with the large-blob-write permission is
                                               // refused (UNAUTHORIZED_PERMISSION), as by a key whose
                                               // policy keeps its array read-only
    std::optional<std::size_t> rpIdHashBytes;  // enumerateRPs returns only this many bytes of each
                                               // rpIDHash: a hash of the wrong length
    bool deviceListFails = false;              // while it is plugged in, libfido2's list of the FIDO devices
                                               // fails (FIDO_ERR_INTERNAL), as when the system's device
                                               // database cannot be read
    // Pulled out once it has sent this many input reports: open handles fail from then on.
    std::optional<std::uint64_t> unplugAfterReports;
    // Pulled out once it has carried out a CTAP2 request of this command (its
    // preview form counts: 0x41 as 0x0A, 0x40 as 0x09) and, where given, this
    // subCommand, before its answer goes out: the change is made, the answer
    // never comes, whatever came before it.
    // With afterCommand, only such a request after one of that command was
    // carried out (a getInfo after an authenticatorConfig); with withParameter,
    // only one whose parameters hold that key (0x02 of authenticatorLargeBlobs:
    // a write); with nth, the nth such request (counted from 1).
    struct Request {
        std::uint8_t command = 0;
        std::optional<std::uint64_t> subCommand;
        std::optional<std::uint8_t> afterCommand;
        std::optional<std::int64_t> withParameter;
        std::uint64_t nth = 1;
    };
    std::optional<Request> unplugAnswering;
    // updateUserInformation keeps only this many bytes of each name, fewer
    // than the 64 CTAP 2.1 has a key keep, and answers success all the same.
    std::optional<std::uint64_t> namesKeptTo;
    // updateUserInformation answers success, yet the credential is gone from
    // then on, as on a key whose write of the renamed credential failed.
    bool updateLosesCredential = false;
    // authenticatorConfig answers success once its token checked out, and
    // the key's settings stay as they were: its getInfo does not show the
    // change it said it made.
    bool settingsNotKept = false;
};

// How long libfido2 1.12 and later try to lock a key another program holds
// before they give up: 21 tries, sleeping 100 ms more after each of the first
// 20 (0.1 s + 0.2 s + ... + 2 s).
constexpr std::uint32_t kLockWaitMs = 21000;

// What a real key's own work costs, spent as replyDelayMs is (sleeping for
// real and moving the virtual clock), so that a benchmark sees it.
struct Costs {
    std::uint32_t keyAgreementMs = 0;  // per getKeyAgreement
    std::uint32_t pinTokenMs = 0;      // per token request that checks the PIN
};

// How the user answers a key's request for a touch (authenticatorReset):
// Declined is the user saying no, as a key with a way to say it (a display
// and buttons) lets the user (CTAP2_ERR_OPERATION_DENIED).
struct Touch {
    enum class When { InTime, Late, Never, Declined };
    When when = When::InTime;
    std::uint32_t afterMs = 0;  // InTime: how long after the request the user touches the key
};

// What the user does with the key while the program runs, counted in the
// program's listings of the FIDO devices (fido_dev_info_manifest): pulled out
// once this many listings have seen it, plugged in again (a power cycle) once
// this many have been made. A key that starts unplugged with only a plug
// comes as a different key.
struct UserPlan {
    std::optional<std::uint64_t> unplugAfterListings;
    std::optional<std::uint64_t> plugAfterListings;
    // How long the key plugged in again has been powered when the program can
    // first see it: the host was slow to enumerate it.
    std::uint64_t poweredBeforeSeenMs = 0;
};

// One fingerprint the sensor holds.
struct StoredTemplate {
    Bytes id;
    std::string name;  // empty: none given
};

// What the user's finger does when the key asks for a sample, in order: a
// lastEnrollSampleStatus of CTAP 2.1 (0x00 good ... 0x0E no UP transition), no
// touch before the request's time-out, the key pulled out while it waits, or
// Ctrl-C typed while it waits (the program gets SIGINT; the key, which knows
// nothing of it, goes on waiting for the finger and answers nothing).
struct FingerSample {
    enum class Kind { Status, Timeout, Unplug, Interrupt };
    Kind kind = Kind::Status;
    std::uint8_t status = 0;
};

// A fingerprint sensor (authenticatorBioEnrollment). Which of the two commands
// the key answers is its choice: CTAP 2.1's 0x09 (getInfo "bioEnroll"), the
// preview 0x40 (getInfo "userVerificationMgmtPreview"), or both.
struct Sensor {
    bool bioEnroll = true;              // answers 0x09
    bool preview = true;                // answers 0x40
    std::uint8_t fingerprintKind = 1;   // 1: touch, 2: swipe
    std::uint8_t maxSamples = 4;        // maxCaptureSamplesRequiredForEnroll: good samples a fingerprint takes
    std::uint32_t maxNameBytes = 32;    // maxTemplateFriendlyName
    std::size_t maxTemplates = 5;       // the database is full with this many
    std::uint32_t timeoutsAllowed = 3;  // samples in a row without a touch before the key ends the enrollment
    std::vector<StoredTemplate> templates;
    // The finger, sample by sample; once it is played out every sample is good.
    std::vector<FingerSample> finger;
    // Real time each sample takes, slept (so that a test can interrupt the
    // program while the key waits); the virtual clock moves by it too.
    std::uint32_t sampleMs = 0;
};

// authenticatorConfig (CTAP 2.1, 0x0D), each capability a switch, as a key
// may or may not have it (the scenario's "config"). Off unless a scenario
// turns it on, so that a key's getInfo is that of a key without it.
struct ConfigSwitches {
    bool authnrCfg = false;       // takes authenticatorConfig at all (a CTAP 2.1 key only)
    bool setMinPinLength = true;  // with authnrCfg: takes setMinPINLength
    // alwaysUv and ep in getInfo: on or off; none: the key does not offer it
    // (toggleAlwaysUv, enableEnterpriseAttestation answer INVALID_SUBCOMMAND).
    std::optional<bool> alwaysUv;
    std::optional<bool> enterpriseAttestation;
    // maxRPIDsForSetMinPINLength (getInfo 0x10): the most RP IDs it keeps for
    // the minPinLength extension; 0: none, and 0x10 is not in getInfo.
    std::uint32_t maxRpIds = 2;
    std::vector<std::string> minPinLengthRpIds;  // the RP IDs it holds now
    // A key that keeps always-UV as it is, as CTAP lets it: toggleAlwaysUv
    // answers CTAP2_ERR_OPERATION_DENIED.
    bool alwaysUvLocked = false;
    // Choices a key makes of its own: the highest minimum it takes (above:
    // PIN_POLICY_VIOLATION), room for fewer RP IDs than maxRpIds says
    // (KEY_STORE_FULL), and tokens that lack the acfg permission asked for,
    // so that the command is answered PIN_AUTH_INVALID.
    std::uint32_t highestMinimum = 63;
    std::optional<std::uint32_t> rpIdRoom;
    bool tokensLackAcfg = false;
    // A key whose policy gives no token for its settings: a token asked for
    // with the acfg permission is refused (UNAUTHORIZED_PERMISSION) before
    // the PIN is looked at.
    bool refusesAcfgTokens = false;
    // The CTAP status a key answers a subcommand with once its token checked
    // out, changing nothing, by the subcommand's name ("toggleAlwaysUv"):
    // NOT_ALLOWED from a key that takes a change only at times of its
    // choosing, INVALID_SUBCOMMAND from one whose getInfo offers what it does
    // not take, any other a key may answer.
    std::map<std::string, std::uint8_t> refusals;
};

struct KeyConfig {
    std::uint16_t vendorId = 0x1209;
    std::uint16_t productId = 0x0001;
    std::string manufacturer = "Kelvoro";
    std::string product = "KelvoroMFA Key";
    Bytes serial;                                  // answered to the serial APDU
    std::optional<std::uint64_t> firmwareVersion;  // getInfo 0x0E; none: omitted
    bool fido2 = true;                             // false: a U2F-only key
    std::optional<Bytes> pinHash;     // LEFT(SHA-256(PIN), 16), all a key keeps of its PIN; none: no PIN set
    std::uint32_t pinCodePoints = 4;  // the PIN's length, which a raised minimum PIN length is held against
    std::uint32_t pinRetries = 8;
    std::vector<int> pinProtocols{2, 1};
    // The longest PIN it takes, in code points, where it keeps PINs shorter
    // than CTAP's 63 bytes and says so (getInfo 0x1D, maxPINLength); a longer
    // new PIN is refused (PIN_POLICY_VIOLATION). None: not in getInfo.
    std::optional<std::uint32_t> maxPinLength;
    std::uint32_t minPinLength = 4;        // code points; getInfo 0x0D (CTAP 2.1 keys)
    std::vector<std::string> refusedPins;  // new PINs the key's own policy refuses (PIN_POLICY_VIOLATION)
    bool forcePinChange = false;           // getInfo 0x0C; tokens refused until the PIN is changed
    std::uint64_t uptimeMs = 0;            // how long it has been powered when the scenario starts
    Touch touch;                           // the user's touch when the key asks for one
    bool plugged = true;                   // plugged in when the scenario starts
    UserPlan user;
    // false: a CTAP 2.0 key. Its getInfo has neither the pinUvAuthToken
    // option nor credMgmt, only credentialMgmtPreview; it hands out tokens by
    // getPinToken alone, and manages credentials by the preview command 0x41.
    bool pinUvAuthToken = true;
    // Where the key takes updateUserInformation (credential management's
    // subcommand 0x07, new in CTAP 2.1): under authenticatorCredentialManagement
    // (0x0A) alone, as a strict CTAP 2.1 key does, answering the preview
    // command 0x41 with it INVALID_COMMAND; or under both, as firmware that
    // kept the preview command in step does. A 2.1-pre key takes it under
    // neither (INVALID_SUBCOMMAND). The scenario's "updateUserInformation":
    // "0x0A" or "0x0A+0x41" (the default).
    bool userUpdateUnderPreview = true;
    std::vector<StoredCredential> credentials;
    std::optional<Sensor> sensor;  // none: no fingerprint sensor
    ConfigSwitches config;
    // The largeBlobs option (a CTAP 2.1 key only): authenticatorLargeBlobs,
    // maxSerializedLargeBlobArray (getInfo 0x0B) and the lbw permission.
    bool largeBlobs = false;
    std::uint64_t maxSerializedLargeBlobArray = 1024;
    // The serialized array, checksum included, when the scenario starts; empty:
    // the empty array.
    Bytes largeBlobArray;
    // Keeps a relying-party ID longer than 32 bytes shortened, as CTAP 2.1
    // lets a key do: "…" (U+2026) and the ID's last bytes, 32 bytes in all.
    // enumerateRPs returns the shortened ID with the full ID's rpIDHash, and
    // the credentials are found by that hash, as before.
    bool shortensRpIds = false;
    Faults faults;
    Costs costs;
    // Where every PIN token the key hands out is appended, in hex, one a line
    // (the scenario's "tokens"); none: nowhere.
    std::optional<std::string> tokenLog;
};

// Who opened a handle; counted apart, and ignoreVendorInit looks at it.
enum class Opener { Fido, Hidapi, Other };

struct Counters {
    std::uint64_t reportsIn = 0;   // output reports received
    std::uint64_t reportsOut = 0;  // input reports sent (once each, however many handles read them)
    std::map<std::string, std::uint64_t>
        ctaphid;                      // complete requests by CTAPHID command ("INIT", "CBOR", "VENDOR_C1", ...)
    std::uint64_t ctaphidErrors = 0;  // ERROR frames sent
    std::map<std::string, std::uint64_t> ctap2;  // CTAP2 commands by name ("authenticatorGetInfo", ...)
    std::map<std::string, std::uint64_t>
        subcommands;                    // "clientPIN.getPINRetries", "credentialManagement.deleteCredential", ...
    std::uint64_t pinTokens = 0;        // PIN tokens handed out
    std::uint64_t largeBlobWrites = 0;  // large-blob arrays written whole
    std::uint64_t keyAgreements = 0;    // key agreements handed out (getKeyAgreement)
    std::map<Opener, std::uint64_t> opens{{Opener::Fido, 0}, {Opener::Hidapi, 0}};    // successful opens
    std::map<Opener, std::uint32_t> openNow{{Opener::Fido, 0}, {Opener::Hidapi, 0}};  // handles open at this moment
    std::uint64_t heldOpens = 0;  // libfido2 opens that waited for another program's lock and failed
};

class Authenticator;

class Key {
public:
    using Sink = std::function<void(const std::uint8_t* report64)>;
    using Delay = std::function<void(std::uint32_t ms)>;

    explicit Key(KeyConfig config);
    ~Key();
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;

    // Opens a handle whose sink receives every input report from now on.
    // Returns its ID, or -1 when the key is not present. A successful open is
    // counted; with the unplugAfterOpens fault the key disappears once the
    // count is reached (handles already open keep working).
    int open(Opener opener, Sink sink);
    void close(int handle);
    bool isOpen(int handle) const;

    // One 64-byte output report (without the report ID), sent through a
    // handle opened by `from`. Answers are delivered before this returns.
    void receive(const std::uint8_t* report64, Opener from = Opener::Other);

    // Presence: unplug ends every handle (it is no longer open, and nothing
    // more reaches it), though it counts as open (Counters::openNow) until
    // its owner closes it, as a hidraw file descriptor stays open in its
    // process after the key was pulled out. plug is a power cycle (channels,
    // PIN token, key agreement and the count of wrong PINs in a row reset;
    // credentials and PIN retries kept).
    bool present() const { return plugged; }
    void unplug();
    void plug(std::uint64_t poweredForMs = 0);  // powered this long already

    // How replyDelayMs is spent; the default sleeps for real.
    void setDelay(Delay delay) { this->delay = std::move(delay); }
    // What the user's Ctrl-C at the program's terminal does (the finger's
    // "ctrl-c"): the keys joined to the program send it SIGINT; by default
    // the key only goes on waiting.
    using Interrupt = std::function<void()>;
    void setInterrupt(Interrupt interrupt) { this->interrupt = std::move(interrupt); }
    // A libfido2 open that waits for another program's lock, as long as
    // libfido2 waits: on the key's clock, as a wait for the user passes, so
    // that a test sees the 21 s without sleeping them. Counted in heldOpens.
    void spendLockWait() {
        ++stats.heldOpens;
        if (pass) pass(kLockWaitMs);
    }

    // The key's clock, in milliseconds, and how time the key spends waiting
    // for the user passes (without sleeping). Setting the clock counts the
    // scenario's uptimeMs as already spent since power-up.
    using Clock = std::function<std::uint64_t()>;
    void setClock(Clock now, Delay pass);
    std::uint64_t uptimeMs() const { return now() - poweredAtMs; }

    const KeyConfig& config() const { return settings; }  // as loaded; credentials as at load time
    std::vector<StoredCredential> credentials() const;    // held now
    Bytes largeBlobArray() const;                         // serialized, checksum included, held now
    std::optional<Sensor> sensor() const;                 // templates held now, the finger as yet unplayed
    std::uint32_t pinRetries() const;
    std::uint32_t consecutiveWrongPins() const;
    bool pinSet() const;
    std::optional<Bytes> pinHash() const;  // LEFT(SHA-256(PIN), 16), as the key holds it now
    bool pinChangeForced() const;
    // The settings authenticatorConfig changes, as the key holds them now.
    std::uint32_t minPinLength() const;
    std::optional<bool> alwaysUv() const;
    std::optional<bool> enterpriseAttestation() const;
    std::vector<std::string> minPinLengthRpIds() const;
    std::uint32_t pinCodePoints() const;  // the PIN's length as the key keeps it
    const Counters& counters() const { return stats; }

private:
    // Whether the unplugAnswering fault takes the key away instead of
    // answering this CTAP2 request.
    bool answersNever(const Bytes& request);
    bool matchesCut(const Bytes& request) const;
    std::uint64_t cutMatches = 0;  // the requests unplugAnswering matched so far
    bool sawAfterCommand = false;  // unplugAnswering's afterCommand was carried out
    struct Handle {
        int id;
        Opener opener;
        Sink sink;
        bool live = true;  // false once the key was pulled out
    };

    void dispatch(std::uint32_t cid, std::uint8_t cmd, const Bytes& payload);
    bool holdsChannel(std::uint32_t cid) const;
    bool useChannel(std::uint32_t cid);  // false for a channel not held
    std::uint32_t allocateChannel();
    void send(std::uint32_t cid, std::uint8_t cmd, const std::uint8_t* data, std::size_t length);
    void sendError(std::uint32_t cid, std::uint8_t code);
    void deliver(const std::uint8_t* report);
    void answerDelay();

    KeyConfig settings;
    Counters stats;
    std::unique_ptr<Authenticator> authenticator;
    Delay delay;
    Clock now;
    Delay pass;
    Interrupt interrupt;
    std::uint64_t poweredAtMs = 0;
    bool plugged = true;
    std::uint64_t opensSincePlug = 0;
    std::uint64_t reportsSincePlug = 0;  // input reports sent
    std::vector<Handle> handles;
    int nextHandle = 1;

    // CTAPHID state.
    // The channels INIT handed out, the one used longest ago first. Like a
    // small key, this one has room for a few: a new channel takes the place of
    // the one used longest ago, which is refused as invalid from then on.
    static constexpr std::size_t kChannelSlots = 8;
    std::vector<std::uint32_t> channels;
    std::uint32_t nextChannel = 1;
    bool assembling = false;
    std::uint32_t assemblingCid = 0;
    std::uint8_t assemblingCmd = 0;
    std::size_t assemblingLength = 0;
    std::uint8_t nextSeq = 0;
    Bytes buffer;
};

}  // namespace sim
