/*
 * winuser.h of the w95 platform layer: windows, messages, dialogs and
 * controls.  Included by windows.h.
 *
 * The window system of 32-bit Windows as the program uses it: window classes
 * and procedures, one message queue per thread, timers, painting, modal and
 * modeless dialogs from resource templates, and the built-in controls
 * ("Button", "Static", "Edit", "ListBox"; the progress bar is in commctrl.h).
 *
 * Window longs are 32 bits, as on Windows, also where the host's pointers
 * are 64 bits.  GetWindowLongA(GWL_WNDPROC) and GetWindowLongA(DWL_DLGPROC)
 * return a 32-bit value that stands for the procedure; CallWindowProcA,
 * SetWindowLongA and the dialog manager accept it (and also a procedure's
 * address cast to LONG, which on the host keeps its low 32 bits: the layer
 * finds the procedure again among the loaded code).  Pointers are kept with
 * the pointer-wide forms, GetWindowLongPtrA and SetWindowLongPtrA with the
 * GWLP_ and DWLP_ indices (at the end of this file), which hold a whole
 * LONG_PTR; on 32-bit Windows they are the same as the LONG forms.
 */
#ifndef W95_WINUSER_H
#define W95_WINUSER_H

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Error codes of the window system (GetLastError) ---- */

#define ERROR_INVALID_WINDOW_HANDLE 1400L
#define ERROR_TLW_WITH_WSCHILD 1406L
#define ERROR_CANNOT_FIND_WND_CLASS 1407L
#define ERROR_WINDOW_OF_OTHER_THREAD 1408L
#define ERROR_CLASS_ALREADY_EXISTS 1410L
#define ERROR_CLASS_DOES_NOT_EXIST 1411L
#define ERROR_CLASS_HAS_WINDOWS 1412L
#define ERROR_INVALID_INDEX 1413L
#define ERROR_CONTROL_ID_NOT_FOUND 1421L

/* ---- Procedures and basic structures ---- */

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
/* Unlike WNDPROC, a dialog procedure returns INT_PTR: nonzero marks the message as handled, and
   zero hands it to the dialog manager's default handling. */
typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);
/* The UINT_PTR argument is the timer's id as SetTimer gave it, and the DWORD is the tick time of
   the timer message. */
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);
/* EnumChildWindows calls this once per child, passing the caller's LPARAM each time; returning
   FALSE stops the walk. */
typedef BOOL(CALLBACK* WNDENUMPROC)(HWND, LPARAM);

/* RegisterClassA returns zero on failure; any nonzero atom identifies the registered class. */
typedef WORD ATOM;

/* MAKELONG puts l in the low 16 bits and h in the high 16 bits. Going through DWORD keeps the
   result unsigned, so MAKELPARAM(5, 0xFFFF) yields 0xFFFF0005 and is not sign-extended on a 64-bit
   LPARAM. */
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKELRESULT(l, h) ((LRESULT)(DWORD)MAKELONG(l, h))
/* Going through short restores negative coordinates. For lParam 0xFFFF0005, x is 5 and y is -1
   (not 65535), as for a point just above the client area during capture. Use these for mouse
   positions instead of LOWORD and HIWORD. */
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))

/* GetMessageA and PeekMessageA fill this for one message; pt is the cursor position in screen
   coordinates. */
typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG, *PMSG, *LPMSG;

/* cbWndExtra reserves per-window bytes that nonnegative GetWindowLongA indices address. A
   dialog-like class needs at least DLGWINDOWEXTRA of them. hbrBackground may be a brush or COLOR_x
   + 1, as with FillRect. */
typedef struct tagWNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
} WNDCLASSA, *PWNDCLASSA, *LPWNDCLASSA;
typedef WNDCLASSA WNDCLASS;

/* The members run cy, cx, y, x, the reverse of CreateWindowExA's X, Y, nWidth, nHeight.
   lpCreateParams carries CreateWindowExA's lpParam to WM_NCCREATE and WM_CREATE, whose lParam
   points at this structure. */
typedef struct tagCREATESTRUCTA {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
} CREATESTRUCTA, *LPCREATESTRUCTA;
typedef CREATESTRUCTA CREATESTRUCT;

/* BeginPaint fills this: rcPaint is the invalid area to redraw, and fErase says whether the
   background still needs erasing. EndPaint must get the same structure back. */
typedef struct tagPAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
} PAINTSTRUCT, *PPAINTSTRUCT, *LPPAINTSTRUCT;

/* Carried by WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED. flags holds SWP_ bits; with SWP_NOMOVE
   or SWP_NOSIZE set, the matching x, y or cx, cy are not meaningful. */
typedef struct tagWINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
} WINDOWPOS, *LPWINDOWPOS, *PWINDOWPOS;

/* Leads every WM_NOTIFY payload: lParam points at it, so a handler reads code first and then casts
   to the larger structure that code implies. */
typedef struct tagNMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
} NMHDR, *LPNMHDR;

/* ---- Owner-drawn controls ---- */

#define ODT_MENU 1
#define ODT_LISTBOX 2
#define ODT_COMBOBOX 3
#define ODT_BUTTON 4
#define ODT_STATIC 5

/* itemAction says why WM_DRAWITEM came: the whole item, a selection change or a focus change. The
   ODS_ bits in itemState are independent and combine, e.g. ODS_SELECTED | ODS_FOCUS is 0x0011. */
#define ODA_DRAWENTIRE 0x0001
#define ODA_SELECT 0x0002
#define ODA_FOCUS 0x0004

#define ODS_SELECTED 0x0001
#define ODS_GRAYED 0x0002
#define ODS_DISABLED 0x0004
#define ODS_CHECKED 0x0008
#define ODS_FOCUS 0x0010
#define ODS_DEFAULT 0x0020

/* hDC and rcItem are valid only for the WM_DRAWITEM that carries them; objects selected into hDC
   should be put back before returning. */
typedef struct tagDRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    ULONG_PTR itemData;
} DRAWITEMSTRUCT, *PDRAWITEMSTRUCT, *LPDRAWITEMSTRUCT;

/* The owner writes itemHeight (and itemWidth) during WM_MEASUREITEM, and the control reads them
   after the message returns. */
typedef struct tagMEASUREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemWidth;
    UINT itemHeight;
    ULONG_PTR itemData;
} MEASUREITEMSTRUCT, *PMEASUREITEMSTRUCT, *LPMEASUREITEMSTRUCT;

/* WM_DELETEITEM carries this so the owner can release whatever itemData refers to when an item is
   removed. */
typedef struct tagDELETEITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    HWND hwndItem;
    ULONG_PTR itemData;
} DELETEITEMSTRUCT, *PDELETEITEMSTRUCT, *LPDELETEITEMSTRUCT;

/* ---- Window messages ---- */

#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUERYENDSESSION 0x0011
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_ACTIVATEAPP 0x001C
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_NEXTDLGCTL 0x0028
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_DELETEITEM 0x002D
#define WM_VKEYTOITEM 0x002E
#define WM_CHARTOITEM 0x002F
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_QUERYDRAGICON 0x0037
#define WM_COMPAREITEM 0x0039
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_NOTIFY 0x004E
/* WM_NCCREATE arrives before WM_CREATE, and WM_NCDESTROY is the last message a window gets, after
   WM_DESTROY, which makes it the place to free per-window data. */
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_GETDLGCODE 0x0087
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONUP 0x00A2
#define WM_NCLBUTTONDBLCLK 0x00A3
/* WM_KEYFIRST and WM_KEYLAST bound the keyboard messages for the filter arguments of GetMessageA
   and PeekMessageA. WM_KEYLAST lies past WM_SYSCHAR, so the range also covers codes with no name
   here. */
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_DEADCHAR 0x0103
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_KEYLAST 0x0108
/* WM_INITDIALOG reaches the dialog procedure after the controls exist; its lParam is the
   dwInitParam of the creating call. */
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_ENTERIDLE 0x0121
/* For the WM_CTLCOLOR messages the reply is an HBRUSH. A dialog procedure returns it directly
   instead of through DWLP_MSGRESULT. */
#define WM_CTLCOLORMSGBOX 0x0132
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSCROLLBAR 0x0137
#define WM_CTLCOLORSTATIC 0x0138
/* WM_MOUSELAST, 0x0209, lies past WM_RBUTTONDBLCLK, so a mouse filter range also takes codes not
   named here. */
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MOUSELAST 0x0209
#define WM_PARENTNOTIFY 0x0210
#define WM_CAPTURECHANGED 0x0215
/* Codes from WM_USER up are private to a window class. DM_GETDEFID to DM_REPOSITION take WM_USER +
   0 to + 2, so a dialog's own messages should start higher. Codes from WM_APP up are private to
   the application. */
#define WM_USER 0x0400
#define WM_APP 0x8000

/* WM_ACTIVATE */
#define WA_INACTIVE 0
/* These are the low word of WM_ACTIVATE's wParam. */
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2

/* WM_SIZE */
#define SIZE_RESTORED 0

/* WM_SYSCOMMAND */
#define SC_CLOSE 0xF060

/* WM_NCHITTEST results */
#define HTERROR (-2)
/* HTTRANSPARENT passes the hit on to the window beneath; the negative values must be kept as
   signed results of WM_NCHITTEST. */
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTSYSMENU 3
#define HTVSCROLL 7
#define HTBORDER 18
#define HTCLOSE 20

/* Mouse key flags of mouse messages */
#define MK_LBUTTON 0x0001
/* These bits arrive in wParam of mouse messages and combine, so test them with &. */
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008

/* Scroll bar requests (WM_VSCROLL, WM_HSCROLL) */
#define SB_HORZ 0
/* SB_HORZ and SB_VERT name a bar, while SB_LINEUP to SB_ENDSCROLL are requests in the low word of
   WM_VSCROLL or WM_HSCROLL's wParam. The values overlap (SB_VERT and SB_LINEDOWN are both 1), so
   keep the two uses apart. For SB_THUMBPOSITION and SB_THUMBTRACK the high word is the position. */
#define SB_VERT 1
#define SB_LINEUP 0
#define SB_LINEDOWN 1
#define SB_PAGEUP 2
#define SB_PAGEDOWN 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_BOTTOM 7
#define SB_ENDSCROLL 8

/* ---- Virtual keys ---- */

#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
/* Letters and digits have no names here: their codes are the ASCII capitals and digits, 'A' being
   0x41 and '0' 0x30. */
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
/* VK_MENU is the Alt key; keys pressed while it is held arrive as WM_SYSKEYDOWN and WM_SYSKEYUP. */
#define VK_MENU 0x12
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
/* Keypad digits run consecutively as VK_NUMPAD0 + n for n from 0 to 9 (0x60 to 0x69). */
#define VK_NUMPAD0 0x60
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
/* Function keys are consecutive, VK_F1 + n - 1; VK_F4 is 0x70 + 3 and VK_F12 is 0x70 + 11. */
#define VK_F1 0x70
#define VK_F4 0x73
#define VK_F10 0x79
#define VK_F12 0x7B
#define VK_OEM_1 0xBA
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF
#define VK_OEM_3 0xC0
#define VK_OEM_4 0xDB
#define VK_OEM_5 0xDC
#define VK_OEM_6 0xDD
#define VK_OEM_7 0xDE

/* ---- Window and class styles ---- */

#define WS_OVERLAPPED 0x00000000L
/* WS_OVERLAPPED is zero, so a window without WS_POPUP or WS_CHILD is overlapped; that state cannot
   be found by masking. */
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
/* WS_CAPTION is WS_BORDER | WS_DLGFRAME (0x00800000 | 0x00400000), so (style & WS_CAPTION) is also
   nonzero for a plain border. Test (style & WS_CAPTION) == WS_CAPTION. */
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
/* WS_MINIMIZEBOX and WS_MAXIMIZEBOX reuse the bits of WS_GROUP and WS_TABSTOP. On a child control
   those bits mean grouping and tab stops; on a top-level window they mean the caption boxes. */
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_CHILDWINDOW WS_CHILD
/* Works out to 0x00CF0000. */
#define WS_OVERLAPPEDWINDOW                                                                        \
    (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)

/* These go only in dwExStyle and GWL_EXSTYLE. Their bits overlap the WS_ values
   (WS_EX_CONTROLPARENT equals WS_TABSTOP), so mixing them into dwStyle changes the meaning. */
#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_TRANSPARENT 0x00000020L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_CONTEXTHELP 0x00000400L
#define WS_EX_CONTROLPARENT 0x00010000L
#define WS_EX_STATICEDGE 0x00020000L
#define WS_EX_APPWINDOW 0x00040000L

/* These are class styles for WNDCLASSA.style. CS_VREDRAW and CS_HREDRAW repaint the whole window
   when its height or width changes. Without CS_DBLCLKS, a double click arrives as two
   WM_LBUTTONDOWNs. */
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_PARENTDC 0x0080
#define CS_NOCLOSE 0x0200
#define CS_SAVEBITS 0x0800
#define CS_GLOBALCLASS 0x4000

/* This equals INT_MIN, a value no real coordinate or size takes, and it asks for a default in
   CreateWindowExA's position and size arguments. */
#define CW_USEDEFAULT ((int)0x80000000)

/* ---- Windows: classes, creation, destruction ---- */

ATOM WINAPI RegisterClassA(const WNDCLASSA* lpWndClass);
BOOL WINAPI UnregisterClassA(LPCSTR lpClassName, HINSTANCE hInstance);
BOOL WINAPI GetClassInfoA(HINSTANCE hInstance, LPCSTR lpClassName, LPWNDCLASSA lpWndClass);
int WINAPI GetClassNameA(HWND hWnd, LPSTR lpClassName, int nMaxCount);

HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle,
                            int X, int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                            HINSTANCE hInstance, LPVOID lpParam);
/* Takes the same arguments without dwExStyle, which it passes as 0. */
#define CreateWindowA(c, n, s, x, y, w, h, p, m, i, l)                                             \
    CreateWindowExA(0, c, n, s, x, y, w, h, p, m, i, l)
/* After this returns the handle is stale; IsWindow tells whether a handle still names a window. */
BOOL WINAPI DestroyWindow(HWND hWnd);
BOOL WINAPI IsWindow(HWND hWnd);

LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
/* Chains a subclassed window to its earlier procedure. lpPrevWndFunc is the value SetWindowLongA
   returned when GWL_WNDPROC was replaced. */
LRESULT WINAPI CallWindowProcA(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam,
                               LPARAM lParam);

/* Window longs (32 bits; see the note at the top). */
#define GWL_WNDPROC (-4)
/* Negative indices name fixed fields of the window; zero and up index the cbWndExtra bytes, four
   at a time. */
#define GWL_HINSTANCE (-6)
#define GWL_HWNDPARENT (-8)
#define GWL_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)

/* The GWL_WNDPROC value is not an address to call: hand it only to CallWindowProcA or
   SetWindowLongA. */
LONG WINAPI GetWindowLongA(HWND hWnd, int nIndex);
/* Returns the previous value, which is how a subclass keeps the old procedure for CallWindowProcA. */
LONG WINAPI SetWindowLongA(HWND hWnd, int nIndex, LONG dwNewLong);

/* Window properties */
BOOL WINAPI SetPropA(HWND hWnd, LPCSTR lpString, HANDLE hData);
/* Returns NULL for a name that is absent, so a stored NULL cannot be told from no property. */
HANDLE WINAPI GetPropA(HWND hWnd, LPCSTR lpString);
HANDLE WINAPI RemovePropA(HWND hWnd, LPCSTR lpString);

/* Relations */
#define GW_HWNDFIRST 0
/* GW_HWNDFIRST to GW_HWNDPREV walk the siblings in z-order; GW_CHILD gives the topmost child and
   GW_OWNER the owner. */
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5

HWND WINAPI GetParent(HWND hWnd);
HWND WINAPI GetWindow(HWND hWnd, UINT uCmd);
BOOL WINAPI IsChild(HWND hWndParent, HWND hWnd);
BOOL WINAPI EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam);
HWND WINAPI FindWindowA(LPCSTR lpClassName, LPCSTR lpWindowName);

/* Text */
BOOL WINAPI SetWindowTextA(HWND hWnd, LPCSTR lpString);
/* Copies at most nMaxCount - 1 characters plus the terminator and returns the count copied. */
int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount);
/* The length leaves out the terminator, so a buffer needs one more byte. */
int WINAPI GetWindowTextLengthA(HWND hWnd);

/* Visibility and state */
#define SW_HIDE 0
/* SW_NORMAL is SW_SHOWNORMAL and SW_MAXIMIZE is SW_SHOWMAXIMIZED, under two names each. */
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

/* The result tells whether the window was visible before, not whether the call worked. */
BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow);
BOOL WINAPI IsWindowVisible(HWND hWnd);
BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable);
BOOL WINAPI IsWindowEnabled(HWND hWnd);

/* Geometry */
#define HWND_TOP ((HWND)0)
/* These are pseudo-handles for hWndInsertAfter; HWND_TOP equals NULL. All four are ignored when
   SWP_NOZORDER is set. */
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)-1)
#define HWND_NOTOPMOST ((HWND)-2)

/* These bits combine; SWP_NOSIZE and SWP_NOMOVE make SetWindowPos ignore cx, cy or X, Y. */
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOCOPYBITS 0x0100
#define SWP_NOOWNERZORDER 0x0200
#define SWP_NOSENDCHANGING 0x0400

/* GetWindowRect gives screen coordinates that take in the frame. GetClientRect is relative to the
   client area, so its left and top are 0. */
BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect);
BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect);
BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy,
                         UINT uFlags);
BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint);
BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint);
BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint);
int WINAPI MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints);
BOOL WINAPI AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle);
HWND WINAPI WindowFromPoint(POINT Point);

/* Rectangles */
BOOL WINAPI SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom);
BOOL WINAPI SetRectEmpty(LPRECT lprc);
BOOL WINAPI CopyRect(LPRECT lprcDst, const RECT* lprcSrc);
BOOL WINAPI InflateRect(LPRECT lprc, int dx, int dy);
BOOL WINAPI OffsetRect(LPRECT lprc, int dx, int dy);
BOOL WINAPI IntersectRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2);
BOOL WINAPI UnionRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2);
BOOL WINAPI EqualRect(const RECT* lprc1, const RECT* lprc2);
BOOL WINAPI IsRectEmpty(const RECT* lprc);
BOOL WINAPI PtInRect(const RECT* lprc, POINT pt);

/* Painting */
HDC WINAPI GetDC(HWND hWnd);
HDC WINAPI GetWindowDC(HWND hWnd);
int WINAPI ReleaseDC(HWND hWnd, HDC hDC);
/* BeginPaint is for WM_PAINT only and validates the update region. A WM_PAINT handler that skips
   it keeps getting WM_PAINT. */
HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint);
BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);
/* A NULL lpRect invalidates the whole client area; bErase asks for WM_ERASEBKGND before the
   repaint. */
BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
BOOL WINAPI ValidateRect(HWND hWnd, const RECT* lpRect);
BOOL WINAPI GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase);
/* Sends WM_PAINT at once if any part is invalid, instead of waiting for the queue. */
BOOL WINAPI UpdateWindow(HWND hWnd);

/* Focus, activation, capture, keyboard state */
HWND WINAPI SetFocus(HWND hWnd);
HWND WINAPI GetFocus(void);
HWND WINAPI GetActiveWindow(void);
HWND WINAPI SetActiveWindow(HWND hWnd);
HWND WINAPI GetForegroundWindow(void);
BOOL WINAPI SetForegroundWindow(HWND hWnd);
/* Until ReleaseCapture, mouse messages go to this window even outside it; the window losing
   capture gets WM_CAPTURECHANGED. */
HWND WINAPI SetCapture(HWND hWnd);
BOOL WINAPI ReleaseCapture(void);
HWND WINAPI GetCapture(void);
/* A negative result (high bit set) means the key was down when the current message was queued; the
   low bit is the toggle state, as for VK_CAPITAL. */
SHORT WINAPI GetKeyState(int nVirtKey);

/* ---- Messages and the queue ---- */

#define PM_NOREMOVE 0x0000
/* PM_NOREMOVE is zero, so leaving out PM_REMOVE leaves the message queued; PM_NOYIELD combines
   with either. */
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

/* Returns zero on WM_QUIT, which ends a while (GetMessageA(...)) loop. Filters of 0 and 0 take
   every message. */
BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax,
                         UINT wRemoveMsg);
/* Posts WM_CHAR for a key message, so it must run before DispatchMessageA of that message for
   characters to arrive. */
BOOL WINAPI TranslateMessage(const MSG* lpMsg);
LRESULT WINAPI DispatchMessageA(const MSG* lpMsg);
/* PostMessageA queues and returns at once; SendMessageA runs the window procedure and returns its
   result. */
BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
/* nExitCode becomes the wParam of WM_QUIT. */
void WINAPI PostQuitMessage(int nExitCode);
BOOL WINAPI WaitMessage(void);
DWORD WINAPI GetMessageTime(void);

/* With lpTimerFunc NULL, WM_TIMER goes to hWnd with wParam nIDEvent. uElapse is in milliseconds,
   and reusing an id on the same window replaces that timer. */
UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent);

/* ---- Dialogs ---- */

#define DS_ABSALIGN 0x0001L
#define DS_SYSMODAL 0x0002L
#define DS_3DLOOK 0x0004L
#define DS_FIXEDSYS 0x0008L
#define DS_NOFAILCREATE 0x0010L
#define DS_LOCALEDIT 0x0020L
#define DS_SETFONT 0x0040L
#define DS_MODALFRAME 0x0080L
#define DS_NOIDLEMSG 0x0100L
#define DS_SETFOREGROUND 0x0200L
#define DS_CONTROL 0x0400L
#define DS_CENTER 0x0800L
#define DS_CENTERMOUSE 0x1000L
#define DS_CONTEXTHELP 0x2000L
/* Works out to 0x0048, both bits set. */
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)

/* Dialog window longs (offsets into the dialog's extra bytes). */
#define DWL_MSGRESULT 0
/* The three 32-bit slots sit at offsets 0, 4 and 8. DLGWINDOWEXTRA, 30 bytes, also holds the
   pointer-wide DWLP_ slots at 0, 8 and 16 on a 64-bit host (24 bytes), so a dialog class sets
   cbWndExtra to it. */
#define DWL_DLGPROC 4
#define DWL_USER 8
#define DLGWINDOWEXTRA 30

/* DM_GETDEFID returns MAKELONG(id, DC_HASDEFID) when there is a default push button, so check
   HIWORD against DC_HASDEFID before using LOWORD. */
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DM_REPOSITION (WM_USER + 2)
#define DC_HASDEFID 0x534B

/* WM_GETDLGCODE results */
#define DLGC_WANTARROWS 0x0001
/* These are results of WM_GETDLGCODE, and the bits combine. DLGC_WANTALLKEYS and DLGC_WANTMESSAGE
   are the same value, 4. */
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

#ifndef IDCLOSE
/* Guarded so that an earlier definition wins and no redefinition arises. */
#define IDCLOSE 8
#endif
#ifndef IDHELP
#define IDHELP 9
#endif

/* Templates as they are stored in a module (2-byte packing). */
#pragma pack(push, 2)
typedef struct {
    /* With 2-byte packing this is 18 bytes, not the 20 that 4-byte alignment would give, so it
       overlays the stored bytes directly. cdit is the number of item templates; variable-length
       data follows the fixed part. */
    DWORD style;
    DWORD dwExtendedStyle;
    WORD cdit;
    short x;
    short y;
    short cx;
    short cy;
} DLGTEMPLATE, *LPDLGTEMPLATEA;
typedef const DLGTEMPLATE* LPCDLGTEMPLATEA;
typedef LPCDLGTEMPLATEA LPCDLGTEMPLATE;

typedef struct {
    /* This is also 18 bytes under 2-byte packing. id is a WORD, so an id above 65535 cannot be
       stored in a template. */
    DWORD style;
    DWORD dwExtendedStyle;
    short x;
    short y;
    short cx;
    short cy;
    WORD id;
} DLGITEMTEMPLATE, *LPDLGITEMTEMPLATE;
#pragma pack(pop)

/* Runs its own message loop while the dialog is up and returns the nResult given to EndDialog. */
INT_PTR WINAPI DialogBoxParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
                               DLGPROC lpDialogFunc, LPARAM dwInitParam);
INT_PTR WINAPI DialogBoxIndirectParamA(HINSTANCE hInstance, LPCDLGTEMPLATEA hDialogTemplate,
                                       HWND hWndParent, DLGPROC lpDialogFunc, LPARAM dwInitParam);
/* Returns the window at once. For keyboard navigation, the thread's loop must pass messages
   through IsDialogMessageA; the dialog closes with DestroyWindow. */
HWND WINAPI CreateDialogParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
                               DLGPROC lpDialogFunc, LPARAM dwInitParam);
HWND WINAPI CreateDialogIndirectParamA(HINSTANCE hInstance, LPCDLGTEMPLATEA lpTemplate,
                                       HWND hWndParent, DLGPROC lpDialogFunc, LPARAM dwInitParam);
/* Both pass 0 as the init parameter, which WM_INITDIALOG then gets in lParam. */
#define DialogBoxA(i, t, p, f) DialogBoxParamA(i, t, p, f, 0)
#define CreateDialogA(i, t, p, f) CreateDialogParamA(i, t, p, f, 0)
/* This marks the dialog as ended; the modal loop ends it after the dialog procedure returns. */
BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult);
LRESULT WINAPI DefDlgProcA(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam);
/* Returns TRUE when it consumed the message; the loop then skips TranslateMessage and
   DispatchMessageA for it. */
BOOL WINAPI IsDialogMessageA(HWND hDlg, LPMSG lpMsg);
/* Dialog units become pixels as x * baseX / 4 and y * baseY / 8. With base units 8 and 16, a
   rectangle 100 by 50 units maps to 200 by 100 pixels. */
BOOL WINAPI MapDialogRect(HWND hDlg, LPRECT lpRect);
LONG WINAPI GetDialogBaseUnits(void);

HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem);
int WINAPI GetDlgCtrlID(HWND hWnd);
LRESULT WINAPI SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam,
                                   LPARAM lParam);
BOOL WINAPI SetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPCSTR lpString);
UINT WINAPI GetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax);
BOOL WINAPI SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned);
/* *lpTranslated is set FALSE when the text is not a number that fits, so a 0 result alone proves
   nothing. */
UINT WINAPI GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned);
BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck);
UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton);
/* Checks nIDCheckButton and unchecks every other id in the range. */
BOOL WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
/* GetNextDlgTabItem follows WS_TABSTOP controls; GetNextDlgGroupItem stays inside the WS_GROUP
   group of hCtl. */
HWND WINAPI GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
HWND WINAPI GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious);

/* ---- Message boxes (the flags are in windows.h) ---- */

#ifndef MB_ICONSTOP
#define MB_ICONSTOP MB_ICONHAND
#endif
#ifndef MB_DEFBUTTON4
/* These are fallbacks used only when windows.h has not defined the names. */
#define MB_DEFBUTTON4 0x00000300L
#endif
#ifndef MB_TOPMOST
#define MB_TOPMOST 0x00040000L
#endif
#ifndef MB_ICONMASK
/* One test guards all three masks. (uType & MB_DEFMASK) selects the default button, e.g.
   MB_DEFBUTTON4 is 0x300. */
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONMASK 0x000000F0L
#define MB_DEFMASK 0x00000F00L
#endif

/* ---- Buttons ---- */

#define BS_PUSHBUTTON 0x00000000L
/* The low four bits (BS_TYPEMASK) hold a number, not flags: BS_AUTORADIOBUTTON, 9, shares bit 0
   with BS_DEFPUSHBUTTON, so compare (style & BS_TYPEMASK) == BS_x. */
#define BS_DEFPUSHBUTTON 0x00000001L
#define BS_CHECKBOX 0x00000002L
#define BS_AUTOCHECKBOX 0x00000003L
#define BS_RADIOBUTTON 0x00000004L
#define BS_3STATE 0x00000005L
#define BS_AUTO3STATE 0x00000006L
#define BS_GROUPBOX 0x00000007L
#define BS_USERBUTTON 0x00000008L
#define BS_AUTORADIOBUTTON 0x00000009L
#define BS_OWNERDRAW 0x0000000BL
#define BS_TYPEMASK 0x0000000FL
#define BS_LEFTTEXT 0x00000020L
#define BS_TEXT 0x00000000L
#define BS_ICON 0x00000040L
#define BS_BITMAP 0x00000080L
#define BS_LEFT 0x00000100L
#define BS_RIGHT 0x00000200L
/* BS_CENTER is BS_LEFT | BS_RIGHT and BS_VCENTER is BS_TOP | BS_BOTTOM (0x400 | 0x800), so test
   them with equality after masking. */
#define BS_CENTER 0x00000300L
#define BS_TOP 0x00000400L
#define BS_BOTTOM 0x00000800L
#define BS_VCENTER 0x00000C00L
#define BS_PUSHLIKE 0x00001000L
#define BS_MULTILINE 0x00002000L
#define BS_NOTIFY 0x00004000L
#define BS_FLAT 0x00008000L

/* BM_GETCHECK gives one of the first three values; BM_GETSTATE may add BST_PUSHED and BST_FOCUS. */
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_INDETERMINATE 0x0002
#define BST_PUSHED 0x0004
#define BST_FOCUS 0x0008

/* BM_SETCHECK takes a BST_ value in wParam; BM_CLICK acts like a click and so produces BN_CLICKED. */
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_SETSTYLE 0x00F4
#define BM_CLICK 0x00F5
#define BM_GETIMAGE 0x00F6
#define BM_SETIMAGE 0x00F7

/* These arrive in the high word of WM_COMMAND's wParam, with the control id in the low word and
   its window in lParam. */
#define BN_CLICKED 0
#define BN_PAINT 1
#define BN_HILITE 2
#define BN_UNHILITE 3
#define BN_DISABLE 4
#define BN_DOUBLECLICKED 5
#define BN_SETFOCUS 6
#define BN_KILLFOCUS 7

/* ---- Static controls ---- */

#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define SS_ICON 0x00000003L
#define SS_BLACKRECT 0x00000004L
#define SS_GRAYRECT 0x00000005L
#define SS_WHITERECT 0x00000006L
#define SS_BLACKFRAME 0x00000007L
#define SS_GRAYFRAME 0x00000008L
#define SS_WHITEFRAME 0x00000009L
#define SS_SIMPLE 0x0000000BL
#define SS_LEFTNOWORDWRAP 0x0000000CL
#define SS_OWNERDRAW 0x0000000DL
#define SS_BITMAP 0x0000000EL
#define SS_ETCHEDHORZ 0x00000010L
#define SS_ETCHEDVERT 0x00000011L
#define SS_ETCHEDFRAME 0x00000012L
/* The low five bits hold a number, not flags: SS_WHITEFRAME, 9, has the bits of SS_GRAYFRAME and
   SS_CENTER, so compare (style & SS_TYPEMASK) == SS_x. */
#define SS_TYPEMASK 0x0000001FL
#define SS_NOPREFIX 0x00000080L
#define SS_NOTIFY 0x00000100L
#define SS_CENTERIMAGE 0x00000200L
#define SS_SUNKEN 0x00001000L

/* These say which kind of handle STM_SETIMAGE or BM_SETIMAGE carries. */
#define IMAGE_BITMAP 0
#define IMAGE_ICON 1

#define STM_SETICON 0x0170
#define STM_GETICON 0x0171
#define STM_SETIMAGE 0x0172
#define STM_GETIMAGE 0x0173

/* STN_CLICKED comes only from a static control with SS_NOTIFY. */
#define STN_CLICKED 0

/* ---- Edit controls ---- */

#define ES_LEFT 0x0000L
/* ES_LEFT is zero, so left alignment is the absence of ES_CENTER and ES_RIGHT. */
#define ES_CENTER 0x0001L
#define ES_RIGHT 0x0002L
#define ES_MULTILINE 0x0004L
#define ES_UPPERCASE 0x0008L
#define ES_LOWERCASE 0x0010L
#define ES_PASSWORD 0x0020L
#define ES_AUTOVSCROLL 0x0040L
#define ES_AUTOHSCROLL 0x0080L
#define ES_NOHIDESEL 0x0100L
#define ES_OEMCONVERT 0x0400L
#define ES_READONLY 0x0800L
#define ES_WANTRETURN 0x1000L
#define ES_NUMBER 0x2000L

/* EM_GETSEL returns the start in the low word and the end in the high word. EM_SETSEL takes the
   start in wParam and the end in lParam; 0 and -1 select all. */
#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
#define EM_SCROLLCARET 0x00B7
#define EM_GETMODIFY 0x00B8
#define EM_SETMODIFY 0x00B9
#define EM_REPLACESEL 0x00C2
#define EM_LIMITTEXT 0x00C5
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_SETREADONLY 0x00CF
#define EM_GETLIMITTEXT 0x00D5

/* These also arrive in the high word of WM_COMMAND's wParam. */
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_ERRSPACE 0x0500
#define EN_MAXTEXT 0x0501

/* ---- List boxes ---- */

#define LBS_NOTIFY 0x0001L
/* With LBS_SORT, LB_ADDSTRING inserts in sorted position; LB_INSERTSTRING puts the string where
   asked. */
#define LBS_SORT 0x0002L
#define LBS_NOREDRAW 0x0004L
#define LBS_MULTIPLESEL 0x0008L
#define LBS_OWNERDRAWFIXED 0x0010L
#define LBS_OWNERDRAWVARIABLE 0x0020L
#define LBS_HASSTRINGS 0x0040L
#define LBS_USETABSTOPS 0x0080L
#define LBS_NOINTEGRALHEIGHT 0x0100L
#define LBS_WANTKEYBOARDINPUT 0x0400L
#define LBS_DISABLENOSCROLL 0x1000L
/* Works out to 0x00A00003. */
#define LBS_STANDARD (LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER)

#define LB_OKAY 0
/* The error results are negative, so compare the LRESULT as a signed value; any other result is an
   index or a count. */
#define LB_ERR (-1)
#define LB_ERRSPACE (-2)

#define LB_ADDSTRING 0x0180
#define LB_INSERTSTRING 0x0181
#define LB_DELETESTRING 0x0182
#define LB_RESETCONTENT 0x0184
#define LB_SETCURSEL 0x0186
#define LB_GETCURSEL 0x0188
#define LB_GETTEXT 0x0189
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
#define LB_GETTOPINDEX 0x018E
#define LB_FINDSTRING 0x018F
#define LB_SETTOPINDEX 0x0197
#define LB_GETITEMRECT 0x0198
#define LB_GETITEMDATA 0x0199
#define LB_SETITEMDATA 0x019A
#define LB_SETITEMHEIGHT 0x01A0
#define LB_GETITEMHEIGHT 0x01A1
#define LB_FINDSTRINGEXACT 0x01A2
#define LB_ITEMFROMPOINT 0x01A9

/* Read through HIWORD this arrives as 0xFFFE, so compare it with (WORD)LBN_ERRSPACE. */
#define LBN_ERRSPACE (-2)
/* The list box sends these only when it has LBS_NOTIFY. */
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5

/* ---- Pointer-wide window longs ----
 *
 * The same longs as GetWindowLongA/SetWindowLongA, LONG_PTR wide.  A
 * dialog's three longs are pointer-wide slots in its extra bytes: DWLP_
 * indices name them here, and the 32-bit DWL_ indices reach the same slots
 * (their low 32 bits).  GWLP_WNDPROC and DWLP_DLGPROC give the procedure's
 * real address; any other index is a byte offset into the extra bytes. */

#define GWLP_WNDPROC (-4)
/* These are the same values as the GWL_ indices, so one window's fixed fields are reached by
   either form. */
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_ID (-12)
#define GWLP_USERDATA (-21)

#define DWLP_MSGRESULT 0
/* This is sizeof(LRESULT): 4 on a 32-bit build, where DWLP_USER is 8, and 8 on a 64-bit host,
   where DWLP_USER is 16. */
#define DWLP_DLGPROC (DWLP_MSGRESULT + (int)sizeof(LRESULT))
#define DWLP_USER (DWLP_DLGPROC + (int)sizeof(DLGPROC))

LONG_PTR WINAPI GetWindowLongPtrA(HWND hWnd, int nIndex);
LONG_PTR WINAPI SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong);

/* A resource name that is an integer id rather than a string. */
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)

/* ---- Ending the session ----
 *
 * ExitWindowsEx(EWX_REBOOT) asks for a restart of the simulated machine: it
 * is carried out (the start-up processing of WININIT.INI's [Rename]) as soon
 * as no program of the machine runs any more.  The other kinds are accepted
 * and do nothing. */

#define EWX_LOGOFF 0x00000000
/* EWX_LOGOFF is zero, meaning no other kind bit is set; EWX_FORCE combines with any kind. */
#define EWX_SHUTDOWN 0x00000001
#define EWX_REBOOT 0x00000002
#define EWX_FORCE 0x00000004
#define EWX_POWEROFF 0x00000008

/* The restart happens only once every program of the machine has ended, so a caller asking for it
   must still end itself. */
BOOL WINAPI ExitWindowsEx(UINT uFlags, DWORD dwReason);

#ifdef __cplusplus
}
#endif

#endif /* W95_WINUSER_H */
