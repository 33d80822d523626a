// The game's start and exit around its saved game, run as the real executable.

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>

#include "platform/prefs/instance_lock.hpp"
#include "platform/prefs/pref_store.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/temp_dir.hpp"

namespace ts {
namespace {

namespace fs = std::filesystem;

using Outcome = test::ProgramRun;

Outcome run_game(const fs::path& data, int frames) {
    return test::run_program(std::string(TS_BIN_DIR) + "/tightspot --headless --frames " + std::to_string(frames) +
                             " --data-dir '" + data.string() + "'");
}

size_t lines(const std::string& s) { return static_cast<size_t>(std::count(s.begin(), s.end(), '\n')); }

void run_sql(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// A child process that holds the store's write lock, as a backup tool might,
// for `hold_ms` (or until killed).
struct LockHolder {
    // Stays -1 when pipe or fork fails. The destructor's test for pid > 0 matters then, since kill
    // with -1 would signal each process the user may reach.
    pid_t pid = -1;
    LockHolder(const fs::path& file, int hold_ms) {
        // The child sends one byte through this pipe once it has tried for the lock, so the
        // constructor does not return before the outcome is known.
        int fds[2];
        if (pipe(fds) != 0) return;
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            // Opened after the fork, because a SQLite connection must not be carried from one
            // process into another.
            sqlite3* db = nullptr;
            sqlite3_open(file.c_str(), &db);
            // BEGIN IMMEDIATE takes the write lock at once; a plain BEGIN would wait for the first
            // write and hold nothing yet.
            const char ok = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK ? 'y' : 'n';
            if (write(fds[1], &ok, 1) != 1) _exit(2);
            usleep(static_cast<useconds_t>(hold_ms) * 1000);
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            // _exit leaves out the exit handlers and the buffered output copied from the test
            // process.
            _exit(0);
        }
        // With the parent's copy of the write end closed, a child that dies without answering
        // gives end of file below; left open, the read would block for good.
        close(fds[1]);
        if (read(fds[0], &ready, 1) != 1) ready = 0;
        close(fds[0]);
    }
    ~LockHolder() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    // 'y' when the child got the lock, 'n' when SQLite refused it, 0 when no answer came.
    char ready = 0;
};

TEST(GameStore, ARescuedSaveIsToldToThePlayer) {
    struct Case {
        const char* name;
        void (*damage)(const fs::path& file);
        const char* rescued;  // what the line says came back
        int coins;            // and what the store holds afterwards
    };
    const Case cases[] = {
        {"garbage", [](const fs::path& f) { test::write_bytes(f, "not a store at all"); },
         "; nothing in it could be read, so a new one was started\n", 0},
        {"unsupported file format",
         [](const fs::path& f) {
             PrefStore::open(f)->set_int("HighScoreDB", 900);
             std::fstream file(f, std::ios::binary | std::ios::in | std::ios::out);
             // The schema format is a four-byte big-endian number at offset 44 of a SQLite file,
             // so byte 47 is its low byte. Opening with in and out but no trunc keeps the rest of
             // the file.
             file.seekp(47);
             file.put('\x05');  // schema format 5
         },
         "; its 1 key was recovered\n", 900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir data;
        c.damage(PrefStore::file_in(data.path()));
        const Outcome r = run_game(data.path(), 2);
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("tightspot: your saved game was damaged and moved aside to " +
                                PrefStore::file_in(data.path()).string() + ".damaged-"),
                  std::string::npos)
            << r.output;
        EXPECT_NE(r.output.find(c.rescued), std::string::npos) << r.output;
        EXPECT_EQ(PrefStore::open_read_only(PrefStore::file_in(data.path()))->get_int("HighScoreDB"), c.coins);
    }
}

TEST(GameStore, ANewerGamesStoreStopsTheGameAndIsKept) {
    test::TempDir data;
    const fs::path file = PrefStore::file_in(data.path());
    PrefStore::open(file)->set_int("HighScoreDB", 900);
    run_sql(file, "PRAGMA user_version = 2");
    // Read after the version was raised, as that rewrote the file; the comparison is with what the
    // game found.
    const std::string bytes = test::read_bytes(file);

    const Outcome r = run_game(data.path(), 2);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_EQ(lines(r.output), 1u) << r.output;
    EXPECT_NE(r.output.find("newer version of the game"), std::string::npos) << r.output;
    EXPECT_TRUE(test::read_bytes(file) == bytes) << "the store changed";
}

// The commands below wrap the whole game line in sh -c "..."; the single quotes pass through that
// and reach the inner shell, where they hold a path together. A path must have no single quote of
// its own.
std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// Root writes anything, so as root the game plays nobody where file modes matter.
std::string as_player() { return geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : ""; }

TEST(GameStore, AStoreThatCannotBeWrittenIsPlayedWithoutSaving) {
    struct Case {
        const char* name;
        // Makes the trouble in `data` around a store that holds 123456 coins
        // (when `coins` says so); returns the path the message must name.
        std::function<fs::path(const fs::path& data, const fs::path& file)> make;
        const char* why;  // what the line says about that path
        int coins;        // what the game reads
        std::string wrap = "";  // the shell around the game's command line
    };
    // The game may run as another user than the one that owns the files, so each case opens what
    // it does not mean to block.
    const fs::perms open_folder = fs::perms::all;
    const Case cases[] = {
        {"read-only file",
         [&](const fs::path& data, const fs::path& file) {
             fs::permissions(data, open_folder);
             fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
             return file;
         },
         "is read-only", 123456},
        {"read-only folder",
         [&](const fs::path& data, const fs::path& file) {
             fs::permissions(file, open_folder);
             // Read and enter stay, so the store can still be read, but without write no file can
             // be added beside it.
             fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
             return data;
         },
         "is a read-only folder", 123456},
        {"-wal is a directory",
         [&](const fs::path& data, const fs::path& file) {
             fs::permissions(data, open_folder);
             // SQLite keeps its write-ahead log under the store's name plus "-wal". A folder of
             // that name is in the way, and so it is the path the message must give, not the
             // store's.
             fs::create_directory(file.string() + "-wal");
             return fs::path(file.string() + "-wal");
         },
         "is a directory, not a file", 123456},
        {"link to /dev/null",
         [&](const fs::path& data, const fs::path& file) {
             fs::permissions(data, open_folder);
             fs::remove(file);
             fs::create_symlink("/dev/null", file);
             return file;
         },
         "is a link to /dev/null, a character device, not a file", 0},
        {"FIFO",
         [&](const fs::path& data, const fs::path& file) {
             fs::permissions(data, open_folder);
             fs::remove(file);
             // Opening a FIFO can block until its other end is opened, so a game that simply
             // opened it would hang until the timeout.
             mkfifo(file.c_str(), 0644);
             return file;
         },
         "is a FIFO, not a file", 0},
        // No file may grow: what a full disk does to the first write.
        {"no room to write",
         [&](const fs::path& data, const fs::path& file) {
             // Permissions are in order here; the trouble is in the last field. ulimit -f 0
             // forbids a file to grow, and with XFSZ ignored the write fails with an error where
             // the signal would kill the game.
             fs::permissions(data, open_folder);
             fs::permissions(file, open_folder);
             return file;
         },
         "cannot be written (", 123456, "trap '' XFSZ; ulimit -f 0; "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir root;
        fs::permissions(root.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        const fs::path data = root.path() / "data", file = PrefStore::file_in(data);
        PrefStore::open(file)->set_int("HighScoreDB", 123456);
        const std::string bytes = test::read_bytes(file);
        const fs::path named = c.make(data, file);
        // The game reads what there is, plays, and writes nothing.
        const fs::path scenario = root.write("play.scn", "expect-int HighScoreDB " + std::to_string(c.coins) +
                                                             "\nset-int HighScoreDB 7\nframes 3\n");
        fs::permissions(scenario, fs::perms::all);
        // A game that hangs is ended by timeout with a non-zero status and fails the check. The
        // script sets HighScoreDB to 7, so there is a change it could have saved.
        const Outcome r = test::run_program("timeout 20 sh -c \"" + c.wrap + as_player() + TS_BIN_DIR +
                                            "/tightspot --headless --scenario " + quoted(scenario) + " --data-dir " +
                                            quoted(data) + "\"");
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(lines(r.output), 1u) << r.output;
        EXPECT_NE(r.output.find("tightspot: your progress will not be saved: " + named.string() + " " + c.why),
                  std::string::npos)
            << r.output;
        // Gives the owner back the rights a case took, so that the temporary folder can be
        // emptied.
        fs::permissions(data, fs::perms::owner_all, fs::perm_options::add);
        // Cases with 0 coins replaced the store by a link or a FIFO, where there are no old bytes
        // to compare and a read could block.
        if (c.coins) {
            EXPECT_TRUE(test::read_bytes(file) == bytes) << "the store changed";
        }
    }
}

TEST(GameStore, AFullDiskIsNamed) {
    test::TempDir root;
    // The seed lies outside data because the mount hides what data held; it is copied in once the
    // small disk is there.
    const fs::path seed = PrefStore::file_in(root.path() / "seed"), data = root.path() / "data";
    PrefStore::open(seed)->set_int("HighScoreDB", 123456);
    fs::create_directories(data);
    const fs::path scenario = root.write("play.scn", "expect-int HighScoreDB 123456\nset-int HighScoreDB 7\nframes 3\n");
    // A disk of its own, filled up, seen by this one command only.
    const Outcome r = test::run_program(
        "timeout 20 unshare -m sh -c \"mount -t tmpfs -o size=256k tmpfs " + quoted(data) + " || exit 99; cp " +
        quoted(seed) + " " + quoted(data) + "; dd if=/dev/zero of=" + quoted(data / "filler") + " bs=4k 2>/dev/null; " +
        TS_BIN_DIR + "/tightspot --headless --scenario " + quoted(scenario) + " --data-dir " + quoted(data) + "\"");
    // 99 is the status the command gives itself when the mount fails, and an "unshare: " line
    // means no mount namespace was granted. Both say something of the machine and nothing of the
    // game.
    if (r.status == 99 || r.output.find("unshare: ") != std::string::npos) GTEST_SKIP() << "no disk of its own here: " << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    // Compared whole, so nothing else may print: dd's complaint at the full disk goes to
    // /dev/null.
    EXPECT_EQ(r.output, "tightspot: your progress will not be saved: " + data.string() + " is on a full disk\n");
}

TEST(GameStore, ASecondGameOnTheSameFolderIsRefused) {
    test::TempDir data;
    std::string error;
    const auto first = InstanceLock::acquire(data.path(), error);
    ASSERT_TRUE(first) << error;

    const Outcome r = run_game(data.path(), 2);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_EQ(r.output, "tightspot: the data folder " + data.path().string() + " is in use by another running game\n");
    EXPECT_FALSE(fs::exists(PrefStore::file_in(data.path())));
}

TEST(GameStore, TheExitWaitsForALockAndSaysWhatWasNotSaved) {
    test::TempDir data;
    const fs::path file = PrefStore::file_in(data.path());
    PrefStore::open(file);  // an empty store: the first start writes its defaults
    {
        // Held past the exit's wait: the changes are lost, and the game says so.
        LockHolder other(file, 60'000);
        // Without the lock the run would prove nothing, so the test stops here.
        ASSERT_EQ(other.ready, 'y');
        const Outcome r = run_game(data.path(), 60);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find("tightspot: "), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("to " + file.string() + " not saved (database is locked): "), std::string::npos)
            << r.output;
        EXPECT_NE(r.output.find("done after 60 frames"), std::string::npos) << r.output;
    }
    EXPECT_TRUE(PrefStore::open_read_only(file)->entries().empty());
    {
        // Let go while the game waits at the exit: everything is saved.
        LockHolder other(file, 1'000);
        ASSERT_EQ(other.ready, 'y');
        const Outcome r = run_game(data.path(), 60);
        EXPECT_EQ(r.status, 0) << r.output;
    }
    // The defaults that were lost in the first block are there now, since this holder let go after
    // a second.
    EXPECT_FALSE(PrefStore::open_read_only(file)->entries().empty());
}

}  // namespace
}  // namespace ts
