#pragma once
// The program's own request/response channel to a key over raw HID: CTAPHID
// framing with a channel of its own and one vendor command carrying an APDU.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

typedef struct hid_device_ hid_device;

class HidChannel {
public:
    // Opens the path with hid_open_path; throws std::runtime_error
    // "Cant open path" when hidapi gives no device.
    explicit HidChannel(const std::string& path);
    ~HidChannel();
    HidChannel(const HidChannel&) = delete;
    HidChannel& operator=(const HidChannel&) = delete;

    // One exchange of the vendor command. Returns the status word (0..65535)
    // or a negative failure value; see HidChannel.cpp for the table.
    std::int32_t transact(const unsigned char* request, std::size_t length, std::string& response,
                          std::uint16_t* statusWord);

    hid_device* handle = nullptr;
    std::string path;
    std::uint32_t channelId = 0xFFFFFFFFu;
    std::array<unsigned char, 8> nonce{};
};

namespace hid {

// The failure results of HidChannel::transact that the channel gives itself,
// negated CTAPHID error codes; a key's own ERROR frame gives -code as well.
constexpr std::int32_t kErrOther = -0x7F;  // a transmit or protocol failure
constexpr std::int32_t kErrMsgTimeout = -0x05;
constexpr std::int32_t kErrInvalidSeq = -0x04;

// A channel on the path, or none when the path cannot be opened.
std::unique_ptr<HidChannel> openDevice(const std::string& path);

}  // namespace hid
