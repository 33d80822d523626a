// tightspot-save: lists, exports and imports the game's preference store.

#include "platform/prefs/data_dir.hpp"
#include "platform/prefs/instance_lock.hpp"
#include "platform/prefs/pref_store.hpp"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// Turns the preference store into a tab-separated listing or a JSON document, and loads such a
// document back into the store. Listing and exporting go through a read-only open. Importing
// checks the whole document first, then takes the instance lock, replaces the entries and flushes
// them. Export and import mirror each other: text that is not UTF-8 travels as hex and non-finite
// floats as strings, so a change to one encoding needs the matching change in check_entry or
// read_save. Helpers hand problems back as text, and the top level turns them into exit codes.
constexpr const char* usage_text = "usage: tightspot-save [--data-dir DIR] list | export FILE | import FILE";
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

// Writes beside the target and renames, so a crash leaves the old file or the new one.
bool write_whole_file(const fs::path& file, const std::string& text, std::string& error) {
    fs::path temp = file;
    // The temporary name extends the target's own path, so both are in the same folder and the
    // rename stays within one file system. The process id keeps two exports running at once from
    // sharing a temporary file.
    temp += ".tmp-" + std::to_string(::getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot create " + temp.string() + ": " + std::strerror(errno);
        return false;
    }
    bool ok = ts::write_all_synced(fd, text);
    // The message is built before unlink runs below, because unlink may change errno.
    if (!ok) error = "cannot write " + temp.string() + ": " + std::strerror(errno);
    // The rename happens only after the synced write succeeded, so a partly written file never
    // takes the target's name.
    if (ok && std::rename(temp.c_str(), file.c_str()) != 0) {
        ok = false;
        error = "cannot rename " + temp.string() + " to " + file.string() + ": " + std::strerror(errno);
    }
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

int export_to(const ts::PrefStore& store, const fs::path& file) {
    Json entries = Json::array();
    const std::vector<ts::PrefEntry> all = store.entries();
    for (const ts::PrefEntry& e : all) {
        // JSON text is UTF-8; other bytes travel as hex, so they come back the same.
        Json entry = valid_utf8(e.key) ? Json{{"key", e.key}} : Json{{"key_hex", to_hex(e.key)}};
        entry["type"] = ts::kind_name(ts::kind_of(e.value));
        if (const int* i = std::get_if<int>(&e.value)) {
            entry["value"] = *i;
        } else if (const float* f = std::get_if<float>(&e.value)) {
            entry["value"] = float_to_json(*f);
        } else {
            const std::string& text = std::get<std::string>(e.value);
            if (valid_utf8(text)) entry["value"] = text;
            else entry["value_hex"] = to_hex(text);
        }
        entries.push_back(std::move(entry));
    }
    const Json doc{{"format", format_name}, {"version", format_version}, {"entries", std::move(entries)}};

    std::string text;
    try {
        // dump throws type_error on strings that are not UTF-8. The hex fields above keep such
        // strings out of the document, and the catch turns a remaining one into a normal failure.
        text = doc.dump(2) + "\n";
    } catch (const Json::type_error&) {
        return fail("cannot export: a key or value is not valid UTF-8 text");
    }
    std::string error;
    if (!write_whole_file(file, text, error)) return fail(error);
    std::cout << "exported " << all.size() << " entries to " << file.string() << "\n";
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
    Json doc;
    try {
        doc = Json::parse(in);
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
    // The object test must stay first, since value() throws on anything that is not an object.
    if (!doc.is_object() || doc.value("format", Json()) != format_name) {
        error = where + "not a " + std::string(format_name) + " file (no \"format\": \"" + format_name + "\")";
        return false;
    }
    const auto version = doc.find("version");
    // The version must be written as an integer; 1.0 is refused although it compares equal to 1.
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
        // At this point exactly one of the two fields exists. That matters because operator[] on a
        // const object must not be given a missing key.
        const Json& key = has_key ? e["key"] : e["key_hex"];
        const char* field = has_key ? "key" : "key_hex";
        if (!key.is_string()) {
            error = entry + ": " + field + " is a " + key.type_name() + ", not a string";
            return false;
        }
        std::string name = key.get<std::string>();
        // name starts as the raw hex digits and is overwritten with the decoded bytes. The input
        // is a separate copy, as from_hex requires.
        if (has_hex && !from_hex(key.get<std::string>(), name)) {
            error = entry + ": key_hex is not hex digits";
            return false;
        }
        const std::string named = entry + " (" + field + " " + key.dump() + "): ";
        ts::PrefValue value;
        if (std::string problem = check_entry(e, value); !problem.empty()) {
            error = named + problem;
            return false;
        }
        // Duplicates are judged by decoded bytes, so "key": "a" and "key_hex": "61" collide. The
        // map keeps its own copy of name, which leaves name free to be moved below, and the index
        // of the first use for the message.
        const auto [first, fresh] = seen.emplace(name, i);
        if (!fresh) {
            error = named + "duplicate of entry " + std::to_string(first->second);
            return false;
        }
        out.push_back(ts::PrefEntry{std::move(name), std::move(value)});
    }
    return true;
}

int import_from(const fs::path& data_dir, const fs::path& file) {
    std::vector<ts::PrefEntry> entries;
    std::string error;
    // The file is checked in full before the lock or the store is touched, so a bad file leaves
    // both alone.
    if (!read_save(file, entries, error)) return fail(error);

    // A running game would write its own copy of the save over the import.
    std::string lock_error;
    // Held until the function returns, which covers the flush. It is declared before the store, so
    // the store is destroyed first, while the lock is still held.
    const auto lock = ts::InstanceLock::acquire(data_dir, lock_error);
    if (!lock) return fail("cannot import: " + lock_error);

    auto store = ts::PrefStore::open(ts::PrefStore::file_in(data_dir), log_line);
    store->replace_all(entries);
    // Success is reported only after the flush; until then the new entries have not been confirmed
    // as saved.
    if (!store->flush_retrying(import_wait_seconds))
        return fail(store->unsaved_summary() + "; nothing imported");
    std::cout << "imported " << entries.size() << " entries into " << store->path().string() << "\n";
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
            // 11 is the length of "--data-dir=". An empty remainder is caught after the loop.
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
    // 2 stands for an unknown command, as no command takes two operands. A new command that does
    // would need another marker.
    const size_t operands = command == "list" ? 0 : (command == "export" || command == "import") ? 1 : 2;
    if (operands == 2) return usage_error("unknown command " + command);
    if (words.size() - 1 < operands) return usage_error(command + " needs a FILE");
    if (words.size() - 1 > operands) return usage_error("unexpected argument " + words[operands + 1]);

    // The default folder is looked up only when none was given, so --data-dir works without
    // XDG_DATA_HOME or HOME.
    if (!have_dir) {
        data_dir = ts::default_data_dir();
        if (data_dir.empty()) return usage_error("no data folder: neither XDG_DATA_HOME nor HOME is set; give --data-dir");
    }

    try {
        // import branches off before read_store because it opens the store for writing itself,
        // under the lock.
        if (command == "import") return import_from(data_dir, words[1]);
        const auto store = read_store(data_dir);
        if (command == "list") return list(*store);
        return export_to(*store, words[1]);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}
