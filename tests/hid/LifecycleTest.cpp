// Opening and closing the channel's HID device.
#include "tests/hid/ChannelFixture.h"

namespace channel_test {
namespace {

TEST(ChannelLifecycle, PathThatCannotBeOpenedGivesNoChannelOrThrowsFromTheConstructor) {
    // With openable false, hid_open_path returns null. openDevice is expected to turn that into a
    // null pointer, while the constructor called directly throws.
    scripted_hid::reset({}, false);

    EXPECT_EQ(hid::openDevice("/dev/hidraw-missing"), nullptr);
    try {
        HidChannel channel("/dev/hidraw-missing");
        ADD_FAILURE() << "constructed on a path that cannot be opened";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Cant open path");
    }
    EXPECT_EQ(scripted_hid::openDevices(), 0);
}

TEST(ChannelLifecycle, NewChannelIsBroadcastWithZeroNonceAndClosesItsDeviceOnDestruction) {
    scripted_hid::reset({});

    auto channel = hid::openDevice("/dev/hidraw7");

    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->path, "/dev/hidraw7");
    EXPECT_NE(channel->handle, nullptr);
    EXPECT_EQ(channel->channelId, 0xFFFFFFFFu);
    EXPECT_EQ(channel->nonce, frames::Nonce{});
    EXPECT_EQ(scripted_hid::openDevices(), 1);
    // Destroying the channel must close the handle exactly once: a second hid_close would meet a
    // closed handle and be counted by foreignHandleCalls.
    channel.reset();
    EXPECT_EQ(scripted_hid::openDevices(), 0);
    EXPECT_EQ(scripted_hid::foreignHandleCalls(), 0);
}

TEST(ChannelLifecycle, ChannelWithoutDeviceFailsWithoutTouchingOutputs) {
    scripted_hid::reset({});
    auto channel = hid::openDevice("/dev/hidraw7");
    ASSERT_NE(channel, nullptr);
    hid_device* const handle = channel->handle;
    // Only the pointer is taken away, and the scripted device stays open. Result -127 with nothing
    // in written() shows that the missing handle is noticed before the INIT request.
    channel->handle = nullptr;

    const Outcome outcome = transact(*channel, kSerialRequest);

    EXPECT_EQ(outcome.result, -127);
    EXPECT_EQ(outcome.response, kUntouched);
    EXPECT_EQ(outcome.statusWord, kUntouchedWord);
    EXPECT_TRUE(scripted_hid::written().empty());
    // The handle goes back before the channel is destroyed, so that its destructor closes the
    // device that was really opened.
    channel->handle = handle;
}

}  // namespace
}  // namespace channel_test
