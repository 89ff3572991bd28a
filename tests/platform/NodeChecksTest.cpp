// The system's answers on a key's node: whether this process may open it, and
// whether another program holds its lock, asked of files made for the
// purpose, and the reading of each errno a refused open gives.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/Platform.h"
#include "platform/linux/HidNodes.h"

namespace {

using Result = platform::NodeAccess::Result;

// A refusal by the file's mode (EACCES) and one by a device cgroup, a
// sandbox or a security module (EPERM) are both a missing permission, which
// the user can be given; anything else is not.
TEST(NodeAccessFailure, RefusalsAreDeniedAndEveryOtherErrorFailed) {
    struct Case {
        int error;
        Result result;
        const char* reason;
    };
    const Case cases[] = {
        {EACCES, Result::Denied, "Permission denied"},
        {EPERM, Result::Denied, "Operation not permitted"},
        {ENOENT, Result::Failed, "No such file or directory"},
        {ENXIO, Result::Failed, "No such device or address"},
        {ENODEV, Result::Failed, "No such device"},
        {EBUSY, Result::Failed, "Device or resource busy"},
        {EROFS, Result::Failed, "Read-only file system"},
        {EIO, Result::Failed, "Input/output error"},
    };
    for (const Case& c : cases) {
        const platform::NodeAccess access = platform::hidraw::accessFailure(c.error);
        EXPECT_EQ(access.result, c.result) << c.reason;
        EXPECT_EQ(access.reason, c.reason);
    }
}

// A file in a folder of its own, removed with it.
class NodeFile : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kelvoro-node-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        path = folder + "/hidraw0";
        const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        close(fd);
    }
    void TearDown() override {
        unlink(path.c_str());
        rmdir(folder.c_str());
    }

    std::string folder;
    std::string path;
};

TEST_F(NodeFile, LockIsHeldWhileAnotherOpenFileHoldsItAndFreeOnceReleased) {
    EXPECT_EQ(platform::nodeLock(path.c_str()), platform::NodeLock::Free);

    // As libfido2 locks a key it opens: an exclusive flock on another open
    // file of the node.
    const int holder = open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(platform::nodeLock(path.c_str()), platform::NodeLock::Held);
    // Asking takes nothing: the holder still has it.
    EXPECT_EQ(platform::nodeLock(path.c_str()), platform::NodeLock::Held);

    ASSERT_EQ(flock(holder, LOCK_UN), 0);
    EXPECT_EQ(platform::nodeLock(path.c_str()), platform::NodeLock::Free);
    // Asking left no lock behind.
    EXPECT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    close(holder);
}

TEST_F(NodeFile, LockIsUnknownWhereTheNodeCannotBeOpened) {
    EXPECT_EQ(platform::nodeLock((folder + "/gone").c_str()), platform::NodeLock::Unknown);
    if (geteuid() == 0) GTEST_SKIP() << "root opens a file of mode 0000";
    ASSERT_EQ(chmod(path.c_str(), 0000), 0);
    EXPECT_EQ(platform::nodeLock(path.c_str()), platform::NodeLock::Unknown);
}

TEST_F(NodeFile, AccessFollowsTheFilesModeAndPresence) {
    EXPECT_EQ(platform::nodeAccess(path.c_str()).result, Result::Allowed);
    EXPECT_EQ(platform::nodeAccess(path.c_str()).reason, "");

    const platform::NodeAccess gone = platform::nodeAccess((folder + "/gone").c_str());
    EXPECT_EQ(gone.result, Result::Failed);
    EXPECT_EQ(gone.reason, "No such file or directory");

    if (geteuid() == 0) GTEST_SKIP() << "root may open a file whatever its mode";
    struct Case {
        mode_t mode;
        Result result;
    };
    for (const Case c : {Case{0000, Result::Denied}, Case{0400, Result::Denied}, Case{0200, Result::Denied},
                         Case{0600, Result::Allowed}}) {
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        const platform::NodeAccess access = platform::nodeAccess(path.c_str());
        EXPECT_EQ(access.result, c.result) << std::oct << c.mode;
        EXPECT_EQ(access.reason, c.result == Result::Denied ? "Permission denied" : "") << std::oct << c.mode;
    }
}

}  // namespace
