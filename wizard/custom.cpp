/*
 * custom.cpp: the custom page (template 5) and its sub-component dialogs
 * (template 100), where the user picks components one by one.
 *
 * The page lists the top level of the catalogue in the check list; a
 * component with children opens a modal dialog, with this same procedure
 * and the same controls, that lists those children, and such dialogs nest.
 * Each visit of the page and each dialog first saves the states it shows:
 * Next and OK keep the changes, Back and Cancel put the saved states back.
 * In a modify run Back returns to the choose page.  Every display, item
 * draw and toggle recomputes the sizes shown.
 *
 * The board page replaces the board component between visits, so on each
 * activation the page lists the catalogue's current top level anew when its
 * items no longer match it: the list never holds a freed component.
 *
 * Owns CustomPageWindow.
 */
#include "wizard/pages.h"

#include "control/errors.h"
#include "control/globals.h"
#include "resources/resource.h"
#include "wizard/clistbox.h"
#include "wizard/custom.h"
#include "wizard/state.h"
#include "wizard/utils.h"

#include <limits.h>

#define SUBCOMPONENT_MODE 100

HWND CustomPageWindow = NULL;

static HWND ChecklistOf(HWND window) {
    return GetDlgItem(window, IDC_COMPONENTS);
}

static Component* FirstItemComponent(HWND window) {
    LRESULT data = SendMessageA(ChecklistOf(window), LB_GETITEMDATA, 0, 0);
    return data == LB_ERR ? NULL : (Component*)data;
}

/* Sizes are 32-bit: a sum beyond that is kept at the limit. */
int SumSelectedSizes(Component* component) {
    if (!component)
        return 0;
    if (component->FirstChild) {
        long long sum = 0;
        for (Component* c = component->FirstChild; c; c = c->NextSibling)
            sum += SumSelectedSizes(c);
        component->Size = sum > INT_MAX ? INT_MAX : (int)sum;
        return component->Size;
    }
    if (StateOf(component) != STATE_ON)
        return 0;
    if (component->Size == 0)
        ComputeComponentSize(component);
    return component->Size;
}

void SumChildSizes(HWND dialog) {
    Component* first = FirstItemComponent(dialog);
    Component* parent = first ? first->ParentNode : NULL;
    if (!parent)
        return;
    long long sum = 0;
    for (Component* c = parent->FirstChild; c; c = c->NextSibling)
        if (StateOf(c) > STATE_OFF)
            sum += c->Size;
    parent->Size = sum > INT_MAX ? INT_MAX : (int)sum;
}

void ShowCustomTotals(HWND window, int isPage) {
    if (isPage) {
        const char* title = ResText(IDS_WIZARD_TITLE);
        SetWindowTextA(window, title);
        SetWindowTextA(GetParent(window), title);
    }
    SetDlgItemTextA(window, IDC_CUSTOM_HEADING,
                    ResText((ModeFlags & MODE_MODIFY) ? IDS_MODIFY_HEADING : IDS_CUSTOM_HEADING));
    SumSelectedSizes(CatalogueRoot);
    ShowSpaceRequired(window, CatalogueRoot);
    ShowSpaceAvailable(window, ProductDrive);
}

/* The owner's list and texts are brought up to date afterwards: the page,
 * a child of the sheet, is not activated again when the dialog closes. */
void OpenSubcomponents(HWND owner) {
    DialogBoxParamA(ResourceModule, MAKEINTRESOURCEA(IDD_SUBCOMPONENTS), owner, CustomPageProc,
                    SUBCOMPONENT_MODE);
    HWND list = ChecklistOf(owner);
    if (!list)
        return;
    InvalidateRect(list, NULL, FALSE);
    UpdateComponentControls(owner, list);
}

void CloseSubcomponents(HWND dialog, int id) {
    if (id == IDCANCEL)
        RevertToStateList(dialog);
    SumChildSizes(dialog);
    DiscardStateList(dialog);
    EndDialog(dialog, 1);
}

/* Texts, the saved states of a dialog, the list.  0 or the failing status;
 * a failure ends the dialog and the whole wizard. */
static INT_PTR InitCustomWindow(HWND window, LPARAM creation) {
    int status = STATUS_OK;
    Component* start;
    int isPage = creation != SUBCOMPONENT_MODE;

    AttachPageBitmap(window);
    SetDlgItemTextA(window, IDC_CHANGE, ResText(IDS_CHANGE));
    SetDlgItemTextA(window, IDC_TIP_LABEL, ResText(IDS_TIP_LABEL));
    SetDlgItemTextA(window, IDC_SPACE_NEEDED_LABEL, ResText(IDS_SPACE_NEEDED_LABEL));
    SetDlgItemTextA(window, IDC_SPACE_FREE_LABEL, ResText(IDS_SPACE_FREE_LABEL));
    if (isPage) {
        CustomPageWindow = window;
        SetWindowLongPtrA(window, DWLP_USER, creation);
        start = CatalogueRoot;
    } else {
        start = SubcomponentRoot;
        status = AttachStateList(window, start);
        CenterWindow(GetWindow(window, GW_OWNER), window);
        SetWindowTextA(window, ResText(IDS_SUBCOMPONENT_TITLE));
        SetDlgItemTextA(window, IDOK, ResText(IDS_OK));
        SetDlgItemTextA(window, IDCANCEL, ResText(IDS_CANCEL));
    }
    if (status == STATUS_OK)
        status = FillChecklist(window, ChecklistOf(window), start);
    RunStatus = status;
    if (status != STATUS_OK) {
        if (!isPage)
            EndDialog(window, 0);
        EndWizard(window);
        return 0;
    }
    ShowCustomTotals(window, window == CustomPageWindow);
    return 1;
}

/* Activation: the list follows the catalogue, the states of the visit are
 * saved, the buttons set.  Returns the saving status. */
static int ActivateCustomPage(HWND page) {
    HWND list = ChecklistOf(page);
    if (!ChecklistMatches(list, CatalogueRoot))
        RefillChecklist(page, list, CatalogueRoot);
    int status = AttachStateList(page, CatalogueRoot);
    UpdateComponentControls(page, list);
    if (status == STATUS_OK)
        SetWizardButtons(page);
    CurrentPageWindow = page;
    return status;
}

/* Back and Cancel undo the visit; Back in a modify run lands on the choose
 * page (the sheet steps back once from the page after it).  Cancel only
 * undoes: the sheet is closing. */
static INT_PTR LeaveCustomPage(HWND page, UINT code) {
    RevertToStateList(page);
    DiscardStateList(page);
    if (code == PSN_WIZBACK && (ModeFlags & MODE_MODIFY)) {
        SendMessageA(GetParent(page), PSM_SETCURSEL, (WPARAM)(ChooseIndex + 1), 0);
        return -1;
    }
    return 1;
}

static INT_PTR CustomNotify(HWND page, const NMHDR* header) {
    INT_PTR result = 1;
    int status = STATUS_OK;
    switch (header->code) {
    case PSN_SETACTIVE:
        status = ActivateCustomPage(page);
        result = status == STATUS_OK ? 1 : 0;
        break;
    case PSN_WIZNEXT:
        DiscardStateList(page);
        SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
        break;
    case PSN_WIZBACK:
    case PSN_RESET:
        result = LeaveCustomPage(page, header->code);
        break;
    default:
        break;
    }
    RunStatus = status;
    return result;
}

static void CustomCommand(HWND window, WPARAM wParam) {
    int id = LOWORD(wParam);
    int code = HIWORD(wParam);
    HWND list = ChecklistOf(window);

    if (id == IDC_COMPONENTS && code == LBN_SELCHANGE) {
        UpdateComponentControls(window, list);
    } else if (id == IDC_COMPONENTS && code == LBN_DBLCLK) {
        if (IsWindowEnabled(GetDlgItem(window, IDC_CHANGE)))
            OpenSubcomponents(window);
    } else if (code == BN_CLICKED && (id == IDOK || id == IDCANCEL)) {
        if (window != CustomPageWindow) /* the page closes through the sheet */
            CloseSubcomponents(window, id);
    } else if (code == BN_CLICKED && id == IDC_CHANGE) {
        OpenSubcomponents(window);
    }
}

/* Every item draw refreshes both space texts for the level shown. */
static void DrawCustomItem(HWND window, const DRAWITEMSTRUCT* request) {
    DrawChecklistItem(request);
    Component* first = FirstItemComponent(window);
    ShowSpaceRequired(window, first ? FirstSibling(first) : CatalogueRoot);
    ShowSpaceAvailable(window, ProductDrive);
}

INT_PTR CALLBACK CustomPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        return InitCustomWindow(window, lParam);
    case WM_SHOWWINDOW:
        ShowCustomTotals(window, window == CustomPageWindow);
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_ACTIVE)
            return 0;
        InvalidateRect(ChecklistOf(window), NULL, FALSE);
        UpdateComponentControls(window, ChecklistOf(window));
        return 1;
    case WM_DRAWITEM:
        if (wParam == IDC_COMPONENTS)
            DrawCustomItem(window, (const DRAWITEMSTRUCT*)lParam);
        return 1;
    case WM_NOTIFY:
        return CustomNotify(window, (const NMHDR*)lParam);
    case WM_COMMAND:
        CustomCommand(window, wParam);
        return 1;
    case WM_PAINT: {
        if (!GetWindowLongPtrA(window, DWLP_USER))
            return 0;
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        PaintPageBitmap(window, dc);
        EndPaint(window, &paint);
        return 1;
    }
    case WM_DESTROY:
        ReleasePageBitmap(window);
        DiscardStateList(window);
        if (window == CustomPageWindow)
            CustomPageWindow = NULL;
        return 1;
    default:
        return 0;
    }
}
