/*
 * progres.h: the install sequence behind the progress page (template 6).
 */
#ifndef SETUP_PROGRES_H
#define SETUP_PROGRES_H

#include "script/compont.h"

#include <windows.h>

/* The installation run: removal tools, file phase, registry lists and the
 * product's values.  0, or the negated status of the failure, already shown
 * (-1008 when the user cancelled).  Also stored in RunStatus. */
int RunInstallation(HWND page);
/* Schedules the DelFiles list of the first component that qualifies for
 * deletion at the next start; 1 when one did, else 0. */
int ProcessDelFiles(Component* root);
/* Forgets that an installation run started. */
void ResetProgressGlobals(void);

#endif /* SETUP_PROGRES_H */
