#include "platform/prefs/pref_store.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace ts {

namespace fs = std::filesystem;

namespace {

constexpr int schema_version = 1;
constexpr int busy_timeout_ms = 500;

// Thrown while opening; `damaged` says whether moving the file aside can help.
struct OpenFailure : std::runtime_error {
    OpenFailure(const std::string& what, bool damaged) : std::runtime_error(what), damaged(damaged) {}
    bool damaged;
};

bool is_damage_code(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

struct StmtDeleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

// Two floats are the same value only when their bits are, so -0.0 over 0.0
// still reaches the disk.
bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool same_value(const PrefValue& a, const PrefValue& b) {
    if (a.index() != b.index()) return false;
    if (const float* fa = std::get_if<float>(&a)) return same_bits(*fa, std::get<float>(b));
    return a == b;
}

std::string timestamp_now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
    return buf;
}

// SQLite keeps a database's state in up to three files beside it; a stale
// WAL left next to a fresh file would be replayed into it.
const char* const companion_suffixes[] = {"-wal", "-shm", "-journal"};

fs::path with_suffix(const fs::path& p, const char* suffix) {
    fs::path out = p;
    out += suffix;
    return out;
}

bool name_taken(const fs::path& p) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(p, ec))) return true;
    for (const char* s : companion_suffixes)
        if (fs::exists(fs::symlink_status(with_suffix(p, s), ec))) return true;
    return false;
}

fs::path move_aside(const fs::path& file) {
    const std::string base = file.string() + ".damaged-" + timestamp_now();
    fs::path target = base;
    for (int n = 1; name_taken(target); ++n) target = base + "-" + std::to_string(n);

    std::error_code ec;
    fs::rename(file, target, ec);
    if (ec) throw std::runtime_error("cannot move damaged store " + file.string() + " aside: " + ec.message());
    for (const char* s : companion_suffixes) {
        const fs::path from = with_suffix(file, s);
        if (!fs::exists(fs::symlink_status(from, ec))) continue;
        fs::rename(from, with_suffix(target, s), ec);
        if (ec) throw std::runtime_error("cannot move " + from.string() + " aside: " + ec.message());
    }
    return target;
}

}  // namespace

struct PrefStore::Db {
    sqlite3* handle = nullptr;
    Stmt begin, commit, rollback, upsert, erase, erase_all, sync_full, sync_normal, checkpoint;
    bool failing = false;   // the last commit failed; log only the first failure in a row
    bool unsynced = false;  // commits since the last full sync

    std::string last_error;

    explicit Db(const fs::path& file) {
        const int rc = sqlite3_open_v2(file.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        const bool read_only = rc == SQLITE_OK && sqlite3_db_readonly(handle, "main") == 1;
        if (rc != SQLITE_OK || read_only) {
            const std::string msg = read_only ? "the file is read-only" : sqlite3_errmsg(handle);
            sqlite3_close(handle);
            throw OpenFailure("cannot open: " + msg, is_damage_code(rc));
        }
        sqlite3_busy_timeout(handle, busy_timeout_ms);
    }

    // Opens, checks and loads a store file, creating the table in a new one.
    static std::unique_ptr<Db> open_file(const fs::path& file, Map& values) {
        check_header(file);
        auto db = std::make_unique<Db>(file);
        db->check_health();
        if (db->check_schema()) db->load(values);
        else db->create_schema();
        db->run("PRAGMA journal_mode = WAL");  // may stay in rollback mode where WAL is unsupported; still safe
        db->run("PRAGMA synchronous = NORMAL");
        db->prepare_writes();
        return db;
    }
    ~Db() {
        // Statements go before the connection they belong to.
        begin.reset(); commit.reset(); rollback.reset(); upsert.reset(); erase.reset(); erase_all.reset();
        sync_full.reset(); sync_normal.reset(); checkpoint.reset();
        sqlite3_close(handle);
    }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    // SQLite would reset a garbage WAL beside a garbage file; looking first
    // keeps both intact for the move.
    static void check_header(const fs::path& file) {
        std::FILE* f = std::fopen(file.c_str(), "rb");
        if (!f) return;
        char header[16] = {};
        const size_t n = std::fread(header, 1, sizeof header, f);
        std::fclose(f);
        if (n == 0) return;  // an empty file is an empty database
        if (n < sizeof header || std::memcmp(header, "SQLite format 3", sizeof header) != 0)
            throw OpenFailure("not an SQLite database", true);
    }

    [[noreturn]] void fail(const char* what, int rc) const {
        throw OpenFailure(std::string(what) + ": " + sqlite3_errmsg(handle), is_damage_code(rc));
    }

    Stmt prepare(const char* sql) const {
        sqlite3_stmt* s = nullptr;
        const int rc = sqlite3_prepare_v2(handle, sql, -1, &s, nullptr);
        if (rc != SQLITE_OK) fail(sql, rc);
        return Stmt(s);
    }

    // Runs a statement to its end; returns the first column of the first row.
    std::string run(const char* sql) const {
        Stmt s = prepare(sql);
        std::string first;
        bool have_first = false;
        int rc;
        while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
            if (!have_first && sqlite3_column_count(s.get()) > 0) {
                const auto* t = sqlite3_column_text(s.get(), 0);
                if (t) first.assign(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(s.get(), 0)));
                have_first = true;
            }
        }
        if (rc != SQLITE_DONE) fail(sql, rc);
        return first;
    }

    void check_health() const {
        const std::string result = run("PRAGMA quick_check");
        if (result != "ok") throw OpenFailure("quick_check failed: " + result, true);
    }

    // Only our own table may be in the file: anything else means it belongs
    // to something else, and triggers or views could run code on our writes.
    bool check_schema() const {
        Stmt s = prepare("SELECT type, name FROM sqlite_schema");
        int objects = 0;
        bool have_table = false;
        int rc;
        while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
            ++objects;
            const std::string type = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
            const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 1));
            if (type == "table" && name == "prefs") have_table = true;
            else if (!(type == "index" && name == "sqlite_autoindex_prefs_1"))
                throw OpenFailure("unexpected " + type + " '" + name + "' in the file", true);
        }
        if (rc != SQLITE_DONE) fail("reading the schema", rc);
        if (objects == 0) return false;
        if (!have_table) throw OpenFailure("no prefs table", true);

        Stmt info = prepare("PRAGMA table_info(prefs)");
        const char* const expected[] = {"key", "kind", "value"};
        int column = 0;
        while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) {
            const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 1));
            const bool pk = sqlite3_column_int(info.get(), 5) != 0;
            if (column >= 3 || name != expected[column] || pk != (column == 0))
                throw OpenFailure("prefs table has an unexpected layout", true);
            ++column;
        }
        if (rc != SQLITE_DONE) fail("reading the table layout", rc);
        if (column != 3) throw OpenFailure("prefs table has an unexpected layout", true);

        const std::string version = run("PRAGMA user_version");
        if (version != std::to_string(schema_version))
            throw OpenFailure("unknown store version " + version, true);
        return true;
    }

    void create_schema() const {
        run("BEGIN IMMEDIATE");
        run("CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)");
        run("PRAGMA user_version = 1");
        run("COMMIT");
    }

    void load(Map& out) const {
        Stmt s = prepare("SELECT key, kind, value FROM prefs");
        int rc;
        while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
            sqlite3_stmt* r = s.get();
            if (sqlite3_column_type(r, 0) != SQLITE_TEXT) throw OpenFailure("a key that is not text", true);
            std::string key(reinterpret_cast<const char*>(sqlite3_column_text(r, 0)),
                            static_cast<size_t>(sqlite3_column_bytes(r, 0)));
            const int kind = sqlite3_column_int(r, 1);
            const int type = sqlite3_column_type(r, 2);
            PrefValue value;
            if (kind == static_cast<int>(PrefKind::integer) && type == SQLITE_INTEGER) {
                const sqlite3_int64 v = sqlite3_column_int64(r, 2);
                if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
                    throw OpenFailure("integer out of range for key '" + key + "'", true);
                value = static_cast<int>(v);
            } else if (kind == static_cast<int>(PrefKind::real) && (type == SQLITE_FLOAT || type == SQLITE_INTEGER)) {
                value = static_cast<float>(sqlite3_column_double(r, 2));
            } else if (kind == static_cast<int>(PrefKind::real) && type == SQLITE_NULL) {
                // SQLite stores a NaN as NULL.
                value = std::numeric_limits<float>::quiet_NaN();
            } else if (kind == static_cast<int>(PrefKind::text) && type == SQLITE_TEXT) {
                value = std::string(reinterpret_cast<const char*>(sqlite3_column_text(r, 2)),
                                    static_cast<size_t>(sqlite3_column_bytes(r, 2)));
            } else {
                throw OpenFailure("bad value for key '" + key + "'", true);
            }
            out.insert_or_assign(std::move(key), std::move(value));
        }
        if (rc != SQLITE_DONE) fail("reading the store", rc);
    }

    void prepare_writes() {
        begin = prepare("BEGIN IMMEDIATE");
        commit = prepare("COMMIT");
        rollback = prepare("ROLLBACK");
        upsert = prepare(
            "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
            "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value");
        erase = prepare("DELETE FROM prefs WHERE key = ?1");
        erase_all = prepare("DELETE FROM prefs");
        sync_full = prepare("PRAGMA synchronous = FULL");
        sync_normal = prepare("PRAGMA synchronous = NORMAL");
        checkpoint = prepare("PRAGMA wal_checkpoint(PASSIVE)");
    }

    // Runs a prepared statement to its end and resets it; true on success.
    bool step(sqlite3_stmt* s) {
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {}
        if (rc != SQLITE_DONE) last_error = sqlite3_errmsg(handle);
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        return rc == SQLITE_DONE;
    }

    bool write_value(std::string_view key, const PrefValue& v) {
        sqlite3_stmt* s = upsert.get();
        sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int(s, 2, static_cast<int>(kind_of(v)));
        if (const int* i = std::get_if<int>(&v)) {
            sqlite3_bind_int(s, 3, *i);
        } else if (const float* f = std::get_if<float>(&v)) {
            sqlite3_bind_double(s, 3, static_cast<double>(*f));
        } else {
            const std::string& t = std::get<std::string>(v);
            sqlite3_bind_text(s, 3, t.data(), static_cast<int>(t.size()), SQLITE_STATIC);
        }
        return step(s);
    }

    bool erase_key(std::string_view key) {
        sqlite3_bind_text(erase.get(), 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        return step(erase.get());
    }
};

PrefKind kind_of(const PrefValue& v) {
    switch (v.index()) {
        case 0: return PrefKind::integer;
        case 1: return PrefKind::real;
        case 2: return PrefKind::text;
        default: return PrefKind::none;
    }
}

const char* kind_name(PrefKind k) {
    switch (k) {
        case PrefKind::integer: return "int";
        case PrefKind::real: return "float";
        case PrefKind::text: return "string";
        case PrefKind::none: break;
    }
    return "none";
}

PrefStore::PrefStore() = default;

PrefStore::~PrefStore() {
    // A clean shutdown keeps the last frame's writes too.
    try {
        if (db_) flush();
    } catch (...) {
    }
}

fs::path PrefStore::file_in(const fs::path& data_dir) { return data_dir / "prefs.sqlite"; }

std::unique_ptr<PrefStore> PrefStore::open(const fs::path& file, LogSink log) {
    if (file.has_parent_path()) {
        std::error_code ec;
        fs::create_directories(file.parent_path(), ec);
        if (ec) throw std::runtime_error("cannot create folder " + file.parent_path().string() + ": " + ec.message());
    }

    std::unique_ptr<PrefStore> store(new PrefStore());
    store->path_ = file;
    store->log_ = std::move(log);
    try {
        store->db_ = Db::open_file(file, store->values_);
    } catch (const OpenFailure& e) {
        if (!e.damaged) throw std::runtime_error("cannot open store " + file.string() + ": " + e.what());
        store->values_.clear();
        const fs::path moved = move_aside(file);
        if (store->log_)
            store->log_("prefs: " + file.string() + " is not a readable store (" + e.what() + "); moved it to " +
                        moved.string() + " and started a fresh store");
        try {
            store->db_ = Db::open_file(file, store->values_);
        } catch (const OpenFailure& again) {
            throw std::runtime_error("cannot create store " + file.string() + ": " + again.what());
        }
    }
    return store;
}

int PrefStore::get_int(std::string_view key, int fallback) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : fallback;
}

float PrefStore::get_float(std::string_view key, float fallback) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    const float* v = std::get_if<float>(&it->second);
    return v ? *v : fallback;
}

std::string PrefStore::get_string(std::string_view key, std::string_view fallback) const {
    const auto it = values_.find(key);
    if (it != values_.end())
        if (const std::string* v = std::get_if<std::string>(&it->second)) return *v;
    return std::string(fallback);
}

bool PrefStore::has_key(std::string_view key) const { return values_.find(key) != values_.end(); }

PrefKind PrefStore::kind(std::string_view key) const {
    const auto it = values_.find(key);
    return it == values_.end() ? PrefKind::none : kind_of(it->second);
}

void PrefStore::mark(std::string_view key) {
    const auto it = dirty_.find(key);
    if (it != dirty_.end()) it->second = true;
    else dirty_.emplace(std::string(key), true);
}

void PrefStore::put(std::string_view key, PrefValue value) {
    const auto it = values_.find(key);
    if (it != values_.end()) {
        // Games write the same values every frame; those are not changes.
        if (same_value(it->second, value)) return;
        it->second = std::move(value);
    } else {
        values_.emplace(std::string(key), std::move(value));
    }
    mark(key);
}

void PrefStore::set_int(std::string_view key, int value) { put(key, value); }
void PrefStore::set_float(std::string_view key, float value) { put(key, value); }
void PrefStore::set_string(std::string_view key, std::string_view value) { put(key, std::string(value)); }

void PrefStore::delete_key(std::string_view key) {
    const auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    const auto d = dirty_.find(key);
    if (d != dirty_.end()) d->second = false;
    else dirty_.emplace(std::string(key), false);
}

void PrefStore::delete_all() {
    values_.clear();
    dirty_.clear();
    cleared_ = true;
}

void PrefStore::commit() { write_changes(false); }

void PrefStore::flush() { write_changes(true); }

void PrefStore::write_changes(bool full_sync) {
    if (!db_) {
        dirty_.clear();
        cleared_ = false;
        return;
    }
    Db& db = *db_;
    if (!has_pending_changes()) {
        // Earlier frames were committed without a sync; a checkpoint syncs them.
        if (full_sync && db.unsynced && db.step(db.checkpoint.get())) db.unsynced = false;
        return;
    }

    if (full_sync) db.step(db.sync_full.get());
    bool ok = db.step(db.begin.get());
    if (ok && cleared_) ok = db.step(db.erase_all.get());
    for (auto it = dirty_.begin(); ok && it != dirty_.end(); ++it) {
        if (it->second) {
            const auto v = values_.find(it->first);
            ok = v != values_.end() ? db.write_value(it->first, v->second) : db.erase_key(it->first);
        } else {
            ok = db.erase_key(it->first);
        }
    }
    if (ok) ok = db.step(db.commit.get());
    const std::string error = ok ? std::string() : db.last_error;
    if (!ok && !sqlite3_get_autocommit(db.handle)) db.step(db.rollback.get());
    if (full_sync) db.step(db.sync_normal.get());

    if (ok) {
        dirty_.clear();
        cleared_ = false;
        db.unsynced = !full_sync;
        db.failing = false;
    } else {
        // Keep the changes pending so the next commit tries again.
        if (!db.failing && log_) log_("prefs: cannot write " + path_.string() + ": " + error + "; will retry");
        db.failing = true;
    }
}

std::vector<PrefEntry> PrefStore::entries() const {
    std::vector<PrefEntry> out;
    out.reserve(values_.size());
    for (const auto& [key, value] : values_) out.push_back(PrefEntry{key, value});
    std::sort(out.begin(), out.end(), [](const PrefEntry& a, const PrefEntry& b) { return a.key < b.key; });
    return out;
}

void PrefStore::replace_all(const std::vector<PrefEntry>& entries) {
    delete_all();
    for (const PrefEntry& e : entries) {
        values_.insert_or_assign(e.key, e.value);
        dirty_.insert_or_assign(e.key, true);
    }
    commit();
}

}  // namespace ts
