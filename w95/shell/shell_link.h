// shell_link.h: the shell link object behind CLSID_ShellLink.
#pragma once

#include <shlobj.h>

namespace w95 {

// A new shell link object with one reference, asked for by interface (what
// CoCreateInstance hands out for CLSID_ShellLink).
HRESULT create_shell_link(REFIID riid, void** object);

} // namespace w95
