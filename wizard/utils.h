/*
 * utils.h: the message helpers and the path join shared by every subsystem.
 */
#ifndef SETUP_UTILS_H
#define SETUP_UTILS_H

#include <windows.h>

/* The wizard page now shown (owner of the messages its steps show), or null. */
extern HWND CurrentPageWindow;

/* Size of the static buffers behind ResText and ResCaption. */
#define RES_TEXT_SIZE 512

/* String id of the resource module into the first / second static buffer;
 * a missing string gives the empty text.  A later call of the same function
 * overwrites the earlier result. */
const char *ResText(UINT id);
const char *ResCaption(UINT id);

/* Shows a positive status as message string 1021 formatted with the extra
 * arguments and returns it negated; 0 and negative statuses pass unchanged
 * and show nothing. */
int ReportError(HWND owner, int status, ...);

/* Asks whether to cancel setup; 1 for Yes, else 0. */
int ConfirmCancel(HWND owner);

/* Centres window over reference, or over the screen when reference is null. */
void CenterWindow(HWND reference, HWND window);

/* directory and name (up to 255 characters each) joined with exactly one
 * backslash at the seam; out holds 260 bytes and the result is cut to fit. */
void ConcatPath(char *out, const char *directory, const char *name);

#endif /* SETUP_UTILS_H */
