/*
 * hardware.cpp: the board page (template 2), where the display board is identified.
 *
 * The page follows the shared page behaviour of the wizard frame; its own
 * steps come with the work of its concern.
 */
#include "wizard/pages.h"

#include "wizard/utils.h"

INT_PTR CALLBACK BoardPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    return SharedPageMessage(page, message, wParam, lParam, 1);
}
