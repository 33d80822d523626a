/*
 * Checks how trouble with the preference store reaches the player as a title and a body text.
 * notice_message picks sentences by the notice's kind and counts, passes them through a
 * translating function and then puts the values in. StoreNotices hands out one notice at a time
 * and moves on when that same notice is dismissed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/play/store_notices.hpp"

namespace ts {
namespace {

using Kind = StoreNotice::Kind;

// Leaves the texts empty, so a test sets moved_to, reason or another path itself where its case
// needs one. With exact false, lost is only a lower bound: 3 reads as "at least 3".
StoreNotice notice(Kind kind, int recovered = 0, int lost = 0, bool exact = true) {
    StoreNotice n{kind, "/d/prefs.sqlite", {}, {}, recovered, lost, exact, {}};
    return n;
}

// Stands in for a translator by handing each sentence back unchanged, so the table can compare
// plain English.
std::string english(std::string_view s) { return std::string(s); }

TEST(StoreNotices, EachNoticeInThePlayersWords) {
    StoreNotice moved = notice(Kind::moved_aside);
    moved.moved_to = "/d/prefs.sqlite.damaged-20250101-120000";
    StoreNotice set_aside = notice(Kind::entries_set_aside, 0, 3);
    set_aside.moved_to = "/d/prefs.sqlite.unreadable-20250101-120000.sql";
    // With moved_to left empty, the sentence about a copy is dropped from the body.
    StoreNotice kept_in = notice(Kind::entries_set_aside, 0, 1);  // the side file could not be written
    StoreNotice wal = notice(Kind::not_saved);
    wal.path = "/d/prefs.sqlite-wal";
    // This reason has no subject, so the message puts the path before it. The next one already
    // names a file and stands alone.
    wal.reason = "is a directory, not a file";
    StoreNotice said_all = notice(Kind::not_saved);
    said_all.reason = "cannot open /d/prefs.sqlite.lock: Permission denied";
    // For recovered notices the counts choose the words. No entries back changes the title too,
    // and "Nothing was lost." needs both a lost count of 0 and an exact one.
    const struct {
        const char* label;
        StoreNotice n;
        const char* title;
        std::string body;
    } cases[] = {
        {"moved aside", moved, "Saved game damaged",
         "Your saved game could not be read, so a new one was started. The damaged file was kept as:\n"
         "/d/prefs.sqlite.damaged-20250101-120000"},
        {"all back", notice(Kind::recovered, 12, 0), "Saved game recovered", "Entries recovered: 12\nNothing was lost."},
        {"some lost", notice(Kind::recovered, 12, 3), "Saved game recovered", "Entries recovered: 12\nEntries lost: 3"},
        {"lost, at least", notice(Kind::recovered, 12, 3, false), "Saved game recovered",
         "Entries recovered: 12\nEntries lost: at least 3"},
        {"none known lost, but the count is not sure", notice(Kind::recovered, 12, 0, false), "Saved game recovered",
         "Entries recovered: 12\nSome entries may have been lost."},
        {"nothing back", notice(Kind::recovered, 0, 0, false), "Nothing could be recovered",
         "Nothing in it could be read, so the game starts afresh."},
        {"nothing back, some known lost", notice(Kind::recovered, 0, 4), "Nothing could be recovered",
         "Nothing in it could be read, so the game starts afresh.\nEntries lost: 4"},
        {"entries set aside", set_aside, "Some entries unreadable",
         "Entries that could not be read: 3\nEverything else was kept.\nA copy of them is in:\n"
         "/d/prefs.sqlite.unreadable-20250101-120000.sql"},
        {"entries skipped, no copy", kept_in, "Some entries unreadable",
         "Entries that could not be read: 1\nEverything else was kept."},
        {"not saved: the -wal", wal, "Progress will not be saved",
         "You can play on, but nothing will be saved until this is fixed:\n/d/prefs.sqlite-wal is a directory, not a file"},
        {"not saved: a reason naming its own file", said_all, "Progress will not be saved",
         "You can play on, but nothing will be saved until this is fixed:\n"
         "cannot open /d/prefs.sqlite.lock: Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const NoticeMessage m = notice_message(c.n, english);
        EXPECT_EQ(m.title, c.title);
        EXPECT_EQ(m.body, c.body);
    }
}

TEST(StoreNotices, SentencesComeInThePlayersLanguageWithTheValuesPutIn) {
    NoticePhrases p;
    // The lists run in parallel: a sentence is found in EnglishText and its translation sits at
    // the same position. An empty translation falls back to English.
    p.EnglishText = {"Entries recovered: {n}", "Entries lost: {n}", "A copy of them is in:\n{path}"};
    p.GermanText = {"Gerettete Einträge: {n}", "", "Eine Kopie davon liegt hier:\n{path}"};
    // The lookup uses the sentence with {n} or {path} still in it, so a translation must carry the
    // same placeholder. Language 2 reads GermanText.
    auto german = [&p](std::string_view s) { return p.text_for(2, s); };
    EXPECT_EQ(notice_message(notice(Kind::recovered, 7, 2), german).body, "Gerettete Einträge: 7\nEntries lost: 2")
        << "a sentence without a translation stays English";
    StoreNotice n = notice(Kind::entries_set_aside, 0, 2);
    n.moved_to = "/x/y";
    // The first two sentences are not in EnglishText at all and pass through unchanged; only the
    // third is translated.
    EXPECT_EQ(notice_message(n, german).body,
              "Entries that could not be read: 2\nEverything else was kept.\nEine Kopie davon liegt hier:\n/x/y");
    EXPECT_EQ(p.text_for(0, "Entries recovered: {n}"), "Entries recovered: {n}");
    EXPECT_EQ(p.text_for(9, "Entries recovered: {n}"), "Entries recovered: {n}") << "an unknown language number reads English";
    EXPECT_EQ(p.text_for(1, "Entries recovered: {n}"), "Entries recovered: {n}") << "no Chinese list at all";
}

TEST(StoreNotices, APathBreaksAfterItsSlashesToFitItsLines) {
    // The long path splits into 36 and 36 characters, breaking after the last slash that fits in
    // 40. With width 4, "/a/" ends its line at the slash although one more character would fit.
    const struct {
        std::string path;
        size_t width;
        std::string shown;
    } cases[] = {
        {"/d/prefs.sqlite", 40, "/d/prefs.sqlite"},
        {"/home/player/.local/share/tightspot/prefs.sqlite.damaged-20250101-120000", 40,
         "/home/player/.local/share/tightspot/\nprefs.sqlite.damaged-20250101-120000"},
        // A name longer than a line is cut where the line ends.
        {"/a/abcdefghij", 4, "/a/\nabcd\nefgh\nij"},
        {"", 40, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(breakable_path(c.path, c.width), c.shown) << c.path;
        std::string joined = breakable_path(c.path, c.width);
        std::erase(joined, '\n');
        EXPECT_EQ(joined, c.path) << "nothing lost but the breaks";
    }
}

TEST(StoreNotices, EachIsShownUntilClosedAndClosedOnlyOnce) {
    StoreNotices q({notice(Kind::moved_aside), notice(Kind::recovered, 2), notice(Kind::not_saved)});
    ASSERT_EQ(q.left(), 3u);
    const StoreNotice* first = q.next();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->kind, Kind::moved_aside);
    EXPECT_EQ(q.next(), first) << "still the one to show until closed";
    // The pointer says which notice was closed, so it must not come to match the following one
    // once the first is gone.
    q.dismiss(first);
    EXPECT_EQ(q.next()->kind, Kind::recovered);
    q.dismiss(first);  // a second panel that showed it closes too late
    EXPECT_EQ(q.next()->kind, Kind::recovered) << "the next one is not skipped";
    q.dismiss(nullptr);
    // Two notices are left, recovered and not_saved, so two rounds of next and dismiss empty the
    // queue.
    q.dismiss(q.next());
    q.dismiss(q.next());
    EXPECT_EQ(q.next(), nullptr);
    EXPECT_EQ(q.left(), 0u);
    // On an empty queue next() gives null, so dismiss has to accept null.
    q.dismiss(q.next());
    EXPECT_EQ(StoreNotices().next(), nullptr);
}

}  // namespace
}  // namespace ts
