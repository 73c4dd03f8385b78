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
 * A run reads each section of a script once: the expanded section is kept
 * with the script, and read again only after something changed in the
 * script's directory (a change notification on it, made before the first
 * read, reports any change by any process: the script edited, replaced,
 * moved or removed, the disk changed).  What a read returns is exactly what
 * reading the file again would return.  Scripts whose directory cannot be
 * watched, and paths that are not full ("X:\..."), are read every time.
 *
 * Owns the kept scripts (KeptScripts); each SectionBuffer belongs to its
 * caller.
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

/* Reads and expands a section from the file into a new block; *length
 * receives the expanded length.  An empty or missing section gives a null
 * block. */
static int ReadSectionFromFile(const char* path, const char* section, SectionBuffer* out,
                               int* length) {
    static char raw[RAW_SECTION_SIZE];
    static char expanded[INF_SECTION_SIZE];

    out->start = NULL;
    out->cursor = NULL;
    *length = 0;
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
    *length = n;
    return STATUS_OK;
}

/* ---- Kept scripts ---- */

/* Scripts kept at once (the setup script and a board's script, with room). */
#define KEPT_SCRIPTS 4
/* A script keeping more than this drops what it keeps and starts again. */
#define KEPT_SECTIONS_LIMIT 65536
#define KEPT_BYTES_LIMIT (64L * 1024 * 1024)

typedef struct KeptSection {
    char* name;  /* as the caller spelled it; null for a free slot */
    char* block; /* the expanded section and its two NULs; null when empty */
    int length;  /* expanded length, the two NULs not counted */
} KeptSection;

typedef struct KeptScript {
    char path[MAX_PATH]; /* as the caller spelled it; "" for a free slot */
    HANDLE change;       /* change notification on the script's directory */
    KeptSection* table;  /* open addressing; size is a power of two */
    long size;
    long count;
    long bytes;
    unsigned long lastUse;
} KeptScript;

static KeptScript KeptScripts[KEPT_SCRIPTS];
static unsigned long KeptClock;

static unsigned long HashName(const char* name) {
    unsigned long hash = 2166136261UL;
    for (const unsigned char* p = (const unsigned char*)name; *p; p++)
        hash = (hash ^ *p) * 16777619UL;
    return hash;
}

static void ForgetSections(KeptScript* script) {
    for (long i = 0; i < script->size; i++) {
        free(script->table[i].name);
        free(script->table[i].block);
    }
    free(script->table);
    script->table = NULL;
    script->size = 0;
    script->count = 0;
    script->bytes = 0;
}

static void ForgetScript(KeptScript* script) {
    ForgetSections(script);
    if (script->change && script->change != INVALID_HANDLE_VALUE)
        FindCloseChangeNotification(script->change);
    script->change = NULL;
    script->path[0] = '\0';
}

/* A change notification on the directory of a full path ("X:\DIR\FILE"),
 * or INVALID_HANDLE_VALUE when there is none to be had. */
static HANDLE WatchDirectoryOf(const char* path) {
    char directory[MAX_PATH];
    size_t length = strlen(path);
    const char* last = strrchr(path, '\\');
    if (length >= MAX_PATH || length < 4 || path[1] != ':' || path[2] != '\\' || !last ||
        last[1] == '\0')
        return INVALID_HANDLE_VALUE;
    size_t keep = (size_t)(last - path);
    if (keep == 2)
        keep = 3; /* the root keeps its backslash: "C:\" */
    CopyTextN(directory, sizeof directory, path, keep);
    return FindFirstChangeNotificationA(directory, FALSE,
                                        FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                            FILE_NOTIFY_CHANGE_SIZE |
                                            FILE_NOTIFY_CHANGE_LAST_WRITE);
}

/* The kept script for path, with nothing kept when its directory changed
 * since; null when the script cannot be kept. */
static KeptScript* KeptScriptFor(const char* path) {
    KeptScript* slot = NULL;
    if (!path)
        return NULL;
    for (int i = 0; i < KEPT_SCRIPTS; i++) {
        KeptScript* script = &KeptScripts[i];
        if (script->path[0] && strcmp(script->path, path) == 0) {
            if (WaitForSingleObject(script->change, 0) == WAIT_TIMEOUT) {
                script->lastUse = ++KeptClock;
                return script;
            }
            slot = script; /* changed: watch afresh and read again */
            break;
        }
        if (!slot || (slot->path[0] && (!script->path[0] || script->lastUse < slot->lastUse)))
            slot = script;
    }
    /* Watched before anything is read, so that no change goes unseen. */
    HANDLE change = WatchDirectoryOf(path);
    ForgetScript(slot);
    if (change == INVALID_HANDLE_VALUE)
        return NULL;
    CopyText(slot->path, sizeof slot->path, path);
    slot->change = change;
    slot->lastUse = ++KeptClock;
    return slot;
}

static KeptSection* FindKept(KeptScript* script, const char* section) {
    if (script->size == 0)
        return NULL;
    unsigned long mask = (unsigned long)script->size - 1;
    for (unsigned long i = HashName(section) & mask;; i = (i + 1) & mask) {
        KeptSection* entry = &script->table[i];
        if (!entry->name)
            return NULL;
        if (strcmp(entry->name, section) == 0)
            return entry;
    }
}

/* Places an entry in a table with room (no such name in it yet). */
static void PlaceKept(KeptSection* table, long size, KeptSection entry) {
    unsigned long mask = (unsigned long)size - 1;
    unsigned long i = HashName(entry.name) & mask;
    while (table[i].name)
        i = (i + 1) & mask;
    table[i] = entry;
}

/* Keeps a copy of a section as read; nothing is kept when memory is short. */
static void KeepSection(KeptScript* script, const char* section, const char* block, int length) {
    long bytes = (long)strlen(section) + 1 + (block ? length + 2 : 0);
    if (script->count + 1 > KEPT_SECTIONS_LIMIT || script->bytes + bytes > KEPT_BYTES_LIMIT)
        ForgetSections(script);
    if ((script->count + 1) * 4 > script->size * 3) {
        long size = script->size ? script->size * 2 : 64;
        KeptSection* table = (KeptSection*)calloc((size_t)size, sizeof *table);
        if (!table)
            return;
        for (long i = 0; i < script->size; i++)
            if (script->table[i].name)
                PlaceKept(table, size, script->table[i]);
        free(script->table);
        script->table = table;
        script->size = size;
    }
    KeptSection entry;
    entry.name = (char*)malloc(strlen(section) + 1);
    entry.block = block ? (char*)malloc((size_t)length + 2) : NULL;
    entry.length = length;
    if (!entry.name || (block && !entry.block)) {
        free(entry.name);
        free(entry.block);
        return;
    }
    memcpy(entry.name, section, strlen(section) + 1);
    if (block)
        memcpy(entry.block, block, (size_t)length + 2);
    PlaceKept(script->table, script->size, entry);
    script->count++;
    script->bytes += bytes;
}

/* A section to read without changing it: the kept block itself when the
 * script is kept (*owned 0: not to be freed), else a block read from the
 * file (*owned 1); *length receives its expanded length. */
static int ViewSection(const char* path, const char* section, SectionBuffer* out, int* owned,
                       int* length) {
    out->start = NULL;
    out->cursor = NULL;
    *owned = 1;
    KeptScript* script = section ? KeptScriptFor(path) : NULL;
    KeptSection* kept = script ? FindKept(script, section) : NULL;
    if (!kept) {
        int status = ReadSectionFromFile(path, section, out, length);
        if (status == STATUS_OK && script)
            KeepSection(script, section, out->start, *length);
        return status;
    }
    *owned = 0;
    *length = kept->length;
    out->start = kept->block;
    out->cursor = kept->block;
    return STATUS_OK;
}

int InfReadSection(const char* path, const char* section, SectionBuffer* out) {
    int owned, length;
    int status = ViewSection(path, section, out, &owned, &length);
    if (status != STATUS_OK || owned || !out->start)
        return status;
    const char* kept = out->start;
    char* block = (char*)malloc((size_t)length + 2);
    out->start = NULL;
    out->cursor = NULL;
    if (!block)
        return ReportError(NULL, ERR_NO_MEMORY);
    memcpy(block, kept, (size_t)length + 2);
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

    int owned, sectionLength;
    if (ViewSection(path, section, &buffer, &owned, &sectionLength) == STATUS_OK) {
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
        if (owned)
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
