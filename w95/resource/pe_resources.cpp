// pe_resources.cpp: the PE header checks and the bounds-checked walk of the
// resource directory behind PeImage, and the UTF-16 to Windows-1252
// conversion of resource strings.
#include "pe_resources.h"

#include <algorithm>
#include <cstdint>

namespace w95 {

namespace {

// Both fields of a directory entry use this bit. In the name field it means the low bits are an
// offset to a counted name rather than an integer id. In the value field it means an offset to a
// subdirectory rather than to a data entry.
constexpr uint32_t kHighBit = 0x80000000u; // "a name" / "a subdirectory"
// Clears that bit, leaving an offset relative to the start of the resource area
// (resources_begin_).
constexpr uint32_t kOffsetMask = 0x7FFFFFFFu;

constexpr uint16_t kMzSignature = 0x5A4D;      // "MZ"
constexpr uint32_t kPeSignature = 0x00004550u; // "PE\0\0"
// The magic decides where the data directory count and the directory table sit in the optional
// header; parse uses no other field of it.
constexpr uint16_t kMagicPe32 = 0x10B;
constexpr uint16_t kMagicPe32Plus = 0x20B;
// The resource table is the third data directory; each directory is 8 bytes, an RVA and then a
// size.
constexpr size_t kResourceDirectoryIndex = 2;
constexpr size_t kSectionHeaderSize = 40;
// A directory table is 16 bytes, whose last two 16-bit fields count its named and numbered
// entries; its 8-byte entries follow it directly. A data entry is 16 bytes: RVA, size, code page,
// reserved.
constexpr size_t kDirectoryTableSize = 16;
constexpr size_t kDirectoryEntrySize = 8;
constexpr size_t kDataEntrySize = 16;

// Folds only a to z, so resource names compare without case for ASCII letters alone; every other
// value is compared as it is.
char32_t upper_ascii(char32_t c) {
    return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
}

// The characters of Windows-1252 at 0x80..0x9F (0 where the code page has
// none; those five bytes stand for the C1 control of the same value).
constexpr char16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// 0x00..0x7F and 0xA0..0xFF are the same byte in Windows-1252 as in UTF-16, so they pass through
// unchanged. Units above 0xFF are looked up in the table, where the index found gives the byte
// 0x80 plus that index.
char to_1252(char16_t c) {
    if (c < 0x80 || c >= 0xA0) {
        if (c <= 0xFF)
            return static_cast<char>(c);
    } else if (kHighControls[c - 0x80] == 0) {
        return static_cast<char>(c); // one of the five unassigned bytes
    } else {
        return '?'; // a C1 control the code page replaces by a character
    }
    // Only units above 0xFF reach the search; a unit that is not in the table falls through to
    // '?'.
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] == c)
            return static_cast<char>(0x80 + i);
    return '?';
}

} // namespace

// ---- ResourceId ----

ResourceId ResourceId::named(std::string name) {
    // Built through the private default constructor, so a name id keeps number 0 and is_number()
    // is false.
    ResourceId id;
    id.is_name_ = true;
    id.name_ = std::move(name);
    return id;
}

ResourceId ResourceId::from_win32(const char* value) {
    // MAKEINTRESOURCE puts the id in the low 16 bits of a pointer, so a value whose higher bits
    // are all zero is taken as an integer and is never dereferenced.
    auto bits = reinterpret_cast<uintptr_t>(value);
    if ((bits >> 16) == 0)
        return ResourceId(static_cast<uint16_t>(bits));
    // A lone "#" is a name; only "#" followed by at least one character is tried as a number.
    if (value[0] == '#' && value[1] != '\0') {
        uint32_t number = 0;
        const char* p = value + 1;
        // The loop stops once the value passes 0xFFFF, so a long run of digits cannot overflow.
        // For example, "#70000" reaches 70000 and becomes a name, and "#12a" stops at 'a' and is
        // also a name.
        while (*p >= '0' && *p <= '9' && number <= 0xFFFF)
            number = number * 10 + static_cast<uint32_t>(*p++ - '0');
        if (*p == '\0' && number <= 0xFFFF)
            return ResourceId(static_cast<uint16_t>(number));
    }
    return named(value);
}

// ---- PeImage ----

bool PeImage::read16(size_t offset, uint16_t& value) const {
    // The offset is tested before the subtraction, so an offset past the end cannot wrap the
    // unsigned difference. With 10 bytes, offset 8 reads bytes 8 and 9, while offset 9 fails with
    // only 1 byte left.
    if (offset > bytes_.size() || bytes_.size() - offset < 2)
        return false;
    value = static_cast<uint16_t>(bytes_[offset] | (bytes_[offset + 1] << 8));
    return true;
}

bool PeImage::read32(size_t offset, uint32_t& value) const {
    if (offset > bytes_.size() || bytes_.size() - offset < 4)
        return false;
    value = static_cast<uint32_t>(bytes_[offset]) |
            (static_cast<uint32_t>(bytes_[offset + 1]) << 8) |
            (static_cast<uint32_t>(bytes_[offset + 2]) << 16) |
            (static_cast<uint32_t>(bytes_[offset + 3]) << 24);
    return true;
}

// Each step reads a header located by the one before it. The DOS header gives the PE offset, the
// file header gives the section count and the optional header size, the optional header gives the
// resource RVA, and the section table turns that RVA into a file range.
std::optional<PeImage> PeImage::parse(std::vector<uint8_t> bytes, std::string* why) {
    auto fail = [why](const char* reason) -> std::optional<PeImage> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    PeImage image(std::move(bytes));
    const size_t size = image.bytes_.size();

    uint16_t mz = 0;
    uint32_t pe_offset = 0, signature = 0;
    if (!image.read16(0, mz) || mz != kMzSignature)
        return fail("no MZ header");
    // 0x3C is the DOS header field that holds the file offset of the PE signature.
    if (!image.read32(0x3C, pe_offset))
        return fail("truncated DOS header");
    if (!image.read32(pe_offset, signature) || signature != kPeSignature)
        return fail("no PE signature");

    // The 20-byte file header follows the 4-byte signature; NumberOfSections is at +2 and
    // SizeOfOptionalHeader at +16.
    const size_t file_header = size_t{pe_offset} + 4;
    uint16_t section_count = 0, optional_size = 0;
    if (!image.read16(file_header + 2, section_count) ||
        !image.read16(file_header + 16, optional_size))
        return fail("truncated file header");

    const size_t optional = file_header + 20;
    uint16_t magic = 0;
    // The whole optional header must lie inside the file, so the unchecked read32 calls below at
    // fixed offsets inside it stay in bounds.
    if (optional_size < 2 || optional + optional_size > size || !image.read16(optional, magic))
        return fail("truncated optional header");
    size_t count_at = 0, directories_at = 0;
    // PE32+ widens some earlier fields to 64 bits, which moves the directory count from 92 to 108
    // and the directory table from 96 to 112.
    if (magic == kMagicPe32) {
        count_at = 92;
        directories_at = 96;
    } else if (magic == kMagicPe32Plus) {
        count_at = 108;
        directories_at = 112;
    } else {
        return fail("unknown optional header");
    }
    if (optional_size < directories_at)
        return fail("optional header too small");
    uint32_t directory_count = 0;
    image.read32(optional + count_at, directory_count);
    // Uses no more directories than the header claims or than fit in the optional header. For
    // example, a PE32 optional header of 224 bytes holds (224 - 96) / 8 = 16.
    const size_t directories_present =
        std::min<size_t>(directory_count, (optional_size - directories_at) / 8);
    uint32_t resources_rva = 0, resources_size = 0;
    // Index 2 needs at least three directories present; otherwise the RVA stays 0 and the image
    // has no resources.
    if (directories_present > kResourceDirectoryIndex) {
        const size_t at = optional + directories_at + kResourceDirectoryIndex * 8;
        image.read32(at, resources_rva);
        image.read32(at + 4, resources_size);
    }

    const size_t table = optional + optional_size;
    // The whole section table is checked at once, so every read32 in the loop below stays inside
    // the file.
    if (table + size_t{section_count} * kSectionHeaderSize > size)
        return fail("truncated section table");
    for (size_t i = 0; i < section_count; ++i) {
        const size_t at = table + i * kSectionHeaderSize;
        uint32_t virtual_size = 0, virtual_address = 0, raw_size = 0, raw_offset = 0;
        image.read32(at + 8, virtual_size);
        image.read32(at + 12, virtual_address);
        image.read32(at + 16, raw_size);
        image.read32(at + 20, raw_offset);
        // The sum is taken in 64 bits so that offset plus size cannot wrap. A section with no raw
        // data is kept whatever its offset says.
        if (raw_size != 0 && uint64_t{raw_offset} + raw_size > size)
            return fail("section data past the end of the file");
        Section section;
        section.virtual_address = virtual_address;
        // Only the part of a section that is both in the file and in memory can be read; a virtual
        // size of 0 makes the raw size count.
        section.mapped_size = virtual_size != 0 ? std::min(virtual_size, raw_size) : raw_size;
        section.file_offset = raw_offset;
        image.sections_.push_back(section);
    }

    // The first section holding the RVA is used. The area runs to the end of that section's file
    // data, not to resources_size, and every directory offset is later checked against it.
    if (resources_rva != 0 && resources_size != 0) {
        for (const Section& s : image.sections_) {
            if (resources_rva >= s.virtual_address &&
                resources_rva - s.virtual_address < s.mapped_size) {
                image.resources_begin_ =
                    size_t{s.file_offset} + (resources_rva - s.virtual_address);
                image.resources_end_ = size_t{s.file_offset} + s.mapped_size;
                break;
            }
        }
    }
    return image;
}

// Returns the first section whose file-backed part holds all `size` bytes; data that spans two
// sections is not found. The checks compare against the room left after `into`, so no sum can
// overflow.
std::optional<size_t> PeImage::rva_to_offset(uint32_t rva, uint32_t size) const {
    for (const Section& s : sections_) {
        if (rva < s.virtual_address)
            continue;
        const uint32_t into = rva - s.virtual_address;
        if (into < s.mapped_size && size <= s.mapped_size - into)
            return size_t{s.file_offset} + into;
    }
    return std::nullopt;
}

// A numeric id matches only an entry without the name bit whose value equals the number; a name
// matches only a name entry.
bool PeImage::entry_name_matches(uint32_t name_field, const ResourceId& id) const {
    const bool entry_is_name = (name_field & kHighBit) != 0;
    if (id.is_number())
        return !entry_is_name && name_field == id.number();
    if (!entry_is_name)
        return false;
    // The name offset is relative to the resource area. The string there is a 16-bit count of
    // units followed by the UTF-16 units.
    const size_t area = resources_end_ - resources_begin_;
    const size_t at = name_field & kOffsetMask;
    uint16_t length = 0;
    if (at > area || area - at < 2 || !read16(resources_begin_ + at, length))
        return false;
    // The lengths must agree and every unit must fit in the area before any unit is read, so the
    // unchecked read16 in the loop stays in bounds.
    if (length != id.name().size() || (area - at - 2) / 2 < length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        uint16_t c = 0;
        read16(resources_begin_ + at + 2 + 2 * i, c);
        // Each byte of the wanted name is compared with a unit of the same value. So "icon"
        // matches "ICON", and a byte 0xE9 matches only the unit 0x00E9.
        const auto wanted = static_cast<unsigned char>(id.name()[i]);
        if (upper_ascii(c) != upper_ascii(wanted))
            return false;
    }
    return true;
}

// Returns the raw value field; the caller tests its top bit to tell a subdirectory from a data
// entry.
std::optional<uint32_t> PeImage::directory_entry(uint32_t table, const ResourceId* id) const {
    const size_t area = resources_end_ - resources_begin_;
    if (table > area || area - table < kDirectoryTableSize)
        return std::nullopt;
    uint16_t named = 0, numbered = 0;
    read16(resources_begin_ + table + 12, named);
    read16(resources_begin_ + table + 14, numbered);
    const size_t first = size_t{table} + kDirectoryTableSize;
    // The entry count is clamped to what the area holds, so a forged count only shortens the scan.
    // Named and numbered entries are scanned in one loop.
    const size_t count =
        std::min<size_t>(size_t{named} + numbered, (area - first) / kDirectoryEntrySize);
    for (size_t i = 0; i < count; ++i) {
        const size_t at = resources_begin_ + first + i * kDirectoryEntrySize;
        uint32_t name_field = 0, value = 0;
        read32(at, name_field);
        read32(at + 4, value);
        // A null id takes the first entry; find uses this to pick the default language.
        if (!id || entry_name_matches(name_field, *id))
            return value;
    }
    return std::nullopt;
}

ResourceData PeImage::find(const ResourceId& type, const ResourceId& name,
                           std::optional<uint16_t> language) const {
    ResourceData result;
    if (!has_resources()) {
        result.status = ResourceLookup::no_resources;
        return result;
    }
    // Level 1 and 2 entries must lead to subdirectories; level 3 to a data entry.
    auto by_type = directory_entry(0, &type);
    if (!by_type || !(*by_type & kHighBit)) {
        result.status = ResourceLookup::type_not_found;
        return result;
    }
    // From here, every failure except a missing requested language reports name_not_found,
    // including a damaged entry or data outside the file.
    result.status = ResourceLookup::name_not_found;
    auto by_name = directory_entry(*by_type & kOffsetMask, &name);
    if (!by_name || !(*by_name & kHighBit))
        return result;
    const uint32_t languages = *by_name & kOffsetMask;
    std::optional<uint32_t> by_language;
    uint16_t language_found = 0;
    if (language) {
        ResourceId wanted(*language);
        by_language = directory_entry(languages, &wanted);
        if (!by_language) {
            result.status = ResourceLookup::language_not_found;
            return result;
        }
        language_found = *language;
    } else {
        by_language = directory_entry(languages, nullptr);
        if (!by_language)
            return result;
        uint32_t first_name = 0;
        // This reads the name field of the first language entry, which directory_entry has just
        // found inside the area, so the read stays in bounds; its low 16 bits are the language id.
        read32(resources_begin_ + languages + kDirectoryTableSize, first_name);
        language_found = static_cast<uint16_t>(first_name);
    }
    // A language entry must lead to a data entry. Refusing a further subdirectory keeps the walk
    // at exactly three levels.
    if (*by_language & kHighBit)
        return result;

    const size_t area = resources_end_ - resources_begin_;
    const size_t entry = *by_language;
    if (entry > area || area - entry < kDataEntrySize)
        return result;
    uint32_t data_rva = 0, data_size = 0, code_page = 0;
    read32(resources_begin_ + entry, data_rva);
    read32(resources_begin_ + entry + 4, data_size);
    read32(resources_begin_ + entry + 8, code_page);
    // The data entry holds an RVA rather than an offset in the resource area, so it is mapped
    // through the sections and may lie anywhere in the file.
    auto offset = rva_to_offset(data_rva, data_size);
    if (!offset)
        return result;
    result.status = ResourceLookup::found;
    // The span points into bytes_ and is valid only while this PeImage lives.
    result.bytes = std::span<const uint8_t>(bytes_.data() + *offset, data_size);
    result.language = language_found;
    result.code_page = code_page;
    return result;
}

ResourceLookup PeImage::find_string(uint32_t id, std::u16string& text,
                                    std::optional<uint16_t> language) const {
    text.clear();
    const auto low = static_cast<uint16_t>(id & 0xFFFF);
    // The string blocks are numbered from 1, with 16 strings each. For example, id 100 is block
    // 100 / 16 + 1 = 7 at index 100 % 16 = 4.
    const auto block = static_cast<uint16_t>((low >> 4) + 1);
    const unsigned index = low & 15;
    ResourceData data = find(resource_type::string, ResourceId(block), language);
    if (data.status != ResourceLookup::found)
        return data.status;
    const std::span<const uint8_t> b = data.bytes;
    size_t pos = 0;
    // The block is walked from its first entry, skipping earlier entries by their lengths. The
    // walk ends at entry `index` (at most the 16th) or where the data runs out.
    for (unsigned i = 0;; ++i) {
        // pos never passes b.size(), because every length was checked against the bytes left
        // before pos moved.
        if (b.size() - pos < 2)
            return ResourceLookup::name_not_found;
        const size_t length = static_cast<size_t>(b[pos] | (b[pos + 1] << 8));
        pos += 2;
        if ((b.size() - pos) / 2 < length)
            return ResourceLookup::name_not_found;
        if (i == index) {
            // An entry of length 0 is a string the block does not define.
            if (length == 0)
                return ResourceLookup::name_not_found;
            text.reserve(length);
            for (size_t k = 0; k < length; ++k)
                text.push_back(static_cast<char16_t>(b[pos + 2 * k] | (b[pos + 2 * k + 1] << 8)));
            return ResourceLookup::found;
        }
        pos += 2 * length;
    }
}

std::string to_windows_1252(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // An unpaired surrogate is not caught here; it reaches to_1252, which also gives '?', one
        // per unit.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            out.push_back('?'); // one character outside the code page, in two units
            ++i;
            continue;
        }
        out.push_back(to_1252(c));
    }
    return out;
}

} // namespace w95
