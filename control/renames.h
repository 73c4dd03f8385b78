/*
 * renames.h: the lines of [Rename] in wininit.ini, as the setup program and
 * the setup services library both read them.
 *
 * A line "target=source" moves source onto target when Windows next starts;
 * "NUL=path" deletes path.  The file a line acts on is its target, or the
 * path of a NUL line.  Two paths name the same file when they do so for
 * Windows: letters compared without case, relative paths taken from the
 * current directory, the short and long forms of a name alike.
 *
 * The section is held in profile-section form: NUL-terminated lines, then
 * an extra NUL.
 */
#ifndef SETUP_RENAMES_H
#define SETUP_RENAMES_H

/* 1 when a and b name the same file (which need not exist), else 0. */
int SameFilePath(const char* a, const char* b);

/* 1 when the two lines do the same at the next start: the same target (or
 * both NUL) and the same source file. */
int SameRenameLine(const char* a, const char* b);

/* 1 when the section already holds a line that does what line does. */
int RenameLinePending(const char* section, const char* line);

/* The full path of a file for a line of [Rename]: a relative path is taken
 * from the current directory; "." and ".." are resolved.  0 when it does
 * not fit in size bytes (nothing is cut), else 1. */
int FullRenamePath(const char* path, char* out, int size);

/* Takes out of the section, in place, every line that would delete the
 * file at path, replace it, or move it away: the file has just been
 * installed and is the one the product needs.  A copy that waited to
 * replace it is deleted with its line.  Returns how many lines went. */
int DropRenameLinesFor(char* section, const char* path);

#endif /* SETUP_RENAMES_H */
