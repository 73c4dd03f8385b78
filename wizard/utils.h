/*
 * utils.h: the wizard frame and its page helpers, and the message helpers
 * and path join shared by every subsystem.
 */
#ifndef SETUP_UTILS_H
#define SETUP_UTILS_H

#include <windows.h>
#include <commctrl.h>

/* ---- The wizard ---- */

/* The timer with which a page presses its own button in an unattended run
 * (its id and its period in milliseconds). */
#define PAGE_TIMER 1
#define PAGE_TIMER_PERIOD 200

/* Page-role indices: each page's position in the list being shown (0 for a
 * role absent from it).  Pages name one another only through these. */
extern short WelcomeIndex, BoardIndex, ChooseIndex, PathIndex, TypeIndex, CustomIndex,
    ProgressIndex, ExecuteIndex, FinishedIndex;

/* Puts the page-role indices and the windows the wizard remembers (the
 * current page, the custom page, the sub-component level) back to none. */
void ResetWizardGlobals(void);

/* Run the nine-page wizard (maintenance) or the eight-page one (first
 * installation, no choose page); return when the sheet closes. */
void RunWizard(HINSTANCE module);
void RunFirstInstallWizard(HINSTANCE module);

/* Posts the wizard buttons that the page's template calls for. */
void SetWizardButtons(HWND page);
/* Ends the wizard from a page on a fatal error. */
void EndWizard(HWND page);

/* The behaviour every page shares: descriptor, bitmap, title, buttons, the
 * unattended timer that presses Next (or Finish), painting.  A page
 * procedure calls it for the messages it does not handle itself;
 * `unattendedPress` says whether the page presses its button by itself. */
INT_PTR SharedPageMessage(HWND page, UINT message, WPARAM wParam, LPARAM lParam,
                          int unattendedPress);
/* The page's template id, from the descriptor kept in DWLP_USER. */
int PageTemplateId(HWND page);

/* The page bitmap (id 103) kept in the property "Wizard Page Bitmap". */
int AttachPageBitmap(HWND window);
void PaintPageBitmap(HWND window, HDC dc);
void ReleasePageBitmap(HWND window);

/* The shell's folder browser; on OK the chosen path replaces the buffer. */
void BrowseForFolder(HWND owner, char* buffer, int size);
/* Text of control 1007 (the path edit box). */
void GetPathText(HWND window, char* buffer, int size);
void SetPathText(HWND window, const char* text);
/* A rectangle whose outline and inside are one colour. */
void FillRectColor(HDC dc, int left, int top, int right, int bottom, COLORREF colour);

/* INF lookups of the board page. */
int ReadInfFirstField(const char* infPath, const char* section, const char* key, char* out,
                      int size);
void ReadProvider(const char* infPath, char* out, int size);
void GetModelsSection(const char* infPath, const char* provider, char* out, int size);

/* The wizard page now shown (owner of the messages its steps show), or null. */
extern HWND CurrentPageWindow;

/* Size of the static buffers behind ResText and ResCaption. */
#define RES_TEXT_SIZE 512

/* String id of the resource module into the first / second static buffer;
 * a missing string gives the empty text.  A later call of the same function
 * overwrites the earlier result. */
const char* ResText(UINT id);
const char* ResCaption(UINT id);

/* Shows a positive status as message string 1021 formatted with the extra
 * arguments and returns it negated; 0 and negative statuses pass unchanged
 * and show nothing. */
int ReportError(HWND owner, int status, ...);

/* Asks whether to cancel setup; 1 for Yes, else 0. */
int ConfirmCancel(HWND owner);

/* Centres window over reference, or over the screen when reference is null. */
void CenterWindow(HWND reference, HWND window);

/* directory and name (up to 255 characters each) joined with exactly one
 * backslash at the seam; out holds 260 bytes and the result is cut to fit.
 * The one way the program joins a path.  1 when the join is whole, 0 when a
 * part or the result was cut (out then names some other path). */
int ConcatPath(char* out, const char* directory, const char* name);

#endif /* SETUP_UTILS_H */
