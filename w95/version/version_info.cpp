// version_info.cpp: finding, checking and querying the version resource of
// PE files (see version_info.h for the layout), and the Win32 calls
// GetFileVersionInfoSizeA, GetFileVersionInfoA and VerQueryValueA.
//
// The block handed to the program is the resource itself, a four-byte mark,
// and an area holding a single-byte (Windows-1252) copy of every text value:
// the copy of the text at offset o of the resource lies at offset o/2 of the
// area, so copies never overlap and VerQueryValueA only reads the block.
#include "version_info.h"

#include "../kernel/drive_files.h"
#include "../kernel/kernel.h"
#include "../kernel/machine.h"
#include "../kernel/path.h"
#include "../resource/pe_resources.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace w95 {

namespace {

constexpr uint32_t kFixedSignature = 0xFEEF04BDu;
constexpr size_t kNodeHeader = 6;
// Root, StringFileInfo, string table, string: nothing the calls read lies deeper.
constexpr int kMaxDepth = 4;
constexpr char kTextMark[4] = {'W', '9', '5', 'A'};

size_t align4(size_t n) {
    return (n + 3) & ~static_cast<size_t>(3);
}

uint16_t rd16(const uint8_t* b, size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

struct Node {
    size_t begin = 0;
    size_t end = 0;
    std::u16string key;
    bool text = false;
    size_t value = 0;       // offset of the value
    size_t value_bytes = 0; // its size in bytes (text: may hold the NUL)
    size_t children = 0;    // offset of the first child
};

// Reads the node at `begin`, which must lie wholly before `limit`.
bool parse_node(const uint8_t* b, size_t begin, size_t limit, Node& n) {
    if (begin > limit || limit - begin < kNodeHeader)
        return false;
    size_t length = rd16(b, begin);
    if (length < kNodeHeader || length > limit - begin)
        return false;
    n = Node{};
    n.begin = begin;
    n.end = begin + length;
    size_t value_length = rd16(b, begin + 2);
    uint16_t type = rd16(b, begin + 4);
    if (type > 1)
        return false;
    n.text = type == 1;
    size_t p = begin + kNodeHeader;
    for (;; p += 2) {
        if (p + 2 > n.end)
            return false; // the key has no end inside the node
        char16_t c = rd16(b, p);
        if (c == 0)
            break;
        n.key += c;
    }
    p = align4(p + 2);
    size_t wanted = n.text ? value_length * 2 : value_length;
    if (p >= n.end) {
        if (wanted != 0 && !n.text)
            return false;
        p = n.end;
        wanted = 0;
    }
    if (wanted > n.end - p) {
        // Some tools count a text's length in bytes: keep what the node holds.
        if (!n.text)
            return false;
        wanted = n.end - p;
    }
    n.value = p;
    n.value_bytes = wanted;
    n.children = std::min(align4(p + wanted), n.end);
    return true;
}

// Calls `visit(child)` for each child of `parent`; false when one is damaged.
template <typename Visit> bool for_each_child(const uint8_t* b, const Node& parent, Visit visit) {
    size_t pos = parent.children;
    while (pos < parent.end && parent.end - pos >= kNodeHeader) {
        if (rd16(b, pos) == 0)
            break; // padding up to the parent's end
        Node child;
        if (!parse_node(b, pos, parent.end, child))
            return false;
        if (!visit(child))
            return false;
        pos = align4(child.end);
    }
    return true;
}

bool check_children(const uint8_t* b, const Node& node, int depth) {
    if (depth >= kMaxDepth)
        return true;
    return for_each_child(b, node,
                          [&](const Node& child) { return check_children(b, child, depth + 1); });
}

bool keys_equal(const std::u16string& key, const std::string& name) {
    if (key.size() != name.size())
        return false;
    for (size_t i = 0; i < key.size(); ++i) {
        char16_t a = key[i];
        char16_t c = static_cast<unsigned char>(name[i]);
        if (a >= 'a' && a <= 'z')
            a = static_cast<char16_t>(a - 'a' + 'A');
        if (c >= 'a' && c <= 'z')
            c = static_cast<char16_t>(c - 'a' + 'A');
        if (a != c)
            return false;
    }
    return true;
}

// The text of a text node: up to its first NUL.
std::u16string text_of(const uint8_t* b, const Node& n) {
    std::u16string out;
    for (size_t i = 0; i + 1 < n.value_bytes; i += 2) {
        char16_t c = rd16(b, n.value + i);
        if (c == 0)
            break;
        out += c;
    }
    return out;
}

// Where the single-byte texts of a block begin.
size_t text_area(size_t raw_size) {
    return align4(raw_size) + sizeof kTextMark;
}

void copy_texts(const uint8_t* raw, const Node& node, uint8_t* area, int depth) {
    if (node.text) {
        std::string text = to_windows_1252(text_of(raw, node));
        std::memcpy(area + node.value / 2, text.c_str(), text.size() + 1);
    }
    if (depth + 1 >= kMaxDepth)
        return;
    for_each_child(raw, node, [&](const Node& child) {
        copy_texts(raw, child, area, depth + 1);
        return true;
    });
}

bool find_child(const uint8_t* b, const Node& parent, const std::string& name, Node& found) {
    bool hit = false;
    for_each_child(b, parent, [&](const Node& child) {
        if (keys_equal(child.key, name)) {
            found = child;
            hit = true;
            return false; // stop
        }
        return true;
    });
    return hit;
}

// Reads the file at host path `host` whole, sized by its length up front.
bool read_whole_file(const std::string& host, std::vector<uint8_t>& out) {
    DWORD ignored = 0;
    int fd = open_regular_file(host, O_RDONLY, ignored);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0;
    out.resize(ok ? static_cast<size_t>(st.st_size) : 0);
    size_t got = 0;
    while (ok) {
        if (got == out.size())
            out.resize(got + 65536); // more than the file said it held
        ssize_t n = read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    out.resize(got);
    return ok;
}

} // namespace

VersionRead version_resource_of(std::vector<uint8_t> file, std::vector<uint8_t>& raw,
                                DWORD& error) {
    raw.clear();
    std::optional<PeImage> image = PeImage::parse(std::move(file));
    if (!image) {
        error = ERROR_BAD_FORMAT;
        return VersionRead::none;
    }
    ResourceData data = image->find(ResourceId(resource_type::version), ResourceId(1));
    switch (data.status) {
    case ResourceLookup::found:
        break;
    case ResourceLookup::no_resources:
        error = ERROR_RESOURCE_DATA_NOT_FOUND;
        return VersionRead::none;
    case ResourceLookup::type_not_found:
        error = ERROR_RESOURCE_TYPE_NOT_FOUND;
        return VersionRead::none;
    default:
        error = ERROR_RESOURCE_NAME_NOT_FOUND;
        return VersionRead::none;
    }
    error = ERROR_INVALID_DATA;
    const uint8_t* b = data.bytes.data();
    if (data.bytes.size() < kNodeHeader)
        return VersionRead::damaged;
    size_t length = rd16(b, 0);
    Node root;
    if (!parse_node(b, 0, data.bytes.size(), root) || !keys_equal(root.key, "VS_VERSION_INFO") ||
        root.text)
        return VersionRead::damaged;
    if (root.value_bytes != 0) {
        uint32_t signature = static_cast<uint32_t>(rd16(b, root.value)) |
                             static_cast<uint32_t>(rd16(b, root.value + 2)) << 16;
        if (root.value_bytes < sizeof(VS_FIXEDFILEINFO) || signature != kFixedSignature)
            return VersionRead::damaged;
    }
    if (!check_children(b, root, 1))
        return VersionRead::damaged;
    raw.assign(b, b + length);
    error = ERROR_SUCCESS;
    return VersionRead::found;
}

VersionRead read_version_resource(const std::string& host, std::vector<uint8_t>& raw,
                                  DWORD& error) {
    std::vector<uint8_t> content;
    if (!read_whole_file(host, content)) {
        error = ERROR_ACCESS_DENIED;
        return VersionRead::no_file;
    }
    return version_resource_of(std::move(content), raw, error);
}

std::vector<uint8_t> make_version_block(const std::vector<uint8_t>& raw) {
    size_t area = text_area(raw.size());
    std::vector<uint8_t> block(area + raw.size() / 2 + 4, 0);
    std::memcpy(block.data(), raw.data(), raw.size());
    std::memcpy(block.data() + align4(raw.size()), kTextMark, sizeof kTextMark);
    Node root;
    if (parse_node(raw.data(), 0, raw.size(), root))
        copy_texts(raw.data(), root, block.data() + area, 0);
    return block;
}

bool query_version_block(const uint8_t* block, const char* sub_block, const void** value,
                         UINT* length) {
    if (!block || !sub_block || !value)
        return false;
    size_t raw_size = rd16(block, 0);
    Node node;
    if (!parse_node(block, 0, raw_size, node))
        return false;
    bool is_root = true;
    std::string path = sub_block;
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find('\\', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start) {
            Node child;
            if (!find_child(block, node, path.substr(start, end - start), child))
                return false;
            node = child;
            is_root = false;
        }
        start = end + 1;
    }
    if (is_root) {
        if (node.value_bytes < sizeof(VS_FIXEDFILEINFO))
            return false;
        *value = block + node.value;
        if (length)
            *length = sizeof(VS_FIXEDFILEINFO);
        return true;
    }
    if (node.text) {
        if (std::memcmp(block + align4(raw_size), kTextMark, sizeof kTextMark) != 0)
            return false; // not a block of ours: there are no single-byte texts
        const char* text =
            reinterpret_cast<const char*>(block + text_area(raw_size) + node.value / 2);
        *value = text;
        if (length)
            *length = static_cast<UINT>(std::strlen(text) + 1);
        return true;
    }
    *value = block + node.value;
    if (length)
        *length = static_cast<UINT>(node.value_bytes);
    return true;
}

VersionSummary summarize_version(const std::vector<uint8_t>& raw) {
    VersionSummary s;
    Node root;
    if (!parse_node(raw.data(), 0, raw.size(), root))
        return s;
    if (root.value_bytes >= sizeof(VS_FIXEDFILEINFO)) {
        std::memcpy(&s.fixed, raw.data() + root.value, sizeof s.fixed);
        s.has_fixed = true;
    }
    Node var, translation;
    if (find_child(raw.data(), root, "VarFileInfo", var) &&
        find_child(raw.data(), var, "Translation", translation) && !translation.text) {
        for (size_t i = 0; i + 4 <= translation.value_bytes; i += 4)
            s.translations.push_back(
                static_cast<uint32_t>(rd16(raw.data(), translation.value + i)) |
                static_cast<uint32_t>(rd16(raw.data(), translation.value + i + 2)) << 16);
    }
    return s;
}

} // namespace w95

using namespace w95;

namespace {

// The version resource of the file at a Windows path; false with the last
// error set when there is none.
bool version_of_path(LPCSTR path, std::vector<uint8_t>& raw) {
    ResolvedPath rp;
    DWORD error = 0;
    if (!path || !resolve_path(path, rp, error)) {
        set_last_error(path ? error : ERROR_INVALID_PARAMETER);
        return false;
    }
    if (!rp.exists || rp.is_dir) {
        set_last_error(rp.exists ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
        return false;
    }
    if (read_version_resource(rp.host, raw, error) != VersionRead::found) {
        set_last_error(error);
        return false;
    }
    return true;
}

} // namespace

extern "C" {

DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle) {
    if (lpdwHandle)
        *lpdwHandle = 0;
    std::vector<uint8_t> raw;
    if (!version_of_path(lptstrFilename, raw))
        return 0;
    return static_cast<DWORD>(make_version_block(raw).size());
}

BOOL WINAPI GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD, DWORD dwLen, LPVOID lpData) {
    if (!lpData) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<uint8_t> raw;
    if (!version_of_path(lptstrFilename, raw))
        return FALSE;
    std::vector<uint8_t> block = make_version_block(raw);
    // A block cut short could not be queried safely: it is refused whole.
    if (dwLen < block.size()) {
        set_last_error(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(lpData, block.data(), block.size());
    return TRUE;
}

BOOL WINAPI VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen) {
    const void* value = nullptr;
    UINT length = 0;
    if (!lplpBuffer ||
        !query_version_block(static_cast<const uint8_t*>(pBlock), lpSubBlock, &value, &length)) {
        if (puLen)
            *puLen = 0;
        return FALSE;
    }
    *lplpBuffer = const_cast<void*>(value);
    if (puLen)
        *puLen = length;
    return TRUE;
}

} // extern "C"
