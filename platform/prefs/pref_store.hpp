#pragma once
// The persistent preference store: a flat map from a text key to one integer,
// float or string. Reads come from memory; writes are visible at once and reach
// the SQLite file at the next commit (one transaction per frame).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace ts {

enum class PrefKind { none, integer, real, text };

using PrefValue = std::variant<int, float, std::string>;

struct PrefEntry {
    std::string key;
    PrefValue value;
};

PrefKind kind_of(const PrefValue& v);
const char* kind_name(PrefKind k);  // "int", "float", "string"

// Writes all of `text` to the open file `fd`, syncs it to disk and closes it;
// false when a step failed, errno then holding the first failure. The store's
// side files and the save tool's exports are written this way, so neither
// counts a file as written before it is on disk.
bool write_all_synced(int fd, const std::string& text);

// The store file was written by a newer version of the game. It is left as it
// is: this version would lose whatever the newer one keeps there.
struct NewerStoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One thing opening the store did that the player should hear of. A store
// keeps them in the order they happened; `text` is the sentence to show.
struct StoreNotice {
    enum class Kind {
        // `path` was not a readable store (`reason` says why): it now is
        // `moved_to`, and a fresh store took its place. A `recovered` notice
        // follows.
        moved_aside,
        // Rows read back from a damaged store (`path`): `recovered` keys came
        // back, `lost` did not. With `lost_exact` false the damage hid how many
        // there were, and `lost` is only the ones known.
        recovered,
        // `lost` single entries of `path` could not be read; they were written
        // to `moved_to` (empty when that failed and they stayed in the store).
        entries_set_aside,
        // The store cannot be written, so the game goes on with what it could
        // read and saves nothing. `path` is what is at fault (the store, its
        // -wal or -shm file, or its folder), `reason` says how ("is read-only").
        not_saved,
    };
    Kind kind;
    std::filesystem::path path;
    std::filesystem::path moved_to;
    std::string reason;
    int recovered = 0;
    int lost = 0;
    bool lost_exact = true;
    std::string text;
};

class PrefStore {
public:
    using LogSink = std::function<void(const std::string&)>;

    // A store that lives in memory only (tests, tools that only read).
    PrefStore();
    // A file store writes what is still pending, with a full sync, on the way out.
    ~PrefStore();
    PrefStore(const PrefStore&) = delete;
    PrefStore& operator=(const PrefStore&) = delete;

    // Opens (or creates) the store file. A file that is not a readable store
    // is renamed aside, a fresh store is created in its place, and every row
    // of the old file that still reads and passes the same checks is copied
    // into it; all of this is reported through `log` and notices(). Single
    // entries that cannot be read are written to a side file beside the store
    // and removed from it; every other entry is kept. Throws NewerStoreError
    // for a store of a newer game (left untouched), std::runtime_error when
    // no store can be written (a read-only file or folder, a full disk, or a
    // FIFO, device, socket or directory in place of the file or its -wal).
    static std::unique_ptr<PrefStore> open(const std::filesystem::path& file, LogSink log = {});
    // What the game opens: open(), or, when the store cannot be written, the
    // store read as open_read_only() does (an empty one when even that fails),
    // with a not_saved notice saying what is at fault. Only a store of a newer
    // game still throws.
    static std::unique_ptr<PrefStore> open_for_play(const std::filesystem::path& file, LogSink log = {});
    // The store as open_read_only() reads it (empty when it cannot), for a
    // game that cannot write to it, with a not_saved notice naming what is
    // at fault; `why` is the reason given when nothing plainer is found.
    static std::unique_ptr<PrefStore> open_unsaved(const std::filesystem::path& file, const std::string& why,
                                                   LogSink log = {});
    // Reads a store file without writing to it, so it works in a read-only
    // folder (SQLite may leave its empty WAL files beside a writable one);
    // the result holds the entries in memory only. Unreadable entries are
    // skipped and reported through `log`; a damaged file gives the rows that
    // still read, with a recovered notice. Throws std::runtime_error for a
    // missing file, one that is not a regular file, or one that holds no
    // table of ours, NewerStoreError as above.
    static std::unique_ptr<PrefStore> open_read_only(const std::filesystem::path& file, LogSink log = {});

    // The store file inside a data folder.
    static std::filesystem::path file_in(const std::filesystem::path& data_dir);

    int get_int(std::string_view key, int fallback = 0) const;
    float get_float(std::string_view key, float fallback = 0.0f) const;
    std::string get_string(std::string_view key, std::string_view fallback = {}) const;
    bool has_key(std::string_view key) const;
    PrefKind kind(std::string_view key) const;

    void set_int(std::string_view key, int value);
    void set_float(std::string_view key, float value);
    void set_string(std::string_view key, std::string_view value);
    void delete_key(std::string_view key);
    void delete_all();

    // Writes every change since the last commit in one transaction.
    // Called once per frame; does nothing when nothing changed.
    void commit();
    // Commits at once and waits for the data to reach the disk. Neither
    // waits for a lock held by another process: the changes stay pending
    // and the next call tries again.
    void flush();
    // The last chance on the way out: flushes, retrying for up to
    // `max_seconds` while another process holds the lock. True when nothing
    // is left unsaved.
    bool flush_retrying(double max_seconds);
    // What is still unsaved and why, in one line; empty when nothing is.
    std::string unsaved_summary() const;

    // Every entry, sorted by key.
    std::vector<PrefEntry> entries() const;
    // Replaces the whole store with `entries` in one transaction.
    void replace_all(const std::vector<PrefEntry>& entries);

    const std::filesystem::path& path() const { return path_; }
    bool has_pending_changes() const { return !dirty_.empty() || cleared_; }
    // False when writes stay in memory: a store in memory only, or one that
    // could not be written (see the not_saved notice).
    bool saves_to_disk() const { return db_ != nullptr; }
    // What opening the store had to do; empty when it opened cleanly.
    const std::vector<StoreNotice>& notices() const { return notices_; }
    // For the player: the notices' texts in one sentence; empty when the store
    // opened cleanly. A fuller line with the paths went to `log`.
    const std::string& notice() const { return notice_; }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using Map = std::unordered_map<std::string, PrefValue, Hash, std::equal_to<>>;

    void put(std::string_view key, PrefValue value);
    void tell(StoreNotice n);
    void mark(std::string_view key);
    // False when the changes are still pending.
    bool write_changes(bool full_sync);

    struct Db;
    Map values_;
    std::unordered_map<std::string, bool, Hash, std::equal_to<>> dirty_;  // key -> still present
    bool cleared_ = false;
    std::filesystem::path path_;
    std::unique_ptr<Db> db_;
    LogSink log_;
    std::vector<StoreNotice> notices_;
    std::string notice_;
};

}  // namespace ts
