/*
 * custom.h: the custom page and its sub-component dialogs: sizes, totals
 * and the dialogs' opening and closing.
 */
#ifndef SETUP_CUSTOM_H
#define SETUP_CUSTOM_H

#include "script/compont.h"

#include <windows.h>

/* The custom page's window once it was created, else null. */
extern HWND CustomPageWindow;

/* A parent's Size becomes the sum over its children (recursively); a
 * selected leaf of size 0 has its size computed.  Returns the size counted
 * for `component` (0 for an unselected leaf or none).  Follows children
 * only, not the siblings of `component`. */
int SumSelectedSizes(Component* component);
/* The sub-component dialog (template 100) for SubcomponentRoot's level. */
void OpenSubcomponents(HWND owner);
/* Ends a sub-component dialog: Cancel (2) restores the saved states. */
void CloseSubcomponents(HWND dialog, int id);
/* The parent of the dialog's level takes the sum of its selected children. */
void SumChildSizes(HWND dialog);
/* Titles, heading (modify or install) and both space texts. */
void ShowCustomTotals(HWND window, int isPage);

#endif /* SETUP_CUSTOM_H */
