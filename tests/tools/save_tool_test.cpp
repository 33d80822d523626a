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

// Single quotes keep the shell from expanding anything inside. A quote within the text closes the
// quoted stretch, adds an escaped quote and opens a new stretch, so a'b comes out as 'a'\''b'.
std::string quoted(const std::string& s) {
    std::string out = "'";
    for (const char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string read_file(const fs::path& p) { return test::read_bytes(p); }

// The index check comes first, so an int 1 and a float 1 differ, and the std::get below cannot
// throw. Floats are compared by their bits, which tells -0.0 from 0.0 where == would not. NaN is
// the exception: two NaNs count as equal whatever their bits, while == would call them different.
bool same_value(const PrefValue& a, const PrefValue& b) {
    if (a.index() != b.index()) return false;
    if (const float* fa = std::get_if<float>(&a)) {
        const float fb = std::get<float>(b);
        return (std::isnan(*fa) && std::isnan(fb)) || std::memcmp(fa, &fb, sizeof fb) == 0;
    }
    return a == b;
}

// gtest builds a new fixture for each test, so each gets its own scratch folder. Tests set up
// stores through PrefStore directly, start the tool as a separate process with run(), and then
// look at the exit status, the text and the files it left.
class SaveTool : public ::testing::Test {
protected:

    struct Run {
        int status;
        std::string output;  // stdout and stderr together
    };

    // `env` goes before the command, for example "HOME=/x".
    Run run(const std::string& args, const std::string& env = "") {
        // This file sits in the root itself and is overwritten by the next run. A test that counts
        // the entries of root has to count it too.
        const fs::path out = root / "output.txt";
        // The order of the redirections matters: stdout goes to the file first, and 2>&1 then
        // sends stderr to the same place. The shell opens the file before it starts the command,
        // so that happens with the test's own user even when `env` switches to another one.
        const std::string cmd = env + " " + quoted(std::string(TS_BIN_DIR) + "/tightspot-save") + " " + args + " >" +
                                quoted(out.string()) + " 2>&1";
        const int raw = std::system(cmd.c_str());
        // std::system hands back a wait status, not an exit code, so it has to be unpacked. An
        // ending by signal gives -1, which matches none of the statuses the tests expect.
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_file(out)};
    }

    std::string dir_arg(const fs::path& data_dir) { return "--data-dir " + quoted(data_dir.string()); }

    // The store is opened for this one statement only, so the test holds no handle on the database
    // when it next starts the tool.
    std::vector<PrefEntry> stored(const fs::path& data_dir) { return PrefStore::open(PrefStore::file_in(data_dir))->entries(); }

    // Members are initialised in the order they are declared, so `dir` must stay above `root`,
    // which is read from it.
    test::TempDir dir;
    fs::path root = dir.path();
};

TEST_F(SaveTool, ExportThenImportKeepsEveryTypeAndValue) {
    const fs::path from = root / "from", to = root / "to";
    {
        // The block closes the store before the tool opens it in another process. The other tests
        // that fill a store in a block rely on the same thing.
        auto store = PrefStore::open(PrefStore::file_in(from));
        const int ints[] = {0, 5, -1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};
        for (int i : ints) store->set_int("Int" + std::to_string(i), i);
        // Each float is awkward in its own way: -0.0 has to keep its sign, 16777217 has no float
        // of its own and is stored as 16777216, the smallest and largest values test the printed
        // digits, and JSON has no number for the infinities and NaN.
        const float floats[] = {0.1f, -0.0f, 1.0f / 3.0f, 16777217.0f, std::numeric_limits<float>::denorm_min(),
                                std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(),
                                std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::quiet_NaN()};
        for (size_t i = 0; i < std::size(floats); ++i) store->set_float("Float" + std::to_string(i), floats[i]);
        // The strings cover the empty value, the characters JSON must escape, text of several
        // bytes per character, and SQL syntax that has to be stored as plain text.
        const char* strings[] = {"", "Car3ColorDB7", "quote \" and \\ back", "tab\there\nnewline", "駐車 Ünïcødé",
                                 "x'); DROP TABLE prefs;--"};
        for (size_t i = 0; i < std::size(strings); ++i) store->set_string("Text" + std::to_string(i), strings[i]);
    }
    // Import replaces the whole store rather than merging into it. This key is not in the save, so
    // if it survived, the size check at the end would find one entry too many.
    PrefStore::open(PrefStore::file_in(to))->set_int("stale", 1);
    const fs::path save = root / "save.json";
    // The filler is far longer than the export of these few entries. If the tool wrote over the
    // start of the file without cutting it, the left-over x characters would make the parse below
    // throw.
    std::ofstream(save) << std::string(10000, 'x');  // an older, longer file is replaced whole

    const Run exported = run(dir_arg(from) + " export " + quoted(save.string()));
    ASSERT_EQ(exported.status, 0) << exported.output;
    const auto doc = nlohmann::json::parse(read_file(save));
    EXPECT_EQ(doc["format"], "tightspot-save");
    EXPECT_EQ(doc["version"], 1);
    // Float0 comes first because the entries are sorted by key. The 0.1 here is a double, so the
    // tool must print the short form 0.1; the float widened to a double would read about
    // 0.10000000149 and not compare equal.
    EXPECT_EQ(doc["entries"][0], (nlohmann::json{{"key", "Float0"}, {"type", "float"}, {"value", 0.1}}));
    // The four are the folders from and to, save.json, and the output.txt that run() writes.
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 4) << "a temporary file was left";

    const Run imported = run(dir_arg(to) + " import " + quoted(save.string()));
    ASSERT_EQ(imported.status, 0) << imported.output;
    const auto want = stored(from);
    EXPECT_NE(imported.output.find("imported " + std::to_string(want.size()) + " entries"), std::string::npos)
        << imported.output;

    const auto got = stored(to);
    // This has to be an ASSERT: the loop indexes `got` with the positions of `want` and would read
    // past the end if `got` were shorter.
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
    // Name was stored last but is printed before Volume, so the order is that of the keys. The tab
    // inside the value comes out as a backslash and a t, which leaves real tabs to separate the
    // three columns.
    EXPECT_EQ(r.output, "Level3Stars\tint\t5\nName\tstring\ttwo\\twords\nVolume\tfloat\t0.75\n");
}

TEST_F(SaveTool, UsesTheGamesDataFolderByDefault) {
    PrefStore::open(PrefStore::file_in(root / ".local" / "share" / "tightspot"))->set_int("Coins", 120);
    // XDG_DATA_HOME would take precedence over HOME, so `env -u` removes whatever the machine
    // running the tests has set. With no --data-dir given, the tool falls back to
    // .local/share/tightspot under the scratch HOME.
    const Run r = run("list", "env -u XDG_DATA_HOME HOME=" + quoted(root.string()));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "Coins\tint\t120\n");
}

TEST_F(SaveTool, ReadingAMissingStoreCreatesNothing) {
    const Run r = run(dir_arg(root / "empty") + " list");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "");
    // The test looks at the folder with fs::exists and not with stored(), because opening a store
    // for writing would itself create what must not be there.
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
        // Entries are counted from 0, so the messages below must name entry 1. The valid entry in
        // front also shows that import is all or nothing: if entries were applied one by one,
        // "Fine" would be in the store when the second one failed.
        return std::string(R"({"format":"tightspot-save","version":1,"entries":[{"key":"Fine","type":"int","value":1},)") +
               entry + "]}";
    };
    // 4294967296 is 2 to the 32nd and would turn into 0 if it were cut to 32 bits. 1e300 fits a
    // double but not a float, while 1e999 does not even fit a double. The cases with key_hex show
    // that duplicates, empty keys and NULs are judged on the decoded key. A field given twice must
    // be an error, because a parser that keeps the last one would take 999999 without a word.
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
        {"a field twice in an entry", after_good(R"({"key":"HighScoreDB","type":"int","value":1,"value":999999})"),
         {"entry 1", "\"HighScoreDB\"", "has \"value\" twice"}},
        {"the key twice in an entry", after_good(R"({"key":"a","type":"int","value":1,"key":"b"})"),
         {"entry 1", "has \"key\" twice"}},
        {"entries twice", R"({"format":"tightspot-save","version":1,"entries":[{"key":"x","type":"int","value":1}],"entries":[]})",
         {"\"entries\" appears twice"}},
        {"empty key", after_good(R"({"key":"","type":"int","value":1})"), {"entry 1", "the key is empty"}},
        {"empty key through hex", after_good(R"({"key_hex":"","type":"int","value":1})"), {"entry 1", "the key is empty"}},
        {"key holding NUL", after_good(R"({"key":"Car\u00003","type":"int","value":1})"), {"entry 1", "NUL"}},
        {"key holding NUL through hex", after_good(R"({"key_hex":"610062","type":"int","value":1})"), {"entry 1", "NUL"}},
    };
    // The store needs something in it beforehand, or a failed import that wiped it would look the
    // same as one that left it alone.
    PrefStore::open(PrefStore::file_in(root))->set_string("Keep", "me");
    const auto before = stored(root);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path save = root / "bad.json";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the tool reads the file.
        std::ofstream(save, std::ios::trunc) << c.text;
        const Run r = run(dir_arg(root) + " import " + quoted(save.string()));
        // Status 1 means the tool understood the command but could not carry it out; wrong usage
        // gives 2. The newline count below holds the tool to a single line of explanation.
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
        EXPECT_NE(r.output.find(save.string()), std::string::npos) << r.output;
        for (const std::string& m : c.message) EXPECT_NE(r.output.find(m), std::string::npos) << r.output;
        // The store is read again after each case and not once at the end, so the trace names the
        // import that changed it.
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
        // rfind with position 0 can match only at the very start, which makes it a test for a
        // prefix. The case about --data-dir goes to the tool as it stands; the others get a
        // scratch folder in front, and the last check of the loop expects that folder not to be
        // created.
        const bool has_dir = c.args.rfind("--data-dir", 0) == 0;
        const Run r = run(has_dir ? c.args : dir_arg(root / "data") + " " + c.args);
        EXPECT_EQ(r.status, 2) << r.output;
        // Only the first line has to name the problem, since the usage text follows it. Searching
        // the whole output could find a command or option in the usage text instead.
        const std::string first_line = r.output.substr(0, r.output.find('\n'));
        EXPECT_NE(first_line.find(c.problem), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("usage: tightspot-save"), std::string::npos) << r.output;
        EXPECT_FALSE(fs::exists(root / "data"));
    }
}

TEST_F(SaveTool, TextThatIsNotUtf8TravelsUnchanged) {
    const fs::path from = root / "from", to = root / "to";
    // None but the first key is valid UTF-8: a lone Latin-1 byte, a character encoded with more
    // bytes than it needs, an encoded surrogate, and a three-byte character that lacks its last
    // byte. JSON text cannot hold these as they are, so they have to travel as hex.
    const std::string keys[] = {"plain", std::string("latin1 caf\xe9"), std::string("overlong \xc0\xaf"),
                                std::string("surrogate \xed\xa0\x80"), std::string("cut \xe6\x97")};
    // The texts pair up with the keys by position, so plain and stray bytes meet in both roles.
    // The third needs its length given, 5, because the constructor would otherwise stop at the NUL
    // and lose the byte after it.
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
    // Four of the five keys above plus the int key, whose first byte can never start a UTF-8
    // character.
    EXPECT_EQ(hex_keys, 5u);
    // Only the second and third texts are invalid. The empty one stays an ordinary value, so hex
    // is used just where it is needed.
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
    // The doubled backslashes stand for one in the output: the byte e9 is printed as the four
    // characters \xe9.
    EXPECT_NE(listed.output.find("latin1 caf\\xe9\tstring\t\\xff\\xfe\n"), std::string::npos) << listed.output;
    EXPECT_NE(listed.output.find("plain\tstring\t駐車\n"), std::string::npos) << listed.output;
    EXPECT_NE(listed.output.find("\\xf5 int\tint\t7\n"), std::string::npos) << listed.output;
}

TEST_F(SaveTool, ListAndExportWorkInAReadOnlyFolder) {
    const fs::path data = root / "data", out = root / "out";
    {
        auto store = PrefStore::open(PrefStore::file_in(data));
        store->set_int("HighScoreDB", 5400);
        store->set_string("levelmode", "classicmode");
    }
    fs::create_directories(out);
    // Another user needs the execute bit on root to reach the folders below it. Write permission
    // is not given, since the shell opens output.txt with the test's own user.
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(out, fs::perms::all);
    // Nobody, not even the owner, may write here, so a tool that needs a lock, a journal or any
    // other new file beside the store cannot open it.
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
    // An equal count shows that reading left no side files in the folder.
    EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(data), fs::directory_iterator())), files_before);
    // Files can be deleted only from a folder that is writable, so without this a plain user could
    // not clear the scratch folder afterwards. The checks above are all EXPECTs, so a failed one
    // does not skip this line.
    fs::permissions(data, fs::perms::owner_all);
}

TEST_F(SaveTool, ReadingAStoreThatIsNotOneChangesNothing) {
    const fs::path data = root / "data";
    fs::create_directories(data);
    test::write_bytes(PrefStore::file_in(data), "garbage, not a store");
    // Both elements must be std::string for the list to have a single type, which is why "list" is
    // spelled out as one.
    for (const std::string& command : {std::string("list"), "export " + quoted((root / "x.json").string())}) {
        SCOPED_TRACE(command);
        const Run r = run(dir_arg(data) + " " + command);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
        EXPECT_NE(r.output.find("not a readable store"), std::string::npos) << r.output;
    }
    EXPECT_EQ(test::read_bytes(PrefStore::file_in(data)), "garbage, not a store");
    EXPECT_FALSE(fs::exists(root / "x.json"));
    // The one entry is the garbage file itself: no journal was put beside it, and it was not moved
    // aside and replaced by a new store.
    EXPECT_EQ(std::distance(fs::directory_iterator(data), fs::directory_iterator()), 1);
}

TEST_F(SaveTool, ImportRefusesWhileAGameRunsOnTheFolder) {
    const fs::path data = root / "data";
    PrefStore::open(PrefStore::file_in(data))->set_int("HighScoreDB", 2700);
    const fs::path save = root / "save.json";
    // The value 1 differs from the 2700 in the store, so reading the key back tells whether the
    // import took place.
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
    // The lock went away with the end of the block. The same command now succeeds, which shows
    // that the lock alone was the reason for the refusal.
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
        // user_version is a number in the database header that SQLite leaves to the application.
        // Setting it to 2 makes the store look like one written by a later game, with its entries
        // still intact.
        ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version = 2", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    // The bytes are taken after the connection is closed, so the new version number is part of
    // what must stay unchanged.
    const std::string bytes = read_file(file);
    const fs::path save = root / "save.json";
    // This save is valid but empty. The check below expects the message about the newer store, so
    // that has to win over the refusal to empty a save.
    std::ofstream(save) << R"({"format":"tightspot-save","version":1,"entries":[]})";
    const std::string commands[] = {"list", "export " + quoted((root / "out.json").string()),
                                    "import " + quoted(save.string())};
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        const Run r = run(dir_arg(data) + " " + command);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
        EXPECT_NE(r.output.find("newer version of the game"), std::string::npos) << r.output;
        // EXPECT_TRUE on the comparison keeps a failure from printing two whole binary databases,
        // which EXPECT_EQ would do.
        EXPECT_TRUE(read_file(file) == bytes) << "the store changed";
    }
    EXPECT_FALSE(fs::exists(root / "out.json"));
}

// `entries` is the text between the brackets, with its own commas. An empty string gives a valid
// save without entries.
std::string save_of(const std::string& entries) {
    return R"({"format":"tightspot-save","version":1,"entries":[)" + entries + "]}";
}

// The copies import kept beside the store, in name order.
std::vector<fs::path> kept_copies(const fs::path& data) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(data))
        if (e.path().filename().string().rfind("prefs.sqlite.before-import-", 0) == 0) out.push_back(e.path());
    // A directory iterator returns files in no particular order, so the list is sorted to give the
    // same result each time.
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(SaveTool, ImportKeepsACopyOfWhatItReplaces) {
    const fs::path data = root / "data";
    {
        auto store = PrefStore::open(PrefStore::file_in(data));
        store->set_int("HighScoreDB", 123456);
        store->set_string("levelmode", "classicmode");
        store->set_float("Volume", 0.25f);
    }
    const auto original = stored(data);
    const fs::path save = root / "save.json";
    std::ofstream(save) << save_of(R"({"key":"HighScoreDB","type":"int","value":1000})");

    const Run r = run(dir_arg(data) + " import " + quoted(save.string()));
    ASSERT_EQ(r.status, 0) << r.output;
    const auto copies = kept_copies(data);
    ASSERT_EQ(copies.size(), 1u);
    // The time stamp depends on the clock, so the name is checked by its length against a sample
    // and by its ending, not digit by digit.
    const std::string name = copies[0].filename().string();
    // prefs.sqlite.before-import-YYYYMMDD-HHMMSS.json
    EXPECT_EQ(name.size(), std::string("prefs.sqlite.before-import-20240101-120000.json").size()) << name;
    EXPECT_EQ(name.substr(name.size() - 5), ".json");
    // The whole output is compared, so this also fixes the order of the two lines and the wording:
    // "3 entries" but "1 entry".
    EXPECT_EQ(r.output, "kept the saved game of 3 entries in " + copies[0].string() + "\nimported 1 entry into " +
                            PrefStore::file_in(data).string() + "\n");
    EXPECT_EQ(stored(data).size(), 1u);

    // The copy is an export: it brings the old save back whole, keeping the one it replaces in turn.
    const Run back = run(dir_arg(data) + " import " + quoted(copies[0].string()));
    ASSERT_EQ(back.status, 0) << back.output;
    const auto restored = stored(data);
    ASSERT_EQ(restored.size(), original.size());
    for (size_t i = 0; i < original.size(); ++i) {
        EXPECT_EQ(restored[i].key, original[i].key);
        EXPECT_TRUE(same_value(restored[i].value, original[i].value)) << original[i].key;
    }
    const auto after = kept_copies(data);
    ASSERT_EQ(after.size(), 2u) << "a second import in the same second keeps its own copy";
    // One copy holds the three original entries and the other the single imported one. Equal
    // contents would mean that one of them was not made from the store it replaced.
    EXPECT_NE(read_file(after[0]), read_file(after[1]));
}

TEST_F(SaveTool, AnImportThatWouldEmptyTheSaveNeedsReplaceAll) {
    const fs::path data = root / "data", file = PrefStore::file_in(data);
    PrefStore::open(file)->set_int("HighScoreDB", 123456);
    const fs::path empty = root / "empty.json";
    std::ofstream(empty) << save_of("");
    const std::string bytes = read_file(file);

    const Run refused = run(dir_arg(data) + " import " + quoted(empty.string()));
    EXPECT_EQ(refused.status, 1) << refused.output;
    EXPECT_EQ(std::count(refused.output.begin(), refused.output.end(), '\n'), 1) << refused.output;
    // The refusal has to name the file, say what is wrong with it, count what would be lost, and
    // give the option that goes ahead anyway.
    for (const std::string& part : {empty.string(), std::string("no entries"), std::string("1 entry"), std::string("--replace-all")})
        EXPECT_NE(refused.output.find(part), std::string::npos) << part << " in " << refused.output;
    EXPECT_TRUE(read_file(file) == bytes) << "the store changed";
    // The refusal comes before the copy is made, so a refused import leaves nothing behind.
    EXPECT_TRUE(kept_copies(data).empty());

    const Run forced = run(dir_arg(data) + " import --replace-all " + quoted(empty.string()));
    ASSERT_EQ(forced.status, 0) << forced.output;
    EXPECT_TRUE(stored(data).empty());
    ASSERT_EQ(kept_copies(data).size(), 1u);
    // Even a forced import keeps the old save first; the score 123456 must be found in the copy.
    EXPECT_NE(read_file(kept_copies(data)[0]).find("123456"), std::string::npos);

    // With nothing to lose there is nothing to ask, and nothing to keep.
    const Run again = run(dir_arg(data) + " import " + quoted(empty.string()));
    EXPECT_EQ(again.status, 0) << again.output;
    // The one copy is still that of the forced import.
    EXPECT_EQ(kept_copies(data).size(), 1u);
}

TEST_F(SaveTool, ExportNeverWritesOverWhatItMustNot) {
    const fs::path data = root / "data", file = PrefStore::file_in(data);
    PrefStore::open(file)->set_int("HighScoreDB", 123456);
    // A live game's companions, as a crash leaves them.
    test::write_bytes(file.string() + "-wal", "");
    test::write_bytes(file.string() + "-shm", "");
    test::write_bytes(InstanceLock::file_in(data), "");
    fs::create_directories(root / "elsewhere");
    fs::create_symlink(file, root / "elsewhere" / "link.json");
    // A hard link has a path of its own and is not a link to follow, so it shows itself as the
    // store only when the files are compared by identity and not by name.
    fs::create_hard_link(file, root / "elsewhere" / "hard.json");
    fs::create_directory(root / "elsewhere" / "folder");
    // Opening a FIFO for writing blocks until someone reads from it, so the tool has to look at
    // the kind of file before it opens it.
    ASSERT_EQ(mkfifo((root / "elsewhere" / "fifo").c_str(), 0644), 0);
    test::write_bytes(root / "elsewhere" / "victim.txt", "keep me");
    fs::create_symlink(root / "elsewhere" / "victim.txt", root / "elsewhere" / "to-victim.json");

    struct Case {
        fs::path target;
        const char* says;
    };
    const Case cases[] = {
        {file, "is the game's store"},
        {data / ".." / "data" / "prefs.sqlite", "is the game's store"},
        {fs::path(file.string() + "-wal"), "beside the store"},
        {fs::path(file.string() + "-shm"), "beside the store"},
        {fs::path(file.string() + "-journal"), "beside the store"},  // not there: the name alone is enough
        {InstanceLock::file_in(data), "lock file"},
        {root / "elsewhere" / "link.json", "is the game's store"},
        {root / "elsewhere" / "hard.json", "is the game's store"},
        {root / "elsewhere" / "folder", "is a directory"},
        {root / "elsewhere" / "fifo", "is a FIFO"},
        {root / "elsewhere" / "to-victim.json", "is a symbolic link"},
    };
    // Both names and file types are recorded, and symlink_status does not follow links, so a link
    // replaced by a regular file of the same name shows up as a change. The output.txt of run()
    // lies in root, outside both folders, and does not disturb the comparison.
    auto listing = [&] {
        std::vector<std::string> out;
        for (const fs::path& d : {data, root / "elsewhere"})
            for (const auto& e : fs::directory_iterator(d))
                out.push_back(e.path().string() + " " + std::to_string(static_cast<int>(fs::symlink_status(e.path()).type())));
        std::sort(out.begin(), out.end());
        return out;
    };
    const std::string bytes = read_file(file);
    const auto before = listing();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.string());
        // If the tool hangs on the FIFO, timeout ends it and returns 124, which fails the status
        // check instead of blocking the test run.
        const Run r = run(dir_arg(data) + " export " + quoted(c.target.string()), "timeout 10");
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
        // The message must repeat the path just as it was given, including the spelling through
        // "..", so the user recognises it. The space makes sure the path ends there.
        EXPECT_NE(r.output.find(c.target.string() + " "), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        EXPECT_TRUE(read_file(file) == bytes) << "the store changed";
        EXPECT_EQ(listing(), before);
    }
    EXPECT_EQ(read_file(root / "elsewhere" / "victim.txt"), "keep me");

    // A temporary name someone planted is passed over, not followed.
    fs::create_symlink(root / "elsewhere" / "victim.txt", root / "elsewhere" / ".save.json.tmp");
    const Run r = run(dir_arg(data) + " export " + quoted((root / "elsewhere" / "save.json").string()));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(read_file(root / "elsewhere" / "victim.txt"), "keep me");
    EXPECT_NE(read_file(root / "elsewhere" / "save.json").find("123456"), std::string::npos);
    EXPECT_FALSE(fs::exists(root / "elsewhere" / ".save.json.tmp-1"));
}

TEST_F(SaveTool, ADamagedStoreStillGivesUpWhatReads) {
    const fs::path data = root / "data", file = PrefStore::file_in(data);
    {
        auto store = PrefStore::open(file);
        store->set_int("HighScoreDB", 123456);
        store->commit();
        // With HighScoreDB this makes 3111 entries, enough to spread the table over many pages, so
        // that losing one page costs only a small part.
        for (int i = 1; i < 3111; ++i) store->set_string("Key" + std::to_string(i), std::string(20, 'v'));
    }
    // Garbage over a table page in the middle of the file.
    std::string bytes = read_file(file);
    std::vector<size_t> leaves;
    // SQLite starts each table leaf page with the byte 0x0d, and the pages here are 4096 bytes.
    // The scan begins at the second page because the first starts with the file header.
    for (size_t at = 4096; at < bytes.size(); at += 4096)
        if (bytes[at] == '\x0d') leaves.push_back(at);
    ASSERT_FALSE(leaves.empty());
    // The replacement is as long as the page, so the other pages keep their places and only the
    // entries on this one are lost.
    bytes.replace(leaves[leaves.size() / 2], 4096, std::string(4096, '\x5a'));
    test::write_bytes(file, bytes);
    // SQLite may leave its empty WAL files beside a store it reads; nothing else may appear.
    auto files = [&] {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(data)) {
            const std::string name = e.path().filename().string();
            if (name != "prefs.sqlite-wal" && name != "prefs.sqlite-shm") out.push_back(name);
        }
        return out;
    };

    const Run listed = run(dir_arg(data) + " list");
    // The listing runs to thousands of lines, so a failure prints only its beginning.
    EXPECT_EQ(listed.status, 0) << listed.output.substr(0, 300);
    EXPECT_NE(listed.output.find("HighScoreDB\tint\t123456\n"), std::string::npos);
    const auto damaged_line = listed.output.find("prefs: " + file.string() + " is damaged");
    EXPECT_NE(damaged_line, std::string::npos);
    // The output holds one line per entry that could be read plus the one warning, as run()
    // collects stderr as well. An undamaged store would give 3111 entry lines. The bounds below
    // demand that some are missing but that the damage does not spread far beyond one page.
    const size_t lines = static_cast<size_t>(std::count(listed.output.begin(), listed.output.end(), '\n'));
    EXPECT_GT(lines, 2900u);
    EXPECT_LT(lines, 3111u);

    const fs::path save = root / "save.json";
    const Run exported = run(dir_arg(data) + " export " + quoted(save.string()));
    EXPECT_EQ(exported.status, 0) << exported.output;
    // The 1 taken off is the warning line. Export must save exactly the entries that list could
    // show.
    EXPECT_EQ(nlohmann::json::parse(read_file(save))["entries"].size(), lines - 1);
    // Read only: the damaged file is as it was, nothing new beside it.
    EXPECT_TRUE(read_file(file) == bytes);
    EXPECT_EQ(files(), std::vector<std::string>{"prefs.sqlite"});
}

TEST_F(SaveTool, AStoreThatIsNotAFileIsRefusedAtOnce) {
    const fs::path data = root / "data", file = PrefStore::file_in(data);
    fs::create_directories(data);
    ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
    const fs::path save = root / "save.json";
    std::ofstream(save) << save_of(R"({"key":"HighScoreDB","type":"int","value":1})");
    const std::string commands[] = {"list", "export " + quoted((root / "out.json").string()), "import " + quoted(save.string())};
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        // Opening a FIFO for reading waits for a writer that never comes, so the time limit turns
        // a hang into a failed check.
        const Run r = run(dir_arg(data) + " " + command, "timeout 10");
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_EQ(r.output, "tightspot-save: " + file.string() + " is a FIFO, not a file\n");
        // Import must not put a real store in place of the FIFO either.
        EXPECT_EQ(fs::symlink_status(file).type(), fs::file_type::fifo);
    }
}

}  // namespace
}  // namespace ts
