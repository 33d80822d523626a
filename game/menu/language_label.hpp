#pragma once
// Localised texts: each label carries its text in the seven languages and
// puts the stored one on its text widget whenever it is enabled.

#include <string>
#include <vector>

#include "platform/engine/assets.hpp"
#include "platform/engine/game_object.hpp"
#include "platform/ui/ui.hpp"

namespace ts {

class LanguageLabel : public Behaviour {
public:
    std::string EnglishText;
    std::string ChineseText;
    std::string GermanText;
    std::string SpainishText;
    std::string FrenchText;
    std::string IndianText;
    std::string JapaneseText;
    Asset<Font> ArlFont;

    void on_enable() override;
    // Puts the stored language's text on the widget now.
    void apply();
    // The text of language number n ("LanguageSet"); English for any other number.
    const std::string& text_for(int n) const;

    static void describe(Describe<LanguageLabel>& d);
};

// Texts that the game's code writes at run time ("Park Forward ", the mode
// names): after every frame's updates, a text that reads one of the English
// phrases is swapped for the same phrase in the stored language. "{n}" in a
// phrase stands for a whole number, carried over ("OWNED {n}/10").
class LanguagePhrases : public Behaviour {
public:
    std::vector<std::string> EnglishText;
    std::vector<std::string> ChineseText;
    std::vector<std::string> GermanText;
    std::vector<std::string> SpainishText;
    std::vector<std::string> FrenchText;
    std::vector<std::string> IndianText;
    std::vector<std::string> JapaneseText;

    void late_update() override;
    // Swaps the text now: for a writer that runs after this frame's phrases.
    void apply();

    static void describe(Describe<LanguagePhrases>& d);
};

// Runs its bindings each time its object is shown (the menu's daily check).
class OnShowCalls : public Behaviour {
public:
    std::vector<MethodCall> on_show;

    void on_enable() override;

    static void describe(Describe<OnShowCalls>& d);
};

}  // namespace ts
