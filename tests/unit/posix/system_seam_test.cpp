// The kit's failure branches, reached by making one system call fail through the seam: what a
// full disk, a signal, a failing rename or a failing close leave behind.
#include "platform/posix/posix.h"
#include "platform/posix/system_calls_p.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zentrik::platform::posix {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

// What the fake calls below do; reset by each test's fixture.
struct Script {
    int interruptions = 0;           // calls that fail with EINTR before the real one runs
    std::size_t writeChunk = 0;      // a write takes at most this much (0: all)
    std::size_t roomLeft = SIZE_MAX; // bytes a write may still store before ENOSPC
    int renameError = 0;
    int closeError = 0;
    int calls = 0;
};
Script script;

bool Interrupted()
{
    ++script.calls;
    if (script.interruptions > 0) {
        --script.interruptions;
        errno = EINTR;
        return true;
    }
    return false;
}

SystemCalls Faulty()
{
    SystemCalls calls = RealSystemCalls();
    calls.open = [](const char* path, int flags, mode_t mode) {
        return Interrupted() ? -1 : RealSystemCalls().open(path, flags, mode);
    };
    calls.read = [](int fd, void* buffer, std::size_t size) -> ssize_t {
        return Interrupted() ? -1 : RealSystemCalls().read(fd, buffer, size);
    };
    calls.write = [](int fd, const void* buffer, std::size_t size) -> ssize_t {
        if (Interrupted())
            return -1;
        if (script.writeChunk != 0)
            size = std::min(size, script.writeChunk);
        if (script.roomLeft == 0) {
            errno = ENOSPC;
            return -1;
        }
        size = std::min(size, script.roomLeft);
        script.roomLeft -= size;
        return RealSystemCalls().write(fd, buffer, size);
    };
    calls.flock = [](int fd, int operation) {
        return Interrupted() ? -1 : RealSystemCalls().flock(fd, operation);
    };
    calls.rename = [](const char* from, const char* to) {
        if (script.renameError != 0) {
            errno = script.renameError;
            return -1;
        }
        return RealSystemCalls().rename(from, to);
    };
    calls.close = [](int fd) {
        // The descriptor is gone either way, as with a real failing close.
        const int result = RealSystemCalls().close(fd);
        if (script.closeError != 0) {
            errno = script.closeError;
            return -1;
        }
        return result;
    };
    return calls;
}

class SystemSeam : public ::testing::Test {
protected:
    SystemSeam() { script = Script{}; }
    TempFolder dir;
    const SystemCalls calls = Faulty();
    ScopedSystemCalls seam{calls};
};

TEST_F(SystemSeam, InterruptedCallsAreRetriedAndShortWritesContinued)
{
    const std::string content(100000, 'x');
    script.interruptions = 3;
    script.writeChunk = 777;
    ASSERT_FALSE(ReplaceFile(dir / "f", content));
    EXPECT_EQ(ReadBytes(dir / "f"), content);

    script.interruptions = 2;
    std::error_code ec;
    UniqueFd fd = Open(dir / "f", O_RDONLY, 0, ec);
    ASSERT_TRUE(fd) << ec.message();
    script.interruptions = 4;
    std::string read;
    EXPECT_FALSE(ReadAll(fd.get(), read));
    EXPECT_EQ(read, content);
    EXPECT_EQ(script.interruptions, 0);

    script.interruptions = 5;
    const FileLock lock = FileLock::Acquire(std::move(fd), LOCK_EX, std::nullopt, ec);
    EXPECT_TRUE(lock.held()) << ec.message();
}

struct Failure {
    const char* what;
    void (*arrange)();
    std::error_code expected;
};

void PrintTo(const Failure& f, std::ostream* os)
{
    *os << f.what;
}

class ReplaceFailure : public SystemSeam, public ::testing::WithParamInterface<Failure> {};

TEST_P(ReplaceFailure, LeavesTheOldFileAndNoTemporary)
{
    const Failure& failure = GetParam();
    WriteBytes(dir / "Vantor.ini", "[Main]\nOpacity=120\n");
    failure.arrange();
    EXPECT_EQ(ReplaceFile(dir / "Vantor.ini", std::string(50000, 'n')), failure.expected);
    EXPECT_EQ(ReadBytes(dir / "Vantor.ini"), "[Main]\nOpacity=120\n");
    EXPECT_FALSE(fs::exists(dir / ".Vantor.ini.tmp"));
}

INSTANTIATE_TEST_SUITE_P(
    Seam, ReplaceFailure,
    ::testing::Values(Failure{"disk full at once", [] { script.roomLeft = 0; },
                              std::error_code(ENOSPC, std::system_category())},
                      Failure{"disk full after a short write", [] { script.roomLeft = 4096; },
                              std::error_code(ENOSPC, std::system_category())},
                      Failure{"rename fails", [] { script.renameError = EXDEV; },
                              std::error_code(EXDEV, std::system_category())},
                      Failure{"close reports a lost write-back", [] { script.closeError = EIO; },
                              std::error_code(EIO, std::system_category())}));

TEST_F(SystemSeam, CloseInterruptedCountsAsClosedAndOtherFailuresAreReported)
{
    std::error_code ec;
    UniqueFd fd = Open(dir / "f", O_WRONLY | O_CREAT, 0600, ec);
    ASSERT_TRUE(fd);
    script.closeError = EINTR;
    EXPECT_FALSE(fd.close());
    EXPECT_FALSE(fd.valid());

    fd = Open(dir / "f", O_RDONLY, 0, ec);
    script.closeError = EIO;
    EXPECT_EQ(fd.close(), std::error_code(EIO, std::system_category()));
    EXPECT_FALSE(fd.valid()) << "a failed close still lets the descriptor go";
}

TEST_F(SystemSeam, WriteThatStoresNothingIsAnErrorNotALoop)
{
    std::error_code ec;
    UniqueFd fd = Open(dir / "f", O_WRONLY | O_CREAT, 0600, ec);
    script.roomLeft = 10;
    EXPECT_EQ(WriteAll(fd.get(), "0123456789abc"), std::error_code(ENOSPC, std::system_category()));
    EXPECT_EQ(ReadBytes(dir / "f"), "0123456789");
}

} // namespace
} // namespace zentrik::platform::posix
