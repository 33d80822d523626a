/*
 * Tests a key-value store for game preferences, kept in memory or in an SQLite file. Changes are
 * made in memory and reach the file on a commit, a flush or a clean close, which the tests confirm
 * through a second store, raw SQLite calls or the file's bytes. Later tests damage, lock or
 * write-protect the file and check what is recovered, moved aside or refused, and which log lines
 * and notices result. Forked children play crashed games, other writers and players without root
 * rights, since such a process must be able to die or change its rights alone.
 */
#include "platform/prefs/pref_store.hpp"
#include "platform/prefs/data_dir.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>

namespace ts {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Compares the stored bits, because == takes 0.0 and -0.0 as equal and would hide a lost sign.
bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class PrefStoreFile : public ::testing::Test {
protected:
    // Every store opened here adds to the same log, so a test that counts lines clears it between
    // opens. The callback holds this, so a store must not outlive the fixture.
    std::unique_ptr<PrefStore> open_store() {
        return PrefStore::open(file, [this](const std::string& line) { log.push_back(line); });
    }

    // The damaged copies left beside the store, in name order.
    std::vector<fs::path> damaged_files() const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(dir.path())) {
            const std::string name = e.path().filename().string();
            // rfind with position 0 matches only at the start of the name. The -wal and -shm
            // companions moved along with a store are left out, so one damaged store counts once.
            if (name.rfind("prefs.sqlite.damaged-", 0) == 0 && name.find("-wal") == std::string::npos &&
                name.find("-shm") == std::string::npos)
                out.push_back(e.path());
        }
        // A directory iterator gives no fixed order.
        std::sort(out.begin(), out.end());
        return out;
    }

    TempDir dir;
    // Built from dir, so dir must stay declared above it. Tests may assign another path before
    // they call open_store.
    fs::path file = PrefStore::file_in(dir.path());
    std::vector<std::string> log;
};

TEST(PrefStore, ReadsGiveTheValueOnlyForItsOwnKind) {
    PrefStore store;
    store.set_int("i", 5);
    store.set_float("f", 2.5f);
    store.set_string("s", "abc");

    struct Case {
        const char* key;
        PrefKind kind;
        int as_int;
        float as_float;
        const char* as_string;
    };
    // No kind is converted to another: "f" holds 2.5, yet get_int gives 0 and not 2, and
    // get_string gives an empty string.
    const Case cases[] = {
        {"i", PrefKind::integer, 5, 0.0f, ""},
        {"f", PrefKind::real, 0, 2.5f, ""},
        {"s", PrefKind::text, 0, 0.0f, "abc"},
        {"absent", PrefKind::none, 0, 0.0f, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(store.kind(c.key), c.kind);
        EXPECT_EQ(store.has_key(c.key), c.kind != PrefKind::none);
        EXPECT_EQ(store.get_int(c.key), c.as_int);
        EXPECT_EQ(store.get_float(c.key), c.as_float);
        EXPECT_EQ(store.get_string(c.key), c.as_string);
        // A fallback replaces only what is missing or of another kind.
        EXPECT_EQ(store.get_int(c.key, -7), c.kind == PrefKind::integer ? c.as_int : -7);
        // The same rule for floats: "f" still gives 2.5, while "i", "s" and "absent" give -7.5.
        EXPECT_EQ(store.get_float(c.key, -7.5f), c.kind == PrefKind::real ? c.as_float : -7.5f);
        EXPECT_EQ(store.get_string(c.key, "fb"), c.kind == PrefKind::text ? std::string(c.as_string) : "fb");
    }
}

TEST(PrefStore, WritingAnotherKindReplacesTheValue) {
    PrefStore store;
    store.set_int("k", 3);
    store.set_string("k", "three");
    EXPECT_EQ(store.kind("k"), PrefKind::text);
    EXPECT_EQ(store.get_int("k"), 0);
    EXPECT_EQ(store.get_string("k"), "three");
    store.set_float("k", 3.0f);
    EXPECT_EQ(store.get_string("k"), "");
    EXPECT_EQ(store.get_float("k"), 3.0f);
    // A key has one value whatever its kind, so three writes of three kinds leave one entry.
    ASSERT_EQ(store.entries().size(), 1u);
}

TEST(PrefStore, EntriesAreSortedByKey) {
    PrefStore store;
    for (const char* k : {"b", "Car3ColorDB7", "a", "Car10", ""}) store.set_int(k, 1);
    std::vector<std::string> keys;
    for (const PrefEntry& e : store.entries()) keys.push_back(e.key);
    // The order is by character code: upper case comes before lower case, and "Car10" before
    // "Car3ColorDB7" because '1' is less than '3'. The empty string is a valid key and sorts
    // first.
    EXPECT_EQ(keys, (std::vector<std::string>{"", "Car10", "Car3ColorDB7", "a", "b"}));
}

TEST(PrefStore, MemoryStoreCommitsNothing) {
    PrefStore store;
    store.set_int("a", 1);
    store.commit();
    store.flush();
    // Without a file there is nothing to wait for, so commit leaves no change pending and the
    // value stays readable in memory.
    EXPECT_FALSE(store.has_pending_changes());
    EXPECT_EQ(store.get_int("a"), 1);
    EXPECT_TRUE(store.path().empty());
}

TEST(PrefStore, DataFolderFollowsTheEnvironment) {
    const char* old_xdg = std::getenv("XDG_DATA_HOME");
    const char* old_home = std::getenv("HOME");
    // Copied before the first setenv, which may invalidate what getenv returned. The old pointers
    // are used afterwards only to tell an unset variable from an empty one.
    const std::string saved_xdg = old_xdg ? old_xdg : "", saved_home = old_home ? old_home : "";

    struct Case {
        const char* xdg;  // nullptr: unset
        const char* home;
        const char* expected;
    };
    // XDG_DATA_HOME counts only when it is an absolute path; unset, empty or relative values fall
    // back to HOME. With neither variable the result is an empty path.
    const Case cases[] = {
        {"/x/data", "/home/p", "/x/data/tightspot"},
        {nullptr, "/home/p", "/home/p/.local/share/tightspot"},
        {"", "/home/p", "/home/p/.local/share/tightspot"},
        {"relative/data", "/home/p", "/home/p/.local/share/tightspot"},
        {nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        c.xdg ? setenv("XDG_DATA_HOME", c.xdg, 1) : unsetenv("XDG_DATA_HOME");
        c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
        EXPECT_EQ(default_data_dir(), fs::path(c.expected));
    }
    // Puts the environment back for the tests that follow, removing a variable that was not set
    // before instead of leaving it empty.
    old_xdg ? setenv("XDG_DATA_HOME", saved_xdg.c_str(), 1) : unsetenv("XDG_DATA_HOME");
    old_home ? setenv("HOME", saved_home.c_str(), 1) : unsetenv("HOME");
}

TEST_F(PrefStoreFile, CommittedValuesSurviveAReopenExactly) {
    // Values that a careless conversion would change: 1/3 loses bits in short decimal text, -0.0
    // can lose its sign, and the smallest denormal can turn into zero.
    const float floats[] = {0.1f,
                            -0.0f,
                            1.0f / 3.0f,
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::lowest(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};
    const int ints[] = {0, -1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};
    // The length 10 is given because construction from the literal alone would stop at the NUL and
    // keep just "nul".
    const std::string strings[] = {"", "plain", "Ünïcødé 駐車", std::string("nul\0inside", 10), "line\nbreak"};
    {
        auto store = open_store();
        for (size_t i = 0; i < std::size(floats); ++i) store->set_float("f" + std::to_string(i), floats[i]);
        for (size_t i = 0; i < std::size(ints); ++i) store->set_int("i" + std::to_string(i), ints[i]);
        for (size_t i = 0; i < std::size(strings); ++i) store->set_string("s" + std::to_string(i), strings[i]);
        // Checked with isnan after the reopen, so it has to come back as a NaN but not with the
        // same bits.
        store->set_float("nan", std::numeric_limits<float>::quiet_NaN());
        // The explicit commit matters here: the second connection opens while this store is still
        // alive, so nothing could have been written by closing it.
        store->commit();
        EXPECT_FALSE(store->has_pending_changes());

        // A second connection sees exactly what reached the file.
        auto other = PrefStore::open(file);
        EXPECT_EQ(other->entries().size(), store->entries().size());
        EXPECT_EQ(other->get_int("i2"), std::numeric_limits<int>::min());
    }
    // The first store was closed at the end of the block, so these values can come only from the
    // file.
    auto store = open_store();
    for (size_t i = 0; i < std::size(floats); ++i) {
        SCOPED_TRACE(floats[i]);
        EXPECT_EQ(store->kind("f" + std::to_string(i)), PrefKind::real);
        EXPECT_TRUE(same_bits(store->get_float("f" + std::to_string(i)), floats[i]));
    }
    for (size_t i = 0; i < std::size(ints); ++i) EXPECT_EQ(store->get_int("i" + std::to_string(i)), ints[i]);
    for (size_t i = 0; i < std::size(strings); ++i) EXPECT_EQ(store->get_string("s" + std::to_string(i)), strings[i]);
    EXPECT_TRUE(std::isnan(store->get_float("nan")));
    // An empty log shows that the reopen took none of these values for damage.
    EXPECT_TRUE(log.empty());
}

TEST_F(PrefStoreFile, ACrashLosesOnlyTheUncommittedFrame) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto store = PrefStore::open(file);
        store->set_int("kept", 1);
        store->set_string("kept_text", "yes");
        store->commit();
        // Neither change is committed: a new key and a new value for an old one. After the exit
        // "lost" must be absent and "kept" must read 1, not 3.
        store->set_int("lost", 2);
        store->set_int("kept", 3);
        _exit(0);  // no destructors: the process just ends
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The child must have reached its own _exit(0); otherwise missing keys could mean that it
    // failed before the commit.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    auto store = open_store();
    EXPECT_EQ(store->get_int("kept"), 1);
    EXPECT_EQ(store->get_string("kept_text"), "yes");
    EXPECT_FALSE(store->has_key("lost"));
    EXPECT_TRUE(log.empty());
}

TEST_F(PrefStoreFile, ACleanCloseKeepsTheLastFrame) {
    // The temporary store is destroyed at the end of this statement without a commit, so its
    // closing has to write the value.
    open_store()->set_int("a", 4);
    EXPECT_EQ(open_store()->get_int("a"), 4);
}

TEST_F(PrefStoreFile, DeletesReachTheFile) {
    auto store = open_store();
    // Opens the file anew on each call, so the keys come from disk and not from the memory of
    // store. The entries are sorted, which lets the lists be compared directly.
    auto on_disk = [&] {
        std::vector<std::string> keys;
        for (const PrefEntry& e : PrefStore::open(file)->entries()) keys.push_back(e.key);
        return keys;
    };
    store->set_int("a", 1);
    store->set_int("b", 2);
    store->set_int("c", 3);
    store->commit();
    store->delete_key("b");
    store->delete_key("never there");
    store->set_int("d", 4);
    store->delete_key("d");  // set and deleted within one frame
    store->commit();
    EXPECT_EQ(on_disk(), (std::vector<std::string>{"a", "c"}));

    // Clearing and then writing within one frame has to keep that order on disk: "a" and "c" go,
    // while "e", set afterwards, stays.
    store->delete_all();
    EXPECT_FALSE(store->has_key("a"));
    store->set_int("e", 5);
    store->commit();
    EXPECT_EQ(on_disk(), (std::vector<std::string>{"e"}));
    store->delete_all();
    store->commit();
    EXPECT_EQ(on_disk(), (std::vector<std::string>{}));
}

TEST_F(PrefStoreFile, UnchangedWritesAreNoChange) {
    auto store = open_store();
    store->set_int("a", 1);
    store->set_float("z", 0.0f);
    store->commit();
    const auto wal = fs::path(file.string() + "-wal");
    // A commit that changes something appends to the WAL, so the size of that file shows whether
    // anything was written.
    const auto size_before = fs::file_size(wal);

    store->set_int("a", 1);
    store->set_float("z", 0.0f);
    store->delete_key("absent");
    // Writing an equal value and deleting an absent key both count as no change, so the commit
    // that follows has nothing to append.
    EXPECT_FALSE(store->has_pending_changes());
    store->commit();
    EXPECT_EQ(fs::file_size(wal), size_before);

    // Same number, different bits: that is a change.
    store->set_float("z", -0.0f);
    EXPECT_TRUE(store->has_pending_changes());
    store->commit();
    EXPECT_GT(fs::file_size(wal), size_before);
}

TEST_F(PrefStoreFile, SqlInKeysAndValuesIsStoredLiterally) {
    // Each text would mean something if it were pasted into a statement. The last would raise the
    // store version to 99, and the reopen below would then refuse the file as one of a newer game.
    const std::string texts[] = {"x'); DROP TABLE prefs;--",
                                 "\"; DELETE FROM prefs; --",
                                 "' OR '1'='1",
                                 "?1",
                                 "%_*",
                                 "; PRAGMA user_version = 99;"};
    {
        auto store = open_store();
        store->set_int("plain", 7);
        for (const std::string& t : texts) {
            store->set_string(t, t);
            // The second key puts the same text through the delete below as well as the insert.
            store->set_int("k" + t, 1);
        }
        store->commit();
        for (const std::string& t : texts) store->delete_key("k" + t);
        store->commit();
    }
    auto store = open_store();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(store->get_int("plain"), 7);
    // The six texts and "plain" are left; the six keys starting with "k" were deleted.
    EXPECT_EQ(store->entries().size(), std::size(texts) + 1);
    for (const std::string& t : texts) EXPECT_EQ(store->get_string(t), t);
}

TEST_F(PrefStoreFile, ReplaceAllSwapsMemoryAndFile) {
    auto store = open_store();
    store->set_int("old", 1);
    store->set_string("shared", "before");
    store->commit();
    store->set_int("pending", 9);  // not yet committed; replaced all the same

    // "shared" also changes from text to float, so the old kind must not survive the swap.
    const std::vector<PrefEntry> fresh = {{"shared", PrefValue(2.5f)}, {"new", PrefValue(std::string("n"))}};
    store->replace_all(fresh);
    // replace_all writes to the file itself; no commit follows before the second store reads it.
    EXPECT_FALSE(store->has_pending_changes());

    const auto reopened = PrefStore::open(file);
    // Memory and file must agree on the two new entries, in key order. "old" and "pending" have to
    // be gone from both.
    for (const PrefStore* s : {store.get(), reopened.get()}) {
        const auto got = s->entries();
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].key, "new");
        EXPECT_EQ(got[0].value, PrefValue(std::string("n")));
        EXPECT_EQ(got[1].key, "shared");
        EXPECT_EQ(got[1].value, PrefValue(2.5f));
    }
}

TEST_F(PrefStoreFile, CreatesMissingFolders) {
    // open_store reads this member when called, so the new path is the one it uses. Neither "a"
    // nor "b" exists yet.
    file = dir / "a" / "b" / "prefs.sqlite";
    open_store()->set_int("x", 1);
    EXPECT_EQ(PrefStore::open(file)->get_int("x"), 1);
}

TEST_F(PrefStoreFile, FailsCleanlyWhenNoStoreCanBeMade) {
    // A file stands where the folder should be, so the store cannot be created. The open must
    // throw and leave that file's content alone.
    test::write_bytes(dir / "not_a_folder", "x");
    file = dir / "not_a_folder" / "prefs.sqlite";
    EXPECT_THROW(open_store(), std::runtime_error);
    EXPECT_EQ(test::read_bytes(dir / "not_a_folder"), "x");
}

// Writes something that is not a store where the store should be.
struct Damage {
    // Also becomes part of the test's name in the instantiation below, so it may hold only
    // letters, digits and underscores.
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything and get the
    // path as an argument.
    void (*make)(const fs::path& file);
    size_t keys = 0;       // keys of ours the file held
    bool all_back = true;  // every one of them still reads
};

// ASSERT needs a function returning void. A failure marks the test as failed but returns only from
// this helper, so the caller carries on.
void run_sql(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Overwrites bytes of the database header in place.
void patch_header(const fs::path& file, long offset, std::vector<unsigned char> bytes) {
    // Opened for reading and writing, because opening for writing alone would empty the file.
    std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(offset);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Each entry builds its file at an unused path. The two numbers at the end default to no keys and
// a full recovery, so garbage and foreign tables need not state them.
const Damage damages[] = {
    {"garbage", [](const fs::path& f) { test::write_bytes(f, std::string(5000, '\x5a') + "not a database"); }},
    {"garbage_with_stale_wal",
     [](const fs::path& f) {
         test::write_bytes(f, "garbage bytes");
         // Left beside the garbage so that the test can see the companion being moved along with
         // its file.
         test::write_bytes(f.string() + "-wal", "stale wal");
     }},
    {"other_schema", [](const fs::path& f) { run_sql(f, "CREATE TABLE scores(name TEXT, points INTEGER)"); }},
    {"prefs_with_trigger",
     [](const fs::path& f) {
         // The temporary store closes at the end of this line, so the key is in the file before
         // the trigger is added by a separate connection.
         PrefStore::open(f)->set_int("a", 1);
         // The trigger would empty the table on every insert. The table itself is intact, so its
         // one key should be recovered into a store without the trigger.
         run_sql(f, "CREATE TRIGGER t AFTER INSERT ON prefs BEGIN DELETE FROM prefs; END");
     },
     1},
    {"unsupported_file_format",
     [](const fs::path& f) {
         PrefStore::open(f)->set_int("a", 1);
         // The field is four bytes with the highest first, so the last byte carries the 5.
         patch_header(f, 44, {0, 0, 0, 5});  // a schema format this SQLite does not know
     },
     1},
    {"unwritable_file_format",
     [](const fs::path& f) {
         PrefStore::open(f)->set_int("a", 1);
         // Changes the write version alone. The read version in the next byte stays as it was, so
         // the key can still be read out.
         patch_header(f, 18, {3});  // readable, but SQLite would refuse every write
     },
     1},
    {"older_store_version",
     [](const fs::path& f) {
         PrefStore::open(f)->set_int("a", 1);
         // The rows are untouched; the version number alone is enough to have the file replaced,
         // with its key carried over.
         run_sql(f, "PRAGMA user_version = 0");
     },
     1},
    {"truncated",
     [](const fs::path& f) {
         {
             auto s = PrefStore::open(f);
             // Enough rows to fill many pages, so that cutting the file in half leaves some of
             // them readable and removes others.
             for (int i = 0; i < 2000; ++i) s->set_string("key" + std::to_string(i), std::string(40, 'v'));
         }
         // The block above has closed the store, so the cut is made to a finished file with no
         // open connection.
         fs::resize_file(f, fs::file_size(f) / 2);
     },
     2000, false},
};

// The fixture already derives from ::testing::Test, so the parameter is added through
// WithParamInterface and not through TestWithParam.
class DamagedStore : public PrefStoreFile, public ::testing::WithParamInterface<Damage> {};

// Runs one kind of damage through the whole path: the old file is moved with its bytes unchanged,
// readable rows go into a fresh store, the result is reported in the log and the notices, and the
// next open is silent.
TEST_P(DamagedStore, IsMovedAsideAndAFreshStoreStarts) {
    GetParam().make(file);
    // Taken before the open, to prove later that the moved file is the damaged one byte for byte.
    const std::string old_bytes = test::read_bytes(file);
    const fs::path old_wal = file.string() + "-wal";
    const bool had_wal = fs::exists(old_wal);
    const std::string old_wal_bytes = had_wal ? test::read_bytes(old_wal) : "";

    auto store = open_store();
    const auto moved = damaged_files();
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(test::read_bytes(moved[0]), old_bytes);
    if (had_wal) {
        // The WAL must take the moved file's name plus "-wal", because SQLite looks for it under
        // that name.
        EXPECT_EQ(test::read_bytes(moved[0].string() + "-wal"), old_wal_bytes);
    }
    // One line has to cover the whole event and name both the old place and the new one.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find(file.string()), std::string::npos) << log[0];
    EXPECT_NE(log[0].find(moved[0].string()), std::string::npos) << log[0];
    // The player is told too, in words, with the place of the old save.
    EXPECT_NE(store->notice().find("your saved game was damaged and moved aside to " + moved[0].string()),
              std::string::npos)
        << store->notice();

    // Every row that still reads came over, through the checks of a normal open.
    const Damage& d = GetParam();
    const auto kept = store->entries();
    if (d.all_back) {
        ASSERT_EQ(kept.size(), d.keys);
    } else {
        // For the truncated file this means more than 500 and fewer than 2000 keys: a real share
        // comes back, but not all.
        EXPECT_GT(kept.size(), d.keys / 4);
        EXPECT_LT(kept.size(), d.keys);
    }
    for (const PrefEntry& e : kept) {
        SCOPED_TRACE(e.key);
        if (d.keys == 1) {
            EXPECT_EQ(e.key, "a");
        }
        // A recovered row must carry its true value: 1 in the single-key cases and forty 'v'
        // characters in the truncated one.
        EXPECT_EQ(e.value, d.keys == 1 ? PrefValue(1) : PrefValue(std::string(40, 'v')));
    }
    // The order is fixed: first where the old file went, then what was recovered from it.
    ASSERT_EQ(store->notices().size(), 2u);
    const StoreNotice& moved_notice = store->notices()[0];
    EXPECT_EQ(moved_notice.kind, StoreNotice::Kind::moved_aside);
    EXPECT_EQ(moved_notice.path, file);
    EXPECT_EQ(moved_notice.moved_to, moved[0]);
    const StoreNotice& recovered = store->notices()[1];
    EXPECT_EQ(recovered.kind, StoreNotice::Kind::recovered);
    EXPECT_EQ(recovered.recovered, static_cast<int>(kept.size()));
    if (d.all_back) {
        EXPECT_EQ(recovered.lost, 0);
        EXPECT_EQ(recovered.lost_exact, d.keys > 0);  // no table of ours: nothing tells how much there was
    } else {
        EXPECT_GT(recovered.lost, 0);
        // A cut file may not reveal every key it once held, so recovered plus lost may come to
        // less than 2000 but never to more.
        EXPECT_LE(static_cast<size_t>(recovered.recovered + recovered.lost), d.keys);
    }
    // Three wordings are expected: none for 0 keys, the singular for 1, and a plural with a count
    // of the lost for the truncated file.
    const char* words = d.keys == 0 ? "nothing in it could be read" : d.all_back ? "its 1 key was recovered" : " keys were recovered and ";
    EXPECT_NE(store->notice().find(words), std::string::npos) << store->notice();
    // They are on disk already, not only in memory.
    EXPECT_EQ(PrefStore::open_read_only(file)->entries().size(), kept.size());

    // The fresh store must also accept writes. After the close, a normal open finds the recovered
    // keys plus this one.
    store->set_int("fresh", 1);
    store->commit();
    store.reset();
    log.clear();
    store = open_store();
    EXPECT_EQ(store->get_int("fresh"), 1);
    EXPECT_EQ(store->entries().size(), kept.size() + 1);
    EXPECT_TRUE(log.empty());
    // Notices belong to the open that caused them, so an open that finds a sound store has none.
    EXPECT_EQ(store->notice(), "");
    EXPECT_TRUE(store->notices().empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamagedStore, ::testing::ValuesIn(damages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefStoreFile, EachDamagedFileKeepsItsOwnName) {
    for (const char* bytes : {"first garbage", "second garbage", "third garbage"}) {
        // Overwrites the fresh store that the round before left here. The three moves follow
        // closely on each other, and none may replace an earlier damaged file.
        test::write_bytes(file, bytes);
        open_store();
    }
    const auto moved = damaged_files();
    ASSERT_EQ(moved.size(), 3u);
    std::vector<std::string> contents;
    for (const auto& p : moved) contents.push_back(test::read_bytes(p));
    // Sorted by content, so the test does not depend on how the names were numbered or in which
    // order they sort.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first garbage", "second garbage", "third garbage"}));
    EXPECT_EQ(log.size(), 3u);
}

// Rows as SQL literals, sorted, to compare two tables exactly.
std::vector<std::string> rows_of(const fs::path& file) {
    std::vector<std::string> out;
    sqlite3* db = nullptr;
    sqlite3_stmt* s = nullptr;
    // quote() keeps the type visible: text comes out in quotes, a blob as X'..' and a number bare,
    // so 1 and '1' do not compare as equal.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT quote(key) || ', ' || quote(kind) || ', ' || quote(value) FROM prefs ORDER BY 1",
                           -1, &s, nullptr) == SQLITE_OK)
        while (sqlite3_step(s) == SQLITE_ROW) out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    // Both calls accept a null pointer, so this is also right when the open or the prepare failed.
    sqlite3_finalize(s);
    sqlite3_close(db);
    return out;
}

// The result is in no particular order; callers look at the count or at a single match.
std::vector<fs::path> files_starting(const fs::path& dir, const std::string& prefix) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path());
    return out;
}

TEST_F(PrefStoreFile, UnreadableEntriesAreSetAsideAndTheRestIsKept) {
    {
        auto store = open_store();
        store->set_int("HighScoreDB", 5400);
        store->set_string("levelmode", "classicmode");
        store->set_float("Volume", 0.5f);
    }
    // As the notes beside them show, kind 1 is an int, 2 a float and 3 a string. The first seven
    // rows each break a rule and must be set aside. The eighth is sound, so with the three entries
    // above the store should end up with 4.
    const char* const bad_rows[] = {
        "INSERT INTO prefs VALUES('Car3ColorDB7', 1, 'red')",     // int holding text
        "INSERT INTO prefs VALUES('Speed', 2, X'00ff')",           // float holding a blob
        "INSERT INTO prefs VALUES('Name', 3, 42)",                 // string holding a number
        "INSERT INTO prefs VALUES('Future', 7, 1)",                // a kind of a later game
        "INSERT INTO prefs VALUES('Wordy', 'int', 1)",             // a kind that is no number
        "INSERT INTO prefs VALUES(X'6b6579', 1, 1)",               // a key that is no text
        "INSERT INTO prefs VALUES('Huge', 1, 1099511627776)",      // beyond an int
        "INSERT INTO prefs VALUES('it''s', 3, 'line' || char(10) || 'break' || char(0) || 'nul')",
    };
    // Inserted with plain SQL, because the store's own setters offer no way to write such rows.
    for (const char* sql : bad_rows) run_sql(file, sql);
    // The same rows alone, to compare the side file with.
    const fs::path reference = dir / "reference.sqlite";
    // Made with plain SQL so that no check of the store touches the rows kept for comparison.
    run_sql(reference, "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)");
    for (const char* sql : bad_rows) run_sql(reference, sql);
    run_sql(reference, "DELETE FROM prefs WHERE key = 'it''s'");  // sound after all: quotes and NULs are fine

    // Reading only skips them and changes nothing.
    const std::string bytes_before = test::read_bytes(file);
    {
        std::vector<std::string> read_log;
        auto seen = PrefStore::open_read_only(file, [&](const std::string& line) { read_log.push_back(line); });
        EXPECT_EQ(seen->entries().size(), 4u);
        ASSERT_EQ(read_log.size(), 1u);
        EXPECT_NE(read_log[0].find("skipped 7 entries"), std::string::npos) << read_log[0];
    }
    // Compared inside EXPECT_TRUE so that a failure prints the short message and not two whole
    // binary files.
    EXPECT_TRUE(test::read_bytes(file) == bytes_before) << "the file changed";
    // A read-only open may report the bad rows but must not write a side file for them.
    EXPECT_TRUE(files_starting(dir.path(), "prefs.sqlite.unreadable").empty());

    auto store = open_store();
    EXPECT_EQ(store->get_int("HighScoreDB"), 5400);
    EXPECT_EQ(store->get_string("levelmode"), "classicmode");
    EXPECT_EQ(store->get_float("Volume"), 0.5f);
    // The length 14 counts the NUL: 4 + 1 + 5 + 1 + 3 characters.
    EXPECT_EQ(store->get_string("it's"), std::string("line\nbreak\0nul", 14));
    EXPECT_EQ(store->entries().size(), 4u);
    // Bad rows in a sound file are no reason to move the file itself.
    EXPECT_TRUE(damaged_files().empty());

    const auto side = files_starting(dir.path(), "prefs.sqlite.unreadable-");
    ASSERT_EQ(side.size(), 1u);
    ASSERT_EQ(log.size(), 1u);
    // All seven keys have to appear in the single log line, written as SQL literals, so even the
    // blob key can be told apart from text.
    for (const char* key : {"'Car3ColorDB7'", "'Speed'", "'Name'", "'Future'", "'Wordy'", "X'6B6579'", "'Huge'"})
        EXPECT_NE(log[0].find(key), std::string::npos) << key << " in " << log[0];
    EXPECT_NE(log[0].find(side[0].string()), std::string::npos) << log[0];
    EXPECT_NE(store->notice().find("7 entries of your saved game could not be read"), std::string::npos) << store->notice();
    EXPECT_NE(store->notice().find(side[0].string()), std::string::npos) << store->notice();

    // The side file puts back exactly the rows that were taken out.
    const fs::path replay = dir / "replay.sqlite";
    run_sql(replay, "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)");
    // The side file holds SQL statements, so running it on an empty table is the way to restore
    // the rows.
    run_sql(replay, test::read_bytes(side[0]).c_str());
    EXPECT_EQ(rows_of(replay), rows_of(reference));

    // They are out of the store: the next start is clean.
    store.reset();
    log.clear();
    store = open_store();
    EXPECT_TRUE(log.empty()) << log[0];
    EXPECT_EQ(store->notice(), "");
    EXPECT_EQ(store->entries().size(), 4u);
    // Still the one from before: a clean start writes no further side file.
    EXPECT_EQ(files_starting(dir.path(), "prefs.sqlite.unreadable-").size(), 1u);
}

TEST_F(PrefStoreFile, AStoreOfANewerGameIsRefusedAndLeftAsItIs) {
    // A newer game that crashed: its last writes are still in the WAL.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto store = PrefStore::open(file);
        store->set_int("HighScoreDB", 900);
        // Committed but not closed, so the data stays in the WAL when the process ends.
        store->commit();
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        // A second connection raises the version and adds a table while the store is still open.
        // The _exit that follows closes neither connection, so the WAL is not folded into the main
        // file.
        const int rc = sqlite3_exec(db, "PRAGMA user_version = 2; CREATE TABLE garage(car INTEGER)", nullptr, nullptr, nullptr);
        _exit(rc == SQLITE_OK ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const fs::path wal = file.string() + "-wal";
    const std::string bytes = test::read_bytes(file), wal_bytes = test::read_bytes(wal);
    // Without content in the WAL the comparison below would prove nothing about keeping it.
    ASSERT_FALSE(wal_bytes.empty());

    // The read-write attempt comes first, so the read-only one also shows that the refusal left
    // the file in the same state.
    for (const bool read_only : {false, true}) {
        SCOPED_TRACE(read_only ? "read-only" : "read-write");
        try {
            if (read_only) PrefStore::open_read_only(file);
            else open_store();
            ADD_FAILURE() << "opened";
        } catch (const NewerStoreError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(file.string()), std::string::npos) << what;
            EXPECT_NE(what.find("newer version of the game (store version 2"), std::string::npos) << what;
            // The message has to be a single line, and it names both the file and the version
            // found.
            EXPECT_EQ(what.find('\n'), std::string::npos) << what;
        }
        EXPECT_TRUE(test::read_bytes(file) == bytes) << "the file changed";
        EXPECT_TRUE(test::read_bytes(wal) == wal_bytes) << "the WAL changed";
        // A newer store is not damage: nothing may be moved aside, and the exception takes the
        // place of a log line.
        EXPECT_TRUE(damaged_files().empty());
        EXPECT_TRUE(log.empty());
    }
}

// Holds the store's write lock the way another program would.
struct OtherWriter {
    sqlite3* db = nullptr;
    explicit OtherWriter(const fs::path& file) {
        sqlite3_open(file.c_str(), &db);
        // BEGIN IMMEDIATE takes the write lock at once without writing anything. The result is
        // kept in locked so that a test can check the lock was really obtained.
        locked = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    void release() { sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr); }
    // Closing also rolls back a transaction that release has not ended.
    ~OtherWriter() { sqlite3_close(db); }
    // The initialiser runs before the constructor's body, although it stands below it, so the
    // value set there is the one that stays.
    bool locked = false;
};

TEST_F(PrefStoreFile, ALockHeldElsewhereKeepsTheChangesUntilItGoes) {
    auto store = open_store();
    store->set_int("HighScoreDB", 900);
    store->commit();
    // Readers are not blocked by a writer in WAL mode, so this can look at the file while the lock
    // is held.
    auto on_disk = [&] { return PrefStore::open_read_only(file)->get_int("HighScoreDB"); };

    OtherWriter other(file);
    ASSERT_TRUE(other.locked);
    store->set_int("HighScoreDB", 1800);
    store->set_string("levelmode", "impossible");
    for (int frame = 0; frame < 60; ++frame) store->commit();
    store->flush();
    // The retry has to give up after its 0.05 s and say so, since the lock is still held.
    EXPECT_FALSE(store->flush_retrying(0.05));
    EXPECT_TRUE(store->has_pending_changes());
    EXPECT_EQ(store->get_int("HighScoreDB"), 1800);  // the game goes on with its own values
    EXPECT_EQ(on_disk(), 900);
    // The summary counts changed keys, not attempts: two keys were set, however many commits
    // failed.
    const std::string summary = store->unsaved_summary();
    for (const char* part : {"2 changes", "not saved", "locked", "HighScoreDB", "levelmode"})
        EXPECT_NE(summary.find(part), std::string::npos) << part << " in " << summary;
    ASSERT_EQ(log.size(), 1u);  // once, not every frame
    EXPECT_NE(log[0].find("will retry"), std::string::npos) << log[0];

    other.release();
    // An ordinary commit is enough once the lock is gone; the kept changes go out with it, and a
    // second log line reports the recovery.
    store->commit();
    EXPECT_FALSE(store->has_pending_changes());
    EXPECT_EQ(store->unsaved_summary(), "");
    EXPECT_EQ(on_disk(), 1800);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[1].find("written again"), std::string::npos) << log[1];
}

TEST_F(PrefStoreFile, TheLastFlushWaitsForALockThatIsLetGo) {
    open_store()->set_int("HighScoreDB", 900);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Forked before this process opens the file again, so the child's SQLite starts clean.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        OtherWriter other(file);
        const char ready = other.locked ? 'y' : 'n';
        if (write(fds[1], &ready, 1) != 1) _exit(2);
        // Holds the lock for 0.3 s: meant to be long enough for the parent's commit to meet it,
        // and far below the 10 s the last flush may wait.
        usleep(300'000);
        other.release();
        _exit(0);
    }
    close(fds[1]);
    char ready = 0;
    // Blocks until the child has tried for the lock. The parent closed its own write end, so a
    // child that dies early gives end of file here.
    ASSERT_EQ(read(fds[0], &ready, 1), 1);
    close(fds[0]);
    ASSERT_EQ(ready, 'y');

    auto store = open_store();
    store->set_int("HighScoreDB", 1800);
    store->commit();
    EXPECT_TRUE(store->has_pending_changes());  // still locked
    // Has to keep trying until the child lets go, then return true well before its limit.
    EXPECT_TRUE(store->flush_retrying(10.0)) << store->unsaved_summary();
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(PrefStore::open_read_only(file)->get_int("HighScoreDB"), 1800);
}

// Runs `check` in a child process, as a player when asked (root ignores file
// modes, so a root child becomes nobody first); returns what went wrong. A
// child that hangs is ended after half a minute.
std::string in_child(const std::function<std::string()>& check, bool as_player = false) {
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        alarm(30);
        std::string problem;
        // The group is changed first, because after setuid the process no longer has the right to
        // change it.
        if (as_player && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) problem = "cannot drop root";
        if (problem.empty()) {
            try {
                // The check returns its finding as text because an EXPECT that fails in the child
                // would not be recorded by the parent's test run.
                problem = check();
            } catch (const std::exception& e) {
                problem = e.what();
            }
        }
        if (!problem.empty() && write(fds[1], problem.data(), problem.size()) < 0) _exit(2);
        // Leaves through _exit so that the child does not destroy its copies of the test's
        // objects, such as the temporary folder.
        _exit(0);
    }
    // The read loop below ends only when no write end is open, so the parent has to close its own.
    close(fds[1]);
    std::string problem;
    char buf[512];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) problem.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    // Waits after reading to the end, since a child with a long message could otherwise block on a
    // full pipe while the parent waits for it.
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) problem += "child ended by signal " + std::to_string(WTERMSIG(status));
    return problem;
}

// The same in a child that cannot write to `folder`.
std::string in_read_only_folder(const fs::path& folder, const std::function<std::string()>& check) {
    // The child may run as another user and needs to pass through the parent folder to get here.
    fs::permissions(folder.parent_path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const std::string problem = in_child(
        [&]() -> std::string {
            // Guards the test itself: if the folder could still be written, whatever the check
            // finds would prove nothing.
            if (access(folder.c_str(), W_OK) == 0) return "the folder is still writable";
            return check();
        },
        true);
    // Gives the owner write access again, which removing the folder's content needs.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
    return problem;
}

TEST_F(PrefStoreFile, ReadingWorksInAReadOnlyFolder) {
    struct Case {
        const char* name;
        bool crash;  // the writer ended without closing: its WAL is still there
    };
    for (const Case c : {Case{"closed cleanly", false}, Case{"left its WAL", true}}) {
        SCOPED_TRACE(c.name);
        test::TempDir folder;
        const fs::path store_file = PrefStore::file_in(folder.path());
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto store = PrefStore::open(store_file);
            store->set_int("HighScoreDB", 2700);
            store->set_string("levelmode", "classicmode");
            store->commit();
            // _exit runs no destructor, so the store is not closed and its WAL stays. The other
            // path closes the store first, which removes the WAL.
            if (c.crash) _exit(0);
            store.reset();
            _exit(0);
        }
        ASSERT_EQ(waitpid(child, nullptr, 0), child);
        // Confirms the two starting states really differ before anything is read.
        ASSERT_EQ(fs::exists(store_file.string() + "-wal"), c.crash);

        const std::string problem = in_read_only_folder(folder.path(), [&]() -> std::string {
            auto store = PrefStore::open_read_only(store_file);
            // After a crash the committed values may be in the WAL alone, so they must be read
            // from there although nothing can be written in the folder.
            if (store->get_int("HighScoreDB") != 2700 || store->get_string("levelmode") != "classicmode")
                return "read " + std::to_string(store->entries().size()) + " entries, not the saved ones";
            return {};
        });
        EXPECT_EQ(problem, "");
    }
}

TEST_F(PrefStoreFile, ReadingRefusesWhatIsNoStore) {
    EXPECT_THROW(PrefStore::open_read_only(file), std::runtime_error);
    // Reading a store that does not exist must not create one.
    EXPECT_FALSE(fs::exists(file));
    test::write_bytes(file, "garbage");
    try {
        PrefStore::open_read_only(file);
        ADD_FAILURE() << "opened";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("not a readable store"), std::string::npos) << e.what();
    }
    // Read-only opening refuses the garbage but leaves it in place, where a normal open would have
    // moved it aside.
    EXPECT_EQ(test::read_bytes(file), "garbage");
    EXPECT_TRUE(damaged_files().empty());
}

// Puts something that is not a file at `p`.
struct NotAFile {
    const char* name;
    void (*make)(const fs::path& p);
    const char* words;  // what the message says after the path
};

// The words follow the path in the error message. For a link they name both the target and what
// kind of thing it is.
const NotAFile not_files[] = {
    {"fifo", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, "is a FIFO, not a file"},
    {"directory", [](const fs::path& p) { fs::create_directory(p); }, "is a directory, not a file"},
    {"socket",
     [](const fs::path& p) {
         const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un addr{};
         addr.sun_family = AF_UNIX;
         // sun_path is a short array of fixed size, so the length is checked first; strictly less
         // leaves room for the NUL that strcpy writes.
         ASSERT_LT(p.string().size(), sizeof addr.sun_path);
         std::strcpy(addr.sun_path, p.c_str());
         ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
         // Closing the descriptor does not remove the name, so the socket stays in the folder for
         // the test.
         close(fd);
     },
     "is a socket, not a file"},
    {"link to a device", [](const fs::path& p) { fs::create_symlink("/dev/null", p); },
     "is a link to /dev/null, a character device, not a file"},
};

TEST_F(PrefStoreFile, WhatIsNotAFileIsRefusedAtOnce) {
    for (const NotAFile& n : not_files) {
        // Each kind is tried in two places: as the store itself, and as the -wal beside a sound
        // store.
        for (const bool companion : {false, true}) {
            SCOPED_TRACE(std::string(n.name) + (companion ? " as the -wal" : " as the store"));
            const fs::path folder = dir / (std::string(n.name) + (companion ? "-wal" : ""));
            const fs::path store_file = PrefStore::file_in(folder);
            fs::create_directories(folder);
            // The store is closed again at once, which removes its own WAL and leaves that name
            // free for the object placed below.
            if (companion) PrefStore::open(store_file)->set_int("HighScoreDB", 900);
            const fs::path at = companion ? fs::path(store_file.string() + "-wal") : store_file;
            n.make(at);
            // symlink_status does not follow links, so a link replaced by something else would be
            // noticed.
            const auto type_before = fs::symlink_status(at).type();

            // In a child: a FIFO that hangs the open must not hang the tests too.
            const std::string problem = in_child([&]() -> std::string {
                try {
                    PrefStore::open(store_file);
                    return "opened";
                } catch (const std::runtime_error& e) {
                    const std::string what = e.what();
                    // The message must give the path followed by the words, on one line; any other
                    // text is passed back as the problem.
                    if (what.find(at.string() + " " + n.words) == std::string::npos || what.find('\n') != std::string::npos)
                        return "open said: " + what;
                }
                // Reading gets the data out when the file itself is one.
                try {
                    auto read = PrefStore::open_read_only(store_file);
                    // With the object in the store's place, reading must fail with the same words.
                    // With it in the -wal's place, the main file is whole and reading must still
                    // give 900.
                    if (!companion) return "read it";
                    if (read->get_int("HighScoreDB") != 900) return "read no coins";
                } catch (const std::runtime_error& e) {
                    if (companion || std::string(e.what()).find(at.string() + " " + n.words) == std::string::npos)
                        return std::string("reading said: ") + e.what();
                }
                return {};
            });
            EXPECT_EQ(problem, "");
            EXPECT_EQ(fs::symlink_status(at).type(), type_before) << "it was touched";
            // Refusing must not be handled like damage, so nothing may have been renamed.
            for (const auto& e : fs::directory_iterator(folder))
                EXPECT_EQ(e.path().filename().string().find(".damaged-"), std::string::npos) << e.path();
        }
    }
}

TEST_F(PrefStoreFile, AStoreThatCannotBeWrittenIsPlayedAndNothingSaved) {
    struct Case {
        const char* name;
        // Returns what the notice must name, and what it says of it.
        std::pair<fs::path, std::string> (*make)(const fs::path& folder, const fs::path& file);
        // Decides whether the child should read 900 or the default 0.
        bool readable;  // the coins can still be read
    };
    const Case cases[] = {
        {"read-only file",
         [](const fs::path&, const fs::path& f) {
             fs::permissions(f, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
             return std::make_pair(f, std::string("is read-only"));
         },
         true},
        {"read-only folder",
         [](const fs::path& d, const fs::path& f) {
             // The file itself is open to all, so the folder is the one thing that stands in the
             // way and has to be the one named.
             fs::permissions(f, fs::perms::all);
             fs::permissions(d, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
             return std::make_pair(d, std::string("is a read-only folder"));
         },
         true},
        {"read-only folder and no store yet",
         [](const fs::path& d, const fs::path& f) {
             // With the store removed nothing can be read, so the game should start from the
             // default of 0.
             fs::remove(f);
             fs::permissions(d, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
             return std::make_pair(d, std::string("is a read-only folder"));
         },
         false},
        {"-wal is a directory",
         [](const fs::path&, const fs::path& f) {
             const fs::path wal = f.string() + "-wal";
             fs::create_directory(wal);
             return std::make_pair(wal, std::string("is a directory, not a file"));
         },
         true},
        {"link to a device",
         [](const fs::path&, const fs::path& f) {
             fs::remove(f);
             // Reading this device would never come to an end, so its type has to be checked
             // before its content is read.
             fs::create_symlink("/dev/zero", f);
             return std::make_pair(f, std::string("is a link to /dev/zero, a character device, not a file"));
         },
         false},
    };
    // The child may run as another user and must be able to pass through this folder to the case
    // folders.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir / c.name, store_file = PrefStore::file_in(folder);
        PrefStore::open(store_file)->set_int("HighScoreDB", 900);
        // Opens the folder to everyone first, so that the single obstacle made by the case is what
        // prevents writing.
        fs::permissions(folder, fs::perms::all);
        const auto [named, words] = c.make(folder, store_file);
        // Bytes are taken from a regular file only. A link to a device or a missing store gives an
        // empty string, which skips the comparison at the end.
        const std::string bytes = fs::is_regular_file(store_file) ? test::read_bytes(store_file) : "";

        // The structured bindings are copied into named captures, because C++17 does not let a
        // lambda capture them by reference.
        const std::string problem = in_child(
            [&, named = named, words = words]() -> std::string {
                std::vector<std::string> lines;
                auto store = PrefStore::open_for_play(store_file, [&](const std::string& l) { lines.push_back(l); });
                if (store->saves_to_disk()) return "it saves";
                if (store->get_int("HighScoreDB") != (c.readable ? 900 : 0)) return "read the wrong coins";
                if (store->notices().size() != 1) return "notices: " + store->notice();
                const StoreNotice& n = store->notices()[0];
                // The kind, path and reason are checked as separate fields as well as in the
                // finished sentence, since the sentence is built from the same two parts.
                if (n.kind != StoreNotice::Kind::not_saved || n.path != named || n.reason != words ||
                    n.text != "your progress will not be saved: " + named.string() + " " + words)
                    return "notice: " + n.path.string() + " | " + n.reason + " | " + n.text;
                if (store->notice() != n.text) return "notice(): " + store->notice();
                if (lines.size() != 1 || lines[0].find("nothing will be saved") == std::string::npos)
                    return "log: " + (lines.empty() ? std::string() : lines[0]);
                store->set_int("HighScoreDB", 5);
                store->commit();
                store->flush();
                // With no file to write to, changes live in memory and must not count as pending;
                // flush_retrying reports success at once, so quitting is not held up.
                if (!store->flush_retrying(0.1) || store->has_pending_changes()) return "writes stay pending";
                return {};
            },
            true);
        EXPECT_EQ(problem, "");
        // Gives the owner back the rights needed to read the store and to clear the folder.
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
        if (!bytes.empty()) {
            EXPECT_TRUE(test::read_bytes(store_file) == bytes) << "the store changed";
        }
    }

    // A store that can be written is opened as usual.
    auto store = PrefStore::open_for_play(file);
    EXPECT_TRUE(store->saves_to_disk());
    EXPECT_TRUE(store->notices().empty());
}

TEST_F(PrefStoreFile, ADamagedStoreThatCannotBeReplacedIsPlayedFromWhatReads) {
    {
        auto store = open_store();
        store->set_int("HighScoreDB", 900);
    }
    // The same header change as in the damage table: the format is refused, but the row itself is
    // unharmed.
    patch_header(file, 44, {0, 0, 0, 5});
    const std::string bytes = test::read_bytes(file);
    // Done in a child because the limit applies to a whole process and would otherwise stop the
    // later tests from writing files.
    const std::string problem = in_child([&]() -> std::string {
        // No file may grow: the damaged file can be moved, but no fresh store made.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit none{0, 0};
        // With SIGXFSZ ignored, a write past the limit returns an error instead of ending the
        // child. The limit concerns files and not pipes, so the result can still be sent back.
        if (setrlimit(RLIMIT_FSIZE, &none) != 0) return "cannot limit file sizes";
        auto store = PrefStore::open_for_play(file);
        if (store->saves_to_disk()) return "it saves";
        if (store->get_int("HighScoreDB") != 900) return "no coins: " + store->notice();
        // There must be no notice of a move, because the file ends up back in its place: what was
        // recovered comes first, then the reason why nothing is saved.
        if (store->notices().size() != 2 || store->notices()[0].kind != StoreNotice::Kind::recovered ||
            store->notices()[1].kind != StoreNotice::Kind::not_saved)
            return "notices: " + store->notice();
        return {};
    });
    EXPECT_EQ(problem, "");
    // Back where it was, for the next start to try again.
    EXPECT_TRUE(test::read_bytes(file) == bytes) << "the store changed";
    EXPECT_TRUE(damaged_files().empty());
    // The failed attempt to make a fresh store must not leave companions behind, which SQLite
    // would take for parts of the restored file.
    for (const char* s : {"-journal", "-wal"}) EXPECT_FALSE(fs::exists(file.string() + s)) << s;
    // Without the limit the usual path succeeds: the coins are recovered and the damaged file is
    // moved aside this time.
    auto store = open_store();
    EXPECT_EQ(store->get_int("HighScoreDB"), 900);
    EXPECT_EQ(damaged_files().size(), 1u);
}

// A store the size of a long-played game: the coins, 3110 other keys and one
// row that no check lets through.
constexpr int big_store_keys = 3111;

void make_big_store(const fs::path& file) {
    {
        auto store = PrefStore::open(file);
        store->set_int("HighScoreDB", 123456);
        // The coins are committed before the other keys are set, so their row goes in first and is
        // not on the leaf in the middle that a case below overwrites.
        store->commit();
        for (int i = 1; i < big_store_keys; ++i)
            store->set_string("Car" + std::to_string(i % 10) + "ColorDB" + std::to_string(i), "FF00FF" + std::to_string(i));
    }
    // Added with plain SQL after the store is closed: an int that holds text. It makes 3112 rows
    // in all, of which 3111 are sound.
    run_sql(file, "INSERT INTO prefs VALUES('Broken', 1, 'red')");
}

// Rebuilds the expected value from the key alone. The 7 skips the length of "ColorDB", so
// "Car3ColorDB13" gives "FF00FF13".
std::string big_store_value(const std::string& key) { return "FF00FF" + key.substr(key.find("ColorDB") + 7); }

// 1-based numbers of the pages of `file` whose first byte says `type`.
std::vector<long> pages_of_type(const fs::path& file, unsigned char type) {
    const std::string bytes = test::read_bytes(file);
    std::vector<long> out;
    // Starts at the second page, because the first begins with the file header and not with a page
    // type. Offset 4096 is page 2, which explains the + 1 below.
    for (size_t at = 4096; at < bytes.size(); at += 4096)
        if (static_cast<unsigned char>(bytes[at]) == type) out.push_back(static_cast<long>(at / 4096) + 1);
    return out;
}

TEST_F(PrefStoreFile, ADamagedStoreGivesBackEveryRowThatStillReads) {
    struct Case {
        const char* name;
        long (*page)(const fs::path& file);  // the page to overwrite
        bool coins_back;
    };
    const Case cases[] = {
        {"a leaf in the middle",
         [](const fs::path& f) {
             const auto leaves = pages_of_type(f, 0x0d);
             // A result of 0 means that no leaf was found, which the check on the page number
             // below turns into a failure.
             return leaves.empty() ? 0L : leaves[leaves.size() / 2];
         },
         true},
        {"the table's root", [](const fs::path&) { return 2L; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir / c.name, store_file = PrefStore::file_in(folder);
        make_big_store(store_file);
        const long page = c.page(store_file);
        // Page 1 is ruled out too: it holds the file header, and this test is about damage further
        // in.
        ASSERT_GT(page, 1);
        {
            std::fstream f(store_file, std::ios::binary | std::ios::in | std::ios::out);
            // Pages count from 1, so page 2 starts at byte 4096.
            f.seekp((page - 1) * 4096);
            f << std::string(4096, '\x5a');
        }
        const std::string bytes = test::read_bytes(store_file);

        // What came back is all true, the coins among it when their page is whole.
        auto check_rows = [&](const PrefStore& s) {
            EXPECT_EQ(s.get_int("HighScoreDB"), c.coins_back ? 123456 : 0);
            EXPECT_FALSE(s.has_key("Broken"));
            for (const PrefEntry& e : s.entries()) {
                if (e.key != "HighScoreDB") {
                    // A row may be missing, but a row that is present must have exactly the value
                    // its key implies.
                    ASSERT_EQ(e.value, PrefValue(big_store_value(e.key))) << e.key;
                }
            }
            // The key index is whole, so the count of the lost is exact; the
            // row no check lets through is one of them.
            ASSERT_FALSE(s.notices().empty());
            // The recovery notice is the last in both uses; a normal open puts the notice of the
            // move before it.
            const StoreNotice& n = s.notices().back();
            EXPECT_EQ(n.kind, StoreNotice::Kind::recovered);
            EXPECT_EQ(n.recovered, static_cast<int>(s.entries().size()));
            // Adds up to 3112: the 3111 sound keys and "Broken", which counts as lost.
            EXPECT_EQ(n.recovered + n.lost, big_store_keys + 1);
            EXPECT_TRUE(n.lost_exact);
        };

        // Reading only: the rows, and the file as it was.
        std::vector<std::string> read_log;
        auto seen = PrefStore::open_read_only(store_file, [&](const std::string& l) { read_log.push_back(l); });
        check_rows(*seen);
        if (c.coins_back) {
            // One damaged leaf may cost only a small share: more than 2799 of the 3111 keys have
            // to come back.
            EXPECT_GT(seen->entries().size(), static_cast<size_t>(big_store_keys) * 9 / 10);
        } else {
            // With the root page overwritten, the way to all the rows is gone, so nothing is
            // recovered although the lost can still be counted.
            EXPECT_TRUE(seen->entries().empty());
        }
        ASSERT_EQ(read_log.size(), 1u);
        EXPECT_NE(read_log[0].find(store_file.string() + " is damaged"), std::string::npos) << read_log[0];
        EXPECT_TRUE(test::read_bytes(store_file) == bytes) << "reading changed the file";

        // Opening: moved aside, and the same rows in a fresh store.
        log.clear();
        auto store = PrefStore::open(store_file, [&](const std::string& l) { log.push_back(l); });
        // Opening for writing must recover as much as reading did, no more and no less.
        EXPECT_EQ(store->entries().size(), seen->entries().size());
        ASSERT_EQ(store->notices().size(), 2u);
        EXPECT_EQ(store->notices()[0].kind, StoreNotice::Kind::moved_aside);
        const fs::path moved = store->notices()[0].moved_to;
        EXPECT_TRUE(test::read_bytes(moved) == bytes) << "the damaged file changed";
        check_rows(*store);
        const int lost = store->notices()[1].lost;
        const std::string words = c.coins_back ? std::to_string(store->entries().size()) + " keys were recovered and " +
                                                     std::to_string(lost) + " were lost"
                                               : "nothing in it could be read, so a new one was started";
        // The whole sentence is compared, with the counts taken from the store and its notice, so
        // text and fields cannot drift apart.
        EXPECT_EQ(store->notice(), "your saved game was damaged and moved aside to " + moved.string() + "; " + words);
        ASSERT_EQ(log.size(), 1u);
        EXPECT_NE(log[0].find(moved.string()), std::string::npos) << log[0];
        store.reset();
        // Opened once more after closing, to show that the recovered rows are in the new file.
        EXPECT_EQ(PrefStore::open(store_file)->entries().size(), seen->entries().size());
    }
}

TEST_F(PrefStoreFile, OneUnreadableEntryIsToldAsOne) {
    // Closed at the end of the statement, so the row added next goes into a finished, sound store.
    open_store()->set_int("HighScoreDB", 900);
    run_sql(file, "INSERT INTO prefs VALUES('Car3ColorDB7', 1, 'red')");
    auto store = open_store();
    // A single notice is expected, because the file stays in place and just the bad row leaves it.
    ASSERT_EQ(store->notices().size(), 1u);
    const StoreNotice& n = store->notices()[0];
    EXPECT_EQ(n.kind, StoreNotice::Kind::entries_set_aside);
    EXPECT_EQ(n.lost, 1);
    // A count of 1 needs the singular in the noun and in the verb, and the notice has to name the
    // side file.
    EXPECT_EQ(store->notice(), "1 entry of your saved game could not be read and was set aside in " + n.moved_to.string() +
                                   "; everything else was kept");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("prefs: 1 entry of "), std::string::npos) << log[0];
}

}  // namespace
}  // namespace ts
