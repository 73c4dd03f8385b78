// resources_test.cpp: resource modules and message boxes: the real
// _INSTALL.LOC read through LoadLibraryA and LoadStringA, the library search
// order and its errors, resources of every kind and of damaged files (built
// here byte by byte), and MessageBoxA without a window system.
#include "test_machine.h"

#include "w95/resource/modules.h"
#include "w95/resource/pe_resources.h"
#include "w95/user/msgbox.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#ifndef W95_RESOURCE_MODULE
// When the build does not define it, it is empty, and InstallModuleTest::SetUp then skips every
// test of that fixture.
#define W95_RESOURCE_MODULE ""
#endif

namespace {

using testing_support::MachineTest;
using w95::ResourceId;
namespace fs = std::filesystem;

// ---- A small PE writer: resource-only 32-bit DLLs with chosen resources ----

constexpr uint32_t kResourceRva = 0x1000;
// The single section's raw data begins right after the 0x200 bytes of headers, so an offset x
// inside the resource area lies at file offset 0x200 + x and at RVA 0x1000 + x.
constexpr size_t kResourceFileOffset = 0x200;
// The optional header starts at 0x58 and its data directories start 96 bytes in, at 0xB8; entry 2
// is 2 * 8 bytes further, at 0xC8, holding the RVA and then the size.
constexpr size_t kResourceDirectoryField = 0xC8; // data directory 2 (resources) in the file

// Writes little-endian with unchecked indexing, so the caller must have sized the vector to cover
// at + 1.
void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Low byte first: 0x80000018 becomes the bytes 18 00 00 80.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A numbered id never equals a named one, even when the name spells the number, and names compare
// exactly, case included.
bool same_id(const ResourceId& a, const ResourceId& b) {
    return a.is_number() == b.is_number() &&
           (a.is_number() ? a.number() == b.number() : a.name() == b.name());
}

// Lays the resource directory out as a linker does: the three levels of
// tables, then the name strings, the data entries and the data.  Entries
// stay in the order they were added.
class ModuleBuilder {
  public:
    // Nothing is merged or checked: a second resource with the same type, name and language
    // becomes another language entry under the same name.
    ModuleBuilder& add(ResourceId type, ResourceId name, uint16_t language,
                       std::vector<uint8_t> data) {
        resources_.push_back({std::move(type), std::move(name), language, std::move(data)});
        return *this;
    }
    // String table blocks holding `strings` (id -> text).
    ModuleBuilder& strings(const std::map<uint16_t, std::u16string>& strings,
                           uint16_t language = 0x409) {
        // String id n goes to block (n >> 4) + 1 at slot n & 15; for example 2024 lands in block
        // 127, slot 8, and ids 1 and 2 both land in block 1.
        std::map<uint16_t, std::vector<std::u16string>> blocks;
        for (const auto& [id, text] : strings) {
            auto& block = blocks[static_cast<uint16_t>((id >> 4) + 1)];
            // Every block gets all 16 slots, so the ids without text become zero-length counted
            // strings and keep the later slots at their positions.
            block.resize(16);
            block[id & 15] = text;
        }
        for (const auto& [block_id, texts] : blocks) {
            std::vector<uint8_t> data;
            for (const std::u16string& text : texts) {
                // Each slot is a 16-bit length in UTF-16 units followed by the units with no
                // terminator: "one" becomes 03 00 6F 00 6E 00 65 00.
                data.push_back(static_cast<uint8_t>(text.size()));
                data.push_back(static_cast<uint8_t>(text.size() >> 8));
                for (char16_t c : text) {
                    data.push_back(static_cast<uint8_t>(c));
                    data.push_back(static_cast<uint8_t>(c >> 8));
                }
            }
            // The block number becomes the resource's numeric name under the string type.
            add(w95::resource_type::string, block_id, language, data);
        }
        return *this;
    }

    // Groups the resources by type and then by name in first-seen order, assigns every area offset
    // before writing anything, then writes the headers, the three table levels, the name strings,
    // the data entries and the data.
    std::vector<uint8_t> build() const {
        struct Name {
            ResourceId id;
            std::vector<size_t> resources;
        };
        struct Type {
            ResourceId id;
            std::vector<Name> names;
        };
        std::vector<Type> types;
        // The indices kept in Name.resources let the language tables point at the matching data
        // entries later.
        for (size_t i = 0; i < resources_.size(); ++i) {
            const Resource& r = resources_[i];
            auto t = std::find_if(types.begin(), types.end(),
                                  [&](const Type& x) { return same_id(x.id, r.type); });
            if (t == types.end())
                t = types.insert(types.end(), Type{r.type, {}});
            auto n = std::find_if(t->names.begin(), t->names.end(),
                                  [&](const Name& x) { return same_id(x.id, r.name); });
            if (n == t->names.end())
                n = t->names.insert(t->names.end(), Name{r.name, {}});
            n->resources.push_back(i);
        }

        // Offsets inside the resource area.
        size_t at = 16 + 8 * types.size();
        std::vector<size_t> type_table, name_table;
        for (const Type& t : types) {
            type_table.push_back(at);
            at += 16 + 8 * t.names.size();
        }
        // The language tables follow in type order and then name order; the writing loop below
        // walks name_index in the same order, so the two loops must stay in step.
        for (const Type& t : types)
            for (const Name& n : t.names) {
                name_table.push_back(at);
                at += 16 + 8 * n.resources.size();
            }
        std::vector<std::pair<std::string, size_t>> name_strings;
        // A result of 0 means the name has not been placed yet; no string can sit at offset 0
        // because the root table is there.
        auto string_at = [&](const ResourceId& id) -> uint32_t {
            for (const auto& [text, offset] : name_strings)
                if (text == id.name())
                    return static_cast<uint32_t>(offset);
            return 0;
        };
        // Each distinct name text is stored once and shared by every type or name that spells it;
        // it takes a 2-byte length plus 2 bytes per character.
        auto note_name = [&](const ResourceId& id) {
            if (!id.is_number() && !string_at(id)) {
                name_strings.push_back({id.name(), at});
                at += 2 + 2 * id.name().size();
            }
        };
        for (const Type& t : types) {
            note_name(t.id);
            for (const Name& n : t.names)
                note_name(n.id);
        }
        // Rounds up to a multiple of 4 for the data entries, for example 0x33 to 0x34.
        at = (at + 3) & ~size_t{3};
        std::vector<size_t> data_entry(resources_.size()), data_at(resources_.size());
        // Each data entry is 16 bytes; only its RVA and size are written below, and the remaining
        // fields stay zero from the zero-filled file.
        for (size_t i = 0; i < resources_.size(); ++i, at += 16)
            data_entry[i] = at;
        for (size_t i = 0; i < resources_.size(); ++i) {
            data_at[i] = at;
            // Each resource's data starts at a multiple of 4; empty data takes no room and shares
            // its offset with the next one.
            at = (at + resources_[i].data.size() + 3) & ~size_t{3};
        }
        // A builder with no resources still gets a 16-byte root table with both counts zero.
        const size_t area_size = std::max<size_t>(at, 16);
        // Rounds up to the 0x200 file alignment, so an area of 0x84 bytes takes 0x200 bytes of the
        // file.
        const size_t raw_size = (area_size + 0x1FF) & ~size_t{0x1FF};

        // Zero-filled, so every field that is not written below reads as zero.
        std::vector<uint8_t> file(kResourceFileOffset + raw_size, 0);
        write_headers(file, static_cast<uint32_t>(area_size), static_cast<uint32_t>(raw_size));
        const size_t base = kResourceFileOffset;
        // The named count goes at +12 and the numbered count at +14; each 8-byte entry holds the
        // id (high bit plus string offset for names) and then either a subdirectory offset with
        // the high bit set or a data-entry offset without it.
        auto write_table = [&](size_t table,
                               const std::vector<std::pair<ResourceId, uint32_t>>& entries) {
            uint16_t named = 0, numbered = 0;
            for (const auto& e : entries)
                (e.first.is_number() ? numbered : named)++;
            put16(file, base + table + 12, named);
            put16(file, base + table + 14, numbered);
            for (size_t i = 0; i < entries.size(); ++i) {
                const ResourceId& id = entries[i].first;
                put32(file, base + table + 16 + 8 * i,
                      id.is_number() ? id.number() : (0x80000000u | string_at(id)));
                put32(file, base + table + 20 + 8 * i, entries[i].second);
            }
        };
        // Root entries set the high bit, marking the type tables as subdirectories.
        std::vector<std::pair<ResourceId, uint32_t>> root;
        for (size_t t = 0; t < types.size(); ++t)
            root.push_back({types[t].id, 0x80000000u | static_cast<uint32_t>(type_table[t])});
        write_table(0, root);
        size_t name_index = 0;
        for (size_t t = 0; t < types.size(); ++t) {
            std::vector<std::pair<ResourceId, uint32_t>> names;
            for (const Name& n : types[t].names) {
                names.push_back(
                    {n.id, 0x80000000u | static_cast<uint32_t>(name_table[name_index])});
                std::vector<std::pair<ResourceId, uint32_t>> languages;
                for (size_t r : n.resources)
                    languages.push_back(
                        {ResourceId(resources_[r].language), static_cast<uint32_t>(data_entry[r])});
                write_table(name_table[name_index++], languages);
            }
            write_table(type_table[t], names);
        }
        // Each byte of a name is widened to one UTF-16 unit, which keeps only single-byte text
        // intact.
        for (const auto& [text, offset] : name_strings) {
            put16(file, base + offset, static_cast<uint16_t>(text.size()));
            for (size_t i = 0; i < text.size(); ++i)
                put16(file, base + offset + 2 + 2 * i, static_cast<unsigned char>(text[i]));
        }
        for (size_t i = 0; i < resources_.size(); ++i) {
            // Data entries hold an RVA rather than a file offset: data at area offset 0x58 gets
            // 0x1058.
            put32(file, base + data_entry[i], kResourceRva + static_cast<uint32_t>(data_at[i]));
            put32(file, base + data_entry[i] + 4, static_cast<uint32_t>(resources_[i].data.size()));
            std::copy(resources_[i].data.begin(), resources_[i].data.end(),
                      file.begin() + static_cast<std::ptrdiff_t>(base + data_at[i]));
        }
        return file;
    }

  private:
    // One resource as it was added; build groups these by type and name.
    struct Resource {
        ResourceId type;
        ResourceId name;
        uint16_t language;
        std::vector<uint8_t> data;
    };

    // A minimal PE32 DLL with one section: e_lfanew at 0x3C points to the signature at 0x40, the
    // 20-byte file header runs from 0x44, and the optional header starts at 0x58.
    static void write_headers(std::vector<uint8_t>& f, uint32_t area_size, uint32_t raw_size) {
        f[0] = 'M';
        f[1] = 'Z';
        put32(f, 0x3C, 0x40);
        std::memcpy(&f[0x40], "PE\0\0", 4);
        put16(f, 0x44, 0x14C);  // i386
        put16(f, 0x46, 1);      // one section
        put16(f, 0x54, 0xE0);   // size of the optional header
        put16(f, 0x56, 0x2102); // DLL, 32-bit, executable
        const size_t opt = 0x58;
        put16(f, opt, 0x10B);                      // PE32
        put32(f, opt + 28, 0x10000000);            // image base
        put32(f, opt + 32, 0x1000);                // section alignment
        put32(f, opt + 36, 0x200);                 // file alignment
        // One page of headers plus one 0x1000 page for the section at RVA 0x1000.
        put32(f, opt + 56, kResourceRva + 0x1000); // size of image
        put32(f, opt + 60, 0x200);                 // size of headers
        // All 16 directories are counted, but only entry 2 (resources) is filled in.
        put32(f, opt + 92, 16);                    // data directories
        put32(f, kResourceDirectoryField, kResourceRva);
        put32(f, kResourceDirectoryField + 4, area_size);
        // The section header follows the optional header at 0x58 + 0xE0 = 0x138: virtual size at
        // +8, RVA at +12, raw size at +16, raw offset at +20 and flags at +36.
        const size_t section = opt + 0xE0;
        std::memcpy(&f[section], ".rsrc", 5);
        put32(f, section + 8, area_size);
        put32(f, section + 12, kResourceRva);
        put32(f, section + 16, raw_size);
        put32(f, section + 20, static_cast<uint32_t>(kResourceFileOffset));
        put32(f, section + 36, 0x40000040); // initialised data, readable
    }

    std::vector<Resource> resources_;
};

// Copies the bytes one for one with no conversion; as_bytes is the inverse.
std::string as_text(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}
std::vector<uint8_t> as_bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// The length comes from LoadStringA's return value, and a zero or negative result gives an empty
// string rather than reading the buffer.
std::string load_string(HMODULE module, UINT id) {
    char buffer[4096];
    int n = LoadStringA(module, id, buffer, sizeof buffer);
    return std::string(buffer, static_cast<size_t>(n > 0 ? n : 0));
}

// The %-conversions of a format text, in order ("%d", "%.1f", "%s", ...).
std::vector<std::string> conversions_of(const std::string& text) {
    std::vector<std::string> found;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        size_t j = i + 1;
        while (j < text.size() && std::strchr("-+#0 .0123456789lh", text[j]))
            ++j;
        found.push_back(text.substr(i, j < text.size() ? j - i + 1 : j - i));
        // Together with the loop's ++i this steps past the conversion letter, so the second '%' of
        // "%%" does not start another conversion.
        i = j;
    }
    return found;
}

// ---- The real resource module ----

// _INSTALL.LOC as the build made it, copied into the machine's C:\SETUP,
// which is the program's directory.
class InstallModuleTest : public MachineTest {
  protected:
    // Copies the built module into C:\SETUP and makes that the program directory, so a bare
    // LoadLibraryA name finds it there first.
    void SetUp() override {
        MachineTest::SetUp();
        // Skipping in SetUp keeps the test body from running at all.
        if (std::string(W95_RESOURCE_MODULE).empty())
            GTEST_SKIP() << "the resource module was not built (MinGW tools missing)";
        module_bytes_ = ReadHost(W95_RESOURCE_MODULE);
        ASSERT_FALSE(module_bytes_.empty()) << "cannot read " << W95_RESOURCE_MODULE;
        WriteHost(HostC("C:\\SETUP\\_INSTALL.LOC"), module_bytes_);
        w95::set_program_directory("C:\\SETUP");
    }
    void TearDown() override {
        // Frees each handle until FreeLibrary fails, so a handle loaded twice drops both
        // references; when the vector holds it twice, the second loop ends at once.
        for (HMODULE m : loaded_)
            while (FreeLibrary(m)) {
            }
        // Clears the program directory so later tests start without one.
        w95::set_program_directory("");
        MachineTest::TearDown();
    }
    HMODULE Load(const char* name = "_INSTALL.LOC") {
        HMODULE m = LoadLibraryA(name);
        if (m)
            loaded_.push_back(m);
        return m;
    }
    // Reads a little-endian word from the copied module; at() throws when the offset is past the
    // end.
    uint32_t Read32(size_t at) const {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<unsigned char>(module_bytes_.at(at + i));
        return v;
    }

    std::string module_bytes_;
    std::vector<HMODULE> loaded_;
};

TEST_F(InstallModuleTest, LoadsFromTheProgramDirectoryAndReadsTexts) {
    HMODULE module = Load();
    ASSERT_NE(module, nullptr) << GetLastError();
    EXPECT_EQ(load_string(module, 2024), "Korvex Display Utilities");
    EXPECT_EQ(load_string(module, 2051), "OK");
    EXPECT_EQ(load_string(module, 300), "Korvex");
    EXPECT_EQ(load_string(module, 2063), "Please insert Korvex Setup disk %d, then click OK.");
}

// max_length is the caller's buffer size less the terminator: 255 for 256, 511 for 512, 2047 for
// 2048 and 49 for 50.
TEST_F(InstallModuleTest, HoldsEveryStringTheProgramNeeds) {
    struct Need {
        UINT id;
        std::vector<std::string> conversions; // the placeholders, in order
        size_t max_length;                    // what the caller's buffer holds
    };
    std::vector<Need> needs = {
        {300, {}, 255},        {301, {}, 255},   {302, {"%s"}, 255}, {303, {"%s"}, 255},
        {304, {}, 255},        {305, {}, 255},   {1021, {}, 511},    {2000, {"%d", "%d"}, 255},
        {2001, {"%.1f"}, 255}, {2006, {}, 2047}, {2007, {}, 2047},   {2008, {"%s"}, 255},
        {2063, {"%d"}, 255},   {2085, {}, 255},  {2086, {}, 49},
    };
    auto listed = [&](UINT id) {
        return std::any_of(needs.begin(), needs.end(), [&](const Need& n) { return n.id == id; });
    };
    // Every other text is shown as it is: no placeholder, and it fits 256 bytes
    // (the finished page's results are loaded into 512).
    std::vector<UINT> plain;
    // The ids the program uses between 2000 and 2086; the listed ones keep their own entries.
    for (UINT id = 2000; id <= 2086; ++id) {
        bool wanted = (id >= 2006 && id <= 2028) || (id >= 2030 && id <= 2034) ||
                      (id >= 2038 && id <= 2041) || (id >= 2043 && id <= 2053) ||
                      (id >= 2057 && id <= 2067) || id == 2069 || id >= 2071 || id <= 2001;
        if (wanted && !listed(id))
            needs.push_back({id, {}, (id >= 2011 && id <= 2014) ? 511u : 255u});
    }
    // 6 ids from 300 to 305, 1 for 1021, and 73 wanted ids from 2000 to 2086 (2 + 23 + 5 + 4 + 11
    // + 11 + 1 + 16); the eight listed ids in that range are among the 73, not added twice.
    ASSERT_EQ(needs.size(), 6u + 1u + 73u);

    HMODULE module = Load();
    ASSERT_NE(module, nullptr);
    for (const Need& need : needs) {
        SCOPED_TRACE("string " + std::to_string(need.id));
        std::string text = load_string(module, need.id);
        EXPECT_FALSE(text.empty());
        EXPECT_LE(text.size(), need.max_length);
        EXPECT_EQ(conversions_of(text), need.conversions) << text;
    }
    // The default destination is the Windows drive's root and this text.
    EXPECT_LT(3 + load_string(module, 300).size(), size_t{MAX_PATH});
}

// LoadStringA copies at most size - 1 characters and then a terminator: for the 24-character text,
// a size of 25 gives 24 and a size of 1 gives only the terminator, returning 0.
TEST_F(InstallModuleTest, CutsTextsToTheBuffer) {
    HMODULE module = Load();
    ASSERT_NE(module, nullptr);
    const std::string full = "Korvex Display Utilities"; // string 2024
    struct Case {
        int size;
        int result;
    } cases[] = {{1, 0}, {2, 1}, {7, 6}, {24, 23}, {25, 24}, {26, 24}, {100, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE("buffer of " + std::to_string(c.size));
        char buffer[128];
        std::memset(buffer, 'X', sizeof buffer);
        EXPECT_EQ(LoadStringA(module, 2024, buffer, c.size), c.result);
        // std::string(buffer) stops at the first NUL, which also checks that the terminator sits
        // right at index result.
        EXPECT_EQ(std::string(buffer), full.substr(0, static_cast<size_t>(c.result)));
        // Every byte from index size onward must still be the 'X' fill.
        for (size_t i = static_cast<size_t>(c.size); i < sizeof buffer; ++i)
            ASSERT_EQ(buffer[i], 'X') << "written past the buffer at " << i;
    }
}

// 2002 is in block 126 together with 2000 and 2001, 2029 is in block 127 together with 2024, and
// 9999 would be in block 625.
TEST_F(InstallModuleTest, MissingStringsAndBadHandlesGiveZero) {
    HMODULE module = Load();
    ASSERT_NE(module, nullptr);
    struct Case {
        const char* name;
        HMODULE module;
        UINT id;
        DWORD error;
    } cases[] = {
        {"missing id in a block that exists", module, 2002, ERROR_RESOURCE_NAME_NOT_FOUND},
        {"missing id next to present ones", module, 2029, ERROR_RESOURCE_NAME_NOT_FOUND},
        {"block that does not exist", module, 9999, ERROR_RESOURCE_NAME_NOT_FOUND},
        {"the program itself has no resources", nullptr, 2024, ERROR_RESOURCE_DATA_NOT_FOUND},
        {"not a module", reinterpret_cast<HMODULE>(uintptr_t{0x12345678}), 2024,
         ERROR_INVALID_HANDLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char buffer[64] = "left over";
        // Cleared first so the checked error must come from this call.
        SetLastError(0);
        EXPECT_EQ(LoadStringA(c.module, c.id, buffer, sizeof buffer), 0);
        // Even on failure the buffer is emptied rather than left with its old text.
        EXPECT_STREQ(buffer, "");
        EXPECT_EQ(GetLastError(), c.error);
    }
}

// The full path, spelled in lower case, names the same file, so the second load gives the same
// handle and a count of two; the first FreeLibrary keeps the module and the second frees it.
TEST_F(InstallModuleTest, CountsLoadsAndRefusesFreedHandles) {
    HMODULE first = Load();
    HMODULE second = Load("C:\\SETUP\\_install.loc");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(second, first) << "one file, one module";

    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_EQ(load_string(first, 2051), "OK") << "still loaded once";
    EXPECT_TRUE(FreeLibrary(first));

    char buffer[16];
    EXPECT_EQ(LoadStringA(first, 2051, buffer, sizeof buffer), 0);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_HANDLE});
    EXPECT_FALSE(FreeLibrary(first));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_HANDLE});

    HMODULE again = Load();
    ASSERT_NE(again, nullptr);
    // After a free and a reload the old handle value must stay invalid, not name the new module.
    EXPECT_NE(again, first) << "a freed handle must not come back at once";
    EXPECT_EQ(LoadStringA(first, 2051, buffer, sizeof buffer), 0);
}

TEST_F(InstallModuleTest, LoadedModuleIsInUse) {
    HMODULE module = Load();
    ASSERT_NE(module, nullptr);
    // A loaded module keeps its file open, so it cannot be deleted.
    EXPECT_FALSE(DeleteFileA("C:\\SETUP\\_INSTALL.LOC"));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_SHARING_VIOLATION});
    ASSERT_TRUE(FreeLibrary(module));
    // The handle is already freed, so TearDown must not free it again.
    loaded_.clear();
    EXPECT_TRUE(DeleteFileA("C:\\SETUP\\_INSTALL.LOC")) << GetLastError();
}

// The section table starts at pe + 24 plus SizeOfOptionalHeader (the low half of the word at pe +
// 20); the section count is the high half of the word at pe + 4; and each 40-byte section header
// has its raw size at +16 and its raw offset at +20.
TEST_F(InstallModuleTest, TruncatedCopiesFailToLoad) {
    const size_t size = module_bytes_.size();
    const size_t pe = Read32(0x3C);
    const size_t sections = pe + 24 + (Read32(pe + 20) & 0xFFFF);
    const size_t section_count = (Read32(pe + 4) >> 16) & 0xFFFF;
    const size_t last = sections + 40 * (section_count - 1);
    const size_t resources = Read32(last + 20);
    // The module ends with its last section's data, so every cut loses some.
    ASSERT_EQ(resources + Read32(last + 16), size);

    const struct {
        const char* name;
        size_t cut;
    } cuts[] = {
        {"empty", 0},
        {"one byte", 1},
        {"no PE header offset", 0x3C},
        {"DOS header only", 0x40},
        {"inside the PE signature", pe + 2},
        {"inside the file header", pe + 12},
        {"inside the optional header", pe + 24 + 64},
        {"inside the section table", sections + 20},
        {"end of the section table", last + 39},
        {"start of the resources", resources},
        {"inside the string tables", resources + (size - resources) / 2},
        {"last byte missing", size - 1},
    };
    for (const auto& c : cuts) {
        SCOPED_TRACE(c.name);
        // Only the first `cut` bytes are written, keeping the same name for every case.
        WriteHost(HostC("C:\\SETUP\\CUT.DLL"), module_bytes_.substr(0, c.cut));
        SetLastError(0);
        EXPECT_EQ(Load("CUT.DLL"), nullptr);
        EXPECT_EQ(GetLastError(), DWORD{ERROR_BAD_EXE_FORMAT});
    }
}

// ---- The library search and its errors ----

class LibrarySearchTest : public MachineTest {
  protected:
    void TearDown() override {
        for (HMODULE m : loaded_)
            while (FreeLibrary(m)) {
            }
        w95::set_program_directory("");
        MachineTest::TearDown();
    }
    // The text of string 1 labels each copy, so the test can tell which file was loaded.
    static std::string ModuleSaying(const std::u16string& text) {
        auto bytes = ModuleBuilder().strings({{1, text}}).build();
        return std::string(bytes.begin(), bytes.end());
    }
    HMODULE Load(const char* name) {
        HMODULE m = LoadLibraryA(name);
        if (m)
            loaded_.push_back(m);
        return m;
    }
    std::vector<HMODULE> loaded_;
};

// Search order is program directory, current directory, system directory, Windows directory; with
// copies only in places `first` to 3, the loaded text must be the one from places[first].
TEST_F(LibrarySearchTest, BareNamesAreSearchedInOrder) {
    const char* places[] = {"C:\\SETUP", "C:\\WORK", "C:\\WINDOWS\\SYSTEM", "C:\\WINDOWS"};
    const std::u16string labels[] = {u"program", u"current", u"system", u"windows"};
    // Each case puts the library into the places from `first` on.
    for (size_t first = 0; first < 4; ++first) {
        SCOPED_TRACE(places[first]);
        fs::create_directories(HostC("C:\\WORK"));
        fs::create_directories(HostC("C:\\SETUP"));
        for (size_t i = first; i < 4; ++i)
            WriteHost(HostC(std::string(places[i]) + "\\TEST.DLL"), ModuleSaying(labels[i]));
        w95::set_program_directory("C:\\SETUP");
        ASSERT_TRUE(SetCurrentDirectoryA("C:\\WORK"));

        // A lower-case name with no extension still matches TEST.DLL.
        HMODULE module = Load("test"); // ".DLL" is implied
        ASSERT_NE(module, nullptr) << GetLastError();
        // The loaded string is in the Windows code page, so the label is converted before
        // comparing.
        EXPECT_EQ(load_string(module, 1), w95::to_windows_1252(labels[first]));
        ASSERT_TRUE(FreeLibrary(module));
        loaded_.clear();
        // Removes every copy before the next round; removing one that is absent does nothing.
        for (const char* place : places)
            fs::remove(HostC(std::string(place) + "\\TEST.DLL"));
    }
}

// TearDown left no program directory, so the current directory is searched first and C:\SETUP is
// not searched at all.
TEST_F(LibrarySearchTest, ProgramDirectoryDefaultsToTheCurrentDirectory) {
    WriteHost(HostC("C:\\WORK\\TEST.DLL"), ModuleSaying(u"current"));
    WriteHost(HostC("C:\\WINDOWS\\SYSTEM\\TEST.DLL"), ModuleSaying(u"system"));
    WriteHost(HostC("C:\\SETUP\\ONLY.DLL"), ModuleSaying(u"program"));
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\WORK"));

    HMODULE module = Load("TEST.DLL");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(load_string(module, 1), "current");
    EXPECT_EQ(Load("ONLY.DLL"), nullptr) << "C:\\SETUP is not searched unless it is the program's";
    w95::set_program_directory("C:\\SETUP");
    EXPECT_NE(Load("ONLY.DLL"), nullptr);
}

// A relative name with a directory is resolved against the current directory only; the copy in
// C:\WINDOWS is never a fallback.
TEST_F(LibrarySearchTest, NamesWithADirectoryAreNotSearched) {
    WriteHost(HostC("C:\\WINDOWS\\TEST.DLL"), ModuleSaying(u"windows"));
    WriteHost(HostC("C:\\WORK\\SUB\\TEST.DLL"), ModuleSaying(u"sub"));
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\WORK"));

    HMODULE module = Load("SUB\\TEST.DLL");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(load_string(module, 1), "sub");
    EXPECT_EQ(Load("OTHER\\TEST.DLL"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_MOD_NOT_FOUND});
}

TEST_F(LibrarySearchTest, ReportsMissingFilesAndFilesThatAreNotModules) {
    WriteHost(HostC("C:\\WINDOWS\\TEXT.DLL"), "This is not a program.\r\n");
    WriteHost(HostC("C:\\WINDOWS\\EMPTY.DLL"), "");
    // 0x40 bytes whose e_lfanew is zero, so the PE header would be the "MZ" at offset 0.
    WriteHost(HostC("C:\\WINDOWS\\DOS.EXE"), std::string("MZ") + std::string(0x3E, '\0'));
    std::string no_optional_header = ModuleSaying(u"x");
    // Changes the low byte of the PE32 magic 0x10B at the optional header's start to 0x07.
    no_optional_header[0x58] = 0x07; // unknown optional header kind
    WriteHost(HostC("C:\\WINDOWS\\ODD.DLL"), no_optional_header);
    std::string pe_far_away = ModuleSaying(u"x");
    // Sets e_lfanew's high byte, making it 0x7F000040.
    pe_far_away[0x3F] = 0x7F; // PE header offset past the end
    WriteHost(HostC("C:\\WINDOWS\\FAR.DLL"), pe_far_away);

    const struct {
        const char* name;
        DWORD error;
    } cases[] = {
        {"NOWHERE.DLL", ERROR_MOD_NOT_FOUND},
        {"C:\\WINDOWS\\NOWHERE.DLL", ERROR_MOD_NOT_FOUND},
        {"C:\\NO\\SUCH\\DIR\\X.DLL", ERROR_MOD_NOT_FOUND},
        {"", ERROR_MOD_NOT_FOUND},
        {"TEXT.DLL", ERROR_BAD_EXE_FORMAT},
        {"EMPTY.DLL", ERROR_BAD_EXE_FORMAT},
        {"DOS.EXE", ERROR_BAD_EXE_FORMAT},
        {"ODD.DLL", ERROR_BAD_EXE_FORMAT},
        {"FAR.DLL", ERROR_BAD_EXE_FORMAT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetLastError(0);
        EXPECT_EQ(Load(c.name), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

// ---- Resources of every kind, and damaged resource directories ----

class ModuleResourceTest : public MachineTest {
  protected:
    // Frees the one module the test loaded last, if any.
    void TearDown() override {
        if (module_)
            FreeLibrary(module_);
        MachineTest::TearDown();
    }
    // Writes to the system directory and loads by bare name, so the search finds it there; each
    // call overwrites the same RES.DLL.
    HMODULE LoadBytes(const std::vector<uint8_t>& bytes) {
        WriteHost(HostC("C:\\WINDOWS\\SYSTEM\\RES.DLL"), as_text(bytes));
        module_ = LoadLibraryA("RES.DLL");
        return module_;
    }
    HMODULE module_ = nullptr;
};

// WIZARD has two languages added German first, so a lookup without a language gets the German one;
// names match whatever their case, "#108" means the number 108, and the name "108" matches no
// numbered entry.
TEST_F(ModuleResourceTest, ReturnsTheBytesOfEachKind) {
    HMODULE module =
        LoadBytes(ModuleBuilder()
                      .add(w95::resource_type::dialog, ResourceId::named("WIZARD"), 0x407,
                           as_bytes("german page"))
                      .add(w95::resource_type::dialog, ResourceId::named("WIZARD"), 0x409,
                           as_bytes("english page"))
                      .add(w95::resource_type::dialog, 108, 0x409, as_bytes("disk prompt"))
                      .add(w95::resource_type::bitmap, 103, 0x409, as_bytes("BM pixels"))
                      .add(w95::resource_type::version, 1, 0x409, as_bytes("version block"))
                      .build());
    ASSERT_NE(module, nullptr) << GetLastError();

    const struct {
        const char* name;
        ResourceId type;
        ResourceId id;
        std::optional<uint16_t> language;
        std::optional<std::string> bytes;
        DWORD error;
    } cases[] = {
        {"dialog by number", w95::resource_type::dialog, 108, {}, "disk prompt", 0},
        {"dialog by name, first language",
         w95::resource_type::dialog,
         ResourceId::named("wizard"),
         {},
         "german page",
         0},
        {"dialog by name and language", w95::resource_type::dialog, ResourceId::named("Wizard"),
         0x409, "english page", 0},
        {"dialog by \"#108\"",
         w95::resource_type::dialog,
         ResourceId::from_win32("#108"),
         {},
         "disk prompt",
         0},
        {"bitmap by MAKEINTRESOURCE",
         w95::resource_type::bitmap,
         ResourceId::from_win32(MAKEINTRESOURCEA(103)),
         {},
         "BM pixels",
         0},
        {"version information", w95::resource_type::version, 1, {}, "version block", 0},
        {"language that is not there", w95::resource_type::dialog, 108, 0x40C, {}, 1815},
        {"name that is not there",
         w95::resource_type::dialog,
         109,
         {},
         {},
         ERROR_RESOURCE_NAME_NOT_FOUND},
        {"type that is not there", 4, 1, {}, {}, ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"number where a name is",
         w95::resource_type::dialog,
         ResourceId::named("108"),
         {},
         {},
         ERROR_RESOURCE_NAME_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetLastError(0);
        // Gives the resource's bytes, or nothing with the last error set.
        auto bytes = w95::module_resource(module, c.type, c.id, c.language);
        ASSERT_EQ(bytes.has_value(), c.bytes.has_value());
        if (bytes)
            EXPECT_EQ(as_text(*bytes), *c.bytes);
        else
            EXPECT_EQ(GetLastError(), c.error);
    }
    // No module means the program itself, which has no resources, the same error LoadStringA gives
    // for nullptr.
    EXPECT_FALSE(w95::module_resource(nullptr, w95::resource_type::bitmap, 103));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_RESOURCE_DATA_NOT_FOUND});
}

TEST_F(ModuleResourceTest, ConvertsTextsToTheWindowsCodePage) {
    HMODULE module = LoadBytes(
        ModuleBuilder()
            .strings({{10, u"Caf\u00e9 \u20ac5 \u2013 \u2122 \u00ff \u2713 \U0001F600 \u0081"}})
            .build());
    ASSERT_NE(module, nullptr);
    // The literal is split so that the 5 is not read as another hex digit of \x80; é, €, the dash,
    // ™ and ÿ map to Windows-1252 bytes, the check mark and the character outside the BMP each
    // become one '?', and U+0081 stays 0x81.
    EXPECT_EQ(load_string(module, 10), "Caf\xe9 \x80"
                                       "5 \x96 \x99 \xff ? ? \x81");
}

// A module with string 1 "one" and string 2 "two" in one block.  Its
// resource area (at file offset 0x200) is laid out as:
//   0x00 root table, 0x10 its entry (type 6)        -> 0x18
//   0x18 type table, 0x28 its entry (block 1)       -> 0x30
//   0x30 name table, 0x40 its entry (language 0x409) -> data entry 0x48
//   0x48 data entry (RVA, size), 0x58 the string block
TEST_F(ModuleResourceTest, DamagedDirectoriesGiveNotFound) {
    const std::vector<uint8_t> good = ModuleBuilder().strings({{1, u"one"}, {2, u"two"}}).build();
    const size_t area = kResourceFileOffset;
    // The block: 16 counted strings, "one" and "two" and 14 empty ones.
    const uint32_t block_end = 0x58 + 16 * 2 + 2 * 3 + 2 * 3;

    const struct {
        const char* name;
        size_t at;
        uint32_t value;
        const char* one;
        const char* two;
    } cases[] = {
        {"undamaged", area + 0x00, 0, "one", "two"},
        {"type entry points back at the root", area + 0x14, 0x80000000, "", ""},
        {"name entry points back at its own table", area + 0x2C, 0x80000018, "", ""},
        {"language entry is a directory", area + 0x44, 0x80000000, "", ""},
        {"subdirectory past the end", area + 0x14, 0xFFFFFFF0, "", ""},
        {"subdirectory at the last byte", area + 0x14, 0x80000000 | (block_end - 1), "", ""},
        {"data entry past the end", area + 0x44, 0x7FFFFFF0, "", ""},
        {"data outside every section", area + 0x48, 0x50000000, "", ""},
        {"data before the section", area + 0x48, 0x00000800, "", ""},
        {"data size beyond the section", area + 0x4C, 0xFFFFFFFF, "", ""},
        {"data size one byte too large", area + 0x4C, block_end - 0x58 + 1, "", ""},
        {"huge entry count", area + 0x0C, 0xFFFFFFFF, "one", "two"},
        {"second string longer than the block", area + 0x62, 0x0000FFFF, "one", ""},
        {"first strings longer than the block", area + 0x58, 0x00037FFF, "", ""},
        {"resource directory outside every section", kResourceDirectoryField, 0x9000, "", ""},
        {"resource directory at the section's end", kResourceDirectoryField,
         kResourceRva + block_end, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good;
        // Overwrites four bytes: +0x14, +0x2C and +0x44 are the second words of the root, type and
        // name entries, +0x48 and +0x4C the data entry's RVA and size, +0x0C both entry counts,
        // and +0x58 and +0x62 the lengths of slots 0 and 2.
        put32(bytes, c.at, c.value);
        // Only the resource area (or the directory field) is damaged, so loading succeeds and the
        // damage shows only when looking up.
        ASSERT_NE(LoadBytes(bytes), nullptr) << "the headers are intact";
        EXPECT_EQ(load_string(module_, 1), c.one);
        EXPECT_EQ(load_string(module_, 2), c.two);
        // Slot 3 is an empty counted string in every case.
        EXPECT_EQ(load_string(module_, 3), "");
        // Freed and cleared here so TearDown does not free this module again.
        FreeLibrary(module_);
        module_ = nullptr;
    }
}

// ---- Message boxes ----

// A box is a real dialog on the machine's screen, so each test has a machine.
class MessageBoxTest : public testing_support::MachineTest {
  protected:
    // Removes the handler so later tests see the behaviour without one.
    void TearDown() override {
        w95::set_message_box_handler(nullptr);
        MachineTest::TearDown();
    }
};

// The handler sees each box's owner, text, caption and type, and its answer becomes the result,
// except that an OK-only box gives IDOK whatever it answers.
TEST_F(MessageBoxTest, HandlerAnswersAndSeesEveryBox) {
    struct Seen {
        HWND owner;
        std::string text, caption;
        UINT type;
    };
    std::vector<Seen> seen;
    int answer = 0;
    w95::set_message_box_handler(
        [&](HWND owner, const std::string& text, const std::string& caption, UINT type) {
            seen.push_back({owner, text, caption, type});
            return answer;
        });
    HWND owner = reinterpret_cast<HWND>(uintptr_t{0x1234});
    const struct {
        const char* name;
        UINT type;
        int answer;
        int result;
    } cases[] = {
        {"OK only: always OK", MB_OK | MB_ICONEXCLAMATION, IDCANCEL, IDOK},
        {"cancel confirmation, Yes", MB_YESNO | MB_ICONHAND | MB_DEFBUTTON2, IDYES, IDYES},
        {"restart question, No", MB_YESNO | MB_ICONQUESTION, IDNO, IDNO},
        {"Yes/No/Cancel, Cancel", MB_YESNOCANCEL, IDCANCEL, IDCANCEL},
        {"Retry/Cancel, Retry", MB_RETRYCANCEL | MB_ICONHAND, IDRETRY, IDRETRY},
        {"Abort/Retry/Ignore, Ignore", MB_ABORTRETRYIGNORE, IDIGNORE, IDIGNORE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        answer = c.answer;
        EXPECT_EQ(MessageBoxA(owner, "Some text", "Korvex Setup", c.type), c.result);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].owner, owner);
        EXPECT_EQ(seen[0].text, "Some text");
        EXPECT_EQ(seen[0].caption, "Korvex Setup");
        EXPECT_EQ(seen[0].type, c.type);
    }

    seen.clear();
    answer = IDOK;
    // Null text and caption reach the handler as an empty text and the caption "Error".
    MessageBoxA(nullptr, nullptr, nullptr, MB_OK);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, "Error") << "Windows's caption for a box without one";
    EXPECT_EQ(seen[0].text, "");

    seen.clear();
    // An invalid button set fails before the handler is called, so `seen` stays empty.
    EXPECT_EQ(MessageBoxA(nullptr, "x", "y", 0x7), 0) << "no such button set";
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
    EXPECT_TRUE(seen.empty());
}

// The printed box has the caption, the text with later lines indented by four spaces, the buttons,
// "stop" for MB_ICONHAND, the default taken from MB_DEFBUTTON2, and the handler's answer after
// "->".
TEST_F(MessageBoxTest, PrintsTheBoxReadably) {
    w95::set_message_box_handler(
        [](HWND, const std::string&, const std::string&, UINT) { return IDYES; });
    testing::internal::CaptureStderr();
    MessageBoxA(nullptr, "Korvex is not set up yet.\nQuit Setup?", "Quit Setup",
                MB_YESNO | MB_ICONHAND | MB_DEFBUTTON2);
    std::string printed = testing::internal::GetCapturedStderr();
    for (const char* part : {"Quit Setup", "Korvex is not set up yet.", "\n    Quit Setup?\n",
                             "[Yes] [No]", "stop", "default: No", "-> Yes"})
        EXPECT_NE(printed.find(part), std::string::npos) << "missing \"" << part << "\" in:\n"
                                                         << printed;
}

// With no handler, an OK-only box is printed and answered IDOK.
TEST_F(MessageBoxTest, OkBoxWithoutHandlerIsDismissed) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(
        MessageBoxA(nullptr, "Please remove the disk.", "Remove Disk", MB_OK | MB_ICONEXCLAMATION),
        IDOK);
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("Please remove the disk."), std::string::npos) << printed;
    EXPECT_NE(printed.find("[OK]"), std::string::npos) << printed;
}

// With no handler, a box that needs a choice ends the process with kUnansweredMessageBoxExitCode;
// EXPECT_EXIT runs it in a child, and (.|\n)* lets the pattern span the lines printed in between.
TEST_F(MessageBoxTest, UnansweredDecisionEndsTheProcess) {
    EXPECT_EQ(w95::kUnansweredMessageBoxExitCode, 86);
    EXPECT_EXIT(MessageBoxA(nullptr, "Restart now?", "Restart Windows", MB_YESNO | MB_ICONQUESTION),
                testing::ExitedWithCode(86), "Restart now\\?(.|\n)*no answer was given");
}

} // namespace
