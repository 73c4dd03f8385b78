// font.cpp: the layer's one proportional font, through FreeType.  Owns the
// FreeType library, the regular and bold faces (Liberation Sans, else DejaVu
// Sans, found under the host's font directories at first use) and a cache of
// rendered glyphs.  Glyphs are hinted for crisp one-bit rendering, as the
// bitmap fonts of Windows 95 looked; text is single-byte Windows-1252.
#include "gdi.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace w95::gdi {

namespace {

namespace fs = std::filesystem;

// Exit code when no usable font is installed (as for a machine that cannot
// be loaded).
constexpr int kNoFontExitCode = 70;
constexpr int kSmallestEm = 1;
constexpr int kLargestEm = 256;

// Unicode of the Windows-1252 bytes 0x80..0x9F (0 where the code page has
// no character).
constexpr char16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char32_t to_unicode(unsigned char c) {
    if (c >= 0x80 && c < 0xA0)
        return kHighControls[c - 0x80];
    return c;
}

struct FontFiles {
    std::string regular;
    std::string bold;
};

// The first font family of the list with a regular face installed.
FontFiles find_font_files() {
    struct Family {
        const char* regular;
        const char* bold;
    };
    const Family families[] = {{"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf"},
                               {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}};
    const char* roots[] = {"/usr/share/fonts", "/usr/local/share/fonts"};
    std::vector<fs::path> files;
    for (const char* root : roots) {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(root, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_regular_file(ec))
                files.push_back(it->path());
        }
    }
    auto find = [&](const char* name) -> std::string {
        for (const fs::path& file : files)
            if (file.filename() == name)
                return file.string();
        return {};
    };
    for (const Family& family : families) {
        FontFiles found{find(family.regular), find(family.bold)};
        if (!found.regular.empty()) {
            if (found.bold.empty())
                found.bold = found.regular;
            return found;
        }
    }
    std::fprintf(stderr,
                 "w95: no font for drawing text: install the Debian package fonts-liberation2 "
                 "(Liberation Sans) or fonts-dejavu-core (DejaVu Sans); looked under "
                 "/usr/share/fonts and /usr/local/share/fonts\n");
    std::exit(kNoFontExitCode);
}

struct Glyph {
    int advance = 0;
    int left = 0; // ink origin relative to the pen position
    int top = 0;  // rows of ink above the baseline
    int width = 0;
    int rows = 0;
    std::vector<uint8_t> ink; // width * rows, 1 where the glyph has ink
};

class FontEngine {
  public:
    static FontEngine& get() {
        static FontEngine engine;
        return engine;
    }

    const Glyph& glyph(bool bold, int em, unsigned char c) {
        const int key = ((bold ? 1 : 0) << 24) | (em << 8) | c;
        auto it = glyphs_.find(key);
        if (it != glyphs_.end())
            return it->second;
        return glyphs_.emplace(key, render(bold, em, c)).first->second;
    }

    const FontMetrics& metrics(bool bold, int em) {
        const int key = ((bold ? 1 : 0) << 24) | em;
        auto it = metrics_.find(key);
        if (it != metrics_.end())
            return it->second;
        return metrics_.emplace(key, measure(bold, em)).first->second;
    }

    // The em size whose cell (ascent plus descent) is `cell` pixels.
    int em_for_cell(bool bold, int cell) {
        FT_Face face = faces_[bold ? 1 : 0];
        const auto [ascent, descent] = design_extent(face);
        const double em = double(cell) * face->units_per_EM / std::max(1, ascent + descent);
        return std::clamp(static_cast<int>(std::lround(em)), kSmallestEm, kLargestEm);
    }

  private:
    FontEngine() {
        const FontFiles files = find_font_files();
        if (FT_Init_FreeType(&library_) != 0) {
            std::fprintf(stderr, "w95: FreeType could not be started\n");
            std::exit(kNoFontExitCode);
        }
        const std::string paths[2] = {files.regular, files.bold};
        for (int i = 0; i < 2; ++i) {
            if (FT_New_Face(library_, paths[i].c_str(), 0, &faces_[i]) != 0 ||
                !FT_IS_SCALABLE(faces_[i])) {
                std::fprintf(stderr, "w95: the font %s cannot be read\n", paths[i].c_str());
                std::exit(kNoFontExitCode);
            }
            FT_Select_Charmap(faces_[i], FT_ENCODING_UNICODE);
        }
    }

    // The face's ascent and descent in font units, as Windows takes them
    // (the OS/2 table's Windows values, else the horizontal header's).
    static std::pair<int, int> design_extent(FT_Face face) {
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        if (os2 && os2->usWinAscent + os2->usWinDescent > 0)
            return {os2->usWinAscent, os2->usWinDescent};
        return {face->ascender, -face->descender};
    }

    void set_size(FT_Face face, int em) { FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(em)); }

    static int scale_up(long units, int em, int units_per_em) {
        return static_cast<int>((int64_t(units) * em + units_per_em - 1) / units_per_em);
    }

    FontMetrics measure(bool bold, int em) {
        FT_Face face = faces_[bold ? 1 : 0];
        const auto [ascent, descent] = design_extent(face);
        const int upem = face->units_per_EM;
        FontMetrics m;
        m.ascent = scale_up(ascent, em, upem);
        m.descent = scale_up(descent, em, upem);
        m.height = m.ascent + m.descent;
        m.internal_leading = std::max(0, m.height - em);
        const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
        if (hhea) {
            const long gap =
                hhea->Line_Gap - ((ascent + descent) - (hhea->Ascender - hhea->Descender));
            m.external_leading = gap > 0 ? static_cast<int>(int64_t(gap) * em / upem) : 0;
        }
        // Widths as the hinted glyphs have them, which is what text uses.
        int widest = 0;
        for (int c = 0x20; c < 0x7F; ++c)
            widest = std::max(widest, glyph(bold, em, static_cast<unsigned char>(c)).advance);
        m.max_width = widest;
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        m.average_width =
            os2 && os2->xAvgCharWidth > 0
                ? static_cast<int>((int64_t(os2->xAvgCharWidth) * em + upem / 2) / upem)
                : glyph(bold, em, 'x').advance;
        return m;
    }

    Glyph render(bool bold, int em, unsigned char c) {
        Glyph g;
        const char32_t code = to_unicode(c);
        if (code < 0x20 || code == 0x7F || code == 0)
            return g; // control characters take no room and leave no ink
        FT_Face face = faces_[bold ? 1 : 0];
        set_size(face, em);
        const FT_UInt index = FT_Get_Char_Index(face, code);
        // Regular glyphs follow the font's own hints, which keep them narrow:
        // the 8-point face then has the 6 x 13 dialog base units that the
        // templates were laid out for.  Bold ones use FreeType's own hinter,
        // which keeps their thick stems even.
        const FT_Int32 hinting =
            bold ? FT_LOAD_TARGET_MONO | FT_LOAD_FORCE_AUTOHINT : FT_LOAD_TARGET_MONO;
        if (FT_Load_Glyph(face, index, hinting) != 0 ||
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) != 0)
            return g;
        const FT_GlyphSlot slot = face->glyph;
        g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        const FT_Bitmap& bitmap = slot->bitmap;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO || !bitmap.buffer)
            return g;
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = static_cast<int>(bitmap.width);
        g.rows = static_cast<int>(bitmap.rows);
        g.ink.resize(size_t(g.width) * g.rows);
        for (int y = 0; y < g.rows; ++y) {
            const unsigned char* row = bitmap.buffer + ptrdiff_t(y) * bitmap.pitch;
            for (int x = 0; x < g.width; ++x)
                g.ink[size_t(y) * g.width + x] = (row[x / 8] >> (7 - x % 8)) & 1;
        }
        return g;
    }

    FT_Library library_ = nullptr;
    FT_Face faces_[2] = {nullptr, nullptr};
    std::map<int, Glyph> glyphs_;
    std::map<int, FontMetrics> metrics_;
};

} // namespace

Font resolve_font(const LOGFONTA& logfont) {
    Font font;
    font.logfont = logfont;
    font.bold = logfont.lfWeight >= FW_SEMIBOLD;
    font.underline = logfont.lfUnderline != 0;
    // The 8-point size at 96 dots per inch when the height is left open.
    constexpr int kDefaultEm = 11;
    const int64_t height = logfont.lfHeight;
    if (height < 0)
        font.em = static_cast<int>(std::clamp<int64_t>(-height, kSmallestEm, kLargestEm));
    else if (height > 0)
        font.em = FontEngine::get().em_for_cell(
            font.bold, static_cast<int>(std::min<int64_t>(height, 4 * kLargestEm)));
    else
        font.em = kDefaultEm;
    return font;
}

FontMetrics font_metrics(const Font& font) {
    return FontEngine::get().metrics(font.bold, font.em);
}

int char_width(const Font& font, unsigned char c) {
    return FontEngine::get().glyph(font.bold, font.em, c).advance;
}

int text_width(const Font& font, std::string_view text) {
    int width = 0;
    for (char c : text)
        width += char_width(font, static_cast<unsigned char>(c));
    return width;
}

void draw_glyphs(DeviceContext& dc, const Font& font, int x, int y, std::string_view text,
                 Pixel pixel, const RECT& clip) {
    FontEngine& engine = FontEngine::get();
    const FontMetrics& m = engine.metrics(font.bold, font.em);
    const RECT limit = intersect(clip, device_clip(dc));
    if (is_empty(limit))
        return;
    Surface& s = *dc.surface;
    const int baseline = y + m.ascent;
    int pen = x;
    for (char c : text) {
        const Glyph& g = engine.glyph(font.bold, font.em, static_cast<unsigned char>(c));
        for (int row = 0; row < g.rows; ++row) {
            const int py = baseline - g.top + row;
            if (py < limit.top || py >= limit.bottom)
                continue;
            for (int col = 0; col < g.width; ++col) {
                const int px = pen + g.left + col;
                if (px >= limit.left && px < limit.right && g.ink[size_t(row) * g.width + col])
                    s.pixels[size_t(py) * s.width + px] = pixel;
            }
        }
        pen += g.advance;
    }
    if (font.underline)
        fill_device_rect(dc, {x, baseline + 1, pen, baseline + 2}, limit, pixel);
}

} // namespace w95::gdi
