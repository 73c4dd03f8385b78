/*
 * pageops.h: what the welcome, choose and finished pages do besides
 * answering their messages.
 */
#ifndef SETUP_PAGEOPS_H
#define SETUP_PAGEOPS_H

#include <windows.h>

/* Opens the read-me of the current directory in a viewer program. */
void ShowReadme(void);
/* Records the choice of button `id` (1012 modify, 1013 reinstall, 1014
 * remove) in ModeFlags and jumps to the page where that run goes on. */
void ApplyChoice(HWND page, int id);
/* Decides RestartRequested (asking when the run is interactive) and sets
 * WizardCompleted. */
void AskRestart(void);

#endif /* SETUP_PAGEOPS_H */
