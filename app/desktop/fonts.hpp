#pragma once
// Text through SDL_ttf (HarfBuzz shaping) from a chain of fonts found at run
// time: each character is drawn by the first font of the chain that has it,
// so one label can mix scripts.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

typedef struct _TTF_Font TTF_Font;

namespace ts {

// A block of text drawn as coverage (0..255 per pixel), top row first.
struct TextBitmap {
    int width = 0, height = 0;
    std::vector<unsigned char> alpha;
    // Where the last line ends (pixels from the block's left and top), for a caret.
    int end_x = 0, end_y = 0, line_height = 0;
};

class FontChain {
public:
    struct Face {
        std::filesystem::path file;
        int index = 0;
        std::string script;    // HarfBuzz script tag, empty = guessed
        std::string language;  // moved to the front (after the first) for this language
    };

    // Reads the chain list and looks each file up under `search_dirs`
    // (recursively). Missing fonts go to `log`; the chain works with the rest.
    // Needs TTF_Init() done.
    FontChain(const std::filesystem::path& list, const std::vector<std::filesystem::path>& search_dirs,
              const std::string& language, std::function<void(const std::string&)> log);
    ~FontChain();
    FontChain(const FontChain&) = delete;
    FontChain& operator=(const FontChain&) = delete;

    const std::vector<Face>& faces() const { return faces_; }
    // The face that draws this character, or -1 when none has it.
    int face_for(char32_t c) const;
    // The characters of `utf8` (spaces and joiners aside) that no face has.
    std::u32string missing(const std::string& utf8) const;

    int measure(const std::string& utf8, int px);
    int line_height(int px);
    // Wrapped to `max_width` pixels (0 = no wrapping) at spaces and between
    // East Asian characters; `align` 0 left, 1 centre, 2 right.
    TextBitmap render(const std::string& utf8, int px, int max_width, int align);

private:
    struct Run {
        int face;
        std::string text;
    };
    std::vector<Run> runs(const std::string& utf8) const;
    TTF_Font* font(int face, int px);
    void draw_line(const std::string& line, int px, TextBitmap& out, int x, int y);

    std::vector<Face> faces_;
    std::vector<TTF_Font*> probes_;  // one per face, for coverage
    std::map<std::pair<int, int>, TTF_Font*> sized_;
    std::function<void(const std::string&)> log_;
};

// UTF-8 to code points; bad bytes become U+FFFD.
std::u32string utf8_to_u32(const std::string& s);
std::string u32_to_utf8(char32_t c);

}  // namespace ts
