// text.cpp: fonts and text on DCs.  CreateFontA/CreateFontIndirectA,
// TextOutA, GetTextMetricsA, GetTextExtentPoint32A and DrawTextA (lines, word
// breaks, alignment, '&' mnemonics), and the dialog-font services of
// surface.h.  Owns the shared dialog fonts.
#include "gdi.h"

#include "../kernel/kernel.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace w95 {

namespace gdi {

// Returns the font selected into the DC, or the stock system font when that handle does not
// resolve to a Font, so callers always get a usable reference; every caller in this file holds the
// GDI lock.
const Font& dc_font(const DeviceContext& dc) {
    if (const Font* font = find_as<Font>(dc.font))
        return *font;
    return *find_as<Font>(stock_object(SYSTEM_FONT));
}

namespace {

// A font handle's font; the system font for NULL or a bad handle.
const Font& font_or_system(HFONT handle) {
    if (const Font* font = find_as<Font>(handle))
        return *font;
    return *find_as<Font>(stock_object(SYSTEM_FONT));
}

// One line of DrawTextA: its characters and which of them are underlined.
struct TextLine {
    std::string text;
    std::vector<bool> underlined;
    // Pixel width of `text`, set by lay_out after wrapping and trimming; slice leaves it 0.
    int width = 0;
};

// Removes mnemonic prefixes: "&x" is x underlined, "&&" is one '&', and a
// lone '&' at the end is dropped.
void strip_prefixes(std::string_view in, std::string& text, std::vector<bool>& underlined) {
    // Appends to `text` and `underlined` in step, one flag per kept character, without clearing
    // them first. Example: "&File" gives "File" with flags 1,0,0,0; "a&&b" gives "a&b" with no
    // flags set.
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '&') {
            if (++i >= in.size())
                break;
            text.push_back(in[i]);
            underlined.push_back(in[i] != '&');
        } else {
            text.push_back(in[i]);
            underlined.push_back(false);
        }
    }
}

// Needs from <= to <= text.size(); the flags are copied over the same range, so they stay aligned
// with the characters.
TextLine slice(const std::string& text, const std::vector<bool>& underlined, size_t from,
               size_t to) {
    TextLine line;
    line.text = text.substr(from, to - from);
    line.underlined.assign(underlined.begin() + from, underlined.begin() + to);
    return line;
}

// Breaks one paragraph (no line ends in it) into lines no wider than
// `limit` where spaces allow; a word wider than the limit has a line of its
// own.  Spaces where a line breaks are dropped.
void wrap_paragraph(const Font& font, const std::string& text, const std::vector<bool>& underlined,
                    size_t begin, size_t end, int limit, std::vector<TextLine>& lines) {
    size_t pos = begin;
    // Each pass emits exactly one line, so an empty paragraph (begin == end) still yields one
    // empty line.
    do {
        const size_t start = pos;
        size_t fitted = start;
        // Grows the line one word at a time, where a word is its leading spaces plus the non-space
        // run, measuring from `start` each time. Example, limit 50: "aa" is 20 wide so it fits;
        // "aa bb" is 55 wide, so the loop stops with fitted after "aa".
        while (fitted < end) {
            size_t next = fitted;
            while (next < end && text[next] == ' ')
                ++next;
            while (next < end && text[next] != ' ')
                ++next;
            const int width = text_width(font, std::string_view(text).substr(start, next - start));
            // When nothing has fitted yet, the word is taken anyway, so an overlong word gets a
            // line of its own and the loop always advances.
            if (width > limit && fitted > start)
                break;
            fitted = next;
        }
        size_t shown = fitted;
        // Trailing spaces are not shown and not measured; a paragraph of only spaces becomes an
        // empty line.
        while (shown > start && text[shown - 1] == ' ')
            --shown;
        lines.push_back(slice(text, underlined, start, shown));
        pos = fitted;
        // Skips the spaces at the break so the next line starts at a word.
        while (pos < end && text[pos] == ' ')
            ++pos;
    } while (pos < end);
}

std::vector<TextLine> lay_out(const Font& font, std::string_view source, UINT format, int limit) {
    std::string text;
    std::vector<bool> underlined;
    // Prefixes are stripped before splitting, so the flags line up with the text the lines are cut
    // from.
    if (format & DT_NOPREFIX) {
        text.assign(source);
        underlined.assign(text.size(), false);
    } else {
        strip_prefixes(source, text, underlined);
    }
    std::vector<TextLine> lines;
    if (format & DT_SINGLELINE) {
        lines.push_back(slice(text, underlined, 0, text.size()));
    } else {
        // Paragraphs end at CR LF, LF or CR.
        size_t begin = 0;
        while (true) {
            size_t end = text.find_first_of("\r\n", begin);
            const size_t stop = end == std::string::npos ? text.size() : end;
            if (format & DT_WORDBREAK)
                wrap_paragraph(font, text, underlined, begin, stop, limit, lines);
            else
                lines.push_back(slice(text, underlined, begin, stop));
            if (end == std::string::npos)
                break;
            // CR LF counts as one break. Example: "a\r\nb" has end = 1 and the next paragraph
            // begins at 3.
            begin = end +
                    ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
            // A break at the very end adds no empty last line: "a\n" gives one line, but "a\n\n"
            // gives "a" and an empty line.
            if (begin >= text.size())
                break;
        }
    }
    // Widths are measured on the shown text of each line, after trimming.
    for (TextLine& line : lines)
        line.width = text_width(font, line.text);
    return lines;
}

void fill_text_background(DeviceContext& dc, int x, int y, int width, int height,
                          const RECT& clip) {
    // In TRANSPARENT mode the pixels under the text are left as they were; the arguments are
    // device coordinates.
    if (dc.bk_mode == OPAQUE)
        fill_device_rect(dc, {x, y, x + width, y + height}, clip, device_color(dc, dc.bk_color));
}

// DrawTextA on a DC: lays `source` out in `rect` (logical) as `format`
// says and draws it, or with DT_CALCRECT only measures it into `rect`.
// Returns the height of the text (for a single line placed with DT_VCENTER
// or DT_BOTTOM, the offset of its bottom from the rectangle's top).
int draw_text(DeviceContext& dc, std::string_view source, RECT& rect, UINT format) {
    const Font& font = dc_font(dc);
    const FontMetrics m = font_metrics(font);
    // Coordinates far outside any surface are pinned, so that no sum below
    // can overflow.
    static constexpr LONG kFar = 1 << 28;
    // Pinning to 2^28 keeps sums such as top + bottom and left + right well inside the LONG range.
    auto pin = [](LONG v) { return std::clamp<LONG>(v, -kFar, kFar); };
    const RECT r = {pin(rect.left), pin(rect.top), pin(rect.right), pin(rect.bottom)};
    const std::vector<TextLine> lines = lay_out(font, source, format, r.right - r.left);
    // Example: 3 lines at 13 pixels each give 39; empty text still lays out as one line of height.
    const int total = static_cast<int>(lines.size()) * m.height;

    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const TextLine& line : lines)
            widest = std::max(widest, line.width);
        // Only right and bottom are written back, from the pinned left and top; left and top keep
        // the caller's values.
        rect.right = r.left + widest;
        rect.bottom = r.top + total;
        return total;
    }

    // Vertical placement applies to single lines only.
    int y = r.top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = (r.top + r.bottom - m.height) / 2;
        else if (format & DT_BOTTOM)
            y = r.bottom - m.height;
    }
    const int first_y = y;
    const RECT device_rect = to_device(dc, r);
    const RECT clip =
        (format & DT_NOCLIP) ? device_clip(dc) : intersect(device_clip(dc), device_rect);
    const Pixel ink = device_color(dc, dc.text_color);
    for (const TextLine& line : lines) {
        int x = r.left;
        // DT_CENTER takes precedence over DT_RIGHT. Example: left 0, right 100, width 30 gives x =
        // 35.
        if (format & DT_CENTER)
            x = (r.left + r.right - line.width) / 2;
        else if (format & DT_RIGHT)
            x = r.right - line.width;
        // An empty rectangle is used only to map a single point to device coordinates.
        const RECT at = to_device(dc, {x, y, x, y});
        fill_text_background(dc, at.left, at.top, line.width, m.height, clip);
        draw_glyphs(dc, font, at.left, at.top, line.text, ink, clip);
        int pen = at.left;
        for (size_t i = 0; i < line.text.size(); ++i) {
            const int advance = char_width(font, static_cast<unsigned char>(line.text[i]));
            if (line.underlined[i]) {
                // The underline is one pixel tall and sits one row below the baseline, spanning
                // the character's advance.
                const int under = at.top + m.ascent + 1;
                fill_device_rect(dc, {pen, under, pen + advance, under + 1}, clip, ink);
            }
            pen += advance;
        }
        y += m.height;
    }
    if (format & DT_SINGLELINE && format & (DT_VCENTER | DT_BOTTOM))
        return first_y + m.height - r.top;
    return total;
}

} // namespace

} // namespace gdi

using namespace gdi;

HFONT dialog_font(const char* face, int point_size, bool bold) {
    auto guard = lock();
    // One font per face name, size and weight (they all draw alike; the
    // face is kept for GetObjectA).
    static std::map<std::tuple<std::string, int, bool>, HFONT> fonts;
    // Points at 96 dots per inch, rounded as MulDiv rounds.
    const int points = point_size > 0 && point_size <= 200 ? point_size : 8;
    // Example: 8 points is 768/72 = 10.67, giving (768 + 36) / 72 = 11 pixels.
    const int em = (points * 96 + 36) / 72;
    LOGFONTA logfont{};
    // A negative lfHeight asks for a character height rather than a cell height, per LOGFONT.
    logfont.lfHeight = -em;
    logfont.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    logfont.lfCharSet = DEFAULT_CHARSET;
    // The value-initialised last byte keeps the name terminated; longer names are cut to
    // LF_FACESIZE - 1 characters.
    std::strncpy(logfont.lfFaceName, face ? face : "MS Sans Serif", LF_FACESIZE - 1);
    // The key uses the cut name and the pixel size, so out-of-range sizes such as 0 and 300 share
    // the 8-point font.
    const auto key = std::tuple{std::string(logfont.lfFaceName), em, bold};
    auto it = fonts.find(key);
    if (it != fonts.end())
        return it->second;
    GdiObject object{resolve_font(logfont), true};
    HFONT font = static_cast<HFONT>(add_object(std::move(object)));
    fonts.emplace(key, font);
    return font;
}

SIZE font_base_units(HFONT font) {
    auto guard = lock();
    const Font& f = font_or_system(font);
    // Average width of the 52 letters, rounded to the nearest pixel.
    const int letters = text_width(f, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // letters / 26 is twice the average, and adding 1 before halving rounds half up. Example: 325
    // gives 12, then (12 + 1) / 2 = 6, for an average of 6.25.
    return {(letters / 26 + 1) / 2, font_metrics(f).height};
}

SIZE text_extent(HFONT font, const std::string& text) {
    auto guard = lock();
    const Font& f = font_or_system(font);
    // The height is the font's height even for empty text.
    return {text_width(f, text), font_metrics(f).height};
}

} // namespace w95

using namespace w95::gdi;
using w95::set_last_error;

extern "C" {

HFONT WINAPI CreateFontIndirectA(const LOGFONTA* lplf) {
    if (!lplf) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto guard = lock();
    // Copied so the face name can be terminated without writing into the caller's structure.
    LOGFONTA logfont = *lplf;
    logfont.lfFaceName[LF_FACESIZE - 1] = '\0';
    return static_cast<HFONT>(add_object({resolve_font(logfont)}));
}

HFONT WINAPI CreateFontA(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight,
                         DWORD bItalic, DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet,
                         DWORD iOutPrecision, DWORD iClipPrecision, DWORD iQuality,
                         DWORD iPitchAndFamily, LPCSTR pszFaceName) {
    LOGFONTA logfont{};
    logfont.lfHeight = cHeight;
    logfont.lfWidth = cWidth;
    logfont.lfEscapement = cEscapement;
    logfont.lfOrientation = cOrientation;
    logfont.lfWeight = cWeight;
    // Each DWORD keeps only its low byte; a null face leaves the name empty.
    logfont.lfItalic = static_cast<BYTE>(bItalic);
    logfont.lfUnderline = static_cast<BYTE>(bUnderline);
    logfont.lfStrikeOut = static_cast<BYTE>(bStrikeOut);
    logfont.lfCharSet = static_cast<BYTE>(iCharSet);
    logfont.lfOutPrecision = static_cast<BYTE>(iOutPrecision);
    logfont.lfClipPrecision = static_cast<BYTE>(iClipPrecision);
    logfont.lfQuality = static_cast<BYTE>(iQuality);
    logfont.lfPitchAndFamily = static_cast<BYTE>(iPitchAndFamily);
    if (pszFaceName)
        std::strncpy(logfont.lfFaceName, pszFaceName, LF_FACESIZE - 1);
    return CreateFontIndirectA(&logfont);
}

BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c) {
    auto guard = lock();
    DeviceContext* dc = dc_or_fail(hdc);
    if (!dc)
        return FALSE;
    // c is a character count, not a terminator search; c == 0 with a null string is accepted.
    if (c < 0 || (!lpString && c > 0)) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string_view text(lpString ? lpString : "", size_t(c));
    const Font& font = dc_font(*dc);
    const RECT at = to_device(*dc, {x, y, x, y});
    const RECT clip = device_clip(*dc);
    // The background is filled before the glyphs so that they land on top; only the DC's clip
    // applies here, not a rectangle.
    fill_text_background(*dc, at.left, at.top, text_width(font, text), font_metrics(font).height,
                         clip);
    draw_glyphs(*dc, font, at.left, at.top, text, device_color(*dc, dc->text_color), clip);
    return TRUE;
}

BOOL WINAPI GetTextMetricsA(HDC hdc, LPTEXTMETRICA lptm) {
    auto guard = lock();
    DeviceContext* dc = dc_or_fail(hdc);
    if (!dc || !lptm)
        return FALSE;
    const Font& font = dc_font(*dc);
    const FontMetrics m = font_metrics(font);
    TEXTMETRICA tm{};
    tm.tmHeight = m.height;
    tm.tmAscent = m.ascent;
    tm.tmDescent = m.descent;
    tm.tmInternalLeading = m.internal_leading;
    tm.tmExternalLeading = m.external_leading;
    tm.tmAveCharWidth = m.average_width;
    tm.tmMaxCharWidth = m.max_width;
    tm.tmWeight = font.bold ? FW_BOLD : FW_NORMAL;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 0x1E;
    tm.tmLastChar = 0xFF;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
    tm.tmUnderlined = font.underline ? 1 : 0;
    // In TEXTMETRIC, a set TMPF_FIXED_PITCH bit marks a variable-pitch font.
    tm.tmPitchAndFamily = TMPF_FIXED_PITCH | TMPF_VECTOR | TMPF_TRUETYPE | FF_SWISS;
    tm.tmCharSet = ANSI_CHARSET;
    *lptm = tm;
    return TRUE;
}

BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR lpString, int c, LPSIZE psizl) {
    auto guard = lock();
    DeviceContext* dc = dc_or_fail(hdc);
    if (!dc)
        return FALSE;
    if (c < 0 || !psizl || (!lpString && c > 0)) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const Font& font = dc_font(*dc);
    psizl->cx = text_width(font, std::string_view(lpString ? lpString : "", size_t(c)));
    psizl->cy = font_metrics(font).height;
    return TRUE;
}

int WINAPI DrawTextA(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format) {
    auto guard = lock();
    DeviceContext* dc = dc_or_fail(hdc);
    if (!dc)
        return 0;
    if (!lpchText || !lprc) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A negative cchText means the text is NUL-terminated; the DC is checked before the pointers.
    const std::string_view text(lpchText, cchText < 0 ? std::strlen(lpchText) : size_t(cchText));
    return draw_text(*dc, text, *lprc, format);
}

} // extern "C"
