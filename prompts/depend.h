/*
 * depend.h: the dependency checks between components and their dialog.
 *
 * A component's Type says which kinds it is, its Dependency which kinds it
 * needs; two components are related when one's Type and the other's
 * Dependency share a bit.  Before a selection changes, the Find operations
 * mark the components that would be left inconsistent, and the dependents
 * dialog asks whether to change them too.
 */
#ifndef SETUP_DEPEND_H
#define SETUP_DEPEND_H

#include "script/compont.h"

#include <windows.h>

/* What the dependents dialog is asked to do. */
typedef struct DependentsRequest {
    int state;            /* 1 to select, 0 to deselect */
    Component* component; /* the component named in the message */
    Component* root;      /* first node of the catalogue walk */
} DependentsRequest;

/* Mark every component of the walk whose Type shares a bit with `dependency`
 * (FindRequired) or whose Dependency shares a bit with `type`
 * (FindDependents) and whose state differs from `state`.  1 when any was
 * marked.  The Outside forms skip the children of `parent`.  Marks are set,
 * never cleared, here. */
int FindRequired(DWORD dependency, int state, Component* root);
int FindDependents(DWORD type, int state, Component* root);
int FindRequiredOutside(DWORD dependency, int state, Component* parent, Component* root);
int FindDependentsOutside(DWORD type, int state, Component* parent, Component* root);

/* Shows dialog 105 listing the marked components; IDYES (6) applies the
 * request to them, IDNO (7) leaves them.  Returns the answer. */
int ConfirmDependents(HWND owner, DependentsRequest* request);
INT_PTR CALLBACK DependentsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

#endif /* SETUP_DEPEND_H */
