// files_test.cpp: the file, directory and search calls.
#include "test_machine.h"
