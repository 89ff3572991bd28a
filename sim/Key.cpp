#include "sim/Key.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "sim/Authenticator.h"
#include "sim/Cbor.h"
#include "sim/PinProtocol.h"

namespace sim {

namespace {
constexpr std::size_t kReport = 64;
constexpr std::size_t kInitData = kReport - 7;                    // data bytes in an initialisation frame
constexpr std::size_t kContData = kReport - 5;                    // data bytes in a continuation frame
constexpr std::size_t kMaxMessage = kInitData + 128 * kContData;  // 7609
constexpr std::uint32_t kBroadcast = 0xFFFFFFFFu;

// CTAPHID commands (without the initialisation-frame bit).
constexpr std::uint8_t kPing = 0x01;
constexpr std::uint8_t kMsg = 0x03;
constexpr std::uint8_t kLock = 0x04;
constexpr std::uint8_t kInit = 0x06;
constexpr std::uint8_t kWink = 0x08;
constexpr std::uint8_t kCbor = 0x10;
constexpr std::uint8_t kCancel = 0x11;
constexpr std::uint8_t kKeepAlive = 0x3B;
constexpr std::uint8_t kError = 0x3F;
constexpr std::uint8_t kVendor = 0x41;

// CTAPHID error codes.
constexpr std::uint8_t kErrInvalidCmd = 0x01;
constexpr std::uint8_t kErrInvalidLen = 0x03;
constexpr std::uint8_t kErrInvalidSeq = 0x04;
constexpr std::uint8_t kErrChannelBusy = 0x06;
constexpr std::uint8_t kErrInvalidChannel = 0x0B;

// Capability flags of the INIT answer.
constexpr std::uint8_t kCapCbor = 0x04;
constexpr std::uint8_t kCapNmsg = 0x08;

const std::uint8_t kSerialApdu[] = {0x00, 0xCA, 0x01, 0x81, 0x08};

std::uint32_t readBe32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

void writeBe32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

std::string ctaphidName(std::uint8_t cmd) {
    switch (cmd) {
        case kPing: return "PING";
        case kMsg: return "MSG";
        case kLock: return "LOCK";
        case kInit: return "INIT";
        case kWink: return "WINK";
        case kCbor: return "CBOR";
        case kCancel: return "CANCEL";
        case kKeepAlive: return "KEEPALIVE";
        case kError: return "ERROR";
        case kVendor: return "VENDOR_C1";
        default: {
            char name[8];
            std::snprintf(name, sizeof name, "0x%02X", cmd | 0x80);
            return name;
        }
    }
}
}  // namespace

Key::Key(KeyConfig config)
    : settings(std::move(config)),
      authenticator(std::make_unique<Authenticator>(settings, stats)),
      delay([](std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }),
      now([] {
          const auto since = std::chrono::steady_clock::now().time_since_epoch();
          return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
      }),
      pass([](std::uint32_t) {}),
      plugged(settings.plugged) {
    authenticator->setUptime([this] { return uptimeMs(); });
    poweredAtMs = now() - settings.uptimeMs;
}

void Key::setClock(Clock clock, Delay passTime) {
    now = std::move(clock);
    pass = std::move(passTime);
    poweredAtMs = now() - settings.uptimeMs;
}

Key::~Key() = default;

int Key::open(Opener opener, Sink sink) {
    if (!plugged) return -1;
    const int id = nextHandle++;
    handles.push_back(Handle{id, opener, std::move(sink)});
    ++stats.opens[opener];
    ++stats.openNow[opener];
    ++opensSincePlug;
    if (settings.faults.unplugAfterOpens && opensSincePlug >= *settings.faults.unplugAfterOpens) plugged = false;
    return id;
}

void Key::close(int handle) {
    const auto it = std::find_if(handles.begin(), handles.end(), [&](const Handle& h) { return h.id == handle; });
    if (it == handles.end()) return;
    --stats.openNow[it->opener];
    handles.erase(it);
}

bool Key::isOpen(int handle) const {
    return std::any_of(handles.begin(), handles.end(), [&](const Handle& h) { return h.id == handle && h.live; });
}

void Key::unplug() {
    plugged = false;
    for (auto& h : handles) h.live = false;
}

void Key::plug(std::uint64_t poweredForMs) {
    if (plugged) return;
    plugged = true;
    opensSincePlug = 0;
    reportsSincePlug = 0;
    channels.clear();
    nextChannel = 1;
    assembling = false;
    poweredAtMs = now() - poweredForMs;
    authenticator->powerCycle();
}

std::vector<StoredCredential> Key::credentials() const { return authenticator->credentials(); }
Bytes Key::largeBlobArray() const { return authenticator->largeBlobArray(); }
std::optional<Sensor> Key::sensor() const { return authenticator->sensorState(); }
std::uint32_t Key::pinRetries() const { return authenticator->pinRetries(); }
std::uint32_t Key::consecutiveWrongPins() const { return authenticator->consecutiveWrongPins(); }
bool Key::pinSet() const { return authenticator->pinSet(); }
std::optional<Bytes> Key::pinHash() const { return authenticator->storedPinHash(); }
bool Key::pinChangeForced() const { return authenticator->pinChangeForced(); }
std::uint32_t Key::minPinLength() const { return authenticator->minPinLength(); }
std::optional<bool> Key::alwaysUv() const { return authenticator->alwaysUv(); }
std::optional<bool> Key::enterpriseAttestation() const { return authenticator->enterpriseAttestation(); }
std::vector<std::string> Key::minPinLengthRpIds() const { return authenticator->minPinLengthRpIds(); }
std::uint32_t Key::pinCodePoints() const { return authenticator->pinLength(); }

void Key::receive(const std::uint8_t* report, Opener from) {
    ++stats.reportsIn;
    const std::uint32_t cid = readBe32(report);
    const std::uint8_t type = report[4];

    if ((type & 0x80) == 0) {                             // continuation frame
        if (!assembling || cid != assemblingCid) return;  // spurious: ignored
        if (type != nextSeq) {
            assembling = false;
            sendError(cid, kErrInvalidSeq);
            return;
        }
        ++nextSeq;
        const std::size_t take = std::min(kContData, assemblingLength - buffer.size());
        buffer.insert(buffer.end(), report + 5, report + 5 + take);
        if (buffer.size() == assemblingLength) {
            assembling = false;
            dispatch(cid, assemblingCmd, buffer);
        }
        return;
    }

    const std::uint8_t cmd = type & 0x7F;
    const std::size_t length = (std::size_t{report[5]} << 8) | report[6];
    if (cmd == kInit && from == Opener::Hidapi && settings.faults.ignoreVendorInit) return;
    if (cid == 0) {
        sendError(cid, kErrInvalidChannel);
        return;
    }
    if (assembling) {
        if (cid != assemblingCid) {
            sendError(cid, kErrChannelBusy);
            return;
        }
        assembling = false;  // a new initialisation frame on the same channel
        if (cmd != kInit) {
            sendError(cid, kErrInvalidSeq);
            return;
        }
    }
    // A key that ignores INIT on its vendor interface serves that interface
    // without channel allocation: vendor requests on the broadcast channel.
    const bool vendorOnBroadcast = cmd == kVendor && from == Opener::Hidapi && settings.faults.ignoreVendorInit;
    if ((cid == kBroadcast && cmd != kInit && !vendorOnBroadcast) || (cid != kBroadcast && !useChannel(cid))) {
        sendError(cid, kErrInvalidChannel);
        return;
    }
    if (length > kMaxMessage || (cmd == kInit && length != 8)) {
        sendError(cid, kErrInvalidLen);
        return;
    }
    buffer.assign(report + 7, report + 7 + std::min(kInitData, length));
    if (buffer.size() == length) {
        dispatch(cid, cmd, buffer);
        return;
    }
    assembling = true;
    assemblingCid = cid;
    assemblingCmd = cmd;
    assemblingLength = length;
    nextSeq = 0;
}

void Key::dispatch(std::uint32_t cid, std::uint8_t cmd, const Bytes& payload) {
    ++stats.ctaphid[ctaphidName(cmd)];
    switch (cmd) {
        case kInit: {
            std::uint32_t channel = cid;
            if (cid == kBroadcast) channel = allocateChannel();
            std::uint8_t answer[17];
            std::memcpy(answer, payload.data(), 8);  // nonce
            writeBe32(answer + 8, channel);
            answer[12] = 2;  // CTAPHID protocol version
            answer[13] = 1;  // device version major, minor, build
            answer[14] = 0;
            answer[15] = 0;
            answer[16] = settings.fido2 ? (kCapCbor | kCapNmsg) : 0;
            answerDelay();
            send(cid, kInit, answer, sizeof answer);
            return;
        }
        case kPing:
            answerDelay();
            send(cid, kPing, payload.data(), payload.size());
            return;
        case kMsg: {
            const std::uint8_t insNotSupported[] = {0x6D, 0x00};
            answerDelay();
            send(cid, kMsg, insNotSupported, sizeof insNotSupported);
            return;
        }
        case kCancel: return;  // nothing runs in the background: nothing to cancel
        case kVendor: {
            Bytes answer;
            if (payload.size() == sizeof kSerialApdu && std::equal(payload.begin(), payload.end(), kSerialApdu)) {
                if (settings.faults.serialStatusWord) {
                    answer = {static_cast<std::uint8_t>(*settings.faults.serialStatusWord >> 8),
                              static_cast<std::uint8_t>(*settings.faults.serialStatusWord)};
                } else {
                    answer = settings.serial;
                    answer.push_back(0x90);
                    answer.push_back(0x00);
                }
            } else {
                answer = {0x6D, 0x00};
            }
            answerDelay();
            send(cid, kVendor, answer.data(), answer.size());
            return;
        }
        case kCbor:
            if (settings.fido2) {
                const Bytes answer = authenticator->handle(payload.data(), payload.size());
                // Pulled out while it waited for a finger: no answer comes.
                if (authenticator->takePulledOut()) {
                    if (const std::uint32_t work = authenticator->takeWorkMs(); work != 0 && delay) delay(work);
                    unplug();
                    return;
                }
                // Ctrl-C while it waited for a finger: the key, still
                // waiting, answers nothing.
                const bool interrupted = authenticator->takeInterrupted();
                if (interrupted && interrupt) interrupt();
                if (answersNever(payload)) {
                    unplug();
                    return;
                }
                if (interrupted) return;
                const std::optional<Faults::Request>& cut = settings.faults.unplugAnswering;
                if (cut && cut->afterCommand && !payload.empty() && payload[0] == *cut->afterCommand)
                    sawAfterCommand = true;
                if (const std::uint32_t work = authenticator->takeWorkMs(); work != 0 && delay) delay(work);
                // While it waits for a touch the key says so, and the user's
                // time passes on its clock.
                if (const std::uint32_t waited = authenticator->takeUserWaitMs(); waited != 0) {
                    const std::uint8_t upNeeded = 0x02;
                    send(cid, kKeepAlive, &upNeeded, 1);
                    pass(waited);
                }
                for (std::uint32_t i = 0; i < settings.faults.keepAlives; ++i) {
                    const std::uint8_t processing = 0x01;
                    send(cid, kKeepAlive, &processing, 1);
                }
                answerDelay();
                send(cid, kCbor, answer.data(), answer.size());
                return;
            }
            break;
        default: break;
    }
    sendError(cid, kErrInvalidCmd);
}

bool Key::answersNever(const Bytes& request) {
    const std::optional<Faults::Request>& cut = settings.faults.unplugAnswering;
    return cut && matchesCut(request) && ++cutMatches == cut->nth;
}

bool Key::matchesCut(const Bytes& request) const {
    const std::optional<Faults::Request>& cut = settings.faults.unplugAnswering;
    if (!cut || request.empty()) return false;
    if (cut->afterCommand && !sawAfterCommand) return false;
    const auto family = [](std::uint8_t command) -> std::uint8_t {
        if (command == 0x41) return 0x0A;
        if (command == 0x40) return 0x09;
        return command;
    };
    if (family(request[0]) != family(cut->command)) return false;
    if (!cut->subCommand && !cut->withParameter) return true;
    const cbor::Item params = request.size() > 1 ? cbor::decode(request.data() + 1, request.size() - 1) : nullptr;
    if (!params) return false;
    if (cut->withParameter && cbor::find(params.get(), *cut->withParameter) == nullptr) return false;
    if (!cut->subCommand) return true;
    // clientPIN and bio enrollment carry their subCommand under 0x02, the
    // others under 0x01.
    const std::int64_t subCommandKey = family(request[0]) == 0x06 || family(request[0]) == 0x09 ? 0x02 : 0x01;
    const cbor_item_t* subCommand = cbor::find(params.get(), subCommandKey);
    return subCommand != nullptr && cbor::asUnsigned(subCommand) == cut->subCommand;
}

bool Key::holdsChannel(std::uint32_t cid) const {
    return std::find(channels.begin(), channels.end(), cid) != channels.end();
}

bool Key::useChannel(std::uint32_t cid) {
    const auto it = std::find(channels.begin(), channels.end(), cid);
    if (it == channels.end()) return false;
    std::rotate(it, it + 1, channels.end());  // now the one used last
    return true;
}

std::uint32_t Key::allocateChannel() {
    while (nextChannel == 0 || nextChannel == kBroadcast || holdsChannel(nextChannel)) ++nextChannel;
    if (channels.size() == kChannelSlots) channels.erase(channels.begin());
    channels.push_back(nextChannel);
    return nextChannel++;
}

void Key::answerDelay() {
    if (settings.faults.replyDelayMs && delay) delay(settings.faults.replyDelayMs);
}

void Key::sendError(std::uint32_t cid, std::uint8_t code) {
    ++stats.ctaphidErrors;
    send(cid, kError, &code, 1);
}

void Key::send(std::uint32_t cid, std::uint8_t cmd, const std::uint8_t* data, std::size_t length) {
    std::uint8_t report[kReport] = {};
    writeBe32(report, cid);
    report[4] = static_cast<std::uint8_t>(0x80 | cmd);
    report[5] = static_cast<std::uint8_t>(length >> 8);
    report[6] = static_cast<std::uint8_t>(length);
    std::size_t sent = std::min(kInitData, length);
    if (sent) std::memcpy(report + 7, data, sent);
    deliver(report);
    for (std::uint8_t seq = 0; sent < length; ++seq) {
        std::memset(report, 0, sizeof report);
        writeBe32(report, cid);
        report[4] = seq;
        const std::size_t take = std::min(kContData, length - sent);
        std::memcpy(report + 5, data + sent, take);
        sent += take;
        deliver(report);
    }
}

void Key::deliver(const std::uint8_t* report) {
    if (std::none_of(handles.begin(), handles.end(), [](const Handle& h) { return h.live; }) && !plugged) return;
    ++stats.reportsOut;
    for (std::size_t i = 0; i < handles.size(); ++i)
        if (handles[i].live) handles[i].sink(report);
    ++reportsSincePlug;
    if (settings.faults.unplugAfterReports && reportsSincePlug >= *settings.faults.unplugAfterReports) unplug();
}

}  // namespace sim
