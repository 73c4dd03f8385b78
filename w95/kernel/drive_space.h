// drive_space.h: the room left on a drive whose free space the machine caps
// ([FreeSpace] of machine.ini, `w95 new --free C=N`).
//
// The cap is the free space the drive has when the machine is made.  From
// then on the drive fills as a disk does: what the programs of the machine
// write to it takes room from it, and what they delete gives the room back.
// A write that does not fit fails as on a full disk, and writes nothing.
// Room is counted in bytes of file content.
//
// The bytes taken since the machine was made are kept in the machine's
// state (state/drive-space: one counter for each drive letter), and each
// change is made under a lock held on that file, so all processes of a
// machine count on one figure.  A change is one small read and write of
// that file; nothing walks the drive.  Drives without a cap are not counted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace w95 {

// The free bytes the cap leaves on `drive` (0 when the drive is full);
// nullopt when the drive has no cap.
std::optional<uint64_t> capped_free_bytes(char drive);

// Takes `bytes` of room on `drive`, or gives room back when `bytes` is
// negative.  False when the drive has a cap and less than `bytes` is free:
// then nothing is taken.  True at once for a drive without a cap.
bool take_drive_space(char drive, int64_t bytes);

// The room a file on `drive` takes (its size on the host, `host_path` not
// followed when it is a link): what removing or replacing it gives back.
// 0 for a drive without a cap, a directory, or a file that is not there.
int64_t counted_size(char drive, const std::string& host_path);

} // namespace w95
