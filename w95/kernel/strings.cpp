// strings.cpp: the kernel's string and time helpers (lstrlenA, lstrcmpiA,
// wsprintfA and wvsprintfA, Sleep, GetTickCount).
#include "clock.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// wsprintfA writes at most 1024 bytes, its NUL included.
const size_t kWsprintfLimit = 1024;

// Reads the digits of a width or precision at `p`, past them; a number
// larger than the output can hold counts as that size.
size_t read_count(const char*& p) {
    size_t n = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p)
        n = std::min(n * 10 + static_cast<size_t>(*p - '0'), kWsprintfLimit);
    return n;
}

} // namespace

extern "C" {

int WINAPI lstrlenA(LPCSTR lpString) {
    return lpString ? static_cast<int>(std::strlen(lpString)) : 0;
}

int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b) {
    if (!a || !b)
        return a ? 1 : (b ? -1 : 0);
    for (;; ++a, ++b) {
        int x = std::tolower(static_cast<unsigned char>(*a));
        int y = std::tolower(static_cast<unsigned char>(*b));
        if (x != y)
            return x < y ? -1 : 1;
        if (!x)
            return 0;
    }
}

// Copies at most iMaxLength - 1 characters and always terminates.
LPSTR WINAPI lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength) {
    if (!lpString1 || !lpString2 || iMaxLength <= 0)
        return nullptr;
    int i = 0;
    for (; i < iMaxLength - 1 && lpString2[i]; ++i)
        lpString1[i] = lpString2[i];
    lpString1[i] = '\0';
    return lpString1;
}

// The Windows subset: %[-][#][0][width][.precision][l|h](c|d|i|u|x|X|s|%).
// There is no floating point and no '*'.  Integers are 32 bits, with or
// without 'l'; 'h' makes them 16 bits.  For a number, a precision that is 0
// or missing means at least one digit.
int WINAPI wvsprintfA(LPSTR lpOut, LPCSTR lpFmt, va_list arglist) {
    std::string out;
    for (const char* p = lpFmt; *p && out.size() < kWsprintfLimit; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        ++p;
        std::string spec = "%"; // flags and width
        while (*p == '-' || *p == '#' || *p == '0')
            spec += *p++;
        if (std::isdigit(static_cast<unsigned char>(*p)))
            spec += std::to_string(read_count(p));
        std::string precision; // "" when none, else "." and digits
        size_t precision_value = 0;
        if (*p == '.') {
            ++p;
            precision_value = read_count(p);
            precision = "." + std::to_string(precision_value);
        }
        bool short_arg = false;
        while (*p == 'l' || *p == 'h' || *p == 'L') {
            short_arg = *p == 'h';
            ++p;
        }
        std::string number_spec = spec;
        if (precision_value > 0)
            number_spec += precision;
        char piece[kWsprintfLimit + 64];
        piece[0] = '\0';
        switch (*p) {
        case 'd':
        case 'i': {
            int value = va_arg(arglist, int);
            if (short_arg)
                value = static_cast<short>(value);
            std::snprintf(piece, sizeof piece, (number_spec + "d").c_str(), value);
            break;
        }
        case 'u':
        case 'x':
        case 'X': {
            unsigned value = va_arg(arglist, unsigned);
            if (short_arg)
                value = static_cast<unsigned short>(value);
            std::snprintf(piece, sizeof piece, (number_spec + *p).c_str(), value);
            break;
        }
        case 'c':
        case 'C':
            std::snprintf(piece, sizeof piece, (spec + "c").c_str(), va_arg(arglist, int));
            break;
        case 's':
        case 'S': {
            const char* s = va_arg(arglist, const char*);
            std::snprintf(piece, sizeof piece, (spec + precision + "s").c_str(), s ? s : "(null)");
            break;
        }
        case '\0':
            --p; // a lone '%' at the end is dropped
            piece[0] = '\0';
            break;
        default:
            // A character with no meaning as a type ('%' among them) is
            // copied as it is.
            piece[0] = *p;
            piece[1] = '\0';
            break;
        }
        out += piece;
    }
    if (out.size() >= kWsprintfLimit)
        out.resize(kWsprintfLimit - 1);
    std::memcpy(lpOut, out.c_str(), out.size() + 1);
    return static_cast<int>(out.size());
}

int WINAPIV wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...) {
    va_list ap;
    va_start(ap, lpFmt);
    int n = wvsprintfA(lpOut, lpFmt, ap);
    va_end(ap);
    return n;
}

void WINAPI Sleep(DWORD dwMilliseconds) {
    w95::machine_sleep(std::chrono::milliseconds(dwMilliseconds));
}

DWORD WINAPI GetTickCount(void) {
    return w95::machine_tick_count();
}

} // extern "C"
