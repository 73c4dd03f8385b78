/*
 * depend.cpp: the dependency checks and the dependents dialog (template 105).
 *
 * Owns no globals; the request hangs on the dialog as the window property
 * "Korvex Dependents" while it is open.
 */
#include "prompts/depend.h"

#include "control/text.h"
#include "resources/resource.h"
#include "wizard/utils.h"

static const char RequestProperty[] = "Korvex Dependents";

/* One pass of the four Find operations: `bits` is tested against each
 * candidate's Type (required) or Dependency (dependents). */
static int MarkRelated(DWORD bits, int state, Component* parent, Component* root, int required) {
    int marked = 0;
    for (Component* c = root; c; c = NextInWalk(c)) {
        if (parent && c->ParentNode == parent)
            continue;
        DWORD candidate = required ? c->Type : c->Dependency;
        if ((candidate & bits) != 0 && StateOf(c) != state) {
            c->Marked = 1;
            marked = 1;
        }
    }
    return marked;
}

int FindRequired(DWORD dependency, int state, Component* root) {
    return MarkRelated(dependency, state, NULL, root, 1);
}

int FindDependents(DWORD type, int state, Component* root) {
    return MarkRelated(type, state, NULL, root, 0);
}

int FindRequiredOutside(DWORD dependency, int state, Component* parent, Component* root) {
    return MarkRelated(dependency, state, parent, root, 1);
}

int FindDependentsOutside(DWORD type, int state, Component* parent, Component* root) {
    return MarkRelated(type, state, parent, root, 0);
}

int ConfirmDependents(HWND owner, DependentsRequest* request) {
    return (int)DialogBoxParamA(ResourceModule, MAKEINTRESOURCEA(IDD_DEPENDENTS), owner,
                                DependentsProc, (LPARAM)request);
}

static void InitDependents(HWND dialog, DependentsRequest* request) {
    char format[RES_TEXT_SIZE];
    char message[NAME_BUFFER];
    int selecting = request->state == STATE_ON;

    CopyText(format, sizeof format, ResText(selecting ? IDS_SELECT_MESSAGE : IDS_DESELECT_MESSAGE));
    /* The message is a format with one %s; cut to 255 characters. */
    char formatted[1024];
    wsprintfA(formatted, format, request->component->ScriptDesc);
    CopyText(message, sizeof message, formatted);
    SetDlgItemTextA(dialog, IDC_DEPENDENTS_MESSAGE, message);
    SetDlgItemTextA(dialog, IDC_DEPENDENTS_QUESTION,
                    ResText(selecting ? IDS_SELECT_QUESTION : IDS_DESELECT_QUESTION));

    HWND list = GetDlgItem(dialog, IDC_DEPENDENTS_LIST);
    for (Component* c = request->root; c; c = NextInWalk(c)) {
        if (!c->Marked)
            continue;
        LRESULT item = SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)c->ScriptDesc);
        SendMessageA(list, LB_SETITEMDATA, (WPARAM)item, (LPARAM)c);
    }
    SetPropA(dialog, RequestProperty, (HANDLE)request);
    SetWindowTextA(dialog, ResText(IDS_ERROR_CAPTION));
    SetDlgItemTextA(dialog, IDYES, ResText(IDS_YES));
    SetDlgItemTextA(dialog, IDNO, ResText(IDS_NO));
    CenterWindow(GetParent(dialog), dialog);
}

/* Clears the marks of the listed components; on Yes, applies the request's
 * state to each of them with its sizes and ancestors. */
static void CloseDependents(HWND dialog, int answer) {
    DependentsRequest* request = (DependentsRequest*)GetPropA(dialog, RequestProperty);
    HWND list = GetDlgItem(dialog, IDC_DEPENDENTS_LIST);
    int count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);

    for (int i = 0; i < count; i++) {
        Component* c = (Component*)SendMessageA(list, LB_GETITEMDATA, (WPARAM)i, 0);
        if (!c)
            continue;
        c->Marked = 0;
        if (answer != IDYES || !request)
            continue;
        int delta;
        *StateRef(c) = request->state;
        if (request->state == STATE_ON) {
            c->SelectedChildren = c->ChildCount;
            delta = c->Size;
        } else {
            c->SelectedChildren = 0;
            delta = -c->Size;
        }
        if (c->ParentNode) {
            UpdateAncestors(c);
            AddSizeToAncestors(c->ParentNode, c, delta);
        }
    }
    RemovePropA(dialog, RequestProperty);
    EndDialog(dialog, answer);
}

INT_PTR CALLBACK DependentsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        InitDependents(dialog, (DependentsRequest*)lParam);
        return 1;
    case WM_COMMAND:
        /* Only Yes or No leave the dialog; Escape and the close box do nothing. */
        if (HIWORD(wParam) == 0 && (LOWORD(wParam) == IDYES || LOWORD(wParam) == IDNO))
            CloseDependents(dialog, LOWORD(wParam));
        return 0;
    default:
        return 0;
    }
}
