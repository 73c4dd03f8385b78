/*
 * choose.cpp: the choose page (template 1002): modify, reinstall or remove.
 *
 * The page follows the shared page behaviour of the wizard frame; its own
 * steps come with the work of its concern.
 */
#include "wizard/pages.h"

#include "wizard/utils.h"

INT_PTR CALLBACK ChoosePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    return SharedPageMessage(page, message, wParam, lParam, 0);
}
