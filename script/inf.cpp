/*
 * inf.cpp: the reader of the installation script setup.inf.
 *
 * The script format accepted here, which setup scripts are written against:
 *
 * - A section is read whole through GetPrivateProfileSectionA (at most 12000
 *   bytes; longer sections are cut without a message).
 * - %key% anywhere in a line (keys, values, comments) becomes the value of
 *   key in [Strings], or key itself when [Strings] has none; a '%' without a
 *   closing one on its line is dropped.  Substituted text is not expanded
 *   again; there is no escape for a literal percent sign.
 * - Only lines whose first character is a letter, digit or underscore are
 *   entry lines; all others are skipped.  Everything from the first ';' on is
 *   a comment, even inside quotes.
 * - A key matches every line that begins with it, without regard to case:
 *   the key Copy matches CopyFiles=a.  The first such line wins.
 * - Fields are separated by every comma, quotes or not.
 *
 * Owns no globals; each SectionBuffer belongs to its caller.
 */
#include "script/inf.h"

#include "control/errors.h"
#include "control/text.h"
#include "wizard/utils.h"

#include <windows.h>

#include <stdlib.h>
#include <string.h>

/* Bytes of a section as read, plus two NULs that always end the block. */
#define RAW_SECTION_SIZE (INF_SECTION_SIZE + 2)

static int IsEntryLine(const char* line) {
    char c = line[0];
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

/* Copies a line up to its first ';', its NUL or limit characters. */
static void CopyLine(const char* line, char* destination, int limit) {
    int n = 0;
    while (n < limit && line[n] != '\0' && line[n] != ';') {
        destination[n] = line[n];
        n++;
    }
    destination[n] = '\0';
}

int InfExpandStrings(const char* path, const char* source, char* destination, int size) {
    int out = 0;
    const char* p = source;

    memset(destination, 0, (size_t)size);
    while (!(p[0] == '\0' && p[1] == '\0')) {
        if (*p != '%') {
            if (out < size)
                destination[out++] = *p;
            p++;
            continue;
        }
        p++; /* step over the '%' */
        const char* close = p;
        while (*close != '\0' && *close != '%')
            close++;
        if (*close != '%')
            continue; /* no closing '%' on this line: the '%' is dropped */

        char key[INF_STRING_KEY + 1];
        CopyTextN(key, sizeof key, p, (size_t)(close - p));
        if (out < size - 1)
            out += (int)GetPrivateProfileStringA("Strings", key, key, destination + out,
                                                 (DWORD)(size - out), path);
        p = close + 1;
    }
    return out;
}

int InfReadSection(const char* path, const char* section, SectionBuffer* out) {
    static char raw[RAW_SECTION_SIZE];
    static char expanded[INF_SECTION_SIZE];

    out->start = NULL;
    out->cursor = NULL;
    memset(raw, 0, sizeof raw);
    if ((int)GetPrivateProfileSectionA(section, raw, INF_SECTION_SIZE, path) <= 0)
        return STATUS_OK;

    int n = InfExpandStrings(path, raw, expanded, INF_SECTION_SIZE);
    char* block = (char*)calloc((size_t)n + 2, 1);
    if (!block)
        return ReportError(NULL, ERR_NO_MEMORY);
    memcpy(block, expanded, (size_t)n);
    out->start = block;
    out->cursor = block;
    return STATUS_OK;
}

int InfFirstLine(SectionBuffer* buffer, char* destination, int limit) {
    if (!buffer || !buffer->cursor)
        return 0;
    while (*buffer->cursor != '\0' && !IsEntryLine(buffer->cursor))
        buffer->cursor += strlen(buffer->cursor) + 1;
    if (*buffer->cursor == '\0')
        return 0;
    CopyLine(buffer->cursor, destination, limit);
    return 1;
}

int InfNextLine(SectionBuffer* buffer, char* destination, int limit) {
    if (!buffer || !buffer->cursor || *buffer->cursor == '\0')
        return 0;
    do {
        buffer->cursor += strlen(buffer->cursor) + 1;
    } while (*buffer->cursor != '\0' && !IsEntryLine(buffer->cursor));
    if (*buffer->cursor == '\0')
        return 0;
    CopyLine(buffer->cursor, destination, limit);
    return 1;
}

int InfCountLines(SectionBuffer* buffer) {
    char line[INF_LINE_LIMIT + 1];
    int count = 0;

    if (InfFirstLine(buffer, line, INF_LINE_LIMIT)) {
        do {
            count++;
        } while (InfNextLine(buffer, line, INF_LINE_LIMIT));
    }
    if (buffer)
        buffer->cursor = buffer->start;
    return count;
}

void InfCloseSection(SectionBuffer* buffer) {
    if (!buffer)
        return;
    free(buffer->start);
    buffer->start = NULL;
    buffer->cursor = NULL;
}

/* A key is compared with trailing blanks (' ' only) removed, on its length
 * alone: a prefix match.  Always returns 0; a missing value is empty. */
int InfGetValue(const char* path, const char* section, const char* key, char* destination,
                int limit, int* length) {
    char wanted[INF_LINE_LIMIT + 1];
    char line[INF_LINE_LIMIT + 1];
    SectionBuffer buffer;
    int stored = 0;

    destination[0] = '\0';
    CopyText(wanted, sizeof wanted, key);
    size_t keyLength = strlen(wanted);
    while (keyLength > 0 && wanted[keyLength - 1] == ' ')
        wanted[--keyLength] = '\0';

    if (InfReadSection(path, section, &buffer) == STATUS_OK) {
        int more = InfFirstLine(&buffer, line, INF_LINE_LIMIT);
        while (more && CompareNoCase(line, wanted, keyLength) != 0)
            more = InfNextLine(&buffer, line, INF_LINE_LIMIT);
        if (more) {
            const char* value = strchr(line, '=');
            if (value) {
                while (*value == ' ' || *value == '=' || *value == '"')
                    value++;
                while (stored < limit && value[stored] != '\0' && value[stored] != ';' &&
                       value[stored] != '"') {
                    destination[stored] = value[stored];
                    stored++;
                }
                destination[stored] = '\0';
            }
        }
        InfCloseSection(&buffer);
    }
    if (length)
        *length = stored;
    return STATUS_OK;
}

int InfGetValueInt(const char* path, const char* section, const char* key, int* out) {
    char value[4];
    int status = InfGetValue(path, section, key, value, 3, NULL);
    if (status == STATUS_OK)
        *out = atoi(value);
    return status;
}

int InfCountFields(const char* text) {
    if (!text || text[0] == '\0')
        return 0;
    int count = 1;
    for (const char* p = text; *p; p++)
        if (*p == ',')
            count++;
    return count;
}

int InfGetField(const char* text, int field, char* destination, int limit, int* length) {
    memset(destination, 0, (size_t)limit + 1);
    if (field < 1 || field > InfCountFields(text)) {
        if (length)
            *length = 1;
        return ERR_FIELD_MISSING;
    }
    const char* p = text;
    for (int commas = 1; commas < field; p++)
        if (*p == ',')
            commas++;
    while (*p == ' ' || *p == '\t')
        p++;
    int n = 0;
    while (n < limit && p[n] != '\0' && p[n] != ',') {
        destination[n] = p[n];
        n++;
    }
    while (n > 0 && (destination[n - 1] == ' ' || destination[n - 1] == '\t'))
        destination[--n] = '\0';
    if (length)
        *length = n;
    return STATUS_OK;
}

int InfGetFieldInt(const char* text, int field, int* out) {
    char value[8];
    int status = InfGetField(text, field, value, 7, NULL);
    *out = status == STATUS_OK ? atoi(value) : 0;
    return status;
}

void InfCopyKey(const char* line, char* destination, int limit) {
    int n = 0;
    while (n < limit && line[n] != '\0' && line[n] != '=') {
        destination[n] = line[n];
        n++;
    }
    destination[n] = '\0';
}

int InfFileExists(const char* path) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(path, &found);
    if (search == INVALID_HANDLE_VALUE)
        return ERR_FILE_MISSING;
    FindClose(search);
    return STATUS_OK;
}
