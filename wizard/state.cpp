/*
 * state.cpp: saved selection states of the custom page and of its
 * sub-component dialogs.
 *
 * A list holds one record per component of a walk: the component's state,
 * name and size, in walk order.  The walk from a start component S visits
 * a component, then its first child, else its next sibling, else (when the
 * component is not on S's own level) its parent's next sibling; it climbs
 * one level, as the catalogue walk does.  Records are found again by the
 * whole name, without regard to case: a component whose name begins another's
 * ("Tools", "Tools Viewer"), and the board component with its empty name,
 * each get their own state back, never a neighbour's.  A list hangs on its
 * window as the property "KORVEX_StateList" from saving until it is
 * discarded.
 */
#include "wizard/state.h"

#include "control/errors.h"
#include "control/text.h"
#include "resources/resource.h"
#include "wizard/clistbox.h"

#include <stdlib.h>
#include <string.h>

static const char StateListProperty[] = "KORVEX_StateList";

static Component* NextInStateWalk(Component* start, Component* c) {
    if (c->FirstChild)
        return c->FirstChild;
    if (c->NextSibling)
        return c->NextSibling;
    if (c->ParentNode != start->ParentNode)
        return c->ParentNode->NextSibling;
    return NULL;
}

int SaveStates(Component* start, StateRecord** head) {
    StateRecord** tail = head;
    *head = NULL;
    for (Component* c = start; c; c = NextInStateWalk(start, c)) {
        StateRecord* record = (StateRecord*)calloc(1, sizeof(StateRecord));
        if (!record) {
            FreeStates(head);
            return ERR_NO_MEMORY;
        }
        CopyText(record->name, sizeof record->name, c->Name);
        record->state = StateOf(c);
        record->size = c->Size;
        *tail = record;
        tail = &record->next;
    }
    return STATUS_OK;
}

int FindSavedState(const char* name, const StateRecord* head) {
    size_t length = strlen(name);
    for (const StateRecord* r = head; r; r = r->next)
        if (strlen(r->name) == length && CompareNoCase(r->name, name, length) == 0)
            return r->state;
    return -1;
}

void RestoreStates(Component* start, const StateRecord* head) {
    for (Component* c = start; c; c = NextInStateWalk(start, c)) {
        *StateRef(c) = FindSavedState(c->Name, head);
        if (c->ParentNode)
            UpdateAncestors(c);
    }
}

void FreeStates(StateRecord** head) {
    StateRecord* r = *head;
    while (r) {
        StateRecord* next = r->next;
        free(r);
        r = next;
    }
    *head = NULL;
}

/* A list still attached (a visit left without Next, Back or Cancel) is
 * freed first rather than lost. */
int AttachStateList(HWND window, Component* start) {
    StateRecord* head = NULL;
    DiscardStateList(window);
    int status = SaveStates(start, &head);
    if (status == STATUS_OK)
        SetPropA(window, StateListProperty, (HANDLE)head);
    return status;
}

void DiscardStateList(HWND window) {
    StateRecord* head = (StateRecord*)GetPropA(window, StateListProperty);
    if (head)
        FreeStates(&head);
    RemovePropA(window, StateListProperty);
}

void RevertToStateList(HWND window) {
    StateRecord* head = (StateRecord*)GetPropA(window, StateListProperty);
    if (!head)
        return;
    HWND list = GetDlgItem(window, IDC_COMPONENTS);
    LRESULT data = SendMessageA(list, LB_GETITEMDATA, 0, 0);
    if (data == LB_ERR || !data)
        return;
    RestoreStates(FirstSibling((Component*)data), head);
}
