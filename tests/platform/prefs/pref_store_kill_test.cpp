// A process killed at any moment loses at most its last frame, and the file
// stays a sound store.

#include "platform/prefs/pref_store.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>

namespace ts {
namespace {

namespace fs = std::filesystem;

constexpr int kills_per_file = 10;
constexpr int files = 12;

// Every frame writes all three kinds plus the frame counter, so a half-applied
// frame shows as a wrong entry count.
void write_frame(PrefStore& store, int f) {
    const std::string n = std::to_string(f);
    store.set_int("f" + n, f * 7 + 1);
    store.set_string("s" + n, "frame " + n);
    store.set_float("r" + n, static_cast<float>(f) * 0.5f);
    store.set_int("next_frame", f + 1);
}

[[noreturn]] void child_main(const fs::path& file, int report_fd) {
    try {
        auto store = PrefStore::open(file);
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int f = store->get_int("next_frame"); std::chrono::steady_clock::now() < give_up; ++f) {
            write_frame(*store, f);
            if (f % 16 == 0) store->flush();
            else store->commit();
            // Reported only once the commit has returned.
            if (write(report_fd, &f, sizeof f) != sizeof f) _exit(4);
        }
        _exit(0);
    } catch (...) {
        _exit(3);
    }
}

// The last frame number the child reported, or -1.
int read_reports(int fd) {
    int last = -1;
    char buf[4096];
    std::string pending;
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0) pending.append(buf, static_cast<size_t>(n));
    }
    for (size_t at = 0; at + sizeof(int) <= pending.size(); at += sizeof(int)) std::memcpy(&last, pending.data() + at, sizeof(int));
    return last;
}

std::string integrity(const fs::path& file) {
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        else
            result = sqlite3_errmsg(db);
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return result;
}

TEST(PrefStoreKill, CommittedFramesSurviveSigkillAtAnyMoment) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<long> delay_ns(0, 20'000'000);
    int kills_with_progress = 0;

    for (int round = 0; round < files; ++round) {
        test::TempDir dir;
        const fs::path file = PrefStore::file_in(dir.path());
        int finished = -1;  // frames 0..finished were reported done
        for (int k = 0; k < kills_per_file; ++k) {
            SCOPED_TRACE("file " + std::to_string(round) + ", kill " + std::to_string(k));
            int fds[2];
            ASSERT_EQ(pipe(fds), 0);
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                close(fds[0]);
                child_main(file, fds[1]);
            }
            close(fds[1]);
            // Every other kill waits for the child's first finished frame, so
            // that kills land mid-writing even on a machine too busy to start
            // the child within the random delay; the rest may hit start-up.
            int first = -1;
            if (k % 2 == 1) {
                ssize_t got;
                while ((got = read(fds[0], &first, sizeof first)) < 0 && errno == EINTR) {
                }
                if (got != static_cast<ssize_t>(sizeof first)) first = -1;
            }
            const timespec pause{0, delay_ns(rng)};
            nanosleep(&pause, nullptr);
            kill(child, SIGKILL);
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            const int reported = std::max(first, read_reports(fds[0]));
            close(fds[0]);
            ASSERT_TRUE(WIFSIGNALED(status)) << "child ended by itself with " << WEXITSTATUS(status);
            if (reported > finished) {
                finished = reported;
                ++kills_with_progress;
            }

            // A child killed before it created the file leaves nothing to check.
            if (fs::exists(file)) {
                ASSERT_EQ(integrity(file), "ok");
            } else {
                ASSERT_EQ(finished, -1);
            }
            std::vector<std::string> log;
            auto store = PrefStore::open(file, [&](const std::string& line) { log.push_back(line); });
            ASSERT_TRUE(log.empty()) << log[0];

            const int next = store->get_int("next_frame");
            ASSERT_GE(next, finished + 1);
            // Each committed frame is whole, and nothing of a later one is there.
            ASSERT_EQ(store->entries().size(), next == 0 ? 0u : static_cast<size_t>(next) * 3 + 1);
            for (int f = 0; f < next; ++f) {
                const std::string n = std::to_string(f);
                ASSERT_EQ(store->get_int("f" + n), f * 7 + 1) << "frame " << f;
                ASSERT_EQ(store->get_string("s" + n), "frame " + n) << "frame " << f;
                ASSERT_EQ(store->get_float("r" + n), static_cast<float>(f) * 0.5f) << "frame " << f;
            }
        }
    }
    // The kills must have landed while frames were being written, not only at start-up.
    EXPECT_GE(kills_with_progress, files * kills_per_file / 4);
}

}  // namespace
}  // namespace ts
