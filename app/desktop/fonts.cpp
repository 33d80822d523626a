/*
 * Turns UTF-8 text into coverage bitmaps using an ordered list of fonts. The constructor reads the
 * list, finds the files and fixes the order of the faces. After that a string is split into runs
 * that share a face, and measuring and drawing both work on those runs, so wrapping and pixels
 * follow the same split. Coverage is answered by one small probe font per face, while drawing uses
 * fonts opened per face and pixel size and kept for the life of the chain. The destructor closes
 * both kinds, so SDL_ttf must still be initialised when it runs.
 */
#include "app/desktop/fonts.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <unordered_map>

namespace ts {

// Walks the bytes one sequence at a time; bad input costs a replacement character and never stops
// the decoding.
std::u32string utf8_to_u32(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The top bits of the lead byte give the length: 0xC3 >> 5 is 6, so two bytes. A stray
        // continuation byte such as 0x80 matches no case and gives 0.
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // The second test catches a sequence cut off by the end of the string, which the loop
        // below would otherwise read past.
        if (n == 0 || i + static_cast<size_t>(n) > s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // Keeps the payload bits of the lead byte; each further byte adds six. C3 A9 starts as 3,
        // then (3 << 6) | 0x29 gives 0xE9.
        char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        bool ok = true;
        for (int k = 1; k < n; ++k) {
            const unsigned char d = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((d >> 6) != 2) ok = false;
            cp = (cp << 6) | (d & 0x3F);
        }
        out.push_back(ok ? cp : 0xFFFD);
        // After a bad sequence only its lead byte is skipped, so a good character right behind it
        // survives: C3 41 gives U+FFFD and then A.
        i += ok ? static_cast<size_t>(n) : 1;
    }
    return out;
}

// Expects a code point up to 0x10FFFF. The lead byte carries the high bits and the rest follow six
// at a time: U+20AC becomes E2 82 AC.
std::string u32_to_utf8(char32_t c) {
    std::string o;
    if (c < 0x80) {
        o += static_cast<char>(c);
    } else if (c < 0x800) {
        o += static_cast<char>(0xC0 | (c >> 6));
        o += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        o += static_cast<char>(0xE0 | (c >> 12));
        o += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        o += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        o += static_cast<char>(0xF0 | (c >> 18));
        o += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        o += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        o += static_cast<char>(0x80 | (c & 0x3F));
    }
    return o;
}

namespace {

// Characters that take the font of the text around them.
bool neutral(char32_t c) {
    // Besides spaces these are zero-width joiners, combining marks and variation selectors. Put in
    // another face, a mark would be cut off from its base character and could not be shaped with
    // it.
    return c == ' ' || c == 0xA0 || c == 0x3000 || (c >= 0x200B && c <= 0x200D) || (c >= 0x0300 && c <= 0x036F) ||
           (c >= 0xFE00 && c <= 0xFE0F);
}

// Characters that may start a new line without a space before them. Hangul syllables lie outside
// these ranges, so Korean wraps at its spaces.
bool east_asian(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x20000 && c <= 0x2FFFF);
}

constexpr int probe_size = 16;

// Marks a face that would not open, so it is tried (and logged) once.
TTF_Font* failed_probe() {
    // The address of a static object cannot equal that of a real font. It must not reach SDL_ttf,
    // so every use of a probe compares against it first.
    static char mark;
    return reinterpret_cast<TTF_Font*>(&mark);
}

// The coverage probe of a face, opened on first use.
TTF_Font* open_probe(const FontChain::Face& face, TTF_Font*& probe, const std::function<void(const std::string&)>& log) {
    if (!probe) {
        probe = TTF_OpenFontIndex(face.file.c_str(), probe_size, face.index);
        if (!probe) {
            probe = failed_probe();
            if (log) log("font " + face.file.string() + " cannot be opened: " + TTF_GetError());
        }
    }
    return probe == failed_probe() ? nullptr : probe;
}

// A face that would not open provides nothing, so the search simply moves on to the next one.
bool provides(const FontChain::Face& face, TTF_Font*& probe, const std::function<void(const std::string&)>& log, char32_t c) {
    TTF_Font* f = open_probe(face, probe, log);
    return f && TTF_GlyphIsProvided32(f, static_cast<Uint32>(c));
}

}  // namespace

FontChain::FontChain(const std::filesystem::path& list, const std::vector<std::filesystem::path>& search_dirs,
                     const std::string& language, std::function<void(const std::string&)> log)
    : log_(std::move(log)) {
    std::vector<Face> wanted;
    std::ifstream in(list);
    if (!in && log_) log_("font list " + list.string() + " cannot be read; text will not show");
    std::string line;
    while (std::getline(in, line)) {
        // Everything from a hash on is a comment, so a font file name in the list cannot contain
        // one.
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        Face f;
        std::string file, script;
        if (!(words >> file)) continue;
        // The fields after the file name may be left out: the index then stays 0 and the strings
        // empty. A dash holds the script's place when only a language is given.
        words >> f.index >> script >> f.language;
        f.file = file;
        f.script = script == "-" ? std::string() : script;
        wanted.push_back(f);
    }
    // Faces preferred for the player's language go right after the first.
    if (wanted.size() > 1)
        std::stable_partition(wanted.begin() + 1, wanted.end(), [&](const Face& f) { return f.language == language; });

    // Keyed by bare file name. emplace keeps the first path found, so earlier search directories
    // win over later ones.
    std::unordered_map<std::string, std::filesystem::path> found;
    for (const auto& dir : search_dirs) {
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(dir, std::filesystem::directory_options::skip_permission_denied, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_regular_file(ec)) found.emplace(it->path().filename().string(), it->path());
        }
    }
    // Fonts not found are dropped here, so a face number is a position in faces_, not in the list
    // file.
    for (Face f : wanted) {
        auto it = found.find(f.file.string());
        if (it == found.end()) {
            if (log_) log_("font " + f.file.string() + " not found; the characters only it has will not show");
            continue;
        }
        f.file = it->second;
        faces_.push_back(f);
    }
    // Faces open when a character first needs them: most text never gets
    // past the first one, and the large CJK faces cost memory.
    probes_.assign(faces_.size(), nullptr);
}

FontChain::~FontChain() {
    // Fonts that failed to open are stored as null.
    for (auto& [key, f] : sized_)
        if (f) TTF_CloseFont(f);
    for (TTF_Font* f : probes_)
        if (f && f != failed_probe()) TTF_CloseFont(f);
}

int FontChain::face_for(char32_t c) const {
    // Opening a probe changes no answer, only when the work is done.
    auto& probes = const_cast<std::vector<TTF_Font*>&>(probes_);
    for (size_t i = 0; i < faces_.size(); ++i)
        if (provides(faces_[i], probes[i], log_, c)) return static_cast<int>(i);
    return -1;
}

// Characters come back in text order, repeats included.
std::u32string FontChain::missing(const std::string& utf8) const {
    std::u32string out;
    for (char32_t c : utf8_to_u32(utf8))
        if (!neutral(c) && c != '\n' && face_for(c) < 0) out.push_back(c);
    return out;
}

// Splits text into stretches of one face. With a Latin font first, "a 日" gives "a " and "日": the
// space stays with the text before it. A neutral character at the start, or one the current face
// lacks, goes through the normal search.
std::vector<FontChain::Run> FontChain::runs(const std::string& utf8) const {
    std::vector<Run> out;
    for (char32_t c : utf8_to_u32(utf8)) {
        int face = -1;
        if (neutral(c) && !out.empty() && out.back().face >= 0 &&
            provides(faces_[static_cast<size_t>(out.back().face)],
                     const_cast<std::vector<TTF_Font*>&>(probes_)[static_cast<size_t>(out.back().face)], log_, c))
            face = out.back().face;
        else
            face = face_for(c);
        if (face < 0) continue;  // no font has it: leave it out rather than draw boxes
        if (out.empty() || out.back().face != face) out.push_back({face, {}});
        out.back().text += u32_to_utf8(c);
    }
    return out;
}

// The chain keeps ownership, so callers must not close the result. A failed open is cached as null
// and not tried again, and callers have to check for it.
TTF_Font* FontChain::font(int face, int px) {
    auto key = std::make_pair(face, px);
    auto it = sized_.find(key);
    if (it != sized_.end()) return it->second;
    const Face& f = faces_[static_cast<size_t>(face)];
    TTF_Font* font = TTF_OpenFontIndex(f.file.c_str(), px, f.index);
    if (font && !f.script.empty()) TTF_SetFontScriptName(font, f.script.c_str());
    sized_[key] = font;
    return font;
}

// Runs whose font will not open add no width, just as draw_line skips them without moving on.
int FontChain::measure(const std::string& utf8, int px) {
    int total = 0;
    for (const Run& r : runs(utf8)) {
        TTF_Font* f = font(r.face, px);
        int w = 0, h = 0;
        if (f && TTF_SizeUTF8(f, r.text.c_str(), &w, &h) == 0) total += w;
    }
    return total;
}

// The first face sets the spacing for all lines, so mixing scripts does not change it.
int FontChain::line_height(int px) {
    if (faces_.empty()) return px;
    TTF_Font* f = font(0, px);
    return f ? TTF_FontLineSkip(f) : px;
}

void FontChain::draw_line(const std::string& line, int px, TextBitmap& out, int x, int y) {
    TTF_Font* first = faces_.empty() ? nullptr : font(0, px);
    // All runs share the first face's baseline. If its ascent is 20 and another run's is 24, that
    // run starts 4 pixels higher, and rows outside the bitmap are clipped.
    const int baseline = y + (first ? TTF_FontAscent(first) : px);
    for (const Run& r : runs(line)) {
        TTF_Font* f = font(r.face, px);
        if (!f) continue;
        SDL_Surface* s = TTF_RenderUTF8_Blended(f, r.text.c_str(), SDL_Color{255, 255, 255, 255});
        if (!s) continue;
        // In this format the bytes on a little-endian machine are R, G, B, A, so coverage is read
        // at offset 3.
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ABGR8888, 0);
        SDL_FreeSurface(s);
        if (!rgba) continue;
        const int top = baseline - TTF_FontAscent(f);
        for (int row = 0; row < rgba->h; ++row) {
            const int oy = top + row;
            if (oy < 0 || oy >= out.height) continue;
            const auto* src = static_cast<const unsigned char*>(rgba->pixels) + row * rgba->pitch;
            for (int col = 0; col < rgba->w; ++col) {
                const int ox = x + col;
                if (ox < 0 || ox >= out.width) continue;
                unsigned char& d = out.alpha[static_cast<size_t>(oy * out.width + ox)];
                // The larger value wins, so overlapping runs do not erase each other.
                d = std::max(d, src[col * 4 + 3]);
            }
        }
        x += rgba->w;
        SDL_FreeSurface(rgba);
    }
}

TextBitmap FontChain::render(const std::string& utf8, int px, int max_width, int align) {
    px = std::max(px, 1);
    // Break into lines: hard breaks, then greedy wrapping.
    std::vector<std::string> lines;
    std::string paragraph;
    std::istringstream in(utf8);
    while (std::getline(in, paragraph)) {
        if (max_width <= 0) {
            lines.push_back(paragraph);
            continue;
        }
        std::vector<std::string> tokens;
        std::string cur;
        for (char32_t c : utf8_to_u32(paragraph)) {
            // An East Asian character is a token of its own, and a word keeps its trailing space:
            // "go 日本" gives "go ", "日" and "本".
            if (east_asian(c) && !cur.empty()) {
                tokens.push_back(cur);
                cur.clear();
            }
            cur += u32_to_utf8(c);
            if (c == ' ' || east_asian(c)) {
                tokens.push_back(cur);
                cur.clear();
            }
        }
        if (!cur.empty()) tokens.push_back(cur);
        std::string line;
        for (const std::string& t : tokens) {
            std::string candidate = line + t;
            // Trailing spaces do not count towards the width. A single token wider than the limit
            // is left whole, because a break needs something already on the line.
            std::string trimmed = candidate;
            while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
            if (!line.empty() && measure(trimmed, px) > max_width) {
                while (!line.empty() && line.back() == ' ') line.pop_back();
                lines.push_back(line);
                line = t;
            } else {
                line = candidate;
            }
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(line);
    }
    // Empty text still gets one line, which max_element needs and which gives a caret its height.
    if (lines.empty()) lines.emplace_back();

    TextBitmap out;
    out.line_height = line_height(px);
    std::vector<int> widths;
    for (const auto& l : lines) widths.push_back(measure(l, px));
    out.width = std::max(1, *std::max_element(widths.begin(), widths.end()));
    out.height = out.line_height * static_cast<int>(lines.size());
    out.alpha.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0);
    for (size_t i = 0; i < lines.size(); ++i) {
        const int x = align == 1 ? (out.width - widths[i]) / 2 : align == 2 ? out.width - widths[i] : 0;
        draw_line(lines[i], px, out, x, static_cast<int>(i) * out.line_height);
        // Overwritten for each line, so the last one remains.
        out.end_x = x + widths[i];
        out.end_y = static_cast<int>(i) * out.line_height;
    }
    return out;
}

}  // namespace ts
