#include "platform/prefs/pref_store.hpp"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>

namespace ts {

namespace fs = std::filesystem;

namespace {

// Compared with the file's user_version: a higher one is refused and left alone, a lower one
// beside an existing table counts as damage. create_schema writes the number as a literal, so both
// must change together, or a fresh store would be refused or moved aside at its next opening.
constexpr int schema_version = 1;
// Opening may wait a little for another process; frames never do.
constexpr int open_busy_timeout_ms = 500;
// Caps the lists in describe_rows and unsaved_summary: of ten keys, eight are named and the line
// ends in "and 2 more".
constexpr int max_keys_in_a_line = 8;

// Thrown while opening; `damaged` says whether moving the file aside can help.
struct OpenFailure : std::runtime_error {
    OpenFailure(const std::string& what, bool damaged, int code = SQLITE_ERROR)
        : std::runtime_error(what), damaged(damaged), code(code) {}
    bool damaged;
    int code;  // the SQLite result, for the read-only fallback
};

// Extended result codes keep the primary code in their low byte: SQLITE_CORRUPT_INDEX is 779, and
// 779 & 0xff is 11, SQLITE_CORRUPT. Comparing the full code would miss such variants.
bool is_damage_code(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Tells a lock held by another connection, which may pass, from lasting trouble; flush_retrying
// goes on only for these codes.
bool is_busy_code(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// Finalizes on every way out of a scope, so a throw from fail leaves no statement behind that
// would keep the connection from closing.
struct StmtDeleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

// Two floats are the same value only when their bits are, so -0.0 over 0.0
// still reaches the disk.
bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A change of type is a change even when the numbers agree: int 1 and float 1 have different
// indexes. Comparing floats by bits also makes a repeated NaN equal to itself, where == would
// report a change on each call.
bool same_value(const PrefValue& a, const PrefValue& b) {
    if (a.index() != b.index()) return false;
    if (const float* fa = std::get_if<float>(&a)) return same_bits(*fa, std::get<float>(b));
    return a == b;
}

// Local time to the second. Two calls within one second give the same text, which is why the names
// built from it go through free_name.
std::string timestamp_now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
    return buf;
}

// The length comes from SQLite and not from a terminator, so text with a zero byte inside stays
// whole. sqlite3_column_bytes must follow sqlite3_column_text, as the latter may convert the value
// and change its size. NULL becomes an empty string.
std::string column_text(sqlite3_stmt* s, int column) {
    const auto* t = sqlite3_column_text(s, column);
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(s, column)))
             : std::string();
}

// SQLite keeps a database's state in up to three files beside it; a stale
// WAL left next to a fresh file would be replayed into it.
const char* const companion_suffixes[] = {"-wal", "-shm", "-journal"};

// += appends to the file name itself, giving "prefs.sqlite-wal"; the / operator would make the
// suffix an entry inside a folder.
fs::path with_suffix(const fs::path& p, const char* suffix) {
    fs::path out = p;
    out += suffix;
    return out;
}

// symlink_status does not follow links, so a link that points nowhere still counts as taken. The
// companion names are tested too, because move_aside renames files onto them and a rename replaces
// what is there.
bool name_taken(const fs::path& p) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(p, ec))) return true;
    for (const char* s : companion_suffixes)
        if (fs::exists(fs::symlink_status(with_suffix(p, s), ec))) return true;
    return false;
}

// `base` + `ending`, or with -1, -2 ... before the ending when that is taken.
fs::path free_name(const std::string& base, const std::string& ending) {
    fs::path target = base + ending;
    for (int n = 1; name_taken(target); ++n) target = base + "-" + std::to_string(n) + ending;
    return target;
}

// Renames the store and those companions that exist to one new stem, so the set still belongs
// together for SQLite. Failure to move one of them throws a plain runtime_error, which
// PrefStore::open lets through: it must not start a fresh store beside old files.
fs::path move_aside(const fs::path& file) {
    const fs::path target = free_name(file.string() + ".damaged-" + timestamp_now(), "");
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

// Undoes move_aside when no fresh store could take the file's place, so the
// next start tries again. What the failed attempt left there is its own and
// goes first: a journal of it beside the old file would be played into it.
bool move_back(const fs::path& moved, const fs::path& file) {
    std::error_code ec;
    for (const char* s : companion_suffixes) {
        fs::remove(with_suffix(file, s), ec);
        if (ec) return false;
    }
    fs::rename(moved, file, ec);
    if (ec) return false;
    for (const char* s : companion_suffixes)
        if (fs::exists(fs::symlink_status(with_suffix(moved, s), ec))) fs::rename(with_suffix(moved, s), with_suffix(file, s), ec);
    return true;
}

// Writes the whole text and syncs it; false with `error` set otherwise.
bool write_synced(const fs::path& file, const std::string& text, std::string& error) {
    // O_EXCL turns a file that appeared since free_name looked into an error instead of
    // overwriting it.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    // write_all_synced closes the descriptor whatever happens, so on failure only the partial file
    // is left to remove. errno is turned into text before unlink can change it.
    if (write_all_synced(fd, text)) return true;
    error = std::strerror(errno);
    ::unlink(file.c_str());
    return false;
}

// "file:" URI of a path, for the query parameters that only URIs take.
std::string file_uri(const fs::path& file) {
    // Bytes outside the plain set are percent-encoded, since a '?' or '#' in a folder name would
    // otherwise end the path part. A space, 0x20, gives hex[2] and hex[0], so "%20". The cast to
    // unsigned keeps bytes from 0x80 up from becoming negative arguments and indexes.
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "file:";
    for (const char c : fs::absolute(file).string()) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 15];
        }
    }
    return out;
}

// False as well when there is no WAL file or its size cannot be read.
bool has_nonempty_wal(const fs::path& file) {
    std::error_code ec;
    const auto size = fs::file_size(with_suffix(file, "-wal"), ec);
    return !ec && size > 0;
}

// An entry that cannot be read: where it is, why, and the row as SQL.
struct BadRow {
    // Names the row for remove_rows, since the key itself may be the part that cannot be read.
    sqlite3_int64 rowid;
    std::string what;  // "key 'a': ..." for the log
    std::string sql;
};

// Joins the first descriptions with commas and counts the rest, which keeps a badly hit store from
// flooding the log.
std::string describe_rows(const std::vector<BadRow>& rows) {
    std::string out;
    for (size_t i = 0; i < rows.size() && i < static_cast<size_t>(max_keys_in_a_line); ++i)
        out += (i ? ", " : "") + rows[i].what;
    if (rows.size() > static_cast<size_t>(max_keys_in_a_line))
        out += " and " + std::to_string(rows.size() - max_keys_in_a_line) + " more";
    return out;
}

// "1 key", "2 keys".
std::string count_of(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}
std::string key_count(size_t n) { return count_of(n, "key", "keys"); }
std::string entry_count(size_t n) { return count_of(n, "entry", "entries"); }
const char* was_were(size_t n) { return n == 1 ? "was" : "were"; }

// Why `p` cannot be a store's file, as words that follow its path; empty when
// it is a regular file or not there. Checked before anything opens it: a FIFO
// blocks the first read for ever.
std::string not_a_file(const fs::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
    const char* what = S_ISDIR(st.st_mode)    ? "a directory"
                       : S_ISFIFO(st.st_mode) ? "a FIFO"
                       : S_ISSOCK(st.st_mode) ? "a socket"
                       : S_ISCHR(st.st_mode)  ? "a character device"
                       : S_ISBLK(st.st_mode)  ? "a block device"
                                              : "something other than a file";
    std::string out = "is ";
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(p, ec))) {
        const fs::path target = fs::read_symlink(p, ec);
        if (!ec) out += "a link to " + target.string() + ", ";
    }
    return out + what + ", not a file";
}

// The store file or the first of its companions that is not a file, with why.
std::pair<fs::path, std::string> first_not_a_file(const fs::path& file) {
    if (std::string why = not_a_file(file); !why.empty()) return {file, why};
    for (const char* s : companion_suffixes) {
        const fs::path p = with_suffix(file, s);
        if (std::string why = not_a_file(p); !why.empty()) return {p, why};
    }
    return {};
}

// What keeps the store from being written, as a path and the words that
// follow it; empty when nothing plain is found.
std::pair<fs::path, std::string> why_unwritable(const fs::path& file) {
    if (auto special = first_not_a_file(file); !special.first.empty()) return special;
    auto read_only = [](const fs::path& p) -> std::string {
        if (::access(p.c_str(), W_OK) == 0 || errno == ENOENT) return {};
        return errno == EROFS ? "is on a read-only file system" : "is read-only";
    };
    if (std::string why = read_only(file); !why.empty()) return {file, why};
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    if (std::string why = read_only(folder); !why.empty())
        return {folder, why == "is read-only" ? "is a read-only folder" : why};
    for (const char* s : companion_suffixes) {
        const fs::path p = with_suffix(file, s);
        if (std::string why = read_only(p); !why.empty()) return {p, why};
    }
    struct statvfs vfs {};
    if (::statvfs(folder.c_str(), &vfs) == 0 && vfs.f_bavail == 0) return {folder, "is on a full disk"};
    return {};
}

enum class Access { read_write, read_only, immutable, patched_copy };

// A damaged header can keep SQLite from pages that are fine. The copy in
// memory has the fields it refuses set to what this game writes, and leaves
// out the WAL (a header that bad left nothing trustworthy there).
constexpr std::uintmax_t max_patched_copy_bytes = std::uintmax_t{256} << 20;

sqlite3* open_patched_copy(const fs::path& file, std::string& error) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec || size < 100 || size > max_patched_copy_bytes) {
        error = ec ? ec.message() : size < 100 ? "too short for a database" : "too big to read back in memory";
        return nullptr;
    }
    std::ifstream in(file, std::ios::binary);
    auto* bytes = static_cast<unsigned char*>(sqlite3_malloc64(size));
    if (!bytes || !in.read(reinterpret_cast<char*>(bytes), static_cast<std::streamsize>(size)) ||
        std::memcmp(bytes, "SQLite format 3", 16) != 0) {
        error = bytes ? "not an SQLite database" : "out of memory";
        sqlite3_free(bytes);
        return nullptr;
    }
    const unsigned page_size = (unsigned{bytes[16]} << 8) | bytes[17];
    const bool page_size_ok = page_size == 1 || (page_size >= 512 && (page_size & (page_size - 1)) == 0);
    if (!page_size_ok) {
        bytes[16] = 0x10;  // 4096, the size this game's stores use
        bytes[17] = 0;
    }
    bytes[18] = bytes[19] = 1;  // rollback journal: a copy in memory has no WAL
    if (bytes[44] || bytes[45] || bytes[46] || bytes[47] > 4) {
        bytes[44] = bytes[45] = bytes[46] = 0;
        bytes[47] = 4;
    }
    sqlite3* handle = nullptr;
    int rc = sqlite3_open(":memory:", &handle);
    if (rc == SQLITE_OK)
        rc = sqlite3_deserialize(handle, "main", bytes, static_cast<sqlite3_int64>(size), static_cast<sqlite3_int64>(size),
                                 SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY);
    else
        sqlite3_free(bytes);
    if (rc != SQLITE_OK) {
        error = sqlite3_errmsg(handle);
        sqlite3_close(handle);
        return nullptr;
    }
    return handle;
}

}  // namespace

struct PrefStore::Db {
    sqlite3* handle = nullptr;
    Stmt begin, commit, rollback, upsert, erase, erase_all, sync_full, sync_normal, checkpoint;
    bool failing = false;   // the last commit failed; log only the first failure in a row
    bool unsynced = false;  // commits since the last full sync
    // Result code of the latest failed step, or SQLITE_OK once a transaction has gone through;
    // flush_retrying decides by it.
    int last_rc = SQLITE_OK;

    // The text that belongs to last_rc, shown by unsaved_summary; a successful transaction empties
    // it.
    std::string last_error;

    Db(const fs::path& file, Access access) {
        int rc;
        if (access == Access::patched_copy) {
            std::string error;
            handle = open_patched_copy(file, error);
            if (!handle) throw OpenFailure("cannot read a copy: " + error, true, SQLITE_NOTADB);
            rc = SQLITE_OK;
        } else if (access == Access::read_write) {
            rc = sqlite3_open_v2(file.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        } else if (access == Access::read_only) {
            rc = sqlite3_open_v2(file.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr);
        } else {
            // Nothing can be written beside the file, and no WAL holds newer data.
            rc = sqlite3_open_v2((file_uri(file) + "?immutable=1").c_str(), &handle,
                                 SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        }
        const bool read_only = rc == SQLITE_OK && access == Access::read_write && sqlite3_db_readonly(handle, "main") == 1;
        if (rc != SQLITE_OK || read_only) {
            const std::string msg = read_only ? "the file is read-only" : sqlite3_errmsg(handle);
            sqlite3_close(handle);
            handle = nullptr;
            throw OpenFailure("cannot open: " + msg, is_damage_code(rc), rc);
        }
        sqlite3_extended_result_codes(handle, 1);
        sqlite3_busy_timeout(handle, open_busy_timeout_ms);
        // Until the file has passed every check, closing it must not fold
        // its WAL into it: a refused or damaged store stays as it was.
        sqlite3_db_config(handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }

    // Opens, checks and loads a store file, creating the table in a new one.
    static std::unique_ptr<Db> open_file(const fs::path& file, Map& values, std::vector<BadRow>& bad) {
        // The order matters. Header, health and schema are checked before anything is written, and
        // prepare_writes comes last because its statements compile only once the prefs table
        // exists.
        check_header(file);
        auto db = std::make_unique<Db>(file, Access::read_write);
        db->check_health();
        if (db->check_schema()) db->load(values, bad);
        else db->create_schema();
        db->run("PRAGMA journal_mode = WAL");  // may stay in rollback mode where WAL is unsupported; still safe
        // In WAL mode this leaves ordinary commits without a sync of their own: a power cut may
        // lose the latest ones but does not corrupt the file.
        db->run("PRAGMA synchronous = NORMAL");
        db->prepare_writes();
        // The file has passed, so closing may fold the WAL into it again. A throw from an earlier
        // step destroys db with the setting still on.
        sqlite3_db_config(db->handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        return db;
    }

    // Reads a store file without writing to it or beside it (when it can).
    static void read_file(const fs::path& file, Map& values, std::vector<BadRow>& bad) {
        check_header(file);
        auto read = [&](Access access) {
            Db db(file, access);
            db.check_health();
            if (db.check_schema()) db.load(values, bad);
        };
        // SQLite would open a -wal or -shm that is not a file (a FIFO for
        // ever); such a thing holds no data, so the file alone is the store.
        if (!first_not_a_file(file).first.empty()) return read(Access::immutable);
        try {
            read(Access::read_only);
        } catch (const OpenFailure& e) {
            // A read-only folder cannot take the WAL's shared-memory file, nor
            // can a full disk; with no WAL data to miss, the file alone is the
            // whole store.
            const int primary = e.code & 0xff;
            const bool cannot_share = primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN ||
                                      primary == SQLITE_IOERR || primary == SQLITE_FULL;
            if (e.damaged || !cannot_share || has_nonempty_wal(file)) throw;
            values.clear();
            bad.clear();
            read(Access::immutable);
        }
    }

    // The rows of a damaged store that still read.
    struct Salvage {
        Map values;
        size_t lost = 0;     // rows known to be there that did not read or failed the checks
        bool exact = false;  // every row of the table is known, so `lost` is all that went
        std::string problem; // why nothing could be read, when nothing could
    };

    // Reads a damaged store file row by row, through the checks of a normal
    // load, and writes nothing to it. A scan stops at the first bad page, so
    // the table is read from both ends, and the rows between are looked up
    // one by one through the key index, which also tells how many there were.
    static Salvage salvage(const fs::path& file) {
        Salvage out;
        std::unique_ptr<Db> db;
        const Access direct = has_nonempty_wal(file) ? Access::read_only : Access::immutable;
        for (const Access access : {direct, Access::patched_copy}) {
            try {
                auto candidate = std::make_unique<Db>(file, access);
                candidate->check_salvageable();
                db = std::move(candidate);
                break;
            } catch (const OpenFailure& e) {
                if (out.problem.empty()) out.problem = e.what();
            }
        }
        if (!db) return out;
        out.problem.clear();

        std::unordered_set<sqlite3_int64> seen, kept;  // rowids
        auto take = [&](sqlite3_stmt* r) {
            if (!seen.insert(sqlite3_column_int64(r, 0)).second) return;
            PrefValue value;
            if (!check_row(r, value).empty()) return;
            out.values.insert_or_assign(column_text(r, 1), std::move(value));
            kept.insert(sqlite3_column_int64(r, 0));
        };
        // True when the statement ran to its end; `row` returns false to stop early.
        auto scan = [&](const char* sql, const std::function<bool(sqlite3_stmt*)>& row) {
            sqlite3_stmt* raw = nullptr;
            if (sqlite3_prepare_v2(db->handle, sql, -1, &raw, nullptr) != SQLITE_OK) {
                sqlite3_finalize(raw);
                return false;
            }
            Stmt s(raw);
            int rc;
            while ((rc = sqlite3_step(raw)) == SQLITE_ROW)
                if (!row(raw)) return true;
            return rc == SQLITE_DONE;
        };

        out.exact = scan("SELECT rowid, key, kind, value FROM prefs", [&](sqlite3_stmt* r) {
            take(r);
            return true;
        });
        if (!out.exact) {
            scan("SELECT rowid, key, kind, value FROM prefs ORDER BY rowid DESC", [&](sqlite3_stmt* r) {
                if (seen.count(sqlite3_column_int64(r, 0))) return false;
                take(r);
                return true;
            });
            std::unordered_set<sqlite3_int64> listed;
            auto list = [&](sqlite3_stmt* r) {
                listed.insert(sqlite3_column_int64(r, 0));
                return true;
            };
            out.exact = scan("SELECT rowid FROM prefs INDEXED BY sqlite_autoindex_prefs_1 ORDER BY key", list);
            if (!out.exact) scan("SELECT rowid FROM prefs INDEXED BY sqlite_autoindex_prefs_1 ORDER BY key DESC", list);
            sqlite3_stmt* raw = nullptr;
            if (sqlite3_prepare_v2(db->handle, "SELECT rowid, key, kind, value FROM prefs WHERE rowid = ?1", -1, &raw,
                                   nullptr) == SQLITE_OK) {
                Stmt one(raw);
                for (const sqlite3_int64 rowid : listed) {
                    if (seen.count(rowid)) continue;
                    sqlite3_bind_int64(raw, 1, rowid);
                    if (sqlite3_step(raw) == SQLITE_ROW) take(raw);
                    sqlite3_reset(raw);
                }
            } else {
                sqlite3_finalize(raw);
            }
            seen.insert(listed.begin(), listed.end());
        }
        out.lost = seen.size() - kept.size();
        return out;
    }

    ~Db() {
        // Statements go before the connection they belong to.
        begin.reset(); commit.reset(); rollback.reset(); upsert.reset(); erase.reset(); erase_all.reset();
        sync_full.reset(); sync_normal.reset(); checkpoint.reset();
        // Members are destroyed only after this body has run, so without the resets above
        // sqlite3_close would find live statements, refuse with SQLITE_BUSY and leave the
        // connection open.
        sqlite3_close(handle);
    }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    // SQLite would reset a garbage WAL beside a garbage file; looking first
    // keeps both intact for the move. The header fields checked here are the
    // ones this SQLite refuses ("unsupported file format", or read-only).
    static void check_header(const fs::path& file) {
        // Without blocking: whatever is there by now, a FIFO must not hang the open.
        const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return;
        struct stat st {};
        unsigned char header[100] = {};
        const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        const ssize_t got = regular ? ::pread(fd, header, sizeof header, 0) : 0;
        ::close(fd);
        if (!regular) throw OpenFailure(file.string() + " is not a regular file", false);
        const size_t n = got > 0 ? static_cast<size_t>(got) : 0;
        if (n == 0) return;  // an empty file is an empty database
        if (n < 16 || std::memcmp(header, "SQLite format 3", 16) != 0) throw OpenFailure("not an SQLite database", true);
        if (n < sizeof header) throw OpenFailure("truncated database header", true);
        const unsigned write_version = header[18], read_version = header[19];
        if (write_version < 1 || write_version > 2 || read_version < 1 || read_version > 2)
            throw OpenFailure("unsupported file format version " + std::to_string(write_version) + "/" +
                                  std::to_string(read_version),
                              true);
        const std::uint32_t schema_format = (std::uint32_t{header[44]} << 24) | (std::uint32_t{header[45]} << 16) |
                                            (std::uint32_t{header[46]} << 8) | std::uint32_t{header[47]};
        if (schema_format > 4) throw OpenFailure("unsupported file format (schema format " + std::to_string(schema_format) + ")", true);
    }

    // Makes a connection to a damaged file ready to read its rows: past a
    // page count that the file is too short for, and with nothing in its
    // schema run. Throws when it has no prefs table to read.
    void check_salvageable() const {
        sqlite3_db_config(handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        run("PRAGMA writable_schema = ON");  // reads only: it lets SQLite go on where the header is wrong
        Stmt s = prepare("SELECT type, sql FROM sqlite_schema WHERE name = 'prefs' COLLATE NOCASE");
        int rc = sqlite3_step(s.get());
        if (rc != SQLITE_ROW) {
            if (rc != SQLITE_DONE) fail("reading the schema", rc);
            throw OpenFailure("no prefs table", true);
        }
        if (column_text(s.get(), 0) != "table" || column_text(s.get(), 1).rfind("CREATE VIRTUAL", 0) == 0)
            throw OpenFailure("prefs is not a plain table", true);
        // Only stored columns: a computed one would run its expression on every read.
        Stmt info = prepare("PRAGMA table_xinfo(prefs)");
        int found = 0;
        while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) {
            const std::string name = column_text(info.get(), 1);
            if ((name == "key" || name == "kind" || name == "value") && sqlite3_column_int(info.get(), 6) == 0) ++found;
        }
        if (rc != SQLITE_DONE) fail("reading the table layout", rc);
        if (found != 3) throw OpenFailure("prefs table has no key, kind and value", true);
    }

    [[noreturn]] void fail(const char* what, int rc) const {
        std::string message = std::string(what) + ": " + sqlite3_errmsg(handle);
        // "disk I/O error" alone does not say which: the system's words do.
        const int primary = rc & 0xff;
        const int err = sqlite3_system_errno(handle);
        if (err != 0 && (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN || primary == SQLITE_FULL))
            message += std::string(" (") + std::strerror(err) + ")";
        throw OpenFailure(message, is_damage_code(rc), rc);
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
        // A flag and not first.empty() marks the first row, because its value may itself be empty.
        bool have_first = false;
        int rc;
        while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
            if (!have_first && sqlite3_column_count(s.get()) > 0) {
                first = column_text(s.get(), 0);
                have_first = true;
            }
        }
        if (rc != SQLITE_DONE) fail(sql, rc);
        return first;
    }

    // quick_check gives the single row "ok" for a sound file and a list of problems otherwise; run
    // keeps the first, so that is the one in the message. It skips the slower comparison of index
    // contents with the table.
    void check_health() const {
        const std::string result = run("PRAGMA quick_check");
        if (result != "ok") throw OpenFailure("quick_check failed: " + result, true);
    }

    // Only our own table may be in the file: anything else means it belongs
    // to something else, and triggers or views could run code on our writes.
    bool check_schema() const {
        // A newer game may have changed the layout; its version says so first.
        const std::string version = run("PRAGMA user_version");
        const long long v = std::atoll(version.c_str());
        // Without this test the checks below would call a newer layout damage, and PrefStore::open
        // would move a good save aside.
        if (v > schema_version)
            throw NewerStoreError("the store was written by a newer version of the game (store version " + version +
                                  ", this one reads version " + std::to_string(schema_version) + ")");

        Stmt s = prepare("SELECT type, name FROM sqlite_schema");
        int objects = 0;
        bool have_table = false;
        int rc;
        while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
            ++objects;
            const std::string type = column_text(s.get(), 0);
            const std::string name = column_text(s.get(), 1);
            // SQLite makes this index itself for the text primary key, so a good store contains it
            // next to the table.
            if (type == "table" && name == "prefs") have_table = true;
            else if (!(type == "index" && name == "sqlite_autoindex_prefs_1"))
                throw OpenFailure("unexpected " + type + " '" + name + "' in the file", true);
        }
        if (rc != SQLITE_DONE) fail("reading the schema", rc);
        // Nothing at all in the schema means a new or empty database; false tells open_file to
        // create the table.
        if (objects == 0) return false;
        if (!have_table) throw OpenFailure("no prefs table", true);

        Stmt info = prepare("PRAGMA table_info(prefs)");
        const char* const expected[] = {"key", "kind", "value"};
        int column = 0;
        while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) {
            const std::string name = column_text(info.get(), 1);
            const bool pk = sqlite3_column_int(info.get(), 5) != 0;
            // The test of column comes first and keeps the index into expected in range. The last
            // part wants the primary key on the first column and on no other.
            if (column >= 3 || name != expected[column] || pk != (column == 0))
                throw OpenFailure("prefs table has an unexpected layout", true);
            ++column;
        }
        if (rc != SQLITE_DONE) fail("reading the table layout", rc);
        // The loop stops at a wrong or extra column but not at a missing one: a table with just
        // key and kind ends here with column at 2.
        if (column != 3) throw OpenFailure("prefs table has an unexpected layout", true);

        // Higher versions have thrown already, so this catches the lower ones, such as the 0 of a
        // file whose version was never set.
        if (version != std::to_string(schema_version)) throw OpenFailure("unknown store version " + version, true);
        return true;
    }

    // One transaction, so an interruption leaves either an empty database or a complete store. A
    // table without its version number would be taken for damage at the next opening. When a step
    // throws, closing the connection rolls the rest back.
    void create_schema() const {
        run("BEGIN IMMEDIATE");
        // value has no declared type, so SQLite stores what it is given without converting it, and
        // check_row can hold the stored type against kind. It must also allow NULL, which is how a
        // NaN is kept.
        run("CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)");
        run("PRAGMA user_version = 1");
        run("COMMIT");
    }

    // Why a row cannot be an entry, or empty when it can (then `value` holds it).
    static std::string check_row(sqlite3_stmt* r, PrefValue& value) {
        // The column numbers follow the SELECT in load: 1 is the key, 2 the kind, 3 the value.
        // Change them together.
        if (sqlite3_column_type(r, 1) != SQLITE_TEXT) return "a key that is not text";
        // The type is read before the number, because sqlite3_column_type is no longer defined for
        // a column once it has been converted.
        const int kind_type = sqlite3_column_type(r, 2);
        const sqlite3_int64 kind = sqlite3_column_int64(r, 2);
        const int type = sqlite3_column_type(r, 3);
        // Indexed by SQLite's own type codes, which run from 1 for an integer to 5 for null; the
        // empty slot stands in for 0.
        static const char* const type_names[] = {"", "an integer", "a float", "text", "a blob", "null"};
        const std::string holds = std::string(" holds ") + type_names[type];
        if (kind_type != SQLITE_INTEGER) return "kind " + column_text(r, 2) + " is unknown";
        if (kind == static_cast<int>(PrefKind::integer)) {
            if (type != SQLITE_INTEGER) return "int" + holds;
            const sqlite3_int64 v = sqlite3_column_int64(r, 3);
            // Read as 64 bits and checked before narrowing, so a stored 3000000000 is reported as
            // out of range and does not wrap into some other int.
            if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
                return "int " + std::to_string(v) + " is out of range";
            value = static_cast<int>(v);
        } else if (kind == static_cast<int>(PrefKind::real)) {
            // A stored integer is accepted too, so 3 loads as 3.0f. A finite float widens to
            // double exactly, so narrowing it here gives back what write_value stored.
            if (type == SQLITE_FLOAT || type == SQLITE_INTEGER) value = static_cast<float>(sqlite3_column_double(r, 3));
            else if (type == SQLITE_NULL) value = std::numeric_limits<float>::quiet_NaN();  // SQLite stores a NaN as NULL
            else return "float" + holds;
        } else if (kind == static_cast<int>(PrefKind::text)) {
            if (type != SQLITE_TEXT) return "string" + holds;
            value = column_text(r, 3);
        } else {
            return "kind " + std::to_string(kind) + " is unknown";
        }
        return {};
    }

    // Loads every readable row; the others go to `bad`, with the row as SQL.
    void load(Map& out, std::vector<BadRow>& bad) const {
        // quote() turns a value into an SQL literal: the text it's becomes 'it''s', a blob becomes
        // X'..'. The last three columns can therefore go straight into the INSERT for a row that
        // check_row turns down.
        Stmt s = prepare("SELECT rowid, key, kind, value, quote(key), quote(kind), quote(value) FROM prefs");
        int rc;
        while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
            sqlite3_stmt* r = s.get();
            PrefValue value;
            const std::string problem = check_row(r, value);
            if (problem.empty()) {
                out.insert_or_assign(column_text(r, 1), std::move(value));
                continue;
            }
            const std::string key = column_text(r, 4);
            bad.push_back(BadRow{sqlite3_column_int64(r, 0), "key " + key + ": " + problem,
                                 "INSERT INTO prefs(key, kind, value) VALUES(" + key + ", " + column_text(r, 5) + ", " +
                                     column_text(r, 6) + ");"});
        }
        // Rows read before the error are already in out and bad, so a caller that tries again must
        // clear both.
        if (rc != SQLITE_DONE) fail("reading the store", rc);
    }

    // Removes the rows that were set aside. False (nothing removed) when the
    // file cannot be written now; they are then found again next time.
    bool remove_rows(const std::vector<BadRow>& rows) {
        // All rows go in one transaction or none do. The busy timeout is zero by now, so a lock
        // held elsewhere makes this fail at once.
        try {
            run("BEGIN IMMEDIATE");
            Stmt del = prepare("DELETE FROM prefs WHERE rowid = ?1");
            for (const BadRow& b : rows) {
                sqlite3_bind_int64(del.get(), 1, b.rowid);
                // step only returns false; throwing here sends the failure through the same catch
                // and rollback as the others.
                if (!step(del.get())) throw OpenFailure(last_error, false);
            }
            run("COMMIT");
            return true;
        } catch (const OpenFailure& e) {
            last_error = e.what();
            // Autocommit is off only while a transaction is open, so nothing is rolled back when
            // BEGIN itself failed. last_error was set before and keeps the first cause.
            if (!sqlite3_get_autocommit(handle)) sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
    }

    void prepare_writes() {
        // IMMEDIATE takes the write lock at the start, so another writer shows up here and not
        // halfway through the changes.
        begin = prepare("BEGIN IMMEDIATE");
        commit = prepare("COMMIT");
        rollback = prepare("ROLLBACK");
        // One statement serves new and changed keys alike: an existing row keeps its place and
        // gets the new kind and value together, so the two cannot drift apart.
        upsert = prepare(
            "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
            "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value");
        erase = prepare("DELETE FROM prefs WHERE key = ?1");
        erase_all = prepare("DELETE FROM prefs");
        sync_full = prepare("PRAGMA synchronous = FULL");
        sync_normal = prepare("PRAGMA synchronous = NORMAL");
        checkpoint = prepare("PRAGMA wal_checkpoint(PASSIVE)");
        // From here on a lock held elsewhere fails the commit at once; the
        // changes stay pending for the next frame.
        sqlite3_busy_timeout(handle, 0);
    }

    // Runs a prepared statement to its end and resets it; true on success.
    bool step(sqlite3_stmt* s) {
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {}
        if (rc != SQLITE_DONE) {
            last_error = sqlite3_errmsg(handle);
            last_rc = rc;
        }
        // Without the reset the statement would stay active and could not be bound or run again
        // for the next key.
        sqlite3_reset(s);
        // Drops the pointers bound with SQLITE_STATIC, which refer to the caller's strings and may
        // not outlive them.
        sqlite3_clear_bindings(s);
        return rc == SQLITE_DONE;
    }

    // SQLITE_STATIC means SQLite takes no copy of the key or text. That holds because binding,
    // running and clearing happen within this call, while the caller's strings are still alive.
    bool write_value(std::string_view key, const PrefValue& v) {
        sqlite3_stmt* s = upsert.get();
        sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int(s, 2, static_cast<int>(kind_of(v)));
        if (const int* i = std::get_if<int>(&v)) {
            sqlite3_bind_int(s, 3, *i);
        } else if (const float* f = std::get_if<float>(&v)) {
            // SQLite turns a NaN bound here into NULL; check_row turns it back when the store is
            // loaded.
            sqlite3_bind_double(s, 3, static_cast<double>(*f));
        } else {
            const std::string& t = std::get<std::string>(v);
            sqlite3_bind_text(s, 3, t.data(), static_cast<int>(t.size()), SQLITE_STATIC);
        }
        return step(s);
    }

    // Deleting a key that has no row succeeds too. That matters for a key set and deleted between
    // two commits, which is marked for erasing without ever having been on disk.
    bool erase_key(std::string_view key) {
        sqlite3_bind_text(erase.get(), 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        return step(erase.get());
    }
};

// Ties the order of the types in PrefValue to the kinds. The numbers of the enum end up in the
// file's kind column, so they must stay as they are, and reordering the variant means changing
// this switch.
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

// Takes over the descriptor: it is closed on success and on failure. write may accept only part,
// so the loop goes on from done: of 10 bytes, a first call taking 4 leaves 6, sent from offset 4.
// An interrupted call is repeated, and a result of 0 counts as failure so that the loop ends.
// After a failure errno holds the cause.
bool write_all_synced(int fd, const std::string& text) {
    size_t done = 0;
    bool ok = true;
    while (ok && done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<size_t>(n);
    }
    if (ok && ::fsync(fd) != 0) ok = false;
    // The file is closed either way; a failed close only counts when all else went well.
    const int failure = errno;
    // If close is the first thing to fail, its own errno is left for the caller; otherwise the
    // saved one is put back below.
    if (::close(fd) != 0 && ok) return false;
    errno = failure;
    return ok;
}

PrefStore::PrefStore() = default;

PrefStore::~PrefStore() {
    // A clean shutdown keeps the last frame's writes too.
    try {
        // db_ is null in a read-only store and when opening failed. An exception that left a
        // destructor would end the program, hence the catch.
        if (db_) flush();
    } catch (...) {
    }
}

fs::path PrefStore::file_in(const fs::path& data_dir) { return data_dir / "prefs.sqlite"; }

void PrefStore::tell(StoreNotice n) {
    notice_ += (notice_.empty() ? "" : "; ") + n.text;
    notices_.push_back(std::move(n));
}

namespace {

// What a salvage gave back, in words: "3 keys were recovered and 2 were lost".
std::string recovery_words(size_t recovered, size_t lost, bool exact) {
    if (recovered == 0) return "nothing in it could be read";
    if (lost == 0 && exact) return recovered == 1 ? "its 1 key was recovered" : "all " + key_count(recovered) + " were recovered";
    std::string out = key_count(recovered) + " " + was_were(recovered) + " recovered";
    if (lost > 0) out += std::string(" and ") + (exact ? "" : "at least ") + std::to_string(lost) + " " + was_were(lost) + " lost";
    else out += "; more may have been lost";
    return out;
}

}  // namespace

std::unique_ptr<PrefStore> PrefStore::open(const fs::path& file, LogSink log) {
    if (file.has_parent_path()) {
        std::error_code ec;
        fs::create_directories(file.parent_path(), ec);
        if (ec) throw std::runtime_error("cannot create folder " + file.parent_path().string() + ": " + ec.message());
    }
    if (const auto [where, why] = first_not_a_file(file); !where.empty())
        throw std::runtime_error(where == file ? file.string() + " " + why
                                               : "cannot open store " + file.string() + ": " + where.string() + " " + why);

    std::unique_ptr<PrefStore> store(new PrefStore());
    store->path_ = file;
    store->log_ = std::move(log);
    auto say = [&store](const std::string& line) {
        if (store->log_) store->log_(line);
    };
    std::vector<BadRow> bad;
    try {
        store->db_ = Db::open_file(file, store->values_, bad);
    } catch (const NewerStoreError& e) {
        throw NewerStoreError("cannot open " + file.string() + ": " + e.what() + "; it was left as it is");
    } catch (const OpenFailure& e) {
        if (!e.damaged) throw std::runtime_error("cannot open store " + file.string() + ": " + e.what());
        store->values_.clear();
        bad.clear();
        const fs::path moved = move_aside(file);
        try {
            store->db_ = Db::open_file(file, store->values_, bad);
        } catch (const OpenFailure& again) {
            store->db_.reset();
            const bool back = move_back(moved, file);
            throw std::runtime_error("cannot create store " + file.string() + ": " + again.what() +
                                     (back ? "; the damaged file was left in its place" : "; the damaged file is " + moved.string()));
        }
        // The old file stays as it was; what still reads of it goes on in the new one.
        Db::Salvage got = Db::salvage(moved);
        for (auto& [key, value] : got.values) store->put(key, std::move(value));
        store->flush();
        const size_t recovered = got.values.size();
        say("prefs: " + file.string() + " is not a readable store (" + e.what() + "); moved it to " + moved.string() +
            " and started a fresh store" +
            (recovered ? " with the " + key_count(recovered) + " that still read (" +
                             (got.exact ? "" : "at least ") + std::to_string(got.lost) + " lost)"
                       : ", as nothing in it could be read" + (got.problem.empty() ? "" : " (" + got.problem + ")")));
        store->tell({StoreNotice::Kind::moved_aside, file, moved, e.what(), 0, 0, true,
                     "your saved game was damaged and moved aside to " + moved.string()});
        store->tell({StoreNotice::Kind::recovered, moved, {}, got.problem, static_cast<int>(recovered),
                     static_cast<int>(got.lost), got.exact,
                     recovered ? recovery_words(recovered, got.lost, got.exact)
                               : "nothing in it could be read, so a new one was started"});
    }
    if (bad.empty()) return store;

    // The rest of the save is sound; only these rows go, and not far.
    std::string sql = "-- Entries of " + file.string() + " that could not be read, set aside on " + timestamp_now() + ".\n";
    for (const BadRow& b : bad) sql += "-- " + b.what + "\n" + b.sql + "\n";
    const fs::path side = free_name(file.string() + ".unreadable-" + timestamp_now(), ".sql");
    const std::string count = entry_count(bad.size());
    const std::string were = was_were(bad.size());
    StoreNotice n{StoreNotice::Kind::entries_set_aside, file, side, {}, 0, static_cast<int>(bad.size()), true, {}};
    std::string error;
    if (!write_synced(side, sql, error)) {
        say("prefs: " + count + " of " + file.string() + " could not be read and " + were + " skipped (" +
            describe_rows(bad) + "); cannot write " + side.string() + ": " + error + ", so they stay in the file");
        n.moved_to.clear();
        n.reason = "cannot write " + side.string() + ": " + error;
        n.text = count + " of your saved game could not be read and " + were + " skipped; everything else was kept";
    } else if (!store->db_->remove_rows(bad)) {
        say("prefs: " + count + " of " + file.string() + " could not be read (" + describe_rows(bad) + "); copied to " +
            side.string() + " but cannot remove them from the store: " + store->db_->last_error);
        n.reason = "cannot remove them from the store: " + store->db_->last_error;
        n.text = count + " of your saved game could not be read and " + were + " copied to " + side.string() +
                 "; everything else was kept";
    } else {
        say("prefs: " + count + " of " + file.string() + " could not be read (" + describe_rows(bad) + "); moved them to " +
            side.string() + " and kept the rest");
        n.text = count + " of your saved game could not be read and " + were + " set aside in " + side.string() +
                 "; everything else was kept";
    }
    store->tell(std::move(n));
    return store;
}

std::unique_ptr<PrefStore> PrefStore::open_for_play(const fs::path& file, LogSink log) {
    try {
        return open(file, log);
    } catch (const NewerStoreError&) {
        throw;
    } catch (const std::runtime_error& e) {
        return open_unsaved(file, e.what(), std::move(log));
    }
}

std::unique_ptr<PrefStore> PrefStore::open_unsaved(const fs::path& file, const std::string& why, LogSink log) {
    std::unique_ptr<PrefStore> store;
    try {
        store = open_read_only(file, log);
    } catch (const NewerStoreError&) {
        throw;
    } catch (const std::runtime_error&) {
        // Nothing to read (no file, or not one): the game starts afresh, in memory.
        store.reset(new PrefStore());
        store->path_ = file;
        store->log_ = log;
    }
    const auto [where, reason] = why_unwritable(file);
    StoreNotice n{StoreNotice::Kind::not_saved, where, {}, reason, 0, 0, true, {}};
    if (where.empty()) {
        // Nothing plain to point at: SQLite's own words, with the store's path.
        const std::string prefix = "cannot open store " + file.string() + ": ";
        n.path = file;
        n.reason = why.rfind(prefix, 0) == 0 ? "cannot be written (" + why.substr(prefix.size()) + ")" : why;
        n.text = "your progress will not be saved: " + (why.rfind(prefix, 0) == 0 ? file.string() + " " + n.reason : why);
    } else {
        n.text = "your progress will not be saved: " + where.string() + " " + reason;
    }
    if (log) log("prefs: cannot save to " + file.string() + " (" + n.path.string() + " " + n.reason + "); playing on with " +
                 key_count(store->values_.size()) + " read from it, and nothing will be saved");
    store->tell(std::move(n));
    return store;
}

std::unique_ptr<PrefStore> PrefStore::open_read_only(const fs::path& file, LogSink log) {
    std::error_code ec;
    if (std::string why = not_a_file(file); !why.empty()) throw std::runtime_error(file.string() + " " + why);
    if (!fs::is_regular_file(file, ec)) throw std::runtime_error("no store at " + file.string());
    std::unique_ptr<PrefStore> store(new PrefStore());
    store->path_ = file;
    store->log_ = std::move(log);
    std::vector<BadRow> bad;
    try {
        Db::read_file(file, store->values_, bad);
    } catch (const NewerStoreError& e) {
        throw NewerStoreError("cannot open " + file.string() + ": " + e.what());
    } catch (const OpenFailure& e) {
        if (!e.damaged) throw std::runtime_error("cannot read store " + file.string() + ": " + e.what());
        // Damaged: whatever still reads, so the player can always get it out.
        Db::Salvage got = Db::salvage(file);
        if (!got.problem.empty())
            throw std::runtime_error(file.string() + " is not a readable store (" + e.what() + "; " + got.problem + ")");
        store->values_ = std::move(got.values);
        const size_t recovered = store->values_.size();
        const std::string lost = (got.exact ? "" : "at least ") + std::to_string(got.lost);
        if (store->log_)
            store->log_("prefs: " + file.string() + " is damaged (" + e.what() + "); " +
                        (recovered ? "read back " + key_count(recovered) : std::string("nothing in it reads")) + ", " +
                        lost + " could not be read");
        store->tell({StoreNotice::Kind::recovered, file, {}, e.what(), static_cast<int>(recovered),
                     static_cast<int>(got.lost), got.exact,
                     "your saved game is damaged; " + recovery_words(recovered, got.lost, got.exact)});
        return store;
    }
    if (!bad.empty() && store->log_)
        store->log_("prefs: skipped " + entry_count(bad.size()) + " of " + file.string() +
                    " that could not be read (" + describe_rows(bad) + ")");
    return store;
}

// The getters do not convert. A key that holds the float 2.0 gives get_int its fallback, just as a
// missing key does.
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

// In dirty_, true means write the key's current value and false means erase its row. The value is
// not kept here but looked up in values_ at commit time, so a key set ten times in a frame is
// written once, with its last value.
void PrefStore::mark(std::string_view key) {
    const auto it = dirty_.find(key);
    if (it != dirty_.end()) it->second = true;
    else dirty_.emplace(std::string(key), true);
}

// A value is compared with the one in memory, not with the file: going from 5 to 7 and back to 5
// before a commit leaves the key marked, and 5 is written again.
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
    // A key missing from the map needs no mark: either it has no row, or the mark or wipe that
    // removes the row is already pending.
    if (it == values_.end()) return;
    values_.erase(it);
    const auto d = dirty_.find(key);
    // Takes the place of a pending write, so the key is erased and its old value not saved first.
    if (d != dirty_.end()) d->second = false;
    else dirty_.emplace(std::string(key), false);
}

// Earlier marks can go, because write_changes empties the table before it looks at dirty_. Keys
// set after this call are marked anew and land in the emptied table.
void PrefStore::delete_all() {
    values_.clear();
    dirty_.clear();
    cleared_ = true;
}

void PrefStore::commit() { write_changes(false); }

void PrefStore::flush() { write_changes(true); }

// Tries at least once, even with max_seconds at 0, then about every 20 ms until the deadline. The
// waiting is done here because the connection itself no longer waits for locks. On false the
// changes are still pending.
bool PrefStore::flush_retrying(double max_seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(max_seconds);
    while (!write_changes(true)) {
        // Only a lock is worth waiting for; a full disk or a read-only file stays so.
        if (!is_busy_code(db_->last_rc) || std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string PrefStore::unsaved_summary() const {
    if (!has_pending_changes()) return {};
    std::vector<std::string> keys;
    for (const auto& [key, present] : dirty_) keys.push_back(key);
    // Sorted so that the same pending keys give the same line.
    std::sort(keys.begin(), keys.end());
    // With a and b pending and no error, the result reads "2 changes to <path> not saved: a, b";
    // an error text would stand in brackets before the colon.
    std::string out = cleared_ ? "clearing the saved game and " : "";
    out += std::to_string(keys.size()) + (keys.size() == 1 ? " change" : " changes");
    out += " to " + path_.string() + " not saved";
    if (db_ && !db_->last_error.empty()) out += " (" + db_->last_error + ")";
    for (size_t i = 0; i < keys.size() && i < static_cast<size_t>(max_keys_in_a_line); ++i)
        out += (i ? ", " : ": ") + keys[i];
    if (keys.size() > static_cast<size_t>(max_keys_in_a_line))
        out += " and " + std::to_string(keys.size() - max_keys_in_a_line) + " more";
    return out;
}

// Writes the pending changes in one transaction, so the file holds all of them or none. False
// means that the transaction failed and the changes wait for the next call.
bool PrefStore::write_changes(bool full_sync) {
    if (!db_) {
        // A read-only store has nowhere to write; dropping the marks keeps it from reporting
        // unsaved changes.
        dirty_.clear();
        cleared_ = false;
        return true;
    }
    Db& db = *db_;
    if (!has_pending_changes()) {
        // Earlier frames were committed without a sync; a checkpoint syncs them.
        if (full_sync && db.unsynced && db.step(db.checkpoint.get())) db.unsynced = false;
        return true;
    }

    if (full_sync) db.step(db.sync_full.get());
    bool ok = db.step(db.begin.get());
    // Must come before the loop, or it would delete the values set since the wipe.
    if (ok && cleared_) ok = db.step(db.erase_all.get());
    for (auto it = dirty_.begin(); ok && it != dirty_.end(); ++it) {
        if (it->second) {
            const auto v = values_.find(it->first);
            // A key marked for writing but absent from the map is erased, so the file follows the
            // map in either case.
            ok = v != values_.end() ? db.write_value(it->first, v->second) : db.erase_key(it->first);
        } else {
            ok = db.erase_key(it->first);
        }
    }
    if (ok) ok = db.step(db.commit.get());
    const std::string error = ok ? std::string() : db.last_error;
    const int rc = db.last_rc;
    // There may be nothing to roll back: BEGIN can be what failed, and on errors such as a full
    // disk SQLite may have ended the transaction itself.
    if (!ok && !sqlite3_get_autocommit(db.handle)) db.step(db.rollback.get());
    if (full_sync) db.step(db.sync_normal.get());
    // What went wrong first, not what the clean-up said.
    db.last_error = error;
    // step sets last_rc only on failure, so success has to clear it here, or flush_retrying could
    // later judge by an old code.
    db.last_rc = ok ? SQLITE_OK : rc;

    if (ok) {
        // Only now may the marks go: until COMMIT has succeeded they are the sole record of what
        // the file lacks.
        dirty_.clear();
        cleared_ = false;
        db.unsynced = !full_sync;
        // With the flag, three failed commits and then a good one give two lines, one "cannot
        // write" and one "written again".
        if (db.failing && log_) log_("prefs: " + path_.string() + " written again");
        db.failing = false;
    } else {
        // Keep the changes pending so the next commit tries again.
        if (!db.failing && log_) log_("prefs: cannot write " + path_.string() + ": " + error + "; will retry");
        db.failing = true;
    }
    return ok;
}

// Copies of the entries, sorted by key, so that equal stores give equal lists.
std::vector<PrefEntry> PrefStore::entries() const {
    std::vector<PrefEntry> out;
    out.reserve(values_.size());
    for (const auto& [key, value] : values_) out.push_back(PrefEntry{key, value});
    std::sort(out.begin(), out.end(), [](const PrefEntry& a, const PrefEntry& b) { return a.key < b.key; });
    return out;
}

// The wipe and the new entries go into the same transaction, so the file goes from the old set to
// the new one in a single step. If a key occurs twice, the later entry wins. No result is
// returned; after a failed commit the whole replacement stays pending.
void PrefStore::replace_all(const std::vector<PrefEntry>& entries) {
    delete_all();
    for (const PrefEntry& e : entries) {
        values_.insert_or_assign(e.key, e.value);
        dirty_.insert_or_assign(e.key, true);
    }
    commit();
}

}  // namespace ts
