// pe_resources.h: reading the resources of PE files (32-bit executables and
// resource-only DLLs, as MinGW's windres and ld produce them).
//
// PeImage owns the bytes of one file.  parse() checks the headers and the
// section table; lookups walk the three-level resource directory (type,
// name, language) with every offset checked against the file, so a damaged
// file gives "not found" and never a read outside its bytes.  The walk is
// always exactly three levels deep, so a directory that points back at
// itself cannot make it loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace w95 {

// The standard resource types the layer reads.
namespace resource_type {
inline constexpr uint16_t bitmap = 2;
inline constexpr uint16_t dialog = 5;
inline constexpr uint16_t string = 6;
inline constexpr uint16_t version = 16;
} // namespace resource_type

// A resource type or name: an integer id or a name.  Names are compared
// without regard to the case of ASCII letters, as Windows does.
class ResourceId {
  public:
    ResourceId(uint16_t number) : number_(number) {}
    static ResourceId named(std::string name);
    // The Win32 form: an integer made with MAKEINTRESOURCE, "#123" for the
    // id 123, or a name.
    static ResourceId from_win32(const char* value);

    bool is_number() const { return !is_name_; }
    uint16_t number() const { return number_; }
    const std::string& name() const { return name_; }

  private:
    ResourceId() = default;
    bool is_name_ = false;
    uint16_t number_ = 0;
    std::string name_;
};

enum class ResourceLookup {
    found,
    no_resources, // the file has no resource directory
    type_not_found,
    name_not_found, // also: a damaged entry on the way, or data outside the file
    language_not_found,
};

struct ResourceData {
    ResourceLookup status = ResourceLookup::no_resources;
    std::span<const uint8_t> bytes; // into the PeImage; valid while it lives
    uint16_t language = 0;
    uint32_t code_page = 0;
};

class PeImage {
  public:
    // Checks the DOS and PE headers, the optional header and the section
    // table; a section whose data lies past the end of the file (a truncated
    // file) is an error.  nullopt with a short reason when it is not a PE.
    static std::optional<PeImage> parse(std::vector<uint8_t> bytes, std::string* why = nullptr);

    bool has_resources() const { return resources_end_ > resources_begin_; }

    // The resource of that type and name, in `language` or, when none is
    // given, in the first language the directory lists for it.
    ResourceData find(const ResourceId& type, const ResourceId& name,
                      std::optional<uint16_t> language = std::nullopt) const;

    // String `id` of the string tables (blocks of 16 counted UTF-16 strings;
    // only the low 16 bits of the id count).  An empty entry is "not found".
    ResourceLookup find_string(uint32_t id, std::u16string& text,
                               std::optional<uint16_t> language = std::nullopt) const;

  private:
    struct Section {
        uint32_t virtual_address = 0;
        uint32_t mapped_size = 0; // bytes of the section backed by the file
        uint32_t file_offset = 0;
    };

    explicit PeImage(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

    // File offset of `size` bytes at `rva`, all inside one section's file data.
    std::optional<size_t> rva_to_offset(uint32_t rva, uint32_t size) const;
    // The raw 32-bit value of the entry matching `id` (or the first entry when
    // `id` is null) in the directory table at `table` (an offset into the
    // resource area); nullopt when there is none.
    std::optional<uint32_t> directory_entry(uint32_t table, const ResourceId* id) const;
    bool entry_name_matches(uint32_t name_field, const ResourceId& id) const;
    bool read16(size_t offset, uint16_t& value) const;
    bool read32(size_t offset, uint32_t& value) const;

    std::vector<uint8_t> bytes_;
    std::vector<Section> sections_;
    // The resource area: from the resource directory to the end of the file
    // data of its section.  Offsets inside the directory are relative to it.
    size_t resources_begin_ = 0;
    size_t resources_end_ = 0;
};

// UTF-16 to the single-byte Windows-1252 code page, as the "A" functions
// return text: ASCII and the Windows-1252 characters map to their bytes,
// anything else becomes '?'.
std::string to_windows_1252(std::u16string_view text);

} // namespace w95
