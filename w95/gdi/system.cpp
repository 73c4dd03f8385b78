// system.cpp: system colours and metrics: the Windows 95 default colour
// scheme (GetSysColor, GetSysColorBrush) and the sizes of the parts of
// windows at 96 dots per inch (GetSystemMetrics).  Owns the system colour
// brushes.
#include "gdi.h"

#include "../kernel/machine.h"

#include <array>

namespace w95::gdi {

namespace {

constexpr int kColorCount = COLOR_INFOBK + 1;

// The "Windows Standard" scheme, as 0x00RRGGBB.
constexpr std::array<Pixel, kColorCount> kSchemePixels = {
    0xC0C0C0, // COLOR_SCROLLBAR
    0x008080, // COLOR_BACKGROUND: the teal desktop
    0x000080, // COLOR_ACTIVECAPTION
    0x808080, // COLOR_INACTIVECAPTION
    0xC0C0C0, // COLOR_MENU
    0xFFFFFF, // COLOR_WINDOW
    0x000000, // COLOR_WINDOWFRAME
    0x000000, // COLOR_MENUTEXT
    0x000000, // COLOR_WINDOWTEXT
    0xFFFFFF, // COLOR_CAPTIONTEXT
    0xC0C0C0, // COLOR_ACTIVEBORDER
    0xC0C0C0, // COLOR_INACTIVEBORDER
    0x808080, // COLOR_APPWORKSPACE
    0x000080, // COLOR_HIGHLIGHT
    0xFFFFFF, // COLOR_HIGHLIGHTTEXT
    0xC0C0C0, // COLOR_BTNFACE
    0x808080, // COLOR_BTNSHADOW
    0x808080, // COLOR_GRAYTEXT
    0x000000, // COLOR_BTNTEXT
    0xC0C0C0, // COLOR_INACTIVECAPTIONTEXT
    0xFFFFFF, // COLOR_BTNHIGHLIGHT
    0x000000, // COLOR_3DDKSHADOW
    0xC0C0C0, // COLOR_3DLIGHT
    0x000000, // COLOR_INFOTEXT
    0xFFFFE1, // COLOR_INFOBK
};

// Caption bar height, counting the line beneath it.
constexpr int kCaptionHeight = 19;

int metric(int index) {
    const Machine& machine = Machine::current();
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
        return machine.screen_width();
    case SM_CYSCREEN:
        return machine.screen_height();
    case SM_CYFULLSCREEN:
        return machine.screen_height() - kCaptionHeight;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CYCAPTION:
    case SM_CYMENU:
        return kCaptionHeight;
    case SM_CXBORDER:
    case SM_CYBORDER:
    case SM_MOUSEPRESENT:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4;
    case SM_CXEDGE:
    case SM_CYEDGE:
    case SM_CMOUSEBUTTONS:
        return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CXSIZE:
    case SM_CYSIZE:
        return 18;
    case SM_CYSMCAPTION:
        return 15;
    case SM_CXMIN:
        return 112;
    case SM_CYMIN:
        return 27;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK:
        return 13;
    default:
        return 0; // unknown metrics are 0, as on Windows
    }
}

} // namespace

Pixel system_pixel(int index) {
    return index >= 0 && index < kColorCount ? kSchemePixels[index] : kBlackPixel;
}

} // namespace w95::gdi

using namespace w95::gdi;

extern "C" {

DWORD WINAPI GetSysColor(int nIndex) {
    if (nIndex < 0 || nIndex >= kColorCount)
        return 0;
    return to_colorref(system_pixel(nIndex));
}

HBRUSH WINAPI GetSysColorBrush(int nIndex) {
    if (nIndex < 0 || nIndex >= kColorCount)
        return nullptr;
    auto guard = lock();
    // One brush per colour for the life of the process; deleting it is harmless.
    static std::array<HBRUSH, kColorCount> brushes{};
    if (!brushes[nIndex]) {
        GdiObject brush{Brush{false, to_colorref(system_pixel(nIndex))}, true};
        brushes[nIndex] = static_cast<HBRUSH>(add_object(std::move(brush)));
    }
    return brushes[nIndex];
}

int WINAPI GetSystemMetrics(int nIndex) {
    return metric(nIndex);
}

} // extern "C"
