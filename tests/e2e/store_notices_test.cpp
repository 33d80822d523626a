// What the store had to do at start, told in the window: each case damages
// the saved game of a data folder in its own way, in a language other than
// English, and plays scenarios under tests/e2e/store_notices/ on it (by hand:
// `tightspot --headless --data-dir DIR --scenario FILE`):
//   damaged.scn            a store that does not read: the menu says it was moved aside;
//   recovered.scn          its OK goes straight on to what was read back of it;
//   closed_for_good.scn    the last OK closes the panel, and the gameplay scene
//                          the menu opens next says nothing again;
//   set_aside.scn          an entry that does not read: the menu says it was set aside;
//   not_saved.scn          a -wal that is a folder: the menu says progress will not be saved;
//                          the back key closes it, and opens no quit dialog under it;
//   not_saved_in_play.scn  the same, at once over the loading cover, when play
//                          starts in a level; the back key closes it without pausing;
//                          not again when the level restarts.
// The test adds what a script cannot check: the sentences under the titles,
// with the numbers and paths of this folder put in.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "game/play/store_notices.hpp"
#include "platform/prefs/pref_store.hpp"
#include "tests/support/scenario_game.hpp"

namespace ts {
namespace {

namespace fs = std::filesystem;
const fs::path scripts = fs::path(TS_SOURCE_DIR) / "tests" / "e2e" / "store_notices";

// The game opened on a data folder whose saved game `damage` has changed
// since the player last closed the game.
struct DamagedSave : test::ScenarioGame {
    fs::path store = PrefStore::file_in(data.path());
    explicit DamagedSave(int language, const std::function<void(const fs::path&)>& damage) {
        runner.reset();
        app.reset();
        {
            auto s = PrefStore::open(store);
            s->set_int("GraphicDB", 1);  // not a first start, so the menu keeps the language
            s->set_int("LanguageSet", language);
            s->set_int("HighScoreDB", 900);
        }
        damage(store);
        restart();
    }
    std::string reason(const std::string& panel) { return text_at(panel + "/Card/Reason"); }
    const StoreNotice& notice(size_t i) {
        static const StoreNotice none{};
        const auto& all = app->prefs().notices();
        return i < all.size() ? all[i] : none;
    }
};

const std::string menu_panel = "/Canvas/UI/MessagePanel";

void run_sql(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

TEST(StoreNoticesInPlay, ADamagedSaveIsToldMovedAsideThenWhatCameBack) {
    DamagedSave g(6, [](const fs::path& store) {
        std::fstream file(store, std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(47);
        file.put('\x05');  // a schema format this game does not know
    });
    ASSERT_EQ(g.app->prefs().notices().size(), 2u);
    const fs::path moved = g.notice(0).moved_to;
    EXPECT_EQ(moved.string().rfind(g.store.string() + ".damaged-", 0), 0u) << moved;

    ASSERT_TRUE(g.run_file(scripts / "damaged.scn")) << g.out;
    EXPECT_EQ(g.reason(menu_panel),
              "セーブデータを読み込めなかったため、新しいセーブデータを作りました。破損したファイルはここに残してあります：\n" +
                  breakable_path(moved.string()));
    ASSERT_TRUE(g.run_file(scripts / "recovered.scn")) << g.out;
    EXPECT_EQ(g.reason(menu_panel), "復元した項目：3\n失われたものはありません。");
    ASSERT_TRUE(g.run_file(scripts / "closed_for_good.scn")) << g.out;
}

TEST(StoreNoticesInPlay, AnUnreadableEntryIsToldSetAside) {
    DamagedSave g(2, [](const fs::path& store) { run_sql(store, "INSERT INTO prefs VALUES('Car3ColorDB7', 1, 'red')"); });
    ASSERT_EQ(g.app->prefs().notices().size(), 1u);
    const fs::path side = g.notice(0).moved_to;
    ASSERT_TRUE(fs::exists(side)) << side;
    ASSERT_TRUE(g.run_file(scripts / "set_aside.scn")) << g.out;
    EXPECT_EQ(g.reason(menu_panel), "Nicht lesbare Einträge: 1\nAlles andere blieb erhalten.\nEine Kopie davon liegt hier:\n" +
                                        breakable_path(side.string()));
}

void wal_folder(const fs::path& store) { fs::create_directory(store.string() + "-wal"); }

TEST(StoreNoticesInPlay, AStoreThatCannotBeWrittenIsToldWithWhatIsAtFault) {
    const std::string wal_line = " is a directory, not a file";
    {
        SCOPED_TRACE("in the menu, in Hindi");
        DamagedSave g(5, wal_folder);
        ASSERT_TRUE(g.run_file(scripts / "not_saved.scn")) << g.out;
        EXPECT_EQ(g.reason(menu_panel),
                  "आप खेलते रह सकते हैं, पर जब तक यह ठीक नहीं होता, कुछ भी सहेजा नहीं जाएगा:\n" +
                      breakable_path(g.store.string() + "-wal") + wal_line);
        EXPECT_EQ(g.app->prefs().get_int("HighScoreDB"), 900) << "played on with what was read";
    }
    {
        SCOPED_TRACE("play started in a level, in French");
        DamagedSave g(4, wal_folder);
        ASSERT_TRUE(g.run("set-string levelmode classicmode\nset-int currentlevel 1\nstart 2\nframes 1\n")) << g.out;
        EXPECT_EQ(g.reason("/Canvas/MessagePanel"),
                  "Vous pouvez continuer à jouer, mais rien ne sera enregistré tant que ceci n'est pas réglé\u00a0:\n" +
                      breakable_path(g.store.string() + "-wal") + wal_line);
        g.restart();  // a new run tells it again
        ASSERT_TRUE(g.run_file(scripts / "not_saved_in_play.scn")) << g.out;
    }
}

}  // namespace
}  // namespace ts
