/*
 * commctrl.h of the w95 platform layer: the common controls of Windows 95
 * that the program uses.  The progress bar is registered with the other
 * built-in classes; InitCommonControls is kept for the program's sake.
 */
#ifndef W95_COMMCTRL_H
#define W95_COMMCTRL_H

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

void WINAPI InitCommonControls(void);

/* ---- Progress bar ---- */

#define PROGRESS_CLASSA "msctls_progress32"
#define PROGRESS_CLASS PROGRESS_CLASSA

/* Range: LOWORD(lParam) to HIWORD(lParam), 0 to 100 at creation; the
 * position moves in steps of 10 unless PBM_SETSTEP says otherwise. */
#define PBM_SETRANGE (WM_USER + 1)
#define PBM_SETPOS (WM_USER + 2)
#define PBM_DELTAPOS (WM_USER + 3)
#define PBM_SETSTEP (WM_USER + 4)
#define PBM_STEPIT (WM_USER + 5)

#ifdef __cplusplus
}
#endif

#endif /* W95_COMMCTRL_H */
