// szdd.cpp: SZDD expansion through libmspack, from memory to memory.
//
// libmspack reads and writes through an mspack_system of callbacks; here the
// "file names" it is given are the addresses of two in-memory files, so no
// host file is touched.  The output is held to the length the header
// states: a stream that would write more, or ends short of it, is damaged.
#include "szdd.h"

#include <mspack.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>

namespace w95 {

namespace {

const uint8_t kSzddMagic[8] = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33};
const uint8_t kQbasicMagic[8] = {'S', 'Z', ' ', 0x88, 0xF0, 0x27, 0x33, 0xD1};
const size_t kSzddHeader = 14;   // magic, 'A', missing character, length
const size_t kQbasicHeader = 12; // magic, length

// One in-memory file, named to libmspack by its address.  The expanded
// file is sized to its limit up front and filled from `written` on: the
// LZSS expander hands over its output one byte per call.
struct MemoryFile {
    const std::vector<uint8_t>* input = nullptr; // set for the compressed file
    std::vector<uint8_t>* output = nullptr;      // set for the expanded one
    size_t limit = 0;                            // most bytes the output may take
    size_t written = 0;
    bool overflowed = false;
};

// What libmspack holds for an open file.
struct OpenMemoryFile {
    MemoryFile* file;
    size_t position = 0;
};

mspack_file* mem_open(mspack_system*, const char* filename, int mode) {
    auto* file = reinterpret_cast<MemoryFile*>(const_cast<char*>(filename));
    if (!file)
        return nullptr;
    if ((mode == MSPACK_SYS_OPEN_READ) != (file->input != nullptr))
        return nullptr;
    auto* open = new (std::nothrow) OpenMemoryFile{file};
    return reinterpret_cast<mspack_file*>(open);
}

void mem_close(mspack_file* f) {
    delete reinterpret_cast<OpenMemoryFile*>(f);
}

int mem_read(mspack_file* f, void* buffer, int bytes) {
    auto* open = reinterpret_cast<OpenMemoryFile*>(f);
    if (!open || !open->file->input || bytes < 0)
        return -1;
    const std::vector<uint8_t>& in = *open->file->input;
    size_t left = open->position < in.size() ? in.size() - open->position : 0;
    size_t n = std::min(left, static_cast<size_t>(bytes));
    if (n)
        std::memcpy(buffer, in.data() + open->position, n);
    open->position += n;
    return static_cast<int>(n);
}

int mem_write(mspack_file* f, void* buffer, int bytes) {
    auto* open = reinterpret_cast<OpenMemoryFile*>(f);
    if (!open || !open->file->output || bytes < 0)
        return -1;
    MemoryFile& file = *open->file;
    if (static_cast<size_t>(bytes) > file.limit - file.written) {
        file.overflowed = true;
        return -1;
    }
    uint8_t* at = file.output->data() + file.written;
    if (bytes == 1)
        *at = *static_cast<const uint8_t*>(buffer);
    else if (bytes > 0)
        std::memcpy(at, buffer, static_cast<size_t>(bytes));
    file.written += static_cast<size_t>(bytes);
    return bytes;
}

int mem_seek(mspack_file* f, off_t offset, int mode) {
    auto* open = reinterpret_cast<OpenMemoryFile*>(f);
    if (!open || !open->file->input)
        return -1;
    off_t size = static_cast<off_t>(open->file->input->size());
    off_t base = mode == MSPACK_SYS_SEEK_START ? 0
                 : mode == MSPACK_SYS_SEEK_CUR ? static_cast<off_t>(open->position)
                 : mode == MSPACK_SYS_SEEK_END ? size
                                               : -1;
    if (base < 0 || base + offset < 0 || base + offset > size)
        return -1;
    open->position = static_cast<size_t>(base + offset);
    return 0;
}

off_t mem_tell(mspack_file* f) {
    auto* open = reinterpret_cast<OpenMemoryFile*>(f);
    return open ? static_cast<off_t>(open->position) : -1;
}

void mem_message(mspack_file*, const char*, ...) {}

void* mem_alloc(mspack_system*, size_t bytes) {
    return std::malloc(bytes);
}
void mem_free(void* p) {
    std::free(p);
}
void mem_copy(void* src, void* dest, size_t bytes) {
    std::memmove(dest, src, bytes);
}

mspack_system memory_system() {
    mspack_system sys{};
    sys.open = mem_open;
    sys.close = mem_close;
    sys.read = mem_read;
    sys.write = mem_write;
    sys.seek = mem_seek;
    sys.tell = mem_tell;
    sys.message = mem_message;
    sys.alloc = mem_alloc;
    sys.free = mem_free;
    sys.copy = mem_copy;
    sys.null_ptr = nullptr;
    return sys;
}

uint32_t read32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

} // namespace

bool is_szdd(const std::vector<uint8_t>& bytes) {
    return bytes.size() >= 8 && (std::memcmp(bytes.data(), kSzddMagic, 8) == 0 ||
                                 std::memcmp(bytes.data(), kQbasicMagic, 8) == 0);
}

SzddResult expand_szdd(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, size_t max_out) {
    out.clear();
    if (!is_szdd(in))
        return SzddResult::damaged;
    bool qbasic = std::memcmp(in.data(), kQbasicMagic, 8) == 0;
    size_t header = qbasic ? kQbasicHeader : kSzddHeader;
    if (in.size() < header || (!qbasic && in[8] != 'A'))
        return SzddResult::damaged;
    size_t length = read32(in, header - 4);
    if (length > max_out)
        return SzddResult::damaged;
    // Every two bytes of data give at most 18 expanded ones: a header that
    // claims more than that cannot be honoured, and the room for the output
    // is taken up front.
    if (length / 9 > in.size())
        return SzddResult::damaged;

    mspack_system sys = memory_system();
    msszdd_decompressor* szdd = mspack_create_szdd_decompressor(&sys);
    if (!szdd)
        return SzddResult::damaged;
    MemoryFile source{&in, nullptr, 0, 0, false};
    MemoryFile target{nullptr, &out, length, 0, false};
    out.resize(length);
    int err = szdd->decompress(szdd, reinterpret_cast<const char*>(&source),
                               reinterpret_cast<const char*>(&target));
    mspack_destroy_szdd_decompressor(szdd);
    out.resize(target.written);
    if (err != MSPACK_ERR_OK || target.overflowed || out.size() != length) {
        out.clear();
        return SzddResult::damaged;
    }
    return SzddResult::expanded;
}

std::string compressed_name(const std::string& name) {
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.find_first_of("\\/", dot) != std::string::npos)
        return name + "._";
    size_t ext = name.size() - dot - 1;
    if (ext >= 3)
        return name.substr(0, name.size() - 1) + "_";
    return name + "_";
}

} // namespace w95
