/*
 * progres.cpp: the progress page (template 6), where the installation runs.
 *
 * The page follows the shared page behaviour of the wizard frame; its own
 * steps come with the work of its concern.
 */
#include "wizard/pages.h"

#include "wizard/utils.h"

INT_PTR CALLBACK ProgressPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    return SharedPageMessage(page, message, wParam, lParam, 1);
}
