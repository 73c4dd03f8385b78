/*
 * filecopy.h: the file steps of the installation engine.  So far: removal
 * and counting of directory trees.
 */
#ifndef SETUP_FILECOPY_H
#define SETUP_FILECOPY_H

/* The destination directory of a copy section: its [DestinationDirs] value;
 * a value that starts with a non-zero number is a logical directory id and
 * gives that directory; a missing key gives the empty text (the current
 * directory, which is the product directory while files are copied).
 * Always 0. */
int ResolveDestinationDir(const char *infPath, const char *section, char *out, int size);

/* Removes every file and subdirectory below directory, then the directory
 * itself; non-zero when the directory itself was removed.  An empty path or
 * the root of a drive is refused (0, nothing deleted). */
int DeleteTree(const char *directory);

/* Number of files (not directories) in directory and all its subdirectories;
 * 0 for a directory that does not exist. */
int CountFiles(const char *directory);

#endif /* SETUP_FILECOPY_H */
