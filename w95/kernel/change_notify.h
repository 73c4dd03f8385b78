// change_notify.h: the waits on change-notification handles, for
// WaitForSingleObject (process.cpp), which waits on every kind of handle.
#pragma once

#include <windows.h>

#include <optional>

namespace w95 {

// WaitForSingleObject on a change-notification handle: WAIT_OBJECT_0 once
// it is signalled, WAIT_TIMEOUT after `milliseconds` of machine time.
// nullopt when `handle` is not a change-notification handle.
std::optional<DWORD> wait_for_change_notification(HANDLE handle, DWORD milliseconds);

} // namespace w95
