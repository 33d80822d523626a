#include "platform/prefs/pref_store.hpp"
#include "platform/prefs/data_dir.hpp"
#include "tests/platform/prefs/temp_dir.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace ts {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class PrefStoreFile : public ::testing::Test {
protected:
    std::unique_ptr<PrefStore> open_store() {
        return PrefStore::open(file, [this](const std::string& line) { log.push_back(line); });
    }

    // The damaged copies left beside the store, in name order.
    std::vector<fs::path> damaged_files() const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(dir.path())) {
            const std::string name = e.path().filename().string();
            if (name.rfind("prefs.sqlite.damaged-", 0) == 0 && name.find("-wal") == std::string::npos &&
                name.find("-shm") == std::string::npos)
                out.push_back(e.path());
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    TempDir dir;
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
    ASSERT_EQ(store.entries().size(), 1u);
}

TEST(PrefStore, EntriesAreSortedByKey) {
    PrefStore store;
    for (const char* k : {"b", "Car3ColorDB7", "a", "Car10", ""}) store.set_int(k, 1);
    std::vector<std::string> keys;
    for (const PrefEntry& e : store.entries()) keys.push_back(e.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"", "Car10", "Car3ColorDB7", "a", "b"}));
}

TEST(PrefStore, MemoryStoreCommitsNothing) {
    PrefStore store;
    store.set_int("a", 1);
    store.commit();
    store.flush();
    EXPECT_FALSE(store.has_pending_changes());
    EXPECT_EQ(store.get_int("a"), 1);
    EXPECT_TRUE(store.path().empty());
}

TEST(PrefStore, DataFolderFollowsTheEnvironment) {
    const char* old_xdg = std::getenv("XDG_DATA_HOME");
    const char* old_home = std::getenv("HOME");
    const std::string saved_xdg = old_xdg ? old_xdg : "", saved_home = old_home ? old_home : "";

    struct Case {
        const char* xdg;  // nullptr: unset
        const char* home;
        const char* expected;
    };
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
    old_xdg ? setenv("XDG_DATA_HOME", saved_xdg.c_str(), 1) : unsetenv("XDG_DATA_HOME");
    old_home ? setenv("HOME", saved_home.c_str(), 1) : unsetenv("HOME");
}

TEST_F(PrefStoreFile, CommittedValuesSurviveAReopenExactly) {
    const float floats[] = {0.1f,
                            -0.0f,
                            1.0f / 3.0f,
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::lowest(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};
    const int ints[] = {0, -1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};
    const std::string strings[] = {"", "plain", "Ünïcødé 駐車", std::string("nul\0inside", 10), "line\nbreak"};
    {
        auto store = open_store();
        for (size_t i = 0; i < std::size(floats); ++i) store->set_float("f" + std::to_string(i), floats[i]);
        for (size_t i = 0; i < std::size(ints); ++i) store->set_int("i" + std::to_string(i), ints[i]);
        for (size_t i = 0; i < std::size(strings); ++i) store->set_string("s" + std::to_string(i), strings[i]);
        store->set_float("nan", std::numeric_limits<float>::quiet_NaN());
        store->commit();
        EXPECT_FALSE(store->has_pending_changes());

        // A second connection sees exactly what reached the file.
        auto other = PrefStore::open(file);
        EXPECT_EQ(other->entries().size(), store->entries().size());
        EXPECT_EQ(other->get_int("i2"), std::numeric_limits<int>::min());
    }
    auto store = open_store();
    for (size_t i = 0; i < std::size(floats); ++i) {
        SCOPED_TRACE(floats[i]);
        EXPECT_EQ(store->kind("f" + std::to_string(i)), PrefKind::real);
        EXPECT_TRUE(same_bits(store->get_float("f" + std::to_string(i)), floats[i]));
    }
    for (size_t i = 0; i < std::size(ints); ++i) EXPECT_EQ(store->get_int("i" + std::to_string(i)), ints[i]);
    for (size_t i = 0; i < std::size(strings); ++i) EXPECT_EQ(store->get_string("s" + std::to_string(i)), strings[i]);
    EXPECT_TRUE(std::isnan(store->get_float("nan")));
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
        store->set_int("lost", 2);
        store->set_int("kept", 3);
        _exit(0);  // no destructors: the process just ends
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    auto store = open_store();
    EXPECT_EQ(store->get_int("kept"), 1);
    EXPECT_EQ(store->get_string("kept_text"), "yes");
    EXPECT_FALSE(store->has_key("lost"));
    EXPECT_TRUE(log.empty());
}

TEST_F(PrefStoreFile, ACleanCloseKeepsTheLastFrame) {
    open_store()->set_int("a", 4);
    EXPECT_EQ(open_store()->get_int("a"), 4);
}

TEST_F(PrefStoreFile, DeletesReachTheFile) {
    auto store = open_store();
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
    const auto size_before = fs::file_size(wal);

    store->set_int("a", 1);
    store->set_float("z", 0.0f);
    store->delete_key("absent");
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
            store->set_int("k" + t, 1);
        }
        store->commit();
        for (const std::string& t : texts) store->delete_key("k" + t);
        store->commit();
    }
    auto store = open_store();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(store->get_int("plain"), 7);
    EXPECT_EQ(store->entries().size(), std::size(texts) + 1);
    for (const std::string& t : texts) EXPECT_EQ(store->get_string(t), t);
}

TEST_F(PrefStoreFile, ReplaceAllSwapsMemoryAndFile) {
    auto store = open_store();
    store->set_int("old", 1);
    store->set_string("shared", "before");
    store->commit();
    store->set_int("pending", 9);  // not yet committed; replaced all the same

    const std::vector<PrefEntry> fresh = {{"shared", PrefValue(2.5f)}, {"new", PrefValue(std::string("n"))}};
    store->replace_all(fresh);
    EXPECT_FALSE(store->has_pending_changes());

    const auto reopened = PrefStore::open(file);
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
    file = dir / "a" / "b" / "prefs.sqlite";
    open_store()->set_int("x", 1);
    EXPECT_EQ(PrefStore::open(file)->get_int("x"), 1);
}

TEST_F(PrefStoreFile, FailsCleanlyWhenNoStoreCanBeMade) {
    test::write_bytes(dir / "not_a_folder", "x");
    file = dir / "not_a_folder" / "prefs.sqlite";
    EXPECT_THROW(open_store(), std::runtime_error);
    EXPECT_EQ(test::read_bytes(dir / "not_a_folder"), "x");
}

// Writes something that is not a store where the store should be.
struct Damage {
    const char* name;
    void (*make)(const fs::path& file);
};

void run_sql(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

const Damage damages[] = {
    {"garbage", [](const fs::path& f) { test::write_bytes(f, std::string(5000, '\x5a') + "not a database"); }},
    {"garbage_with_stale_wal",
     [](const fs::path& f) {
         test::write_bytes(f, "garbage bytes");
         test::write_bytes(f.string() + "-wal", "stale wal");
     }},
    {"other_schema", [](const fs::path& f) { run_sql(f, "CREATE TABLE scores(name TEXT, points INTEGER)"); }},
    {"prefs_with_trigger",
     [](const fs::path& f) {
         PrefStore::open(f)->set_int("a", 1);
         run_sql(f, "CREATE TRIGGER t AFTER INSERT ON prefs BEGIN DELETE FROM prefs; END");
     }},
    {"value_of_wrong_kind",
     [](const fs::path& f) {
         PrefStore::open(f)->set_int("a", 1);
         run_sql(f, "UPDATE prefs SET value = 'text' WHERE key = 'a'");
     }},
    {"truncated",
     [](const fs::path& f) {
         {
             auto s = PrefStore::open(f);
             for (int i = 0; i < 2000; ++i) s->set_string("key" + std::to_string(i), std::string(40, 'v'));
         }
         fs::resize_file(f, fs::file_size(f) / 2);
     }},
};

class DamagedStore : public PrefStoreFile, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedStore, IsMovedAsideAndAFreshStoreStarts) {
    GetParam().make(file);
    const std::string old_bytes = test::read_bytes(file);
    const fs::path old_wal = file.string() + "-wal";
    const bool had_wal = fs::exists(old_wal);
    const std::string old_wal_bytes = had_wal ? test::read_bytes(old_wal) : "";

    auto store = open_store();
    const auto moved = damaged_files();
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(test::read_bytes(moved[0]), old_bytes);
    if (had_wal) {
        EXPECT_EQ(test::read_bytes(moved[0].string() + "-wal"), old_wal_bytes);
    }
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find(file.string()), std::string::npos) << log[0];
    EXPECT_NE(log[0].find(moved[0].string()), std::string::npos) << log[0];

    EXPECT_TRUE(store->entries().empty());
    store->set_int("fresh", 1);
    store->commit();
    store.reset();
    log.clear();
    EXPECT_EQ(open_store()->get_int("fresh"), 1);
    EXPECT_TRUE(log.empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamagedStore, ::testing::ValuesIn(damages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefStoreFile, EachDamagedFileKeepsItsOwnName) {
    for (const char* bytes : {"first garbage", "second garbage", "third garbage"}) {
        test::write_bytes(file, bytes);
        open_store();
    }
    const auto moved = damaged_files();
    ASSERT_EQ(moved.size(), 3u);
    std::vector<std::string> contents;
    for (const auto& p : moved) contents.push_back(test::read_bytes(p));
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first garbage", "second garbage", "third garbage"}));
    EXPECT_EQ(log.size(), 3u);
}

}  // namespace
}  // namespace ts
