/*
 * Puts the store's notices into sentences for the player. notice_message picks fixed English
 * sentences by the notice's kind, has say translate each one, and only then fills in numbers and
 * paths, so a lookup sees the sentence with its placeholder intact. Paths go through
 * breakable_path first to fit the panel. NoticePhrases is a table for such lookups: parallel lists
 * in which a sentence has the same index in each language.
 */
#include "game/play/store_notices.hpp"

#include <algorithm>
#include "platform/engine/describe.hpp"

namespace ts {

namespace {

// Replaces the first occurrence only; text without the placeholder comes back unchanged.
std::string put_in(std::string text, std::string_view name, const std::string& value) {
    if (const size_t at = text.find(name); at != std::string::npos) text.replace(at, name.size(), value);
    return text;
}

}  // namespace

std::string breakable_path(const std::string& path, size_t width) {
    if (width == 0) return path;
    // Pieces end after a slash; a piece wider than a line is cut where the line ends.
    std::vector<std::string> pieces;
    size_t from = 0;
    while (from < path.size()) {
        const size_t slash = path.find('/', from);
        const size_t end = slash == std::string::npos ? path.size() : slash + 1;
        // With width 5, "ab/cdefgh" gives the pieces "ab/", "cdefg" and "h", and each gets a line
        // of its own because no two neighbours fit in 5.
        for (size_t at = from; at < end; at += width) pieces.push_back(path.substr(at, std::min(width, end - at)));
        from = end;
    }
    std::string out, line;
    for (const std::string& p : pieces) {
        if (!line.empty() && line.size() + p.size() > width) {
            out += line + "\n";
            line.clear();
        }
        line += p;
    }
    return out + line;
}

NoticeMessage notice_message(const StoreNotice& n, const SaySentence& say) {
    auto number = [&](std::string_view sentence, int value) { return put_in(say(sentence), "{n}", std::to_string(value)); };
    auto file = [&](std::string_view sentence, const std::string& where) { return put_in(say(sentence), "{path}", where); };
    switch (n.kind) {
        case StoreNotice::Kind::moved_aside:
            return {"Saved game damaged",
                    file("Your saved game could not be read, so a new one was started. The damaged file was kept as:\n{path}",
                         breakable_path(n.moved_to.string()))};
        case StoreNotice::Kind::recovered: {
            std::string body = n.recovered > 0 ? number("Entries recovered: {n}", n.recovered)
                                               : say("Nothing in it could be read, so the game starts afresh.");
            // An exact count and a lower bound need different sentences; with nothing recovered
            // and no loss counted, the first sentence stands alone.
            if (n.lost > 0)
                body += "\n" + number(n.lost_exact ? "Entries lost: {n}" : "Entries lost: at least {n}", n.lost);
            else if (n.recovered > 0)
                body += "\n" + say(n.lost_exact ? "Nothing was lost." : "Some entries may have been lost.");
            return {n.recovered > 0 ? "Saved game recovered" : "Nothing could be recovered", body};
        }
        case StoreNotice::Kind::entries_set_aside: {
            std::string body = number("Entries that could not be read: {n}\nEverything else was kept.", n.lost);
            if (!n.moved_to.empty())
                body += "\n" + file("A copy of them is in:\n{path}", breakable_path(n.moved_to.string()));
            return {"Some entries unreadable", body};
        }
        case StoreNotice::Kind::not_saved: {
            // The store's own line: what is at fault and how. A reason that
            // names its file already says it all.
            const std::string where = n.path.string();
            const std::string line =
                where.empty() || n.reason.find(where) != std::string::npos ? n.reason : breakable_path(where) + " " + n.reason;
            // The placeholder takes the whole line here, reason included, not just a path.
            return {"Progress will not be saved",
                    file("You can play on, but nothing will be saved until this is fixed:\n{path}", line)};
        }
    }
    // Reached only by a kind that none of the cases names; the message is then empty.
    return {};
}

std::string NoticePhrases::text_for(int n, std::string_view english) const {
    const std::vector<std::string>* lists[] = {&EnglishText, &ChineseText, &GermanText, &SpainishText,
                                               &FrenchText,  &IndianText,  &JapaneseText};
    // 0 is English and needs no lookup; the bounds also keep n inside lists.
    if (n >= 1 && n <= 6) {
        const auto at = std::find(EnglishText.begin(), EnglishText.end(), english);
        const auto i = static_cast<size_t>(at - EnglishText.begin());
        // A list shorter than the English one, or an empty entry in it, falls back to English, so
        // a partly filled table still gives readable text.
        if (at != EnglishText.end() && i < lists[n]->size() && !(*lists[n])[i].empty()) return (*lists[n])[i];
    }
    return std::string(english);
}

bool NoticePhrases::has(std::string_view english) const {
    return std::find(EnglishText.begin(), EnglishText.end(), english) != EnglishText.end();
}

void NoticePhrases::describe(Describe<NoticePhrases>& d) {
    d.field("EnglishText", &NoticePhrases::EnglishText)
        .field("ChineseText", &NoticePhrases::ChineseText)
        .field("GermanText", &NoticePhrases::GermanText)
        .field("SpainishText", &NoticePhrases::SpainishText)
        .field("FrenchText", &NoticePhrases::FrenchText)
        .field("IndianText", &NoticePhrases::IndianText)
        .field("JapaneseText", &NoticePhrases::JapaneseText);
}

}  // namespace ts
