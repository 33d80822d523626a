/*
 * Decodes an image file once, in the constructor, into a fixed four-byte pixel layout from which
 * single pixels are read by column and row; a failed load leaves a message and no surface, so ok()
 * has to hold before the size or a pixel is asked for.
 */
#pragma once
// A PNG the game wrote, as 8-bit RGBA rows from the top left. Header-only:
// only the window tests link SDL_image.

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>
#include <string>

namespace ts::test {

class Screenshot {
public:
    struct Pixel {
        int r, g, b;
    };

    explicit Screenshot(const std::filesystem::path& file) {
        SDL_Surface* img = IMG_Load(file.c_str());
        if (!img) {
            error_ = file.string() + ": " + IMG_GetError();
            return;
        }
        // On a little-endian machine this format lies in memory as R, G, B, A, the byte order at()
        // relies on.
        s_ = SDL_ConvertSurfaceFormat(img, SDL_PIXELFORMAT_ABGR8888, 0);
        SDL_FreeSurface(img);
        if (!s_) error_ = file.string() + ": " + SDL_GetError();
    }
    ~Screenshot() { SDL_FreeSurface(s_); }
    Screenshot(const Screenshot&) = delete;
    Screenshot& operator=(const Screenshot&) = delete;

    bool ok() const { return s_ != nullptr; }
    const std::string& error() const { return error_; }
    int width() const { return s_->w; }
    int height() const { return s_->h; }
    Pixel at(int x, int y) const {
        // Rows are `pitch` bytes apart, which can be more than width * 4.
        const auto* p = static_cast<const unsigned char*>(s_->pixels) + y * s_->pitch + x * 4;
        return {p[0], p[1], p[2]};
    }

private:
    SDL_Surface* s_ = nullptr;
    std::string error_;
};

}  // namespace ts::test
