// short_names.h: 8.3 aliases of the names in a host directory, for the
// kernel's own rooms (the listing cache gives them out through
// compute_aliases()).
#pragma once

#include "path.h"

#include <ctime>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace w95 {

// One directory entry while its listing is made.
struct Listed {
    DirEntry entry;
    struct timespec born {}; // creation time; zero when the host does not know it
};

// Gives every entry of a directory (`dir` is its stat()) its alias; the
// aliases are unique within the directory and kept by the machine.
void compute_aliases(const struct stat& dir, std::vector<Listed>& listed);

} // namespace w95
