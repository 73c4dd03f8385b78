/*
 * errdlgs.h: the file-not-found dialog (template 1000), shown when a file to
 * copy or a program to run is not where its source disk says.
 */
#ifndef SETUP_ERRDLGS_H
#define SETUP_ERRDLGS_H

#include "engine/filecopy.h"

#include <windows.h>

/* The answers of PromptForFile. */
#define FILE_PROMPT_RETRY 1
#define FILE_PROMPT_CANCEL 2
#define FILE_PROMPT_SKIP 3

/* Asks about the entry's missing file (its name, its disk's label).  Retry
 * may first have stored a new folder in the entry's disk and in SourceDir.
 * FILE_PROMPT_RETRY, FILE_PROMPT_CANCEL or FILE_PROMPT_SKIP. */
int PromptForFile(HWND owner, CopyEntry* entry);
INT_PTR CALLBACK FileNotFoundProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

#endif /* SETUP_ERRDLGS_H */
