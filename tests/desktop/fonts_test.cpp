// The font chain: every character of the game's seven languages has a font,
// Devanagari is shaped into conjuncts, and a missing font only costs its
// characters.

#include <gtest/gtest.h>

#include <SDL_ttf.h>

#include <string>
#include <vector>

#include "app/desktop/desktop.hpp"
#include "app/desktop/fonts.hpp"
#include "tests/support/temp_dir.hpp"

namespace ts {
namespace {

// Checks font lookup, shaping, measuring and wrapping through chains that load real font files.
// SetUp starts SDL_ttf before a test opens a font, and each chain is a local of its test body, so
// it is destroyed before TearDown calls TTF_Quit. What a chain reports goes into the fixture's
// log, which the tests read to tell a complete font list from one with a gap.
struct FontTest : ::testing::Test {
    std::vector<std::string> log;
    void SetUp() override { ASSERT_EQ(TTF_Init(), 0); }
    void TearDown() override { TTF_Quit(); }
    std::unique_ptr<FontChain> chain(const std::filesystem::path& list, const std::string& language = "English") {
        return std::make_unique<FontChain>(list, font_search_dirs(), language, [this](const std::string& l) { log.push_back(l); });
    }
};

TEST_F(FontTest, EveryCharacterOfTheSevenLanguagesHasAFont) {
    auto fonts = chain(std::filesystem::path(TS_CONTENT_DIR) / "fonts.txt");
    // log.front() is evaluated only when the expectation fails, so an empty log is never read.
    EXPECT_TRUE(log.empty()) << log.front();
    const struct {
        const char* language;
        const char* sentence;
    } samples[] = {
        {"English", "Park the car inside the marked spot, facing the right way! 900 coins."},
        {"Chinese", "把车停进标记的车位，方向要正确！获得九百金币。设置、语言、音效"},
        {"German", "Parke das Auto in der markierten Lücke – Größe, Straße, Übung: €900."},
        {"Spanish", "¡Aparca el coche en la plaza marcada! ¿Listo? Año, niño, acción."},
        {"French", "Garez la voiture dans la place marquée, œuvre déjà réussie : « très bien »."},
        {"Hindi", "कार को चिह्नित जगह में सही दिशा में पार्क करें। क्षमा, श्रेष्ठ, द्वार"},
        {"Japanese", "車を枠の中に正しい向きで駐車しよう！コイン九百枚、設定とサウンド。"},
    };
    for (const auto& s : samples) {
        const std::u32string missing = fonts->missing(s.sentence);
        std::string shown;
        for (char32_t c : missing) shown += u32_to_utf8(c) + " ";
        EXPECT_TRUE(missing.empty()) << s.language << " lacks: " << shown;
        // Coverage alone would pass a sentence that lays out to nothing, so its width is checked
        // too.
        EXPECT_GT(fonts->measure(s.sentence, 24), 100) << s.language;
    }
}

TEST_F(FontTest, DevanagariConjunctsAreShapedNotSpelledOut) {
    auto fonts = chain(std::filesystem::path(TS_CONTENT_DIR) / "fonts.txt", "Hindi");
    // Shaped, "क्ष" is one conjunct glyph; unshaped it would show a visible
    // virama between two full letters.
    const int joined = fonts->measure("क्ष", 48);
    const int apart = fonts->measure("क", 48) + fonts->measure("्", 48) + fonts->measure("ष", 48);
    // A zero width would satisfy the comparison below. With parts adding up to 100 pixels, the
    // joined form must stay under 80.
    EXPECT_GT(joined, 0);
    EXPECT_LT(joined, apart * 0.8);
    // The reph of "र्" moves over the following letter instead of taking room.
    EXPECT_LT(fonts->measure("र्क", 48), fonts->measure("र", 48) + fonts->measure("क", 48));
}

TEST_F(FontTest, AMissingFontIsLoggedAndTheRestStillDraw) {
    test::TempDir dir;
    const auto list = dir.write("fonts.txt", "NoSuchFont-Regular.ttf 0 -\nNotoSans-Regular.ttf 0 -\n");
    auto fonts = chain(list);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("NoSuchFont-Regular.ttf"), std::string::npos);
    ASSERT_EQ(fonts->faces().size(), 1u);
    // The index counts loaded faces, not list lines: the second line's font is face 0 because the
    // first never loaded.
    EXPECT_EQ(fonts->face_for(U'A'), 0);
    EXPECT_EQ(fonts->face_for(U'駐'), -1);
    // Characters without a font are left out; the rest render.
    const TextBitmap b = fonts->render("A駐B", 32, 0, 0);
    EXPECT_GT(b.width, 10);
    // Equal widths show that the missing character leaves neither a gap nor a placeholder box.
    EXPECT_EQ(b.width, fonts->measure("AB", 32));
}

TEST_F(FontTest, WrapsAtSpacesAndBetweenEastAsianCharacters) {
    auto fonts = chain(std::filesystem::path(TS_CONTENT_DIR) / "fonts.txt");
    const int line = fonts->line_height(20);
    // Each width fits its sample plus two pixels of slack. The CJK sample has 8 characters, so the
    // 24-character text below must fill exactly 3 lines, though it has no spaces to break at.
    const int latin = fonts->measure("one two three", 20) + 2;
    const int cjk = fonts->measure("駐車駐車駐車駐車", 20) + 2;
    const struct {
        const char* text;
        int width;
        int lines;
    } cases[] = {
        {"one two three four five six seven eight", latin, 3},
        {"駐車駐車駐車駐車駐車駐車駐車駐車駐車駐車駐車駐車", cjk, 3},
        {"short", latin, 1},
        {"two\nlines", 0, 2},
    };
    for (const auto& c : cases) {
        const TextBitmap b = fonts->render(c.text, 20, c.width, 1);
        EXPECT_EQ(b.height, line * c.lines) << c.text;
        // Width 0 sets no limit, so only the newline splits that text and there is no bound to
        // check.
        if (c.width > 0) {
            EXPECT_LE(b.width, c.width) << c.text;
        }
    }
}

}  // namespace
}  // namespace ts
