/*
 * execute.h: the programs that components name in their "Execute" values,
 * run on the execute page (template 7) and, for a removal, the removal tools
 * run inside the install sequence.
 */
#ifndef SETUP_EXECUTE_H
#define SETUP_EXECUTE_H

#include "script/compont.h"

#include <windows.h>

/* 1 while the install sequence of a removal runs the removal tools. */
extern int RemovalProgramsPhase;
/* Puts RemovalProgramsPhase back to 0. */
void ResetExecuteGlobals(void);

/* Runs the programs of the components that the run rules let run, in walk
 * order, a "DXSETUP" program last; the status of the last one started (0
 * when none). */
int RunComponentPrograms(Component* root, HWND page);
/* Starts one component's program from SourceDir and waits for it and for
 * the installer windows it leaves; 0, or 1008 when cancelled. */
int RunComponentProgram(Component* component, HWND page);
/* 1 when the execute page would start some program, else 0. */
int AnyProgramToRun(Component* root);

#endif /* SETUP_EXECUTE_H */
