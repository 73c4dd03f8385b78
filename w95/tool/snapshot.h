// snapshot.h: `w95 snapshot` and `w95 diff`, what changed in a machine
// since a moment its owner chose.
#pragma once

#include <string>
#include <vector>

namespace w95 {

extern const char kSnapshotUsage[];
extern const char kDiffUsage[];

// `w95 snapshot [NAME]`: records the machine's state under NAME, or lists
// the snapshots.  Returns the exit status.
int cmd_snapshot(const std::vector<std::string>& args);
// `w95 diff NAME`: shows what changed since snapshot NAME.
int cmd_diff(const std::vector<std::string>& args);

} // namespace w95
