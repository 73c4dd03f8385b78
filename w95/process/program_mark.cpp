// program_mark.cpp: finding the mark of a program built to run inside a
// machine in a host executable (program_mark.h).
//
// The file is read as the ELF format lays it out (little-endian, 32- or
// 64-bit): the header gives the table of section headers and the section
// that holds their names; the mark section is the one named
// kProgramMarkSection, and it must hold exactly kProgramMark.  Every offset
// and count is checked against the file's size before it is used.
#include "program_mark.h"

#include "../kernel/drive_files.h"

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace w95 {

namespace {

// More sections than any program has; a header claiming more is damaged.
constexpr uint64_t kMostSections = 65535;

class ElfReader {
  public:
    ElfReader(int fd, uint64_t size) : fd_(fd), size_(size) {}

    // `count` bytes at `offset`, when the file holds them.
    bool read(uint64_t offset, void* out, size_t count) const {
        if (offset > size_ || count > size_ - offset)
            return false;
        size_t got = 0;
        while (got < count) {
            const ssize_t n = pread(fd_, static_cast<char*>(out) + got, count - got,
                                    static_cast<off_t>(offset + got));
            if (n <= 0)
                return false;
            got += static_cast<size_t>(n);
        }
        return true;
    }
    // A little-endian number of `width` bytes at `offset`.
    bool number(uint64_t offset, size_t width, uint64_t& value) const {
        uint8_t bytes[8] = {};
        if (width > sizeof bytes || !read(offset, bytes, width))
            return false;
        value = 0;
        for (size_t i = width; i-- > 0;)
            value = value << 8 | bytes[i];
        return true;
    }

  private:
    int fd_;
    uint64_t size_;
};

// Where the fields lie in the two classes of the format.
struct ElfLayout {
    uint64_t section_table; // e_shoff in the file header
    size_t word;            // width of an address or offset
    uint64_t entry_size_at; // e_shentsize
    uint64_t section_name;  // sh_name in a section header
    uint64_t section_offset;
    uint64_t section_size;
};

constexpr ElfLayout kElf32{0x20, 4, 0x2E, 0, 0x10, 0x14};
constexpr ElfLayout kElf64{0x28, 8, 0x3A, 0, 0x18, 0x20};

bool marked(const ElfReader& elf) {
    uint8_t ident[16];
    const uint8_t magic[] = {0x7f, 'E', 'L', 'F'};
    if (!elf.read(0, ident, sizeof ident) || std::memcmp(ident, magic, sizeof magic) != 0)
        return false;
    if (ident[5] != 1) // little-endian only: the hosts the layer runs on
        return false;
    const ElfLayout* layout = ident[4] == 1 ? &kElf32 : ident[4] == 2 ? &kElf64 : nullptr;
    if (!layout)
        return false;
    uint64_t table = 0, entry_size = 0, count = 0, names_index = 0;
    if (!elf.number(layout->section_table, layout->word, table) ||
        !elf.number(layout->entry_size_at, 2, entry_size) ||
        !elf.number(layout->entry_size_at + 2, 2, count) ||
        !elf.number(layout->entry_size_at + 4, 2, names_index))
        return false;
    if (table == 0 || count == 0 || count > kMostSections || names_index >= count ||
        entry_size < layout->section_size + layout->word)
        return false;
    auto section = [&](uint64_t index, uint64_t& name, uint64_t& offset, uint64_t& size) {
        const uint64_t at = table + index * entry_size;
        return elf.number(at + layout->section_name, 4, name) &&
               elf.number(at + layout->section_offset, layout->word, offset) &&
               elf.number(at + layout->section_size, layout->word, size);
    };
    uint64_t ignored = 0, names_offset = 0, names_size = 0;
    if (!section(names_index, ignored, names_offset, names_size))
        return false;
    const size_t wanted = sizeof kProgramMarkSection; // the name and its NUL
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t name = 0, offset = 0, size = 0;
        if (!section(i, name, offset, size))
            return false;
        char found[sizeof kProgramMarkSection];
        if (name >= names_size || names_size - name < wanted ||
            !elf.read(names_offset + name, found, wanted) ||
            std::memcmp(found, kProgramMarkSection, wanted) != 0)
            continue;
        char mark[sizeof kProgramMark];
        return size == sizeof kProgramMark && elf.read(offset, mark, sizeof mark) &&
               std::memcmp(mark, kProgramMark, sizeof mark) == 0;
    }
    return false;
}

} // namespace

bool has_program_mark(const std::string& host_file) {
    DWORD ignored = 0;
    const int fd = open_regular_file(host_file, O_RDONLY, ignored);
    if (fd < 0)
        return false;
    struct stat st;
    const bool result =
        fstat(fd, &st) == 0 && marked(ElfReader(fd, static_cast<uint64_t>(st.st_size)));
    close(fd);
    return result;
}

} // namespace w95
