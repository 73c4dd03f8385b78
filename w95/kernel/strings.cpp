// strings.cpp: the kernel's string and time helpers (lstrlenA, lstrcmpiA,
// wsprintfA and wvsprintfA, Sleep, GetTickCount).
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// wsprintfA writes at most 1024 bytes, its NUL included.
const size_t kWsprintfLimit = 1024;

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

// The Windows subset: %[-][#][0][width][.precision][l|h](c|d|i|u|x|X|s|%).
// There is no floating point and no '*'.  Every integer is 32 bits, with or
// without 'l'.
int WINAPI wvsprintfA(LPSTR lpOut, LPCSTR lpFmt, va_list arglist) {
    std::string out;
    for (const char* p = lpFmt; *p && out.size() < kWsprintfLimit; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        const char* start = p++;
        std::string spec = "%";
        while (*p == '-' || *p == '#' || *p == '0')
            spec += *p++;
        while (std::isdigit(static_cast<unsigned char>(*p)))
            spec += *p++;
        if (*p == '.') {
            spec += *p++;
            while (std::isdigit(static_cast<unsigned char>(*p)))
                spec += *p++;
        }
        bool wide_prefix = false;
        while (*p == 'l' || *p == 'h' || *p == 'L') {
            wide_prefix = true;
            ++p;
        }
        (void)wide_prefix;
        char piece[kWsprintfLimit + 64];
        switch (*p) {
        case 'd':
        case 'i':
            std::snprintf(piece, sizeof piece, (spec + "d").c_str(), va_arg(arglist, int));
            break;
        case 'u':
        case 'x':
        case 'X':
            std::snprintf(piece, sizeof piece, (spec + *p).c_str(), va_arg(arglist, unsigned));
            break;
        case 'c':
        case 'C':
            std::snprintf(piece, sizeof piece, (spec + "c").c_str(), va_arg(arglist, int));
            break;
        case 's':
        case 'S': {
            const char* s = va_arg(arglist, const char*);
            std::snprintf(piece, sizeof piece, (spec + "s").c_str(), s ? s : "(null)");
            break;
        }
        case '%':
            std::snprintf(piece, sizeof piece, "%%");
            break;
        case '\0':
            --p; // a lone '%' at the end is dropped
            piece[0] = '\0';
            break;
        default:
            // An unknown type prints the character itself, as Windows does.
            piece[0] = *p;
            piece[1] = '\0';
            (void)start;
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
    struct timespec ts;
    ts.tv_sec = dwMilliseconds / 1000;
    ts.tv_nsec = static_cast<long>(dwMilliseconds % 1000) * 1000000L;
    nanosleep(&ts, nullptr);
}

DWORD WINAPI GetTickCount(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<DWORD>(static_cast<uint64_t>(ts.tv_sec) * 1000 +
                              static_cast<uint64_t>(ts.tv_nsec) / 1000000);
}

} // extern "C"
