// propsheet.h: the property sheet in wizard mode (PropertySheetA in
// commctrl.h): its frame, its pages and the PSM_/PSN_ protocol.
//
// The sheet is a modal dialog in the Windows 95 wizard look: the page area
// on top, an etched line, then Back and Next (or Finish) side by side and
// Cancel at the bottom right.  Pages are made from their templates the first
// time they are shown, as children of the sheet, and live until it closes.
//
// What the program relies on:
//   - Next and Back send PSN_WIZNEXT / PSN_WIZBACK to the current page and
//     read its answer (DWLP_MSGRESULT): 0 moves one page in the pressed
//     direction from the page current *when the answer comes back*, -1
//     stays, any other value names the page to go to by its template.
//   - A page change sends PSN_KILLACTIVE to the page left (non-zero keeps
//     it) and PSN_SETACTIVE to the page arriving, which is made first when
//     needed (its answer: 0 takes the activation, -1 passes on to the next
//     page in the same direction, a template names another page).
//   - PSM_SETCURSEL makes such a change at once, so a page that sends it
//     inside PSN_WIZNEXT or PSN_WIZBACK and answers 0 lands one page beyond
//     the target it named: the target is activated and left on the way.
//   - Finish sends PSN_WIZFINISH (non-zero keeps the sheet open); Cancel
//     sends PSN_QUERYCANCEL to the current page (non-zero keeps it open),
//     then PSN_RESET to every page made so far, in page order.
//   - A quit message ends the sheet's loop as it ends a dialog box's: the
//     sheet and its pages are destroyed, PropertySheetA returns 0 and the
//     quit stays posted for the caller's own loop.
//   - PSM_PRESSBUTTON presses a button only when it is shown and enabled,
//     as a click would.
//
// The modal loop is the window system's (modal.h): automation sees the
// sheet as a ModalDialog of kind property_sheet whose content is the
// current page, with the page's template id; the headless rule prints the
// page with the sheet's buttons.
#pragma once

#include <windows.h>

namespace w95 {

// Control ids of the sheet's own controls (GetDlgItem(sheet, id)).
inline constexpr int kWizardBackId = 0x3023;
inline constexpr int kWizardNextId = 0x3024;
inline constexpr int kWizardFinishId = 0x3025;
inline constexpr int kWizardCancelId = IDCANCEL;
inline constexpr int kWizardLineId = 0x3026;

} // namespace w95
