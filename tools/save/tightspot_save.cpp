// tightspot-save: lists, exports and imports the game's preference store.

#include "platform/prefs/data_dir.hpp"
#include "platform/prefs/instance_lock.hpp"
#include "platform/prefs/pref_store.hpp"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <limits>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

constexpr const char* usage_text = "usage: tightspot-save [--data-dir DIR] list | export FILE | import [--replace-all] FILE";
constexpr const char* format_name = "tightspot-save";
constexpr int format_version = 1;
// An import waits this long for a lock a backup tool holds on the store.
constexpr double import_wait_seconds = 5.0;

// Exit code 2 means the command line was wrong; fail() returns 1 for a well-formed command that
// could not be carried out. Scripts can tell the two apart.
int usage_error(const std::string& problem) {
    std::cerr << "tightspot-save: " << problem << "\n" << usage_text << "\n";
    return 2;
}

int fail(const std::string& message) {
    std::cerr << "tightspot-save: " << message << "\n";
    return 1;
}

std::string entry_count(size_t n) { return std::to_string(n) + (n == 1 ? " entry" : " entries"); }

// Length of the well-formed UTF-8 sequence at `at` (RFC 3629: no overlong
// forms, no surrogates, nothing past U+10FFFF), or 0.
size_t utf8_length(std::string_view s, size_t at) {
    // char may be signed, so bytes are compared as unsigned; otherwise 0xe2 would be negative and
    // count as ASCII.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b = byte(at);
    if (b < 0x80) return 1;
    size_t n;
    unsigned char lo = 0x80, hi = 0xbf;  // allowed range of the second byte
    // 0xc0 and 0xc1 are left out because they could only start overlong forms of ASCII. They fall
    // through to the final else and give 0, as does a stray continuation byte.
    if (b >= 0xc2 && b <= 0xdf) n = 2;
    else if (b >= 0xe0 && b <= 0xef) {
        n = 3;
        // Only the second byte needs a narrowed range. After e0, anything below a0 would be
        // overlong; after ed, a0 and up would encode surrogates (ed a0 80 is U+D800). Likewise f0
        // needs at least 90, and f4 at most 8f, since f4 90 80 80 would be U+110000.
        if (b == 0xe0) lo = 0xa0;
        if (b == 0xed) hi = 0x9f;
    } else if (b >= 0xf0 && b <= 0xf4) {
        n = 4;
        if (b == 0xf0) lo = 0x90;
        if (b == 0xf4) hi = 0x8f;
    } else {
        return 0;
    }
    // Must come before the continuation bytes are read, as a string may end in the middle of a
    // sequence.
    if (at + n > s.size()) return 0;
    if (byte(at + 1) < lo || byte(at + 1) > hi) return 0;
    for (size_t i = 2; i < n; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xbf) return 0;
    return n;
}

bool valid_utf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const size_t n = utf8_length(s, i);
        if (n == 0) return false;
        // n is at least 1 here, so the loop always moves forward and lands on the start of the
        // next sequence.
        i += n;
    }
    return true;
}

std::string to_hex(std::string_view s) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const char c : s) {
        // The cast comes before the shift because a negative char would give a negative index into
        // digits.
        out += digits[static_cast<unsigned char>(c) >> 4];
        out += digits[static_cast<unsigned char>(c) & 15];
    }
    return out;
}

// Reverses to_hex and also takes capital digits. An empty string decodes to no bytes and succeeds.
// On false, out may hold the bytes decoded so far. hex and out must be different strings, since
// out is cleared before hex is read.
bool from_hex(const std::string& hex, std::string& out) {
    auto value = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // An even length also keeps hex[i + 1] inside the string in the loop below.
    if (hex.size() % 2) return false;
    out.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int h = value(hex[i]), l = value(hex[i + 1]);
        if (h < 0 || l < 0) return false;
        // For "c3" this is 12 * 16 + 3 = 195, the byte 0xc3.
        out += static_cast<char>(h * 16 + l);
    }
    return true;
}

// Keeps one entry per line whatever the key or value holds; bytes that are
// not UTF-8 text show as \xNN.
std::string escaped(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            const size_t n = utf8_length(s, i);
            if (n == 0) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(c));
                out += buf;
            } else {
                out.append(s.substr(i, n));
                // The loop's own ++i supplies the last step: a three-byte sequence adds 2 here and
                // 1 there.
                i += n - 1;
            }
            continue;
        }
        switch (c) {
            // Backslash is doubled so that the two characters \n in a value show as \\n and cannot
            // be mistaken for a real newline.
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            // list() separates its columns with tabs, so a raw tab in a key would shift the
            // columns.
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(c));
                    out += buf;
                } else {
                    out += c;
                }
        }
    }
    return out;
}

std::string shortest(float f) {
    char buf[64];
    // to_chars without a precision writes the fewest digits that read back as the same float,
    // whatever the locale. It adds no terminating NUL, so the string is built from the end pointer
    // it returns.
    const auto r = std::to_chars(buf, buf + sizeof buf, f);
    return std::string(buf, r.ptr);
}

// Compares bits rather than values because 0.0 == -0.0 is true, and the sign of zero has to
// survive an export.
bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// JSON has no NaN or infinity, so those travel as strings.
Json float_to_json(float f) {
    // Every NaN becomes the same string, so its sign and payload are not kept.
    if (std::isnan(f)) return "nan";
    if (std::isinf(f)) return f > 0 ? "inf" : "-inf";
    // The shortest digits read best; fall back to the exact double when they
    // would not come back as the same float.
    const std::string digits = shortest(f);
    double d = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), d);
    // For 0.1f the digits are "0.1", which as a double casts back to the same float, so the file
    // shows 0.1 instead of 0.10000000149011612. The fallback writes the float's exact value, which
    // always casts back unchanged.
    if (!same_bits(static_cast<float>(d), f)) d = static_cast<double>(f);
    return d;
}

std::string value_text(const ts::PrefValue& v) {
    if (const int* i = std::get_if<int>(&v)) return std::to_string(*i);
    if (const float* f = std::get_if<float>(&v)) return shortest(*f);
    return escaped(std::get<std::string>(v));
}

// Messages go to stderr so that they stay out of the listing on stdout.
void log_line(const std::string& line) { std::cerr << line << "\n"; }

// Reading changes nothing on disk: a missing store stays missing, and a
// read-only folder is fine.
std::unique_ptr<ts::PrefStore> read_store(const fs::path& data_dir) {
    const fs::path file = ts::PrefStore::file_in(data_dir);
    std::error_code ec;
    if (!fs::exists(file, ec)) return std::make_unique<ts::PrefStore>();
    return ts::PrefStore::open_read_only(file, log_line);
}

int list(const ts::PrefStore& store) {
    for (const ts::PrefEntry& e : store.entries())
        std::cout << escaped(e.key) << '\t' << ts::kind_name(ts::kind_of(e.value)) << '\t' << value_text(e.value) << '\n';
    return 0;
}

// Syncs a folder, so a file just made or renamed in it stays after a crash.
void sync_folder(const fs::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Why `file` must not be written over, or empty: the store and the files
// SQLite and the game keep beside it, and anything there that is not a
// plain file (a device, a FIFO, a folder, a link).
std::string refuse_target(const fs::path& data_dir, const fs::path& file) {
    const fs::path store = ts::PrefStore::file_in(data_dir);
    std::vector<fs::path> kept = {store, ts::InstanceLock::file_in(data_dir)};
    for (const char* suffix : {"-wal", "-shm", "-journal"}) kept.push_back(store.string() + suffix);
    std::error_code ec;
    const fs::path target = fs::weakly_canonical(fs::absolute(file, ec), ec);
    struct stat target_st {};
    const bool exists = ::lstat(file.c_str(), &target_st) == 0;
    for (const fs::path& k : kept) {
        struct stat st {};
        const bool same_file = exists && ::stat(k.c_str(), &st) == 0 && st.st_dev == target_st.st_dev &&
                               st.st_ino == target_st.st_ino;
        if (same_file || (!target.empty() && target == fs::weakly_canonical(fs::absolute(k, ec), ec)))
            return file.string() + (k == store                             ? " is the game's store"
                                    : k == ts::InstanceLock::file_in(data_dir) ? " is the game's lock file"
                                                                               : " is a file SQLite keeps beside the store") +
                   "; export to another file";
    }
    if (!exists || S_ISREG(target_st.st_mode)) return {};
    const char* what = S_ISLNK(target_st.st_mode)    ? "a symbolic link"
                       : S_ISDIR(target_st.st_mode)  ? "a directory"
                       : S_ISFIFO(target_st.st_mode) ? "a FIFO"
                       : S_ISSOCK(target_st.st_mode) ? "a socket"
                       : S_ISCHR(target_st.st_mode) || S_ISBLK(target_st.st_mode) ? "a device"
                                                                                   : "not a regular file";
    return file.string() + " is " + what + ", not a regular file; export to a file";
}

// Writes beside the target and renames, so a crash leaves the old file or the
// new one. The temporary file is new (O_EXCL) and no link (O_NOFOLLOW): a name
// planted there cannot send the text elsewhere.
bool write_whole_file(const fs::path& file, const std::string& text, std::string& error) {
    const fs::path folder = file.parent_path();
    fs::path temp;
    int fd = -1;
    for (int n = 0; fd < 0 && n < 100; ++n) {
        temp = folder / ("." + file.filename().string() + ".tmp" + (n ? "-" + std::to_string(n) : ""));
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        error = "cannot create " + temp.string() + ": " + std::strerror(errno);
        return false;
    }
    bool ok = ts::write_all_synced(fd, text);
    if (!ok) error = "cannot write " + temp.string() + ": " + std::strerror(errno);
    if (ok && std::rename(temp.c_str(), file.c_str()) != 0) {
        ok = false;
        error = "cannot rename " + temp.string() + " to " + file.string() + ": " + std::strerror(errno);
    }
    if (!ok) ::unlink(temp.c_str());
    else sync_folder(folder);
    return ok;
}

// The export format: every entry, whatever bytes it holds.
bool export_text(const std::vector<ts::PrefEntry>& all, std::string& text) {
    Json entries = Json::array();
    for (const ts::PrefEntry& e : all) {
        // JSON text is UTF-8; other bytes travel as hex, so they come back the same.
        Json entry = valid_utf8(e.key) ? Json{{"key", e.key}} : Json{{"key_hex", to_hex(e.key)}};
        entry["type"] = ts::kind_name(ts::kind_of(e.value));
        if (const int* i = std::get_if<int>(&e.value)) {
            entry["value"] = *i;
        } else if (const float* f = std::get_if<float>(&e.value)) {
            entry["value"] = float_to_json(*f);
        } else {
            const std::string& t = std::get<std::string>(e.value);
            if (valid_utf8(t)) entry["value"] = t;
            else entry["value_hex"] = to_hex(t);
        }
        entries.push_back(std::move(entry));
    }
    const Json doc{{"format", format_name}, {"version", format_version}, {"entries", std::move(entries)}};
    try {
        text = doc.dump(2) + "\n";
    } catch (const Json::type_error&) {
        return false;
    }
    return true;
}

int export_to(const ts::PrefStore& store, const fs::path& file) {
    const std::vector<ts::PrefEntry> all = store.entries();
    std::string text;
    if (!export_text(all, text)) return fail("cannot export: a key or value is not valid UTF-8 text");
    std::string error;
    if (!write_whole_file(file, text, error)) return fail(error);
    std::cout << "exported " << entry_count(all.size()) << " to " << file.string() << "\n";
    return 0;
}

// Checks one entry; returns what is wrong with it, or an empty string.
std::string check_entry(const Json& e, ts::PrefValue& out) {
    if (!e.is_object()) return std::string("is a ") + e.type_name() + ", not an object";
    const auto type_it = e.find("type");
    if (type_it == e.end()) return "has no type";
    if (!type_it->is_string()) return "type is not a string";
    const std::string& type = type_it->get_ref<const std::string&>();
    const auto value_it = e.find("value");
    const auto hex_it = e.find("value_hex");
    if (value_it != e.end() && hex_it != e.end()) return "has both value and value_hex";
    if (hex_it != e.end()) {
        if (type != "string") return "value_hex is only for type string";
        std::string bytes;
        // The type test runs first because get<std::string> throws on any other JSON type.
        if (!hex_it->is_string() || !from_hex(hex_it->get<std::string>(), bytes)) return "value_hex is not hex digits";
        out = std::move(bytes);
        return {};
    }
    if (value_it == e.end()) return "has no value";
    const Json& v = *value_it;

    if (type == "int") {
        constexpr double lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
        // Has to come before is_number_integer, which is also true for unsigned numbers. Read as
        // int64, 18446744073709551615 would turn into -1 and pass the range check.
        if (v.is_number_unsigned()) {
            if (v.get<std::uint64_t>() > static_cast<std::uint64_t>(hi)) return "int value " + v.dump() + " is out of range";
            out = static_cast<int>(v.get<std::uint64_t>());
        } else if (v.is_number_integer()) {
            const std::int64_t i = v.get<std::int64_t>();
            if (i < lo || i > hi) return "int value " + v.dump() + " is out of range";
            out = static_cast<int>(i);
        } else if (v.is_number_float()) {
            // Numbers written with a fraction or exponent arrive here, as do integers too big for
            // 64 bits. 1e3 is accepted as 1000 and 1.5 is refused. The range check precedes the
            // cast because casting an out-of-range double to int is undefined.
            const double d = v.get<double>();
            if (std::floor(d) != d) return "int value " + v.dump() + " is not a whole number";
            if (d < lo || d > hi) return "int value " + v.dump() + " is out of range";
            out = static_cast<int>(d);
        } else {
            return std::string("type int needs a number, got a ") + v.type_name();
        }
    } else if (type == "float") {
        if (v.is_number()) {
            const double d = v.get<double>();
            // From here on a double rounds to infinity as a float.
            if (std::fabs(d) >= 0x1.ffffffp127)
                return "float value " + v.dump() + " is out of range";
            out = static_cast<float>(d);
        } else if (v.is_string() && (v == "nan" || v == "inf" || v == "-inf")) {
            const float inf = std::numeric_limits<float>::infinity();
            out = v == "nan" ? std::numeric_limits<float>::quiet_NaN() : v == "inf" ? inf : -inf;
        } else {
            return std::string("type float needs a number, got a ") + v.type_name();
        }
    } else if (type == "string") {
        if (!v.is_string()) return std::string("type string needs a string, got a ") + v.type_name();
        out = v.get<std::string>();
    } else {
        return "unknown type " + type_it->dump();
    }
    return {};
}

// Reads and checks the whole file; any problem is reported and nothing is returned.
bool read_save(const fs::path& file, std::vector<ts::PrefEntry>& out, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read " + file.string() + ": " + std::strerror(errno);
        return false;
    }
    // JSON lets a name come twice in one object and keeps the last; a save
    // file that does has been edited by hand or cut together, and which of
    // the two was meant is a guess. Noted here, told below with its entry.
    struct Level {
        bool object;
        std::set<std::string> names;
        std::string name;  // the member being read
        size_t index = 0;  // the element being read
    };
    std::vector<Level> levels;
    std::string twice;                     // the first name seen twice
    std::vector<Level> twice_at;           // where
    auto note = [&](int, Json::parse_event_t event, Json& parsed) {
        using E = Json::parse_event_t;
        const bool ends = event == E::object_end || event == E::array_end;
        if (event == E::object_start || event == E::array_start) levels.push_back(Level{event == E::object_start, {}, {}});
        if (event == E::key && !levels.empty()) {
            Level& l = levels.back();
            l.name = parsed.get<std::string>();
            if (!l.names.insert(l.name).second && twice.empty()) {
                twice = l.name;
                twice_at = levels;
            }
        }
        if (ends && !levels.empty()) levels.pop_back();
        if ((ends || event == E::value) && !levels.empty() && !levels.back().object) ++levels.back().index;
        return true;
    };
    Json doc;
    try {
        doc = Json::parse(in, note);
    } catch (const Json::exception& e) {
        // Parse errors, and numbers too big for a double (1e999).
        std::string what = e.what();
        // The library's own tag says nothing to a player.
        if (const auto end = what.find("] "); what.rfind("[json.exception", 0) == 0 && end != std::string::npos)
            what.erase(0, end + 2);
        error = file.string() + " is not valid JSON: " + what;
        return false;
    }
    const std::string where = file.string() + ": ";
    if (!twice.empty()) {
        // Inside an entry: name it as every other problem with an entry is named.
        const bool in_entry = twice_at.size() == 3 && twice_at[0].name == "entries" && !twice_at[1].object;
        if (!in_entry) {
            error = where + "\"" + twice + "\" appears twice" +
                    (twice_at.size() > 1 ? " in one object" : "") + "; keep one";
            return false;
        }
        const size_t i = twice_at[1].index;
        const Json& e = doc["entries"][i];
        const char* field = e.contains("key") ? "key" : e.contains("key_hex") ? "key_hex" : nullptr;
        error = where + "entry " + std::to_string(i) + (field ? std::string(" (") + field + " " + e[field].dump() + ")" : "") +
                ": has \"" + twice + "\" twice; keep one";
        return false;
    }
    if (!doc.is_object() || doc.value("format", Json()) != format_name) {
        error = where + "not a " + std::string(format_name) + " file (no \"format\": \"" + format_name + "\")";
        return false;
    }
    const auto version = doc.find("version");
    if (version == doc.end() || !version->is_number_integer() || *version != format_version) {
        error = where + "unsupported version " + (version == doc.end() ? std::string("(none)") : version->dump());
        return false;
    }
    const auto entries = doc.find("entries");
    if (entries == doc.end() || !entries->is_array()) {
        error = where + "\"entries\" is missing or not a list";
        return false;
    }

    std::unordered_map<std::string, size_t> seen;
    for (size_t i = 0; i < entries->size(); ++i) {
        const Json& e = (*entries)[i];
        const std::string entry = where + "entry " + std::to_string(i);
        const bool has_key = e.is_object() && e.contains("key"), has_hex = e.is_object() && e.contains("key_hex");
        if (!has_key && !has_hex) {
            error = entry + ": " + (e.is_object() ? std::string("has no key") : std::string("is not an object"));
            return false;
        }
        if (has_key && has_hex) {
            error = entry + ": has both key and key_hex";
            return false;
        }
        const Json& key = has_key ? e["key"] : e["key_hex"];
        const char* field = has_key ? "key" : "key_hex";
        if (!key.is_string()) {
            error = entry + ": " + field + " is a " + key.type_name() + ", not a string";
            return false;
        }
        std::string name = key.get<std::string>();
        if (has_hex && !from_hex(key.get<std::string>(), name)) {
            error = entry + ": key_hex is not hex digits";
            return false;
        }
        const std::string named = entry + " (" + field + " " + key.dump() + "): ";
        // The game never writes such keys, and lookups by name could not tell them apart.
        if (name.empty()) {
            error = named + "the key is empty";
            return false;
        }
        if (name.find('\0') != std::string::npos) {
            error = named + "the key holds a NUL byte";
            return false;
        }
        ts::PrefValue value;
        if (std::string problem = check_entry(e, value); !problem.empty()) {
            error = named + problem;
            return false;
        }
        const auto [first, fresh] = seen.emplace(name, i);
        if (!fresh) {
            error = named + "duplicate of entry " + std::to_string(first->second);
            return false;
        }
        out.push_back(ts::PrefEntry{std::move(name), std::move(value)});
    }
    return true;
}

std::string timestamp_now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
    return buf;
}

// Writes `text` to a new file named `base` + `ending` (with -1, -2 ... when
// that is taken), synced with its folder; the path, or empty with `error` set.
fs::path write_new_file(const std::string& base, const std::string& ending, const std::string& text, std::string& error) {
    for (int n = 0; n < 100; ++n) {
        const fs::path file = base + (n ? "-" + std::to_string(n) : "") + ending;
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0 || !ts::write_all_synced(fd, text)) {
            error = "cannot write " + file.string() + ": " + std::strerror(errno);
            if (fd >= 0) ::unlink(file.c_str());
            return {};
        }
        sync_folder(file.parent_path());
        return file;
    }
    error = "cannot find a free name for " + base + ending;
    return {};
}

int import_from(const fs::path& data_dir, const fs::path& file, bool replace_all) {
    std::vector<ts::PrefEntry> entries;
    std::string error;
    if (!read_save(file, entries, error)) return fail(error);

    // A running game would write its own copy of the save over the import.
    std::string lock_error;
    const auto lock = ts::InstanceLock::acquire(data_dir, lock_error);
    if (!lock) return fail("cannot import: " + lock_error);

    auto store = ts::PrefStore::open(ts::PrefStore::file_in(data_dir), log_line);
    const std::vector<ts::PrefEntry> before = store->entries();
    // An empty list is more often a slip than a wish.
    if (entries.empty() && !before.empty() && !replace_all)
        return fail(file.string() + " has no entries, so importing it would empty the saved game of its " +
                    entry_count(before.size()) + "; give --replace-all to do that");

    // The save that is replaced is kept, in the format that imports it back.
    if (!before.empty()) {
        std::string text;
        if (!export_text(before, text)) return fail("cannot keep a copy of the saved game; nothing imported");
        const fs::path copy = write_new_file(store->path().string() + ".before-import-" + timestamp_now(), ".json", text, error);
        if (copy.empty()) return fail("cannot keep a copy of the saved game: " + error + "; nothing imported");
        std::cout << "kept the saved game of " << entry_count(before.size()) << " in " << copy.string() << "\n";
    }
    store->replace_all(entries);
    if (!store->flush_retrying(import_wait_seconds))
        return fail(store->unsaved_summary() + "; nothing imported");
    std::cout << "imported " << entry_count(entries.size()) << " into " << store->path().string() << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path data_dir;
    bool have_dir = false;
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Options come before the command; after it every word is an operand.
        if (words.empty() && a == "--data-dir") {
            if (i + 1 >= argc) return usage_error("--data-dir needs a folder");
            data_dir = argv[++i];
            have_dir = true;
        } else if (words.empty() && a.rfind("--data-dir=", 0) == 0) {
            data_dir = a.substr(11);
            have_dir = true;
        } else if (words.empty() && (a == "-h" || a == "--help")) {
            std::cout << usage_text << "\n";
            return 0;
        } else if (words.empty() && a.size() > 1 && a[0] == '-') {
            return usage_error("unknown option " + a);
        } else {
            words.push_back(a);
        }
    }
    if (have_dir && data_dir.empty()) return usage_error("--data-dir needs a folder");
    if (words.empty()) return usage_error("no command given");

    const std::string& command = words[0];
    // import's one option comes before its FILE.
    const bool replace_all = command == "import" && words.size() > 1 && words[1] == "--replace-all";
    if (replace_all) words.erase(words.begin() + 1);
    const size_t operands = command == "list" ? 0 : (command == "export" || command == "import") ? 1 : 2;
    if (operands == 2) return usage_error("unknown command " + command);
    if (words.size() - 1 < operands) return usage_error(command + " needs a FILE");
    if (words.size() - 1 > operands) return usage_error("unexpected argument " + words[operands + 1]);

    if (!have_dir) {
        data_dir = ts::default_data_dir();
        if (data_dir.empty()) return usage_error("no data folder: neither XDG_DATA_HOME nor HOME is set; give --data-dir");
    }

    try {
        if (command == "import") return import_from(data_dir, words[1], replace_all);
        if (command == "export")
            if (std::string why = refuse_target(data_dir, words[1]); !why.empty()) return fail("cannot export: " + why);
        const auto store = read_store(data_dir);
        if (command == "list") return list(*store);
        return export_to(*store, words[1]);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}
