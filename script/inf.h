/*
 * inf.h: the reader of the installation script setup.inf.
 *
 * Every reading of the script goes through these operations.  A section is
 * read whole through the profile service, %key% references are replaced by
 * [Strings] texts, and the result is held in a SectionBuffer.  The quirks of
 * the reader (prefix matching of keys, skipped lines, ';' cutting a line even
 * inside quotes) are part of the script format that scripts are written
 * against; see inf.cpp.
 */
#ifndef SETUP_INF_H
#define SETUP_INF_H

/* Largest section read, and largest expanded section, in bytes. */
#define INF_SECTION_SIZE 12000
/* Longest line taken when walking a section or looking up a key. */
#define INF_LINE_LIMIT 2048
/* Longest [Strings] key between percent signs. */
#define INF_STRING_KEY 255

/* An expanded section: each line NUL-terminated, then two further NULs.
 * start owns the block (null for an empty or missing section); cursor is
 * the current line. */
typedef struct SectionBuffer {
    char* start;
    char* cursor;
} SectionBuffer;

/* Every `limit` below is the largest number of characters stored; the
 * destination holds limit + 1 bytes. */

/* Reads [section] of the script at path whole (cut at INF_SECTION_SIZE
 * bytes without a message), expands its %key% references, and hands the
 * block to out; a missing or empty section leaves out->start null.  0, or
 * -ERR_NO_MEMORY, already reported, when the block cannot be allocated. */
int InfReadSection(const char* path, const char* section, SectionBuffer* out);
/* Copies the first entry line at or after the cursor (up to its first ';')
 * and leaves the cursor on it; 1, or 0 when no entry line is left. */
int InfFirstLine(SectionBuffer* buffer, char* destination, int limit);
/* Moves the cursor to the next entry line and copies it as InfFirstLine
 * does; 1, or 0 at the end of the section. */
int InfNextLine(SectionBuffer* buffer, char* destination, int limit);
/* The number of entry lines from the cursor on; rewinds the cursor to the
 * section's first line. */
int InfCountLines(SectionBuffer* buffer);
/* Frees the section's block and empties the buffer; a null buffer is left. */
void InfCloseSection(SectionBuffer* buffer);
/* The value of the first line of [section] that begins with key (no regard
 * to case, trailing blanks of key dropped), without its leading blanks,
 * '=' and quotes, up to a ';' or '"'; empty when there is none.  *length
 * (when given) gets the characters stored.  Always 0. */
int InfGetValue(const char* path, const char* section, const char* key, char* destination,
                int limit, int* length);
/* InfGetValue's first three characters read as a decimal number (0 when
 * not a number); always 0. */
int InfGetValueInt(const char* path, const char* section, const char* key, int* out);
/* The number of comma-separated fields of text (0 for null or empty); every
 * comma counts, quoted or not. */
int InfCountFields(const char* text);
/* Field number `field` (from 1) of text, blanks and tabs around it removed;
 * destination is zero-filled first.  0, or ERR_FIELD_MISSING (with *length
 * set to 1) when text has no such field. */
int InfGetField(const char* text, int field, char* destination, int limit, int* length);
/* The first seven characters of a field as a decimal number; 0 with *out
 * set, or ERR_FIELD_MISSING with *out 0. */
int InfGetFieldInt(const char* text, int field, int* out);
/* The key of an entry line: everything before its first '='. */
void InfCopyKey(const char* line, char* destination, int limit);
/* 0 when a file matches path (wildcards allowed), else ERR_FILE_MISSING. */
int InfFileExists(const char* path);

/* Expands %key% references of a raw section block (NUL-separated lines,
 * final extra NUL) into destination (size bytes, zero-filled first); returns
 * the number of bytes produced, the final double NUL not counted. */
int InfExpandStrings(const char* path, const char* source, char* destination, int size);

#endif /* SETUP_INF_H */
