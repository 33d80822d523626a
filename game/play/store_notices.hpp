#pragma once
// What opening the saved game had to do, told to the player. The app hands
// the store's notices over as an engine service; the message panel of the
// menu or the gameplay scene shows them one after the other, each until the
// player closes it, and a closed one is not shown again this run.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/game_object.hpp"
#include "platform/prefs/pref_store.hpp"

namespace ts {

class StoreNotices {
public:
    StoreNotices() = default;
    explicit StoreNotices(std::vector<StoreNotice> notices) : notices_(std::move(notices)) {}

    // The notice to show now; null once the player has closed every one.
    const StoreNotice* next() const { return seen_ < notices_.size() ? &notices_[seen_] : nullptr; }
    // The player closed `shown`, as next() gave it. Anything else (a panel
    // that showed it too, closed later) changes nothing.
    void dismiss(const StoreNotice* shown) {
        if (shown && shown == next()) ++seen_;
    }
    size_t left() const { return notices_.size() - seen_; }

private:
    std::vector<StoreNotice> notices_;
    size_t seen_ = 0;
};

// A notice in the player's words. The title is English (the panel's title
// phrases put it in the player's language); the body is in the player's
// language already, with the numbers and paths put in.
struct NoticeMessage {
    std::string title;
    std::string body;
};

// One of the fixed English sentences below in the player's language.
using SaySentence = std::function<std::string(std::string_view english)>;

// The sentences may hold "{n}" (a whole number) and "{path}" (a file, or a
// file and what is wrong with it, as the store says it).
NoticeMessage notice_message(const StoreNotice& notice, const SaySentence& say);

// A path with line breaks after its slashes, so that no line is longer than
// `width` characters: the text widget only breaks at spaces.
std::string breakable_path(const std::string& path, size_t width = 46);

// The sentences of the store notices in the seven languages, on the message
// panel's reason text; the scene generator copies them from the label table.
class NoticePhrases : public Behaviour {
public:
    std::vector<std::string> EnglishText;
    std::vector<std::string> ChineseText;
    std::vector<std::string> GermanText;
    std::vector<std::string> SpainishText;
    std::vector<std::string> FrenchText;
    std::vector<std::string> IndianText;
    std::vector<std::string> JapaneseText;

    // `english` in language number n ("LanguageSet"); `english` itself for
    // English, another number, or a sentence the table lacks.
    std::string text_for(int n, std::string_view english) const;
    bool has(std::string_view english) const;

    static void describe(Describe<NoticePhrases>& d);
};

}  // namespace ts
