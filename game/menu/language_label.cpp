/*
 * Puts translated text on Text widgets in two ways. LanguageLabel holds one text per language and
 * writes the right one when it is enabled or when apply is called. LanguagePhrases looks at what
 * other code has written, after each frame's updates, and swaps a known English phrase for its
 * translation. Both take the language from language_number and use the built-in font for numbers 1
 * to 6. OnShowCalls is separate from the texts and runs a list of bound calls when enabled.
 */
#include "game/menu/language_label.hpp"

#include <optional>
#include <string_view>

#include "game/menu/interface_language.hpp"
#include "platform/engine/describe.hpp"
#include "platform/engine/engine.hpp"

namespace ts {

namespace {

Asset<Font> built_in_font(Engine& e) {
    Asset<Font> f;
    f.name = Font::default_name;
    f.ptr = e.assets().get<Font>(Font::default_name);
    return f;
}

}  // namespace

const std::string& LanguageLabel::text_for(int n) const {
    switch (n) {
        case 1: return ChineseText;
        case 2: return GermanText;
        case 3: return SpainishText;
        case 4: return FrenchText;
        case 5: return IndianText;
        case 6: return JapaneseText;
        default: return EnglishText;
    }
}

void LanguageLabel::on_enable() { apply(); }

void LanguageLabel::apply() {
    Text* text = game_object().get_component<Text>();
    if (!text) return;
    const int n = menu::language_number(engine());
    // Number 0 leaves the widget's font as it is; an unknown number does too, and gets the English
    // text.
    if (n >= 1 && n <= 6) {
        ArlFont = built_in_font(engine());
        text->font = ArlFont;
    }
    text->text = text_for(n);
}

void LanguageLabel::describe(Describe<LanguageLabel>& d) {
    d.field("EnglishText", &LanguageLabel::EnglishText)
        .field("ChineseText", &LanguageLabel::ChineseText)
        .field("GermanText", &LanguageLabel::GermanText)
        .field("SpainishText", &LanguageLabel::SpainishText)
        .field("FrenchText", &LanguageLabel::FrenchText)
        .field("IndianText", &LanguageLabel::IndianText)
        .field("JapaneseText", &LanguageLabel::JapaneseText)
        .field("ArlFont", &LanguageLabel::ArlFont);
}

namespace {

// `text` read as `phrase`, where "{n}" in the phrase stands for a whole
// number: the number, or nothing when the text does not read so.
std::optional<std::string> phrase_number(const std::string& text, const std::string& phrase) {
    // "OWNED {n}/10" splits into head "OWNED " and tail "/10", so the text "OWNED 3/10" yields
    // "3".
    const size_t at = phrase.find("{n}");
    if (at == std::string::npos) return std::nullopt;
    const std::string_view head(phrase.data(), at), tail(phrase.data() + at + 3, phrase.size() - at - 3);
    // At least one character must be left for the number; this also keeps head and tail from
    // overlapping in the text.
    if (text.size() <= head.size() + tail.size()) return std::nullopt;
    if (text.compare(0, head.size(), head) != 0 || text.compare(text.size() - tail.size(), tail.size(), tail) != 0)
        return std::nullopt;
    std::string n = text.substr(head.size(), text.size() - head.size() - tail.size());
    // Digits only, so a sign, a space or a decimal point means no match. The number stays text and
    // is never converted, so its length and leading zeros survive.
    for (char c : n)
        if (c < '0' || c > '9') return std::nullopt;
    return n;
}

}  // namespace

void LanguagePhrases::late_update() { apply(); }

void LanguagePhrases::apply() {
    Text* text = game_object().get_component<Text>();
    if (!text) return;
    const int n = menu::language_number(engine());
    const std::vector<std::string>* lists[] = {&EnglishText, &ChineseText, &GermanText, &SpainishText,
                                               &FrenchText,  &IndianText,  &JapaneseText};
    // The texts are written in English already, so 0 needs no swap, and the check keeps the index
    // below within the seven lists.
    if (n < 1 || n > 6) return;
    const std::vector<std::string>& target = *lists[n];
    // Phrases pair up by index across the lists, and the first match wins. English phrases beyond
    // the end of a shorter target list stay untranslated.
    for (size_t i = 0; i < EnglishText.size() && i < target.size(); ++i) {
        if (text->text == EnglishText[i]) {
            text->text = target[i];
        } else if (std::optional<std::string> number = phrase_number(text->text, EnglishText[i])) {
            std::string out = target[i];
            if (size_t at = out.find("{n}"); at != std::string::npos) out.replace(at, 3, *number);
            text->text = out;
        } else {
            continue;
        }
        // The font is compared by name first, so it is looked up and set only when it differs.
        if (text->font_name() != Font::default_name) text->font = built_in_font(engine());
        return;
    }
}

void LanguagePhrases::describe(Describe<LanguagePhrases>& d) {
    d.field("EnglishText", &LanguagePhrases::EnglishText)
        .field("ChineseText", &LanguagePhrases::ChineseText)
        .field("GermanText", &LanguagePhrases::GermanText)
        .field("SpainishText", &LanguagePhrases::SpainishText)
        .field("FrenchText", &LanguagePhrases::FrenchText)
        .field("IndianText", &LanguagePhrases::IndianText)
        .field("JapaneseText", &LanguagePhrases::JapaneseText);
}

void OnShowCalls::describe(Describe<OnShowCalls>& d) { d.field("on_show", &OnShowCalls::on_show); }

void OnShowCalls::on_enable() {
    for (const MethodCall& call : on_show) call();
}

}  // namespace ts
