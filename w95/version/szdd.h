// szdd.h: files compressed in the SZDD format (the format of the old
// COMPRESS.EXE and the LZ functions: an "SZDD" header with the expanded
// length, then LZSS data; such files are usually named with the last letter
// of the extension replaced by '_', "NAME.EX_").  Expansion is done by
// libmspack; this wrapper feeds it memory and checks what comes out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace w95 {

// True when the bytes begin with an SZDD header (either variant).
bool is_szdd(const std::vector<uint8_t>& bytes);

enum class SzddResult {
    expanded,
    damaged, // a header that does not hold, or data that does not expand to the length it states
};

// Expands `in` into `out`.  The output never grows beyond the length the
// header states nor beyond `max_out` bytes; a file that claims more is
// damaged.
SzddResult expand_szdd(const std::vector<uint8_t>& in, std::vector<uint8_t>& out,
                       size_t max_out = size_t(1) << 30);

// The name a compressed copy of `name` carries: the last letter of a
// three-letter extension replaced by '_', otherwise '_' added to a shorter
// extension, "._" to a name without one ("SETUP.EXE" -> "SETUP.EX_",
// "READ.ME" -> "READ.ME_", "README" -> "README._").
std::string compressed_name(const std::string& name);

} // namespace w95
