// Every text a player can read in the shipped scenes and prefabs follows the
// language: it carries a LanguageLabel with all seven texts (or, when the
// game writes it, LanguagePhrases), or it reads the same everywhere: a
// number, a coin amount or a name of content/texts/names.json.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace ts {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

const fs::path content = TS_CONTENT_DIR;
// Serves both LanguageLabel, with one text per field, and LanguagePhrases, with a list per field.
// The names must match the scene files letter for letter, "SpainishText" included.
const char* const label_fields[] = {"EnglishText", "ChineseText", "GermanText", "SpainishText",
                                    "FrenchText",  "IndianText",  "JapaneseText"};

// Parses without exceptions: a file that is missing or broken gives a discarded value, which the
// caller has to test for.
Json read(const fs::path& file) {
    std::ifstream in(file);
    return Json::parse(in, nullptr, false);
}

// A missing or malformed names file gives an empty set and not an error, so the test asserts that
// the set is not empty.
std::set<std::string> names() {
    const Json j = read(content / "texts" / "names.json");
    std::set<std::string> out;
    if (j.is_object() && j.contains("names"))
        for (const Json& n : j["names"]) out.insert(n.get<std::string>());
    return out;
}

// "0", "1900", "1.00", "10.0%", "+500", "1/1": the same in every language.
bool is_number(const std::string& text) {
    // regex_match needs the whole text to fit, so "1/10" passes and "OWNED 1/10" does not. The
    // pattern is static because building it for each text would be slow.
    static const std::regex number(R"([+-]?[0-9]+([.,][0-9]+)*%?(/[0-9]+)?)");
    return std::regex_match(text, number);
}

// An empty text counts as blank too, since the search then finds nothing.
bool blank(const std::string& text) { return text.find_first_not_of(" \t\n") == std::string::npos; }

// Returns the first component of the type, or null when there is none. The pointer leads into
// `object` and is good as long as that JSON value lives.
const Json* component(const Json& object, const std::string& type) {
    if (auto cs = object.find("components"); cs != object.end() && cs->is_array())
        for (const Json& c : *cs)
            if (c.value("type", "") == type) return &c;
    return nullptr;
}

// One line per visible text that does not follow the language, naming the
// object's path.
void check_object(const Json& o, const std::string& parent, const std::set<std::string>& allowed,
                  std::vector<std::string>& faults) {
    // Paths grow from an empty parent, so a root object "Canvas" with the child "Owned" gives
    // "/Canvas/Owned".
    const std::string path = parent + "/" + o.value("name", "?");
    // A label is looked at before phrases, and with either one the shown text itself is not
    // judged; the languages must then be complete. Without both, the text has to be blank, a
    // number or an allowed name.
    if (const Json* text = component(o, "Text")) {
        const std::string shown = text->value("text", "");
        const Json* label = component(o, "LanguageLabel");
        const Json* phrases = component(o, "LanguagePhrases");
        if (label) {
            for (const char* f : label_fields)
                if (!label->contains(f) || !(*label)[f].is_string() || blank((*label)[f].get<std::string>()))
                    faults.push_back(path + ": its LanguageLabel has no " + f);
        } else if (phrases) {
            // The English list sets the length the other lists must have, so one phrase index is
            // valid in each language. If English itself is missing, n is 0 and the loop still
            // reports it through the contains test.
            const size_t n = phrases->contains("EnglishText") ? (*phrases)["EnglishText"].size() : 0;
            for (const char* f : label_fields)
                if (!phrases->contains(f) || (*phrases)[f].size() != n)
                    faults.push_back(path + ": its LanguagePhrases lack " + f);
        } else if (!blank(shown) && !is_number(shown) && !allowed.count(shown)) {
            faults.push_back(path + ": '" + shown + "' has no LanguageLabel");
        }
    }
    // A prefab instance may set a text over the prefab's own.
    if (auto ov = o.find("overrides"); ov != o.end() && ov->is_array())
        for (const Json& v : *ov)
            if (v.value("type", "") == "Text" && v.contains("values") && v["values"].contains("text")) {
                // Judges the new text alone, whatever components the prefab holds in its own file.
                const std::string shown = v["values"]["text"].get<std::string>();
                if (!blank(shown) && !is_number(shown) && !allowed.count(shown))
                    faults.push_back(path + "/" + v.value("path", "") + ": '" + shown + "' set over a prefab has no label");
            }
    // Goes down depth first, after the object's own text, so the faults come out in document
    // order.
    if (auto ch = o.find("children"); ch != o.end() && ch->is_array())
        for (const Json& c : *ch) check_object(c, path, allowed, faults);
}

// Takes both shapes of file: a scene or level with an "objects" list, or a single object. The
// faults keep their order, which the exact comparison in the last test needs.
std::vector<std::string> check_file(const Json& file, const std::set<std::string>& allowed) {
    std::vector<std::string> faults;
    if (file.contains("objects"))
        for (const Json& o : file["objects"]) check_object(o, "", allowed, faults);
    else
        check_object(file, "", allowed, faults);  // a prefab is one object
    return faults;
}

// Scenes and levels are read from one folder each, prefabs from subfolders as well. A missing
// folder makes the iterator throw, which fails the test.
std::vector<fs::path> shipped_files() {
    std::vector<fs::path> out;
    for (const char* dir : {"scenes", "levels"})
        for (const auto& e : fs::directory_iterator(content / dir))
            if (e.path().extension() == ".json") out.push_back(e.path());
    for (const auto& e : fs::recursive_directory_iterator(content / "prefabs"))
        if (e.is_regular_file() && e.path().extension() == ".json") out.push_back(e.path());
    return out;
}

TEST(ShippedTexts, EveryVisibleTextFollowsTheLanguageOrReadsTheSameEverywhere) {
    const std::set<std::string> allowed = names();
    ASSERT_FALSE(allowed.empty()) << "content/texts/names.json lists the names";
    const std::vector<fs::path> files = shipped_files();
    // Keeps the loop below from passing just because few or no files were found.
    ASSERT_GT(files.size(), 3u);
    int texts = 0;
    for (const fs::path& f : files) {
        SCOPED_TRACE(fs::relative(f, content).string());
        const Json j = read(f);
        ASSERT_FALSE(j.is_discarded());
        // Each fault becomes a failure of its own and the loop goes on, so one run lists them all.
        for (const std::string& fault : check_file(j, allowed)) ADD_FAILURE() << fault;
        // Counts files that mention a Text component, not the texts: a file adds 1 at most.
        texts += static_cast<int>(j.dump().find("\"Text\"") != std::string::npos);
    }
    EXPECT_GE(texts, 3) << "the splash, menu and gameplay scenes have texts";
}

// Tests the check itself on small scenes written in place, so that a check that stopped finding
// faults would not leave the shipped files passing unnoticed. The cases cover a bare text, the
// exempt texts, an empty label field, missing phrase lists and a prefab file.
TEST(ShippedTexts, TheCheckNamesEachTextThatWouldStayEnglish) {
    const std::set<std::string> allowed = {"Tight Spot"};
    const struct {
        const char* what;
        const char* scene;
        std::vector<std::string> faults;
    } cases[] = {
        {"a plain English text",
         R"({"objects": [{"name": "Canvas", "children": [{"name": "Owned", "components": [
             {"type": "Text", "text": "OWNED 1/10"}]}]}]})",
         {"/Canvas/Owned: 'OWNED 1/10' has no LanguageLabel"}},
        {"numbers, amounts, names and empty texts",
         R"({"objects": [{"name": "A", "components": [{"type": "Text", "text": "1900"}], "children": [
             {"name": "B", "components": [{"type": "Text", "text": "10.0%"}]},
             {"name": "C", "components": [{"type": "Text", "text": "Tight Spot"}]},
             {"name": "D", "components": [{"type": "Text", "text": " "}]},
             {"name": "E", "components": [{"type": "Text", "text": "1/1"}]}]}]})",
         {}},
        {"a label that lacks a language",
         R"({"objects": [{"name": "Title", "components": [{"type": "Text", "text": "Play"},
             {"type": "LanguageLabel", "EnglishText": "Play", "ChineseText": "开始", "GermanText": "Spielen",
              "SpainishText": "Jugar", "FrenchText": "Jouer", "IndianText": "", "JapaneseText": "プレイ"}]}]})",
         {"/Title: its LanguageLabel has no IndianText"}},
        {"phrases that miss a language",
         R"({"objects": [{"name": "Car", "components": [{"type": "Text", "text": "Taxi"},
             {"type": "LanguagePhrases", "EnglishText": ["Taxi"], "ChineseText": ["出租车"]}]}]})",
         {"/Car: its LanguagePhrases lack GermanText", "/Car: its LanguagePhrases lack SpainishText",
          "/Car: its LanguagePhrases lack FrenchText", "/Car: its LanguagePhrases lack IndianText",
          "/Car: its LanguagePhrases lack JapaneseText"}},
        {"a prefab file, one object",
         R"({"name": "Plate", "components": [{"type": "Text", "text": "Hello"}]})",
         {"/Plate: 'Hello' has no LanguageLabel"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Compares the complete list, so an extra fault or a different order fails as well as a
        // missing one.
        EXPECT_EQ(check_file(Json::parse(c.scene), allowed), c.faults);
    }
}

}  // namespace
}  // namespace ts
