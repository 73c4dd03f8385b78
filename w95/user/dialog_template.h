// dialog_template.h: dialog templates as a module stores them (DLGTEMPLATE
// and DLGTEMPLATEEX with their items, as windres writes them), read into a
// plain description.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace w95 {

// A string of a template, or an ordinal (a resource id) in its place.
struct NameOrOrdinal {
    std::string name;
    int ordinal = -1; // >= 0 when the template gave a number
    bool empty() const { return ordinal < 0 && name.empty(); }
};

struct DialogItemTemplate {
    DWORD style = 0;
    DWORD ex_style = 0;
    short x = 0, y = 0, cx = 0, cy = 0; // dialog units
    DWORD id = 0;
    std::string class_name; // predefined ordinals already named ("Button", ...)
    NameOrOrdinal title;
    std::vector<uint8_t> creation_data;
};

struct DialogTemplate {
    bool extended = false;
    DWORD style = 0;
    DWORD ex_style = 0;
    short x = 0, y = 0, cx = 0, cy = 0; // dialog units
    NameOrOrdinal menu;
    NameOrOrdinal class_name;
    std::string title;
    bool has_font = false;
    int point_size = 0;
    int weight = 0;
    bool italic = false;
    std::string face;
    std::vector<DialogItemTemplate> items;
};

// Reads a template of at most `size` bytes; nullopt when it is damaged or
// runs past its end.
std::optional<DialogTemplate> parse_dialog_template(const uint8_t* bytes, size_t size);

// The class names of the predefined control ordinals 0x80 to 0x85.
const char* predefined_class_name(int ordinal);

} // namespace w95
