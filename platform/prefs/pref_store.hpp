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
    // is renamed aside, the move is reported through `log` and notice(), and a
    // fresh store is created in its place. Single entries that cannot be read
    // are written to a side file beside the store and removed from it; every
    // other entry is kept. Throws NewerStoreError for a store of a newer game
    // (left untouched), std::runtime_error when no store can be created at
    // all (for example an unwritable folder).
    static std::unique_ptr<PrefStore> open(const std::filesystem::path& file, LogSink log = {});
    // Reads a store file without writing to it, so it works in a read-only
    // folder (SQLite may leave its empty WAL files beside a writable one);
    // the result holds the entries in memory only.
    // Unreadable entries are skipped and reported through `log`. Throws
    // std::runtime_error for a missing or damaged file, NewerStoreError as above.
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
    // For the player: what opening the store had to do to the saved game (a
    // damaged file moved aside, entries set aside), in one sentence; empty
    // when the store opened cleanly. A fuller line with the paths went to `log`.
    const std::string& notice() const { return notice_; }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using Map = std::unordered_map<std::string, PrefValue, Hash, std::equal_to<>>;

    void put(std::string_view key, PrefValue value);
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
    std::string notice_;
};

}  // namespace ts
