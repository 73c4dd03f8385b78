/*
 * hardware.h: identification of the installed display board.
 */
#ifndef SETUP_HARDWARE_H
#define SETUP_HARDWARE_H

#include <windows.h>

/* 1 when an [Mfg] model name names the installed board (or equals the
 * board named with "/s", case ignored), else 0. */
int IsBoardLine(const char* modelName, const char* adapterName);
/* Walks [Mfg], adds the board component of the first matching line and sets
 * the board bits of ModeFlags; shows its progress on the page. */
void IdentifyBoard(HWND page);

#endif /* SETUP_HARDWARE_H */
