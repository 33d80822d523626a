// Every text a player can read in the splash, menu and gameplay scenes, in
// all seven languages: each character has a glyph in the font chain, and the
// text fits its box on a 16:9 and a 20:9 screen. And no two buttons that can
// show together overlap, on the four screen shapes the game is checked at.

#include <gtest/gtest.h>

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/desktop.hpp"
#include "app/desktop/fonts.hpp"
#include "game/menu/language_label.hpp"
#include "game/play/message_panel.hpp"
#include "game/play/store_notices.hpp"
#include "platform/ui/ui.hpp"
#include "platform/ui/ui_system.hpp"
#include "tests/e2e/menu_game.hpp"

namespace ts {
namespace {

// Starts the game's scenes at several screen sizes and measures their texts and buttons with the
// layout functions and a font chain. readable_texts gathers the strings each text widget may show,
// and the tests check them for glyphs, box size and smallest pixel height. Saved-game notices are
// put together per language and measured against the message panel, while expect_apart opens a
// panel, compares its buttons pair by pair and closes it again. The screen size goes into the
// options before a game starts. Collected pointers belong to that game's objects, so each list is
// used up while the game still exists.
struct Shown {
    GameObject* object;
    Text* widget;
    std::vector<std::string> texts;  // every text the widget may show
};

// Takes the text a widget holds now plus what its language components can put there: seven strings
// from a LanguageLabel, and the phrase lists of all seven languages from a LanguagePhrases. An
// object without a Text is skipped even if it carries phrases. Strings may repeat, which costs
// only time.
std::vector<Shown> readable_texts(Engine& e) {
    std::vector<Shown> out;
    for (const auto& o : e.objects()) {
        Text* t = o->get_component<Text>();
        if (!t) continue;
        Shown s{o.get(), t, {t->text}};
        if (LanguageLabel* l = o->get_component<LanguageLabel>())
            for (int n = 0; n < 7; ++n) s.texts.push_back(l->text_for(n));
        if (LanguagePhrases* p = o->get_component<LanguagePhrases>())
            for (const auto* list : {&p->EnglishText, &p->ChineseText, &p->GermanText, &p->SpainishText, &p->FrenchText,
                                     &p->IndianText, &p->JapaneseText})
                s.texts.insert(s.texts.end(), list->begin(), list->end());
        out.push_back(std::move(s));
    }
    return out;
}

struct LabelsFit : ::testing::Test {
    std::vector<std::string> log;
    std::unique_ptr<FontChain> fonts;
    void SetUp() override {
        // SDL_ttf must be running before the chain can open a font, and a failure here keeps the
        // test body from running.
        ASSERT_EQ(TTF_Init(), 0);
        fonts = std::make_unique<FontChain>(std::filesystem::path(TS_CONTENT_DIR) / "fonts.txt", font_search_dirs(),
                                            "English", [this](const std::string& l) { log.push_back(l); });
    }
    void TearDown() override {
        // Fonts have to be closed while SDL_ttf is still running, so the chain goes before
        // TTF_Quit. After a failed SetUp the pointer is null and reset does nothing.
        fonts.reset();
        TTF_Quit();
    }
};

constexpr int scenes[] = {0, 1, 2};

TEST_F(LabelsFit, EveryCharacterOfEveryLabelHasAGlyph) {
    // Anything the chain logged while it was built fails the test at once with its first line, so
    // trouble with the fonts themselves is not reported label by label.
    ASSERT_TRUE(log.empty()) << log.front();
    int checked = 0;
    for (int scene : scenes) {
        test::MenuGame g;
        ASSERT_TRUE(g.run("start " + std::to_string(scene) + "\n")) << g.out;
        for (const Shown& s : readable_texts(g.engine()))
            for (const std::string& text : s.texts) {
                // Collects the characters without a glyph, so that one failure message names all
                // of them for this text.
                std::string shown;
                for (char32_t c : fonts->missing(text)) shown += u32_to_utf8(c) + " ";
                EXPECT_TRUE(shown.empty()) << s.object->path() << " \"" << text << "\" lacks: " << shown;
                ++checked;
            }
    }
    // Guards against a pass with next to nothing read, for example if the scenes came up without
    // their texts.
    EXPECT_GT(checked, 500) << "the labels of all three scenes were read";
}

TEST_F(LabelsFit, EveryTextFitsItsBoxInEveryLanguage) {
    for (int scene : scenes) {
        // 800x360 and 2400x1080 are both 20:9, so that shape is tried at a small and a large
        // scale; rounding to whole pixels weighs more on the small one.
        for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{800, 360}, std::pair{2400, 1080}, std::pair{720, 1280}}) {
            SCOPED_TRACE("scene " + std::to_string(scene) + " at " + std::to_string(w) + "x" + std::to_string(h));
            AppOptions o;
            o.device.screen_width = w;
            o.device.screen_height = h;
            test::MenuGame g(o);
            ASSERT_TRUE(g.run("start " + std::to_string(scene) + "\n")) << g.out;
            const Vec2 screen(static_cast<float>(w), static_cast<float>(h));
            for (const Shown& s : readable_texts(g.engine())) {
                const UiRect box = layout_rect(*s.object, screen);
                // Both sides must be empty for a skip: a box that has lost only its width or only
                // its height is still measured.
                if (box.size.x <= 0 && box.size.y <= 0) continue;  // not part of this shape's layout
                const float scale = layout_scale(*s.object, screen);
                // Fonts are rendered at whole pixel sizes: size 25 at scale 0.5 is 12.5 and
                // becomes 13. The lower bound of 1 keeps a tiny scale from asking for size 0.
                const int px = std::max(1, static_cast<int>(std::lround(static_cast<float>(s.widget->font_size) * scale)));
                const int max_w = std::max(1, static_cast<int>(box.size.x));
                for (const std::string& text : s.texts) {
                    if (text.empty()) continue;
                    const TextBitmap b = fonts->render(text, px, max_w, 1);
                    EXPECT_LE(b.width, max_w + 1) << s.object->path() << " \"" << text << "\" is too wide";
                    // One line may use the font's spare room above and below the box.
                    const int line = fonts->line_height(px);
                    // With a line height of 40, a box 20 high gives max(20, 30) + 10 = 40 and a
                    // box 40 high gives 50. The room is thus never less than one line, so a single
                    // line is limited by its width alone, while wrapped text has to stay within
                    // the box itself, give or take 2 px.
                    const float room = b.height <= line ? std::max(box.size.y, line * 0.75f) + line * 0.25f : box.size.y;
                    EXPECT_LE(b.height, static_cast<int>(room) + 2)
                        << s.object->path() << " \"" << text << "\" needs " << b.height << " px of " << box.size.y;
                }
            }
        }
    }
}

// A phone held upright, 720 pixels across: every text of the splash, menu and
// gameplay scenes that the portrait layout shows is at least 14 pixels high.
TEST_F(LabelsFit, NoTextIsSmallerThan14PixelsOnAnUprightPhone) {
    const Vec2 screen(720, 1280);
    int checked = 0;
    for (int scene : scenes) {
        SCOPED_TRACE("scene " + std::to_string(scene));
        AppOptions o;
        o.device.screen_width = 720;
        o.device.screen_height = 1280;
        test::MenuGame g(o);
        ASSERT_TRUE(g.run("start " + std::to_string(scene) + "\n")) << g.out;
        // One check per widget is enough here, since the pixel size depends on the widget and its
        // layout and not on the words.
        for (const Shown& s : readable_texts(g.engine())) {
            const UiRect box = layout_rect(*s.object, screen);
            if (box.size.x <= 0 && box.size.y <= 0) continue;  // the landscape layout's only
            // The size stays a fraction: 13.6 px fails, although rounding as in the box test would
            // make it 14. The small tolerance below only absorbs float error.
            const float px = static_cast<float>(s.widget->font_size) * layout_scale(*s.object, screen);
            EXPECT_GE(px, 14.0f - 1e-3f) << s.object->path() << " \"" << s.widget->text << "\" is " << px << " px";
            ++checked;
        }
    }
    EXPECT_GT(checked, 300) << "the texts of all three scenes were measured";
}

// Each saved-game notice as the message panel writes it, for a store in a
// long but ordinary data folder: every sentence and title is in the scene's
// tables, has its glyphs, and fits the card, in every language.
TEST_F(LabelsFit, EveryStoreNoticeFitsTheMessagePanelInEveryLanguage) {
    using Kind = StoreNotice::Kind;
    const std::string dir = "/home/a-player-with-a-longer-name/.local/share/tightspot/";
    // An empty moved_to stays empty and does not become the bare folder, so a notice without a
    // moved file carries no path for one.
    auto make = [&](Kind kind, int recovered, int lost, bool exact, const std::string& at, const std::string& moved_to,
                    const std::string& reason) {
        return StoreNotice{kind, dir + at, moved_to.empty() ? "" : dir + moved_to, reason, recovered, lost, exact, {}};
    };
    // Recovered notices come with both counts, with none lost and with none recovered. Large
    // counts and file names with a time and a number at the end make the lines long.
    const StoreNotice notices[] = {
        make(Kind::moved_aside, 0, 0, true, "prefs.sqlite", "prefs.sqlite.damaged-20250101-120000-2", ""),
        make(Kind::recovered, 12345, 6789, false, "prefs.sqlite", "", ""),
        make(Kind::recovered, 12345, 0, false, "prefs.sqlite", "", ""),
        make(Kind::recovered, 0, 6789, true, "prefs.sqlite", "", ""),
        make(Kind::entries_set_aside, 0, 6789, true, "prefs.sqlite", "prefs.sqlite.unreadable-20250101-120000-2.sql", ""),
        make(Kind::not_saved, 0, 0, true, "prefs.sqlite-wal", "", "is a link to /dev/null, a character device, not a file"),
    };
    for (int scene : {1, 2}) {
        for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{800, 360}, std::pair{720, 1280}}) {
            SCOPED_TRACE("scene " + std::to_string(scene) + " at " + std::to_string(w) + "x" + std::to_string(h));
            AppOptions o;
            o.device.screen_width = w;
            o.device.screen_height = h;
            test::MenuGame g(o);
            ASSERT_TRUE(g.run("start " + std::to_string(scene) + "\n")) << g.out;
            const MessagePanel* panel = g.engine().find_object_of_type<MessagePanel>(true);
            // Stops the test before the lines below would follow a null pointer.
            ASSERT_TRUE(panel && panel->Reason && panel->Title);
            const auto* sentences = panel->Reason->game_object().get_component<NoticePhrases>();
            const auto* titles = panel->Title->game_object().get_component<LanguagePhrases>();
            ASSERT_TRUE(sentences && titles);
            const Vec2 screen(static_cast<float>(w), static_cast<float>(h));
            const UiRect box = layout_rect(panel->Reason->game_object(), screen);
            const float scale = layout_scale(panel->Reason->game_object(), screen);
            const int px = std::max(1, static_cast<int>(std::lround(static_cast<float>(panel->Reason->font_size) * scale)));
            const int max_w = std::max(1, static_cast<int>(box.size.x));
            for (const StoreNotice& n : notices) {
                for (int language = 0; language < 7; ++language) {
                    // notice_message asks for each sentence by its English text and gets it back
                    // in the language under test. The lookup checks the table first, so a sentence
                    // the scene lacks is named in the failure and not merely seen as an odd body.
                    const NoticeMessage m = notice_message(n, [&](std::string_view english) {
                        EXPECT_TRUE(sentences->has(english)) << "no \"" << english << "\" in the scene's notice phrases";
                        return sentences->text_for(language, english);
                    });
                    // The title comes back in English whichever language the body uses, so the
                    // English list is the one to search.
                    const auto& known = titles->EnglishText;
                    EXPECT_NE(std::find(known.begin(), known.end(), m.title), known.end()) << m.title;
                    std::string lacks;
                    for (char32_t c : fonts->missing(m.body)) lacks += u32_to_utf8(c) + " ";
                    EXPECT_TRUE(lacks.empty()) << "\"" << m.body << "\" lacks: " << lacks;
                    const TextBitmap b = fonts->render(m.body, px, max_w, 1);
                    EXPECT_LE(b.width, max_w + 1) << "\"" << m.body << "\" is too wide";
                    // Unlike the label test, a notice gets no spare room above and below its box,
                    // even when it fits on one line.
                    EXPECT_LE(b.height, static_cast<int>(box.size.y) + 2)
                        << "\"" << m.body << "\" needs " << b.height << " px of " << box.size.y;
                }
            }
        }
    }
}

// The buttons that show at once when `panel` is open, with their rectangles.
std::vector<std::pair<std::string, UiRect>> buttons_of(GameObject& panel, Vec2 screen) {
    std::vector<std::pair<std::string, UiRect>> out;
    for (Selectable* s : panel.get_components_in_children<Selectable>())
        out.emplace_back(s->game_object().path(), layout_rect(s->game_object(), screen));
    return out;
}

// True when the rectangles cross by more than half a pixel on both axes, so neighbours that share
// an edge pass. If one ends at x = 100, a second that starts at 99.6 is apart from it, and one
// that starts at 99 overlaps, provided they also meet in y.
bool overlap(const UiRect& a, const UiRect& b) {
    return a.min.x < b.max().x - 0.5f && b.min.x < a.max().x - 0.5f && a.min.y < b.max().y - 0.5f &&
           b.min.y < a.max().y - 0.5f;
}

// Turns on every path in `shown` but measures only the buttons under the first; the others are a
// parent or an inner part that has to be active with it. Afterwards each object returns to its
// earlier state, which lets one running game serve many panels in turn.
void expect_apart(test::MenuGame& g, const std::vector<std::string>& shown, Vec2 screen) {
    std::vector<std::pair<GameObject*, bool>> was;
    for (const std::string& path : shown) {
        GameObject* o = g.at(path);
        ASSERT_TRUE(o) << path;
        was.emplace_back(o, o->active_self());
        o->set_active(true);
    }
    const auto buttons = buttons_of(*g.at(shown.front()), screen);
    // A panel without buttons would pass the loops below with nothing checked.
    EXPECT_FALSE(buttons.empty());
    for (size_t i = 0; i < buttons.size(); ++i) {
        const UiRect& r = buttons[i].second;
        EXPECT_TRUE(r.min.x >= -0.5f && r.min.y >= -0.5f && r.max().x <= screen.x + 0.5f && r.max().y <= screen.y + 0.5f)
            << buttons[i].first << " leaves the screen";
        // Starting at i + 1 compares each pair once and no button with itself.
        for (size_t j = i + 1; j < buttons.size(); ++j)
            EXPECT_FALSE(overlap(r, buttons[j].second)) << buttons[i].first << " overlaps " << buttons[j].first;
    }
    // Undone in reverse order, so that an object listed twice ends in the state it had before the
    // first change.
    for (auto it = was.rbegin(); it != was.rend(); ++it) it->first->set_active(it->second);
}

TEST_F(LabelsFit, ButtonsThatShowTogetherNeverOverlapAndStayOnScreen) {
    // Per scene, the panels as they open: the first path is the panel, the
    // rest what opening it shows inside.
    const std::vector<std::pair<int, std::vector<std::string>>> panels = {
        {1, {"/Canvas/UI/MenuPanel"}},
        {1, {"/Canvas/UI/FreeParkingLevelSelectionPanel"}},
        {1, {"/Canvas/UI/StuntParkingLevelSelectionPanel"}},
        {1, {"/Canvas/UI/RealParkingLevelSelectionPanel"}},
        {1, {"/Canvas/UI/SettingPanel"}},
        {1, {"/Canvas/UI/SocialPanel"}},
        {1, {"/Canvas/UI/DailyRewradPanel"}},
        {1, {"/Canvas/UI/QuitPanel"}},
        {1, {"/Canvas/UI/PrivacyDialog"}},
        {1, {"/Canvas/UI/StuntParkingMSG"}},
        {2, {"/Canvas/PausePanel"}},
        {2, {"/Canvas/PausePanel/PauseLevelSelection", "/Canvas/PausePanel", "/Canvas/PausePanel/PauseLevelSelection/Card/ClassicGrid"}},
        {2, {"/Canvas/PausePanel/PauseLevelSelection", "/Canvas/PausePanel", "/Canvas/PausePanel/PauseLevelSelection/Card/SteeringGrid"}},
    };
    for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{800, 360}, std::pair{2400, 1080}, std::pair{720, 1280}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        for (int scene : {1, 2}) {
            AppOptions o;
            o.device.screen_width = w;
            o.device.screen_height = h;
            test::MenuGame g(o);
            ASSERT_TRUE(g.run("start " + std::to_string(scene) + "\nframes 2\n")) << g.out;
            const Vec2 screen(static_cast<float>(w), static_cast<float>(h));
            for (const auto& [in_scene, shown] : panels) {
                if (in_scene != scene) continue;
                // The last path names the case, because the two level selection entries share
                // their first two paths and differ only in the grid.
                SCOPED_TRACE(shown.back());
                expect_apart(g, shown, screen);
            }
        }
    }
}

}  // namespace
}  // namespace ts
