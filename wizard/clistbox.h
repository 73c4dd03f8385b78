/*
 * clistbox.h: the component check list, the owner-drawn list box (control
 * 1013) of the custom page and of its sub-component dialogs, and the space
 * texts beside it.
 */
#ifndef SETUP_CLISTBOX_H
#define SETUP_CLISTBOX_H

#include "script/compont.h"

#include <windows.h>

/* The first child of the component last made current that has children: the
 * level a sub-component dialog lists. */
extern Component* SubcomponentRoot;

/* Subclasses the list and lists the described components of the sibling
 * chain from `first`; 0, 1002 when the list refuses an item, or the result
 * of UpdateComponentControls (1003 when nothing is listed). */
int FillChecklist(HWND owner, HWND list, Component* first);
/* Lists the chain from `first` anew in a list filled before (components may
 * have been replaced since), keeping the current index where it still
 * exists.  Same results as FillChecklist. */
int RefillChecklist(HWND owner, HWND list, Component* first);
/* 1 when the list's items are exactly the described components of the chain
 * from `first`, in order; else 0. */
int ChecklistMatches(HWND list, Component* first);

/* Draws one item from the owner's WM_DRAWITEM. */
void DrawChecklistItem(const DRAWITEMSTRUCT* request);
/* The check square: empty (0), checked (1), grey and checked (2). */
void DrawCheckBox(HDC dc, const RECT* square, int state);
/* The list's window procedure while it is subclassed. */
LRESULT CALLBACK ChecklistProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam);
/* Toggles the component whose check square holds the point (list client
 * coordinates), asking about dependents first; then refreshes. */
void ToggleAtPoint(HWND list, POINT point);

/* Tip, count text, change button and free space for the current item;
 * 0, or 1003 when the list has no current item (nothing changes then). */
int UpdateComponentControls(HWND owner, HWND list);
/* Megabytes needed by the level of `component` into control 1015. */
void ShowSpaceRequired(HWND owner, Component* component);
/* Free megabytes of the drive of `root` into control 1016. */
void ShowSpaceAvailable(HWND owner, const char* root);

#endif /* SETUP_CLISTBOX_H */
