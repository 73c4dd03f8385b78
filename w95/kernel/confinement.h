// confinement.h: the drive-confinement rule, the layer's central safety
// promise: nothing a program of the machine names reaches a host file
// outside the machine's drives.
//
// A host path lies on a drive when its real path (every link followed) is the
// real path of the drive's root or lies below it.  The host paths that
// resolve_path() builds from a drive's root and Windows names stay below the
// root by themselves ('..' never leaves the drive); a symbolic link on the way
// may point anywhere, so every link the layer follows, and every host path
// it turns back into a Windows one, is held to the rule here and nowhere
// else.
#pragma once

#include <optional>
#include <string>

namespace w95 {

// The real path of `host` (every link followed); false when it leads nowhere.
bool real_host_path(const std::string& host, std::string& real);

// The rule itself: `real` (a real path) is `real_root` or lies below it
// ("/a/b" lies below "/a", "/ab" does not; everything lies below "/").
bool real_path_within(const std::string& real, const std::string& real_root);

// The real path of `host` when it exists and lies on drive `drive`; false for
// a path that leads off the drive or nowhere, and for a drive with no medium.
bool real_path_on_drive(char drive, const std::string& host, std::string& real);

// The Windows path ("D:\DIR\FILE", the host's names as stored) of a host
// path that lies on a drive of the machine (the first drive, in letter
// order, that holds it; "D:\" for the drive's root itself); nullopt for one
// that lies on no drive or leads nowhere.
std::optional<std::string> windows_path_of_host_file(const std::string& host_path);

} // namespace w95
