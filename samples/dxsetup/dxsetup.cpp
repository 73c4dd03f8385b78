/*
 * dxsetup.cpp: DXSETUP.EXE, a stand-in for the graphics runtime's own setup
 * program that a component may run after installation.  It only records in
 * the run log (runlog.h) that it ran, with its command line and directory,
 * and ends with exit code 0.
 */
#include "../runlog/runlog.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR arguments, int show) {
    (void)instance;
    (void)previous;
    (void)show;
    LogStart("DXSETUP.EXE", arguments);
    return 0;
}
