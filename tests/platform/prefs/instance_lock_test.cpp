// One game per data folder, whichever way the holder ends.

#include "platform/prefs/instance_lock.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ts {
namespace {

namespace fs = std::filesystem;

// Tries the lock from another process; true when it was free.
bool free_for_another_process(const fs::path& dir) {
    // The probe has to be a separate process to stand for another game. Its exit code carries the
    // answer, and _exit skips the destructors of objects copied from the test. A lock it gets ends
    // with the process, so probing does not keep the folder taken.
    const pid_t child = fork();
    if (child == 0) {
        std::string error;
        _exit(InstanceLock::acquire(dir, error) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(InstanceLock, OneHolderPerFolderUntilItLetsGo) {
    test::TempDir dir;
    const fs::path data = dir.path() / "data";  // made on the way
    std::string error;
    auto first = InstanceLock::acquire(data, error);
    ASSERT_TRUE(first) << error;

    EXPECT_FALSE(free_for_another_process(data));
    // A second game inside this process is refused too.
    bool in_use = false;
    // The flag separates a folder held by someone else from other failures, which leave it false.
    EXPECT_FALSE(InstanceLock::acquire(data, error, &in_use));
    EXPECT_TRUE(in_use);
    EXPECT_EQ(error, "the data folder " + data.string() + " is in use by another running game");
    // Other folders are not affected.
    EXPECT_TRUE(free_for_another_process(dir.path() / "other"));

    first.reset();
    EXPECT_TRUE(free_for_another_process(data));
    EXPECT_TRUE(InstanceLock::acquire(data, error)) << error;
}

TEST(InstanceLock, AKilledHolderLeavesTheFolderFree) {
    test::TempDir dir;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        std::string error;
        auto lock = InstanceLock::acquire(dir.path(), error);
        const char held = lock ? 'y' : 'n';
        // The byte is sent after the attempt to lock, so the parent cannot probe the folder too
        // early.
        if (write(fds[1], &held, 1) != 1) _exit(2);
        // Sleeps with the lock held until SIGKILL, which runs no destructor; the release has to
        // come from the process ending.
        pause();
        _exit(0);
    }
    // With the parent's write end closed, a child that dies before writing gives end of file here
    // instead of a read that blocks.
    close(fds[1]);
    char held = 0;
    ASSERT_EQ(read(fds[0], &held, 1), 1);
    close(fds[0]);
    ASSERT_EQ(held, 'y');
    EXPECT_FALSE(free_for_another_process(dir.path()));

    kill(holder, SIGKILL);
    // Waiting for the child first makes sure it is gone, and its open files with it, before the
    // next probe.
    waitpid(holder, nullptr, 0);
    EXPECT_TRUE(free_for_another_process(dir.path()));
    EXPECT_TRUE(fs::exists(InstanceLock::file_in(dir.path())));  // kept, so every process locks the same file
}

TEST(InstanceLock, ALockFileThePlayerCannotWriteStillLocks) {
    test::TempDir dir;
    std::string error;
    ASSERT_TRUE(InstanceLock::acquire(dir.path(), error)) << error;  // made, and let go
    fs::permissions(InstanceLock::file_in(dir.path()), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Others need to read and enter the folder because the child may run as another user below.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Root writes anything, so a root test plays nobody.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
        std::string e;
        bool in_use = true;
        // The flag starts true, so a successful attempt has to clear it; the second attempt, made
        // while the first lock is held, has to set it again.
        auto first = InstanceLock::acquire(dir.path(), e, &in_use);
        if (!first || in_use) _exit(11);
        if (InstanceLock::acquire(dir.path(), e, &in_use) || !in_use) _exit(12);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: cannot drop root, 11: not taken, 12: not exclusive";
}

TEST(InstanceLock, AFolderThatCannotBeMadeIsReported) {
    test::TempDir dir;
    // A plain file in the middle of the path makes creating the folder fail. The flag starts true,
    // so the failure must reset it.
    test::write_bytes(dir.path() / "file", "x");
    std::string error;
    bool in_use = true;
    EXPECT_FALSE(InstanceLock::acquire(dir.path() / "file" / "data", error, &in_use));
    EXPECT_NE(error.find("cannot create folder"), std::string::npos) << error;
    EXPECT_FALSE(in_use);
}

}  // namespace
}  // namespace ts
