/*
 * state.h: saved selection states.  A visit of the custom page, and each
 * sub-component dialog, saves the states of the components it shows; Back
 * and Cancel put them back.
 */
#ifndef SETUP_STATE_H
#define SETUP_STATE_H

#include "script/compont.h"

#include <windows.h>

/* One saved component state; the list is singly linked in walk order. */
typedef struct StateRecord {
    int state;              /* StateOf when saved (0, 1 or 2) */
    char name[NAME_BUFFER]; /* the component's Name, cut to 255 characters */
    int size;               /* Size when saved; not read back */
    struct StateRecord* next;
} StateRecord;

/* Saves the states of the walk from `start`; 0, or 1001 when a record cannot
 * be allocated (nothing is kept then and *head is null). */
int SaveStates(Component* start, StateRecord** head);
/* The state of the first record named `name` (without regard to case);
 * -1 when none is. */
int FindSavedState(const char* name, const StateRecord* head);
/* Puts the saved states back over the walk from `start`. */
void RestoreStates(Component* start, const StateRecord* head);
/* Frees the list and sets *head to null. */
void FreeStates(StateRecord** head);

/* The list of a window, held in its property "KORVEX_StateList". */
int AttachStateList(HWND window, Component* start);
void DiscardStateList(HWND window);
/* Restores the window's list over the level its list 1013 shows. */
void RevertToStateList(HWND window);

#endif /* SETUP_STATE_H */
