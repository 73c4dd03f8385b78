/*
 * w95/shared_word.h: the layer's stand-in for a 4-byte shared image
 * section, which Linux programs cannot have.
 *
 * W95SharedImageWord() gives a 32-bit word that every process running the
 * same program file in the same simulated machine sees: a write by one is
 * read by the others.  It is 0 when no such process runs: the first
 * process of the program to start after the last one ended finds it 0.
 * Reads and writes are plain memory accesses, as with a shared section.
 * NULL only when the machine's state directory cannot hold the word.
 */
#ifndef W95_SHARED_WORD_H
#define W95_SHARED_WORD_H

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

volatile LONG* W95SharedImageWord(void);

#ifdef __cplusplus
}
#endif

#endif /* W95_SHARED_WORD_H */
