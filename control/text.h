/*
 * text.h: bounded text helpers.
 *
 * Every copy into one of the program's fixed buffers goes through these: each
 * takes the destination's full size in bytes, always leaves it NUL-terminated
 * (when the size is at least 1) and cuts what does not fit.
 */
#ifndef SETUP_TEXT_H
#define SETUP_TEXT_H

#include <stddef.h>

/* Copies src into dst (size bytes), cut to size - 1 characters. */
void CopyText(char* dst, size_t size, const char* src);
/* Copies at most count characters of src, then cuts to size - 1. */
void CopyTextN(char* dst, size_t size, const char* src, size_t count);
/* Appends src to the text in dst, cut to size - 1 characters in all. */
void AppendText(char* dst, size_t size, const char* src);
/* Compares the first n characters of a and b without regard to ASCII case,
 * like strncmp: <0, 0 or >0. */
int CompareNoCase(const char* a, const char* b, size_t n);
/* printf-style formatting into dst, cut to size - 1 characters. */
void FormatText(char* dst, size_t size, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

#endif /* SETUP_TEXT_H */
