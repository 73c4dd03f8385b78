/*
 * clistbox.cpp: the component check list.
 *
 * List box 1013 of the custom page and of its sub-component dialogs shows
 * one level of the catalogue: per item a three-state check square (empty,
 * checked, grey and checked for a partly selected parent), the component's
 * description and its size in megabytes at the right.  A component with an
 * empty description is not listed; a trailing "!" is never drawn, and in a
 * modify run it locks an installed component (drawn grey, ignores clicks).
 * The list is subclassed: a click in a square, or the space bar on the
 * current item, toggles the component after the dependency checks and the
 * dependents dialog; the selection rules carry the change up and down the
 * tree.  Every change refreshes the owner's space texts and repaints.
 *
 * Owns SubcomponentRoot and the list property "Korvex_OldListProc".
 */
/* The system's check-mark bitmap (OBM_CHECK) is one of the OEM resources. */
#define OEMRESOURCE
#include "wizard/clistbox.h"

#include "control/errors.h"
#include "control/globals.h"
#include "control/text.h"
#include "prompts/depend.h"
#include "resources/resource.h"
#include "wizard/utils.h"

#include <stdio.h>
#include <string.h>

Component* SubcomponentRoot = NULL;

static const char OldListProcProperty[] = "Korvex_OldListProc";

#define GREY_TEXT RGB(0x80, 0x80, 0x80)
#define SQUARE_PEN RGB(0x80, 0x80, 0x80)
#define PARTIAL_FILL RGB(0xC0, 0xC0, 0xC0)
#define WHITE RGB(0xFF, 0xFF, 0xFF)
#define MEGABYTE 1048576.0
/* wsprintfA writes at most 1024 bytes. */
#define COUNT_TEXT_SIZE 1024

/* ---- Small helpers ---- */

static int EndsWithBang(const char* text) {
    size_t length = strlen(text);
    return length > 0 && text[length - 1] == '!';
}

/* An installed component whose description ends with "!" cannot be
 * deselected in a modify run. */
static int IsLocked(const Component* c) {
    return (ModeFlags & MODE_MODIFY) && c->InstalledState == STATE_ON &&
           EndsWithBang(c->ScriptDesc);
}

static Component* ItemComponent(HWND list, int index) {
    LRESULT data = SendMessageA(list, LB_GETITEMDATA, (WPARAM)index, 0);
    return data == LB_ERR ? NULL : (Component*)data;
}

/* 1 when `format` holds exactly one conversion and it takes a double
 * ("%.1f MB"); "%%" is allowed.  A module whose text asks for anything else
 * would make the C library read an argument that is not there. */
static int TakesOneDouble(const char* format) {
    int conversions = 0;
    for (const char* p = format; *p; p++) {
        if (*p != '%')
            continue;
        p++;
        if (*p == '%')
            continue;
        while (*p && strchr("-+ #0123456789.", *p))
            p++;
        if (!*p || !strchr("fFeEgG", *p))
            return 0;
        conversions++;
    }
    return conversions == 1;
}

/* Megabytes as text with string 2001 ("%.1f MB"), through the C library's
 * formatter: wsprintfA has no floating point. */
static void FormatMegabytes(char* out, size_t size, double megabytes) {
    const char* format = TakesOneDouble(MegabyteFormat) ? MegabyteFormat : "%.1f";
    snprintf(out, size, format, megabytes);
}

/* ---- Filling ---- */

/* Adds one item per described component of the chain from `first`; 0 or
 * 1002 (the items added so far stay). */
static int AddChecklistItems(HWND list, Component* first) {
    for (Component* c = first; c; c = c->NextSibling) {
        if (c->ScriptDesc[0] == '\0')
            continue;
        LRESULT index = SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)c->ScriptDesc);
        if (index == LB_ERR || index == LB_ERRSPACE)
            return ERR_LIST_REFUSED;
        if (SendMessageA(list, LB_SETITEMDATA, (WPARAM)index, (LPARAM)c) == LB_ERR)
            return ERR_LIST_REFUSED;
    }
    return STATUS_OK;
}

int FillChecklist(HWND owner, HWND list, Component* first) {
    LONG_PTR previous = SetWindowLongPtrA(list, GWLP_WNDPROC, (LONG_PTR)ChecklistProc);
    SetPropA(list, OldListProcProperty, (HANDLE)previous);
    int status = AddChecklistItems(list, first);
    if (status != STATUS_OK)
        return status;
    SendMessageA(list, LB_SETCURSEL, 0, 0);
    return UpdateComponentControls(owner, list);
}

int RefillChecklist(HWND owner, HWND list, Component* first) {
    LRESULT current = SendMessageA(list, LB_GETCURSEL, 0, 0);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    int status = AddChecklistItems(list, first);
    if (status != STATUS_OK)
        return status;
    LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    if (current < 0 || current >= count)
        current = 0;
    SendMessageA(list, LB_SETCURSEL, (WPARAM)current, 0);
    return UpdateComponentControls(owner, list);
}

/* Texts are compared too: a new component may be allocated where a freed
 * one was. */
int ChecklistMatches(HWND list, Component* first) {
    char text[NAME_BUFFER];
    LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    int index = 0;
    for (Component* c = first; c; c = c->NextSibling) {
        if (c->ScriptDesc[0] == '\0')
            continue;
        if (index >= count || ItemComponent(list, index) != c)
            return 0;
        if (SendMessageA(list, LB_GETTEXTLEN, (WPARAM)index, 0) >= (LRESULT)sizeof text)
            return 0;
        SendMessageA(list, LB_GETTEXT, (WPARAM)index, (LPARAM)text);
        if (strcmp(text, c->ScriptDesc) != 0)
            return 0;
        index++;
    }
    return index == count;
}

/* ---- Drawing ---- */

void DrawCheckBox(HDC dc, const RECT* square, int state) {
    HPEN pen = CreatePen(PS_SOLID, 0, SQUARE_PEN);
    HBRUSH brush = CreateSolidBrush(state == STATE_PARTIAL ? PARTIAL_FILL : WHITE);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    Rectangle(dc, square->left, square->top, square->right, square->bottom);

    if (state > STATE_OFF) {
        HBITMAP mark = LoadBitmapA(NULL, MAKEINTRESOURCEA(OBM_CHECK));
        BITMAP info;
        if (mark && GetObjectA(mark, sizeof info, &info)) {
            int x = square->left + ((square->right - square->left) - info.bmWidth) / 2 + 1;
            int y = square->top + ((square->bottom - square->top) - info.bmHeight) / 2;
            HDC memory = CreateCompatibleDC(dc);
            HGDIOBJ oldBitmap = SelectObject(memory, mark);
            COLORREF oldBack = SetBkColor(dc, WHITE);
            BitBlt(dc, x, y, info.bmWidth, info.bmHeight, memory, 0, 0, SRCAND);
            SetBkColor(dc, oldBack);
            SelectObject(memory, oldBitmap);
            DeleteDC(memory);
        }
        if (mark)
            DeleteObject(mark);
    }
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

/* The square is as tall as the text, centred in the item, as far from the
 * left edge as from the item's top; it is recorded for hit testing even
 * when only the focus is drawn. */
void DrawChecklistItem(const DRAWITEMSTRUCT* request) {
    TEXTMETRICA metrics;
    char text[NAME_BUFFER];
    char size[64];

    if (request->itemID == (UINT)-1)
        return;
    Component* c = (Component*)request->itemData;
    if (!c)
        return;
    HDC dc = request->hDC;
    RECT item = request->rcItem;
    GetTextMetricsA(dc, &metrics);
    int height = metrics.tmHeight;
    int m = (item.bottom - item.top - height) / 2;
    RECT square = {m, item.top + m, m + height, item.top + m + height};
    c->CheckRect = square;
    if (request->itemAction != ODA_DRAWENTIRE && request->itemAction != ODA_SELECT)
        return;

    int selected = (request->itemState & ODS_SELECTED) != 0;
    COLORREF background = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    COLORREF colour = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    FillRectColor(dc, item.left, item.top, item.right, item.bottom, background);
    DrawCheckBox(dc, &square, StateOf(c));

    CopyText(text, sizeof text, c->ScriptDesc);
    if (EndsWithBang(text)) {
        text[strlen(text) - 1] = '\0';
        if (IsLocked(c))
            colour = GREY_TEXT;
    }
    int oldMode = SetBkMode(dc, TRANSPARENT);
    COLORREF oldColour = SetTextColor(dc, colour);
    RECT textRect = item;
    textRect.left = square.right + metrics.tmAveCharWidth;
    DrawTextA(dc, text, -1, &textRect, DT_SINGLELINE | DT_VCENTER);
    FormatMegabytes(size, sizeof size, c->Size / MEGABYTE);
    DrawTextA(dc, size, -1, &textRect, DT_RIGHT | DT_SINGLELINE | DT_VCENTER);
    if (request->itemState & ODS_FOCUS)
        DrawFocusRect(dc, &item);
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldColour);
}

/* ---- Toggling ---- */

/* Asks about the components the change would leave inconsistent; 1 when the
 * change may go ahead (nothing marked, or Yes). */
static int DependentsAgree(HWND list, Component* c, int requested) {
    int marked = requested == STATE_ON ? FindRequired(c->Dependency, STATE_ON, CatalogueRoot)
                                       : FindDependents(c->Type, STATE_OFF, CatalogueRoot);
    if (!marked)
        return 1;
    /* The click that got here left the list holding the mouse; the dialog
     * must have it, or its buttons cannot be clicked. */
    if (GetCapture() == list)
        ReleaseCapture();
    DependentsRequest request;
    request.state = requested;
    request.component = c;
    request.root = CatalogueRoot;
    return ConfirmDependents(GetParent(list), &request) == IDYES;
}

/* A declined change of a partly selected component leaves its children as
 * they are: pushing state 2 down has no meaning, and the parent's grey check
 * stays true to its children. */
void ToggleAtPoint(HWND list, POINT point) {
    HWND owner = GetParent(list);
    Component* hit = NULL;
    LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);

    for (int i = 0; i < count && !hit; i++) {
        RECT r;
        if (SendMessageA(list, LB_GETITEMRECT, (WPARAM)i, (LPARAM)&r) == LB_ERR)
            continue;
        if (PtInRect(&r, point))
            hit = ItemComponent(list, i);
    }
    if (hit && PtInRect(&hit->CheckRect, point) && !IsLocked(hit)) {
        int requested = StateOf(hit) <= STATE_OFF ? STATE_ON : STATE_OFF;
        int applied = DependentsAgree(list, hit, requested);
        if (applied) {
            *StateRef(hit) = requested;
            hit->SelectedChildren = requested == STATE_ON ? hit->ChildCount : 0;
            if (requested == STATE_OFF && hit->FirstChild)
                hit->Size = 0;
        }
        if (hit->ParentNode)
            UpdateAncestors(hit);
        if (hit->FirstChild && (applied || StateOf(hit) != STATE_PARTIAL))
            SelectSubtree(hit, StateOf(hit));
    }
    ShowSpaceRequired(owner, hit);
    ShowSpaceAvailable(owner, ProductDrive);
    InvalidateRect(list, NULL, FALSE);
    UpdateWindow(list);
}

LRESULT CALLBACK ChecklistProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC previous = (WNDPROC)GetPropA(list, OldListProcProperty);
    switch (message) {
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_KEYDOWN:
        if (wParam == VK_SPACE) {
            LRESULT current = SendMessageA(list, LB_GETCURSEL, 0, 0);
            Component* c = current == LB_ERR ? NULL : ItemComponent(list, (int)current);
            if (c) {
                POINT at = {c->CheckRect.left + 2, c->CheckRect.top + 2};
                ToggleAtPoint(list, at);
            }
            return 0;
        }
        break;
    case WM_LBUTTONDOWN: {
        LRESULT result = CallWindowProcA(previous, list, message, wParam, lParam);
        POINT at = {(short)LOWORD(lParam), (short)HIWORD(lParam)};
        ToggleAtPoint(list, at);
        return result;
    }
    case WM_DESTROY:
        RemovePropA(list, OldListProcProperty);
        SetWindowLongPtrA(list, GWLP_USERDATA, 0);
        SetWindowLongPtrA(list, GWLP_WNDPROC, (LONG_PTR)previous);
        return CallWindowProcA(previous, list, message, wParam, lParam);
    default:
        break;
    }
    return CallWindowProcA(previous, list, message, wParam, lParam);
}

/* ---- The owner's texts ---- */

int UpdateComponentControls(HWND owner, HWND list) {
    char count[COUNT_TEXT_SIZE];
    LRESULT current = SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (current == LB_ERR)
        return ERR_NO_CURRENT_ITEM;
    Component* c = ItemComponent(list, (int)current);
    if (!c)
        return ERR_NO_CURRENT_ITEM;
    count[0] = '\0';
    /* The children are counted as they stand: a setup type selects them
     * all without touching SelectedChildren. */
    if (c->FirstChild) {
        SubcomponentRoot = c->FirstChild;
        wsprintfA(count, CountFormat, CountSelected(c->FirstChild), c->ChildCount);
    }
    ShowSpaceAvailable(owner, ProductDrive);
    SetDlgItemTextA(owner, IDC_SELECTED_COUNT, count);
    EnableWindow(GetDlgItem(owner, IDC_CHANGE), c->FirstChild != NULL);
    SetDlgItemTextA(owner, IDC_TIP, c->Tip);
    return STATUS_OK;
}

/* The level's total is kept in single precision, as the list always has. */
void ShowSpaceRequired(HWND owner, Component* component) {
    char text[NAME_BUFFER];
    float total = 0.0f;
    for (Component* c = FirstSibling(component); c; c = c->NextSibling)
        if (StateOf(c) > STATE_OFF)
            total = total + (float)c->Size;
    FormatMegabytes(text, sizeof text, (double)total / MEGABYTE);
    SetDlgItemTextA(owner, IDC_SPACE_NEEDED, text);
}

/* Multiplied in double precision: a large drive does not wrap around. */
void ShowSpaceAvailable(HWND owner, const char* root) {
    char text[NAME_BUFFER];
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
    GetDiskFreeSpaceA(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters);
    double bytes = (double)freeClusters * (double)bytesPerSector * (double)sectorsPerCluster;
    FormatMegabytes(text, sizeof text, bytes / MEGABYTE);
    SetDlgItemTextA(owner, IDC_SPACE_FREE, text);
}
