// codepage.cpp: MultiByteToWideChar and WideCharToMultiByte for the machine's
// ANSI code page (1252) and UTF-8.
//
// Rules kept from Windows:
//   - a source length of -1 converts up to and including the terminating
//     zero, which is counted in the result; any other length converts exactly
//     that many units and adds no terminator;
//   - a destination size of 0 asks for the size needed and writes nothing;
//   - a destination too small fails with ERROR_INSUFFICIENT_BUFFER, having
//     written what fitted;
//   - in 1252, the five bytes the code page leaves undefined (0x81, 0x8D,
//     0x8F, 0x90, 0x9D) map to the code points of the same value, and a
//     character with no byte becomes the default character ('?' unless given),
//     which sets *lpUsedDefaultChar;
//   - malformed UTF-8 becomes U+FFFD; UTF-8 takes no default character.
#include "kernel.h"

#include <windows.h>

#include <string>

namespace w95 {

namespace {

// Code points of the bytes 0x80..0x9F of code page 1252.
constexpr wchar_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

wchar_t cp1252_to_unicode(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F)
        return kCp1252High[byte - 0x80];
    return static_cast<wchar_t>(byte);
}

// The 1252 byte of a code point; false when the code page has none.
bool unicode_to_cp1252(wchar_t ch, unsigned char& byte) {
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) {
        byte = static_cast<unsigned char>(ch);
        return true;
    }
    for (int i = 0; i < 32; ++i) {
        if (kCp1252High[i] == ch) {
            byte = static_cast<unsigned char>(0x80 + i);
            return true;
        }
    }
    return false;
}

std::wstring decode_utf8(const unsigned char* s, size_t n) {
    std::wstring out;
    size_t i = 0;
    while (i < n) {
        const unsigned char lead = s[i];
        int extra;
        uint32_t cp;
        uint32_t min;
        if (lead < 0x80) {
            out += static_cast<wchar_t>(lead);
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1, cp = lead & 0x1F, min = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, cp = lead & 0x0F, min = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, cp = lead & 0x07, min = 0x10000;
        } else {
            out += L'\xFFFD';
            ++i;
            continue;
        }
        size_t j = 1;
        for (; j <= static_cast<size_t>(extra) && i + j < n && (s[i + j] & 0xC0) == 0x80; ++j)
            cp = (cp << 6) | (s[i + j] & 0x3F);
        if (j != static_cast<size_t>(extra) + 1 || cp < min || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF)) {
            out += L'\xFFFD';
            i += j; // skip the lead byte and the continuation bytes seen
            continue;
        }
        out += static_cast<wchar_t>(cp);
        i += j;
    }
    return out;
}

std::string encode_utf8(const wchar_t* s, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        uint32_t cp = static_cast<uint32_t>(s[i]);
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            cp = 0xFFFD;
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// Copies a converted text to the caller's buffer by the rules above.
template <typename Char> int deliver(const std::basic_string<Char>& text, Char* out, int out_size) {
    const int needed = static_cast<int>(text.size());
    if (out_size == 0)
        return needed;
    const int count = needed < out_size ? needed : out_size;
    for (int i = 0; i < count; ++i)
        out[i] = text[static_cast<size_t>(i)];
    if (needed > out_size) {
        set_last_error(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    return needed;
}

} // namespace

} // namespace w95

using namespace w95;

extern "C" {

int WINAPI MultiByteToWideChar(UINT code_page, DWORD, LPCSTR in, int in_size, LPWSTR out,
                               int out_size) {
    if (!in || in_size == 0 || in_size < -1 || out_size < 0 || (out_size > 0 && !out) ||
        (code_page != CP_ACP && code_page != CP_UTF8)) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const size_t length =
        in_size == -1 ? std::char_traits<char>::length(in) + 1 : static_cast<size_t>(in_size);
    const auto* bytes = reinterpret_cast<const unsigned char*>(in);
    std::wstring text;
    if (code_page == CP_UTF8) {
        text = decode_utf8(bytes, length);
    } else {
        text.reserve(length);
        for (size_t i = 0; i < length; ++i)
            text += cp1252_to_unicode(bytes[i]);
    }
    return deliver(text, out, out_size);
}

int WINAPI WideCharToMultiByte(UINT code_page, DWORD, LPCWSTR in, int in_size, LPSTR out,
                               int out_size, LPCSTR default_char, LPBOOL used_default) {
    if (!in || in_size == 0 || in_size < -1 || out_size < 0 || (out_size > 0 && !out) ||
        (code_page != CP_ACP && code_page != CP_UTF8) ||
        (code_page == CP_UTF8 && (default_char || used_default))) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const size_t length =
        in_size == -1 ? std::char_traits<wchar_t>::length(in) + 1 : static_cast<size_t>(in_size);
    std::string text;
    if (code_page == CP_UTF8) {
        text = encode_utf8(in, length);
    } else {
        const char fallback = default_char ? default_char[0] : '?';
        bool defaulted = false;
        text.reserve(length);
        for (size_t i = 0; i < length; ++i) {
            unsigned char byte;
            if (unicode_to_cp1252(in[i], byte)) {
                text += static_cast<char>(byte);
            } else {
                text += fallback;
                defaulted = true;
            }
        }
        if (used_default)
            *used_default = defaulted ? TRUE : FALSE;
    }
    return deliver(text, out, out_size);
}

} // extern "C"
