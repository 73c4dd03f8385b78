/*
 * execute.cpp: the execute page (template 7), where the components' programs run.
 *
 * The page follows the shared page behaviour of the wizard frame; its own
 * steps come with the work of its concern.
 */
#include "wizard/pages.h"

#include "wizard/utils.h"

INT_PTR CALLBACK ExecutePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    return SharedPageMessage(page, message, wParam, lParam, 1);
}
