// listing_cache.h: the per-process cache of host directory listings, for the
// kernel's own rooms.
#pragma once

#include "path.h"

#include <string>
#include <sys/stat.h>
#include <vector>

namespace w95 {

// list_directory() for a directory whose stat() the caller has just made
// (`known`, null when it has not).
const std::vector<DirEntry>& listing_of(const std::string& host_dir, const struct stat* known);

} // namespace w95
