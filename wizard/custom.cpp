/*
 * custom.cpp: the custom page (template 5), where the user changes the selection.
 *
 * The page follows the shared page behaviour of the wizard frame; its own
 * steps come with the work of its concern.
 */
#include "wizard/pages.h"

#include "wizard/utils.h"

INT_PTR CALLBACK CustomPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    return SharedPageMessage(page, message, wParam, lParam, 0);
}
