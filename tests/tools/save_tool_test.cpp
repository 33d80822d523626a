// Runs the real tightspot-save executable against stores in a scratch folder.

#include "platform/prefs/instance_lock.hpp"
#include "platform/prefs/pref_store.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

namespace ts {
namespace {

namespace fs = std::filesystem;

// Keeps the shell from reading anything in the text. An inner quote is closed, escaped and opened
// again, so a'b becomes 'a'\''b'.
std::string quoted(const std::string& s) {
    std::string out = "'";
    for (const char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string read_file(const fs::path& p) { return test::read_bytes(p); }

// The type has to match before the value. Floats are compared by their bytes, because == takes
// -0.0 and 0.0 as equal and would hide a lost sign. NaN equals nothing, itself included, so two
// NaNs count as the same whatever their bits.
bool same_value(const PrefValue& a, const PrefValue& b) {
    if (a.index() != b.index()) return false;
    if (const float* fa = std::get_if<float>(&a)) {
        const float fb = std::get<float>(b);
        return (std::isnan(*fa) && std::isnan(fb)) || std::memcmp(fa, &fb, sizeof fb) == 0;
    }
    return a == b;
}

class SaveTool : public ::testing::Test {
protected:

    struct Run {
        int status;
        std::string output;  // stdout and stderr together
    };

    // `env` goes before the command, for example "HOME=/x".
    Run run(const std::string& args, const std::string& env = "") {
        // This file lies in root beside the stores, so a test that counts the entries of root has
        // to include it. The shell opens it before the command starts, under the test's own user.
        const fs::path out = root / "output.txt";
        const std::string cmd = env + " " + quoted(std::string(TS_BIN_DIR) + "/tightspot-save") + " " + args + " >" +
                                quoted(out.string()) + " 2>&1";
        const int raw = std::system(cmd.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_file(out)};
    }

    std::string dir_arg(const fs::path& data_dir) { return "--data-dir " + quoted(data_dir.string()); }

    // Reads through the library and not through the tool, so the tool's own output is not what
    // proves it right. The handle is a temporary and is gone when the statement ends.
    std::vector<PrefEntry> stored(const fs::path& data_dir) { return PrefStore::open(PrefStore::file_in(data_dir))->entries(); }

    test::TempDir dir;
    // Has to stay below `dir`: members are initialised in the order they are declared, and this
    // one needs the finished path.
    fs::path root = dir.path();
};

// Fills one store, exports it, imports the file into a second store and compares the two entry by
// entry.
TEST_F(SaveTool, ExportThenImportKeepsEveryTypeAndValue) {
    const fs::path from = root / "from", to = root / "to";
    {
        // The block lets go of the store before the tool opens it from another process.
        auto store = PrefStore::open(PrefStore::file_in(from));
        const int ints[] = {0, 5, -1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};
        for (int i : ints) store->set_int("Int" + std::to_string(i), i);
        // These are values that a trip through text easily loses, such as the sign of zero and the
        // smallest denormal. 16777217 is 2^24 + 1, which a float cannot hold, so 16777216 is
        // stored. JSON has no literal for infinity or NaN, so the file has to carry them in
        // another form and still parse.
        const float floats[] = {0.1f, -0.0f, 1.0f / 3.0f, 16777217.0f, std::numeric_limits<float>::denorm_min(),
                                std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(),
                                std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::quiet_NaN()};
        for (size_t i = 0; i < std::size(floats); ++i) store->set_float("Float" + std::to_string(i), floats[i]);
        // Quotes, control characters, text beyond ASCII and SQL have to come back as plain data.
        const char* strings[] = {"", "Car3ColorDB7", "quote \" and \\ back", "tab\there\nnewline", "駐車 Ünïcødé",
                                 "x'); DROP TABLE prefs;--"};
        for (size_t i = 0; i < std::size(strings); ++i) store->set_string("Text" + std::to_string(i), strings[i]);
    }
    // An entry the save lacks. The equal sizes checked below show that import replaces the store's
    // contents and does not merge into them.
    PrefStore::open(PrefStore::file_in(to))->set_int("stale", 1);
    const fs::path save = root / "save.json";
    std::ofstream(save) << std::string(10000, 'x');  // an older, longer file is replaced whole

    const Run exported = run(dir_arg(from) + " export " + quoted(save.string()));
    ASSERT_EQ(exported.status, 0) << exported.output;
    const auto doc = nlohmann::json::parse(read_file(save));
    EXPECT_EQ(doc["format"], "tightspot-save");
    EXPECT_EQ(doc["version"], 1);
    // Entries are sorted by key, so Float0 leads although the ints were set first. 0.1f must be
    // written as 0.1, not as the 0.10000000149011612 it becomes when widened to a double.
    EXPECT_EQ(doc["entries"][0], (nlohmann::json{{"key", "Float0"}, {"type", "float"}, {"value", 0.1}}));
    // The four are from, to, save.json and output.txt.
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 4) << "a temporary file was left";

    const Run imported = run(dir_arg(to) + " import " + quoted(save.string()));
    ASSERT_EQ(imported.status, 0) << imported.output;
    const auto want = stored(from);
    EXPECT_NE(imported.output.find("imported " + std::to_string(want.size()) + " entries"), std::string::npos)
        << imported.output;

    const auto got = stored(to);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(want[i].key);
        EXPECT_EQ(got[i].key, want[i].key);
        EXPECT_TRUE(same_value(got[i].value, want[i].value));
    }
}

TEST_F(SaveTool, ListPrintsOneLinePerEntry) {
    {
        auto store = PrefStore::open(PrefStore::file_in(root));
        store->set_int("Level3Stars", 5);
        store->set_float("Volume", 0.75f);
        store->set_string("Name", "two\twords");
    }
    const Run r = run(dir_arg(root) + " list");
    ASSERT_EQ(r.status, 0) << r.output;
    // Sorted by key, not in the order they were set. Tabs separate the fields, so the tab inside
    // the value is printed as an escape; a raw one would look like a fourth field.
    EXPECT_EQ(r.output, "Level3Stars\tint\t5\nName\tstring\ttwo\\twords\nVolume\tfloat\t0.75\n");
}

TEST_F(SaveTool, UsesTheGamesDataFolderByDefault) {
    PrefStore::open(PrefStore::file_in(root / ".local" / "share" / "tightspot"))->set_int("Coins", 120);
    // Unsets XDG_DATA_HOME because a value from the surrounding session could lead the tool away
    // from the scratch HOME.
    const Run r = run("list", "env -u XDG_DATA_HOME HOME=" + quoted(root.string()));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "Coins\tint\t120\n");
}

TEST_F(SaveTool, ReadingAMissingStoreCreatesNothing) {
    // The folder is missing, not just the store. That lists as empty with status 0, and looking
    // must not create the folder.
    const Run r = run(dir_arg(root / "empty") + " list");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "");
    EXPECT_FALSE(fs::exists(root / "empty"));
}

TEST_F(SaveTool, BadImportChangesNothingAndNamesTheEntry) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> message;  // fragments the one line must hold
    };
    // A good entry 0, then the one under test.
    auto after_good = [](const char* entry) {
        // Puts a valid entry ahead of the bad one. The message then has to name entry 1, and an
        // import that wrote entries as it read them would leave "Fine" in the store.
        return std::string(R"({"format":"tightspot-save","version":1,"entries":[{"key":"Fine","type":"int","value":1},)") +
               entry + "]}";
    };
    // Entries count from 0. 1e300 fits a double but not a float, so it is reported as that entry's
    // fault, while 1e999 does not even fit a double and the message is only expected to quote it.
    // A key given as key_hex is the same key as its plain form and can be a duplicate of it.
    const Case cases[] = {
        {"broken json", R"({"format":"tightspot-save","version":1,"entries":[{"key":)", {"not valid JSON"}},
        {"not a save", R"({"entries":[]})", {"not a tightspot-save file"}},
        {"newer version", R"({"format":"tightspot-save","version":2,"entries":[]})", {"version 2"}},
        {"int holding a string", after_good(R"({"key":"Car3ColorDB7","type":"int","value":"red"})"),
         {"entry 1", "\"Car3ColorDB7\"", "int", "string"}},
        {"unknown type", after_good(R"({"key":"x","type":"bool","value":true})"), {"entry 1", "\"x\"", "unknown type \"bool\""}},
        {"missing type", after_good(R"({"key":"x","value":1})"), {"entry 1", "\"x\"", "no type"}},
        {"missing value", after_good(R"({"key":"x","type":"int"})"), {"entry 1", "\"x\"", "no value"}},
        {"missing key", after_good(R"({"type":"int","value":1})"), {"entry 1", "no key"}},
        {"fractional int", after_good(R"({"key":"x","type":"int","value":2.5})"), {"entry 1", "\"x\"", "whole number"}},
        {"int too big", after_good(R"({"key":"x","type":"int","value":4294967296})"), {"entry 1", "\"x\"", "out of range"}},
        {"float too big", after_good(R"({"key":"x","type":"float","value":1e300})"), {"entry 1", "\"x\"", "out of range"}},
        {"string holding a number", after_good(R"({"key":"x","type":"string","value":3})"), {"entry 1", "\"x\"", "string"}},
        {"duplicate key", after_good(R"({"key":"Fine","type":"string","value":"again"})"),
         {"entry 1", "\"Fine\"", "duplicate of entry 0"}},
        {"number beyond a double", after_good(R"({"key":"x","type":"float","value":1e999})"), {"1e999"}},
        {"key_hex that is not hex", after_good(R"({"key_hex":"6g","type":"int","value":1})"), {"entry 1", "not hex digits"}},
        {"both key and key_hex", after_good(R"({"key":"x","key_hex":"78","type":"int","value":1})"),
         {"entry 1", "both key and key_hex"}},
        {"value_hex for an int", after_good(R"({"key":"x","type":"int","value_hex":"01"})"),
         {"entry 1", "value_hex is only for type string"}},
        {"duplicate through hex", after_good(R"({"key_hex":"46696e65","type":"int","value":2})"),
         {"entry 1", "duplicate of entry 0"}},
    };
    // One store serves all the cases, so whatever a failed import leaves behind shows in the
    // checks that follow it.
    PrefStore::open(PrefStore::file_in(root))->set_string("Keep", "me");
    const auto before = stored(root);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path save = root / "bad.json";
        std::ofstream(save, std::ios::trunc) << c.text;
        const Run r = run(dir_arg(root) + " import " + quoted(save.string()));
        EXPECT_EQ(r.status, 1) << r.output;
        // One newline means one line: no usage text and no second message.
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
        EXPECT_NE(r.output.find(save.string()), std::string::npos) << r.output;
        for (const std::string& m : c.message) EXPECT_NE(r.output.find(m), std::string::npos) << r.output;
        const auto after = stored(root);
        ASSERT_EQ(after.size(), before.size());
        EXPECT_EQ(after[0].key, "Keep");
        EXPECT_TRUE(same_value(after[0].value, before[0].value));
    }
}

TEST_F(SaveTool, BadUsageExitsWithTwo) {
    struct Case {
        std::string args;
        std::string problem;
    };
    const Case cases[] = {
        {"", "no command"},
        {"frobnicate", "unknown command frobnicate"},
        {"export", "export needs a FILE"},
        {"import", "import needs a FILE"},
        {"list extra", "unexpected argument extra"},
        {"export a.json b.json", "unexpected argument b.json"},
        {"--bogus list", "unknown option --bogus"},
        {"--data-dir", "--data-dir needs a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // The case that lacks the folder after --data-dir has to run as written. The others get a
        // valid folder in front, so the listed problem is the only one.
        const bool has_dir = c.args.rfind("--data-dir", 0) == 0;
        const Run r = run(has_dir ? c.args : dir_arg(root / "data") + " " + c.args);
        EXPECT_EQ(r.status, 2) << r.output;
        const std::string first_line = r.output.substr(0, r.output.find('\n'));
        EXPECT_NE(first_line.find(c.problem), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("usage: tightspot-save"), std::string::npos) << r.output;
        // A bad command line must be turned down before the data folder is created.
        EXPECT_FALSE(fs::exists(root / "data"));
    }
}

TEST_F(SaveTool, TextThatIsNotUtf8TravelsUnchanged) {
    const fs::path from = root / "from", to = root / "to";
    // All but the first are invalid UTF-8, each in a different way. With the int key set below,
    // that makes the five key_hex entries expected.
    const std::string keys[] = {"plain", std::string("latin1 caf\xe9"), std::string("overlong \xc0\xaf"),
                                std::string("surrogate \xed\xa0\x80"), std::string("cut \xe6\x97")};
    // Each text goes with the key at the same index. The second and third are invalid UTF-8, hence
    // two value_hex entries. The length 5 is given because a string made from the bare literal
    // would end at the zero byte.
    const std::string texts[] = {"駐車", std::string("\xff\xfe"), std::string("nul\0\x80", 5), "", "ok"};
    {
        auto store = PrefStore::open(PrefStore::file_in(from));
        for (size_t i = 0; i < std::size(keys); ++i) store->set_string(keys[i], texts[i]);
        store->set_int(std::string("\xf5 int"), 7);
    }
    const fs::path save = root / "save.json";
    const Run exported = run(dir_arg(from) + " export " + quoted(save.string()));
    ASSERT_EQ(exported.status, 0) << exported.output;
    const auto doc = nlohmann::json::parse(read_file(save));  // valid JSON, so valid UTF-8
    size_t hex_keys = 0, hex_values = 0;
    for (const auto& e : doc["entries"]) {
        hex_keys += e.contains("key_hex");
        hex_values += e.contains("value_hex");
    }
    EXPECT_EQ(hex_keys, 5u);
    EXPECT_EQ(hex_values, 2u);

    const Run imported = run(dir_arg(to) + " import " + quoted(save.string()));
    ASSERT_EQ(imported.status, 0) << imported.output;
    const auto want = stored(from), got = stored(to);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].key, want[i].key);
        EXPECT_TRUE(same_value(got[i].value, want[i].value)) << i;
    }

    // Listing shows the stray bytes as escapes and keeps the real characters.
    const Run listed = run(dir_arg(from) + " list");
    ASSERT_EQ(listed.status, 0) << listed.output;
    EXPECT_NE(listed.output.find("latin1 caf\\xe9\tstring\t\\xff\\xfe\n"), std::string::npos) << listed.output;
    EXPECT_NE(listed.output.find("plain\tstring\t駐車\n"), std::string::npos) << listed.output;
    EXPECT_NE(listed.output.find("\\xf5 int\tint\t7\n"), std::string::npos) << listed.output;
}

TEST_F(SaveTool, ListAndExportWorkInAReadOnlyFolder) {
    const fs::path data = root / "data", out = root / "out";
    {
        // The store has to be created before its folder loses the write permission.
        auto store = PrefStore::open(PrefStore::file_in(data));
        store->set_int("HighScoreDB", 5400);
        store->set_string("levelmode", "classicmode");
    }
    fs::create_directories(out);
    // mkdtemp() makes a folder only its owner can enter, so others need the execute bit to pass
    // through when the tool runs as another user.
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(out, fs::perms::all);
    fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    // Root writes anywhere, so as root the tool runs as nobody.
    const std::string as = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "";
    const size_t files_before = std::distance(fs::directory_iterator(data), fs::directory_iterator());

    const Run listed = run(dir_arg(data) + " list", as);
    EXPECT_EQ(listed.status, 0) << listed.output;
    EXPECT_EQ(listed.output, "HighScoreDB\tint\t5400\nlevelmode\tstring\tclassicmode\n");
    const fs::path save = out / "save.json";
    const Run exported = run(dir_arg(data) + " export " + quoted(save.string()), as);
    EXPECT_EQ(exported.status, 0) << exported.output;
    EXPECT_NE(read_file(save).find("\"HighScoreDB\""), std::string::npos);
    // An unchanged count shows that reading left no extra file beside the store.
    EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(data), fs::directory_iterator())), files_before);
    // Deleting files needs write permission on their folder. Without this the cleanup could fail
    // unnoticed, since TempDir ignores the error.
    fs::permissions(data, fs::perms::owner_all);
}

TEST_F(SaveTool, ReadingAStoreThatIsNotOneChangesNothing) {
    const fs::path data = root / "data";
    fs::create_directories(data);
    // The file has the store's name but not its format. Neither command may replace it with a
    // fresh store.
    test::write_bytes(PrefStore::file_in(data), "garbage, not a store");
    for (const std::string& command : {std::string("list"), "export " + quoted((root / "x.json").string())}) {
        SCOPED_TRACE(command);
        const Run r = run(dir_arg(data) + " " + command);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
        EXPECT_NE(r.output.find("not a readable store"), std::string::npos) << r.output;
    }
    EXPECT_EQ(test::read_bytes(PrefStore::file_in(data)), "garbage, not a store");
    EXPECT_FALSE(fs::exists(root / "x.json"));
    EXPECT_EQ(std::distance(fs::directory_iterator(data), fs::directory_iterator()), 1);
}

TEST_F(SaveTool, ImportRefusesWhileAGameRunsOnTheFolder) {
    const fs::path data = root / "data";
    PrefStore::open(PrefStore::file_in(data))->set_int("HighScoreDB", 2700);
    const fs::path save = root / "save.json";
    // A valid save whose value differs from the stored 2700, so the score tells whether an import
    // took place.
    std::ofstream(save) << R"({"format":"tightspot-save","version":1,"entries":[{"key":"HighScoreDB","type":"int","value":1}]})";

    std::string error;
    {
        // What a running game holds.
        const auto game = InstanceLock::acquire(data, error);
        ASSERT_TRUE(game) << error;
        const Run r = run(dir_arg(data) + " import " + quoted(save.string()));
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
        EXPECT_NE(r.output.find("in use by another running game"), std::string::npos) << r.output;
        EXPECT_EQ(PrefStore::open_read_only(PrefStore::file_in(data))->get_int("HighScoreDB"), 2700);
        // Reading is fine meanwhile.
        EXPECT_EQ(run(dir_arg(data) + " list").output, "HighScoreDB\tint\t2700\n");
    }
    // The same command now succeeds, so it was the lock and not the save that stopped it.
    const Run r = run(dir_arg(data) + " import " + quoted(save.string()));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(PrefStore::open_read_only(PrefStore::file_in(data))->get_int("HighScoreDB"), 1);
}

TEST_F(SaveTool, AStoreOfANewerGameIsLeftAlone) {
    const fs::path data = root / "data", file = PrefStore::file_in(data);
    PrefStore::open(file)->set_int("HighScoreDB", 900);
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        // Only the version number rises and the tables stay as they were, so the refusal has to
        // come from this number.
        ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version = 2", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    // Taken after the close, so it includes the version change; the file must still match it after
    // each command.
    const std::string bytes = read_file(file);
    const fs::path save = root / "save.json";
    // A valid save without entries, so that the import is refused because of the store and not the
    // file.
    std::ofstream(save) << R"({"format":"tightspot-save","version":1,"entries":[]})";
    const std::string commands[] = {"list", "export " + quoted((root / "out.json").string()),
                                    "import " + quoted(save.string())};
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        const Run r = run(dir_arg(data) + " " + command);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
        EXPECT_NE(r.output.find("newer version of the game"), std::string::npos) << r.output;
        // Comparing inside EXPECT_TRUE makes a failure print the short message instead of two
        // binary files.
        EXPECT_TRUE(read_file(file) == bytes) << "the store changed";
    }
    EXPECT_FALSE(fs::exists(root / "out.json"));
}

}  // namespace
}  // namespace ts
