/*
 * text.cpp: the bounded copy, append and format helpers of text.h.
 */
#include "control/text.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

void CopyTextN(char* dst, size_t size, const char* src, size_t count) {
    if (!dst || size == 0)
        return;
    size_t n = 0;
    if (src) {
        // Stops at the first of count characters, size - 1 bytes or src's NUL; for example, size 4
        // with "hello" gives "hel".
        while (n < count && n + 1 < size && src[n])
            n++;
        memcpy(dst, src, n);
    }
    // A null src leaves dst empty.
    dst[n] = '\0';
}

void CopyText(char* dst, size_t size, const char* src) {
    // A count of (size_t)-1 sets no count limit, so only size cuts.
    CopyTextN(dst, size, src, (size_t)-1);
}

void AppendText(char* dst, size_t size, const char* src) {
    if (!dst || size == 0)
        return;
    // Bounding strnlen keeps used at most size - 1, so at least one byte is left for the
    // terminator even when dst was unterminated.
    size_t used = strnlen(dst, size - 1);
    CopyText(dst + used, size - used, src);
}

int CompareNoCase(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; i++) {
        int x = (unsigned char)a[i], y = (unsigned char)b[i];
        if (x >= 'A' && x <= 'Z')
            x += 'a' - 'A';
        if (y >= 'A' && y <= 'Z')
            y += 'a' - 'A';
        if (x != y)
            return x - y;
        // The two characters are equal here, so a NUL means both texts ended together.
        if (x == 0)
            return 0;
    }
    return 0;
}

void FormatText(char* dst, size_t size, const char* format, ...) {
    if (!dst || size == 0)
        return;
    va_list ap;
    va_start(ap, format);
    vsnprintf(dst, size, format, ap);
    va_end(ap);
}
