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

int InfReadSection(const char* path, const char* section, SectionBuffer* out);
int InfFirstLine(SectionBuffer* buffer, char* destination, int limit);
int InfNextLine(SectionBuffer* buffer, char* destination, int limit);
int InfCountLines(SectionBuffer* buffer);
void InfCloseSection(SectionBuffer* buffer);
int InfGetValue(const char* path, const char* section, const char* key, char* destination,
                int limit, int* length);
int InfGetValueInt(const char* path, const char* section, const char* key, int* out);
int InfCountFields(const char* text);
int InfGetField(const char* text, int field, char* destination, int limit, int* length);
int InfGetFieldInt(const char* text, int field, int* out);
void InfCopyKey(const char* line, char* destination, int limit);
int InfFileExists(const char* path);

/* Expands %key% references of a raw section block (NUL-separated lines,
 * final extra NUL) into destination (size bytes, zero-filled first); returns
 * the number of bytes produced, the final double NUL not counted. */
int InfExpandStrings(const char* path, const char* source, char* destination, int size);

#endif /* SETUP_INF_H */
