// lnk_format.cpp: encoding and decoding of shell link (.lnk) files.
//
// Layout (all numbers little-endian):
//   ShellLinkHeader   76 bytes: size 0x4C, CLSID_ShellLink, LinkFlags, target
//                     attributes, three FILETIMEs, target size, icon index,
//                     show command, hot key, ten reserved bytes
//   LinkTargetIDList  when HasLinkTargetIDList: a 16-bit size, then the list
//   LinkInfo          when HasLinkInfo: a 32-bit size, a header of 0x1C (or
//                     more) bytes of offsets, VolumeID, LocalBasePath,
//                     CommonNetworkRelativeLink, CommonPathSuffix
//   StringData        each present one: a 16-bit count of characters, then the
//                     characters without a terminator (UTF-16 with IsUnicode,
//                     else the system code page): NAME, RELATIVE_PATH,
//                     WORKING_DIR, COMMAND_LINE_ARGUMENTS, ICON_LOCATION
//   ExtraData         blocks, each starting with its 32-bit size; a size below
//                     4 is the terminal block
#include "lnk_format.h"

#include <cctype>
#include <cstdint>
#include <cstring>

namespace w95 {

namespace {

// Decoding requires this exact value in the first field, as well as the class id at offset 4.
constexpr uint32_t kHeaderSize = 0x4C;
constexpr uint8_t kShellLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                         0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// LinkFlags.
constexpr uint32_t kHasLinkTargetIdList = 0x001;
constexpr uint32_t kHasLinkInfo = 0x002;
// The five string flags follow the StringData order; encode and decode walk them in that order
// through parallel arrays.
constexpr uint32_t kHasName = 0x004;
constexpr uint32_t kHasRelativePath = 0x008;
constexpr uint32_t kHasWorkingDir = 0x010;
constexpr uint32_t kHasArguments = 0x020;
constexpr uint32_t kHasIconLocation = 0x040;
// Encoding never sets this flag, so it writes strings as the bytes of the system code page.
constexpr uint32_t kIsUnicode = 0x080;

// LinkInfoFlags.
constexpr uint32_t kVolumeIdAndLocalBasePath = 0x1;
// Only decoding reads this form; encoding writes only the local path form.
constexpr uint32_t kCommonNetworkRelativeLinkAndPathSuffix = 0x2;

// The smallest LinkInfo header; a larger header_size is accepted when decoding.
constexpr uint32_t kLinkInfoHeaderSize = 0x1C;
// The Volume ID holds size, drive type, serial and label offset, then the zero-terminated label.
constexpr uint32_t kVolumeIdHeaderSize = 0x10;

// Show commands a link may hold; any other value means SW_SHOWNORMAL.
constexpr int kShowNormal = 1, kShowMaximized = 3, kShowMinNoActive = 7;

void put16(std::string& out, uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}
void put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void put_filetime(std::string& out, const FILETIME& t) {
    put32(out, t.dwLowDateTime);
    put32(out, t.dwHighDateTime);
}

// Only "X:\..." targets get a LinkInfo block. Any other target sets no flag and is not stored in
// the file.
bool is_drive_path(const std::string& path) {
    return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) &&
           path[1] == ':' && path[2] == '\\';
}

// Example: label "DATA" and target "C:\x" give volume_size 16 + 4 + 1 = 21, base_offset 28 + 21 =
// 49, suffix_offset 49 + 4 + 1 = 54, and total 55, which counts the size field itself.
std::string encode_link_info(const ShellLinkData& link) {
    const uint32_t volume_size =
        kVolumeIdHeaderSize + static_cast<uint32_t>(link.volume_label.size()) + 1;
    const uint32_t base_offset = kLinkInfoHeaderSize + volume_size;
    const uint32_t suffix_offset = base_offset + static_cast<uint32_t>(link.target.size()) + 1;
    const uint32_t total = suffix_offset + 1;
    std::string out;
    put32(out, total);
    put32(out, kLinkInfoHeaderSize);
    put32(out, kVolumeIdAndLocalBasePath);
    put32(out, kLinkInfoHeaderSize); // VolumeIDOffset
    put32(out, base_offset);
    put32(out, 0); // CommonNetworkRelativeLinkOffset
    put32(out, suffix_offset);
    put32(out, volume_size);
    put32(out, link.drive_type);
    put32(out, link.drive_serial);
    put32(out, kVolumeIdHeaderSize); // VolumeLabelOffset
    out += link.volume_label;
    out += '\0';
    out += link.target;
    out += '\0';
    out += '\0'; // CommonPathSuffix: empty
    return out;
}

// Reads little-endian values and strings from a byte range, remembering
// whether any read ran past its end.
class Reader {
  public:
    // The Reader keeps a reference, so the bytes must outlive it.
    Reader(const std::string& bytes) : data_(bytes) {}

    bool ok() const { return ok_; }
    size_t position() const { return at_; }
    size_t remaining() const { return data_.size() - at_; }

    // Reads at any absolute position without moving. A failure clears ok_ for good and returns 0,
    // so callers may read several fields and test ok() once.
    uint32_t u(size_t at, int width) {
        if (at > data_.size() || data_.size() - at < static_cast<size_t>(width)) {
            ok_ = false;
            return 0;
        }
        uint32_t v = 0;
        for (int i = 0; i < width; ++i)
            v |= static_cast<uint32_t>(static_cast<uint8_t>(data_[at + i])) << (8 * i);
        return v;
    }
    // Advances only on success, so after a failure the position stays at the read that failed.
    uint32_t next(int width) {
        const uint32_t v = u(at_, width);
        if (ok_)
            at_ += static_cast<size_t>(width);
        return v;
    }
    void skip(size_t n) {
        if (n > remaining())
            ok_ = false;
        else
            at_ += n;
    }
    // A zero-terminated string at `at` that ends before `end`.
    std::string cstring(size_t at, size_t end) {
        // at >= end is a failure, so an offset that points at or past the end of its block counts
        // as damage rather than an empty string.
        if (end > data_.size() || at >= end) {
            ok_ = false;
            return {};
        }
        // The terminator must lie before `end`, so a string can never run out of its block.
        const void* zero = std::memchr(data_.data() + at, '\0', end - at);
        if (!zero) {
            ok_ = false;
            return {};
        }
        return std::string(data_.data() + at, static_cast<const char*>(zero));
    }
    // `count` characters in the system code page or in UTF-16.
    std::string text(size_t count, bool unicode) {
        // Code-page bytes are copied as they are, with no conversion.
        if (!unicode) {
            if (count > remaining()) {
                ok_ = false;
                return {};
            }
            std::string s = data_.substr(at_, count);
            at_ += count;
            return s;
        }
        // All units are checked to fit before any is read, so next(2) in the loop cannot fail
        // partway through.
        if (count > remaining() / 2) {
            ok_ = false;
            return {};
        }
        std::wstring wide;
        for (size_t i = 0; i < count; ++i) {
            uint32_t unit = next(2);
            // A high surrogate followed by a low one is joined into one code point; a lone
            // surrogate is kept as its own unit.
            if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count) {
                const uint32_t low = u(at_, 2);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    next(2);
                    ++i;
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                }
            }
            wide += static_cast<wchar_t>(unit);
        }
        if (wide.empty())
            return {};
        // The first call only measures the converted length; the second call fills a string of
        // exactly that size in the ANSI code page.
        const int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()),
                                          nullptr, 0, nullptr, nullptr);
        std::string s(static_cast<size_t>(n), '\0');
        WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), s.data(), n,
                            nullptr, nullptr);
        return s;
    }

  private:
    const std::string& data_;
    size_t at_ = 0;
    bool ok_ = true;
};

// The target path held by the LinkInfo that starts at `start`.
bool decode_link_info(Reader& r, size_t start, size_t size, std::string& target,
                      std::string& error) {
    const size_t end = start + size;
    // Header fields sit at fixed offsets from the start of LinkInfo: header size at +4, flags at
    // +8, then the volume, base path, network and suffix offsets at +12 through +24.
    const uint32_t header_size = r.u(start + 4, 4);
    const uint32_t flags = r.u(start + 8, 4);
    const uint32_t volume_offset = r.u(start + 12, 4);
    const uint32_t base_offset = r.u(start + 16, 4);
    const uint32_t network_offset = r.u(start + 20, 4);
    const uint32_t suffix_offset = r.u(start + 24, 4);
    if (!r.ok() || header_size < kLinkInfoHeaderSize || header_size > size) {
        error = "damaged link information";
        return false;
    }
    std::string suffix;
    // An offset of 0 means there is no suffix.
    if (suffix_offset != 0)
        suffix = r.cstring(start + suffix_offset, end);
    // When both flags are set, the local path is preferred.
    if (flags & kVolumeIdAndLocalBasePath) {
        const uint32_t volume_size = r.u(start + volume_offset, 4);
        // The Volume ID only has to lie inside LinkInfo; its contents are not otherwise used.
        if (volume_size < kVolumeIdHeaderSize || volume_offset > size ||
            volume_size > size - volume_offset) {
            error = "damaged volume information";
            return false;
        }
        // The local base path and the suffix are joined with no separator.
        target = r.cstring(start + base_offset, end) + suffix;
    } else if (flags & kCommonNetworkRelativeLinkAndPathSuffix) {
        const size_t net = start + network_offset;
        const uint32_t net_size = r.u(net, 4);
        const uint32_t name_offset = r.u(net + 8, 4);
        // 0x14 is the smallest CommonNetworkRelativeLink; the offset of the network name is at +8
        // within it.
        if (!r.ok() || net_size < 0x14 || network_offset > size ||
            net_size > size - network_offset) {
            error = "damaged network location";
            return false;
        }
        target = r.cstring(net + name_offset, net + net_size);
        if (!suffix.empty())
            target += "\\" + suffix;
    }
    // cstring failures only clear ok_, so they are caught here.
    if (!r.ok()) {
        error = "damaged link information";
        return false;
    }
    return true;
}

} // namespace

// Returns false only when a string is too long for its 16-bit count.
bool encode_shell_link(const ShellLinkData& link, std::string& out) {
    const std::string* strings[] = {&link.description, &link.relative_path, &link.working_dir,
                                    &link.arguments, &link.icon_location};
    const uint32_t string_flags[] = {kHasName, kHasRelativePath, kHasWorkingDir, kHasArguments,
                                     kHasIconLocation};
    uint32_t flags = 0;
    const bool with_info = is_drive_path(link.target);
    if (with_info)
        flags |= kHasLinkInfo;
    for (int i = 0; i < 5; ++i) {
        // The count in StringData is 16 bits, so 65535 characters is the limit.
        if (strings[i]->size() > 0xFFFF)
            return false;
        if (!strings[i]->empty())
            flags |= string_flags[i];
    }
    out.clear();
    put32(out, kHeaderSize);
    out.append(reinterpret_cast<const char*>(kShellLinkClsid), sizeof kShellLinkClsid);
    put32(out, flags);
    put32(out, link.file_attributes);
    put_filetime(out, link.creation_time);
    put_filetime(out, link.access_time);
    put_filetime(out, link.write_time);
    put32(out, link.file_size);
    put32(out, static_cast<uint32_t>(link.icon_index));
    put32(out, static_cast<uint32_t>(link.show_command));
    put16(out, link.hotkey);
    // The header is now 76 bytes, matching kHeaderSize.
    out.append(10, '\0');
    if (with_info)
        out += encode_link_info(link);
    for (int i = 0; i < 5; ++i) {
        if (strings[i]->empty())
            continue;
        // With no IsUnicode flag, the character count equals the byte count.
        put16(out, static_cast<uint16_t>(strings[i]->size()));
        out += *strings[i];
    }
    put32(out, 0); // terminal block
    return true;
}

bool decode_shell_link(const std::string& bytes, ShellLinkData& link, std::string& error) {
    if (bytes.size() > kMaxShellLinkFileSize) {
        error = "too large for a shell link";
        return false;
    }
    Reader r(bytes);
    // A file shorter than 4 bytes makes r.u fail and return 0. The size check runs before memcmp,
    // so the 16 bytes of the class id exist.
    if (r.u(0, 4) != kHeaderSize || !r.ok() || bytes.size() < kHeaderSize ||
        std::memcmp(bytes.data() + 4, kShellLinkClsid, sizeof kShellLinkClsid) != 0) {
        error = "not a shell link";
        return false;
    }
    ShellLinkData got;
    // Skips the size field and the class id, 4 + 16 bytes.
    r.skip(20);
    const uint32_t flags = r.next(4);
    got.file_attributes = r.next(4);
    FILETIME* times[] = {&got.creation_time, &got.access_time, &got.write_time};
    for (FILETIME* t : times) {
        t->dwLowDateTime = r.next(4);
        t->dwHighDateTime = r.next(4);
    }
    got.file_size = r.next(4);
    got.icon_index = static_cast<int32_t>(r.next(4));
    const int show = static_cast<int>(r.next(4));
    // Any show command other than these two becomes SW_SHOWNORMAL.
    got.show_command = show == kShowMaximized || show == kShowMinNoActive ? show : kShowNormal;
    got.hotkey = static_cast<WORD>(r.next(2));
    r.skip(10);

    if (flags & kHasLinkTargetIdList) {
        // The list size does not count its own 2-byte field.
        const uint32_t list_size = r.next(2);
        r.skip(list_size);
        if (!r.ok()) {
            error = "damaged item identifier list";
            return false;
        }
    }
    if (flags & kHasLinkInfo) {
        const size_t start = r.position();
        const uint32_t size = r.next(4);
        // The size includes its own 4-byte field, which is already consumed. Requiring at least
        // 0x1C keeps size - 4 from wrapping.
        if (!r.ok() || size < kLinkInfoHeaderSize || size - 4 > r.remaining()) {
            error = "damaged link information";
            return false;
        }
        if (!decode_link_info(r, start, size, got.target, error))
            return false;
        // decode_link_info reads only by absolute position, so the reader is still right after the
        // size field and skips to the end of LinkInfo.
        r.skip(size - 4);
    }
    const bool unicode = (flags & kIsUnicode) != 0;
    std::string* strings[] = {&got.description, &got.relative_path, &got.working_dir,
                              &got.arguments, &got.icon_location};
    const uint32_t string_flags[] = {kHasName, kHasRelativePath, kHasWorkingDir, kHasArguments,
                                     kHasIconLocation};
    for (int i = 0; i < 5; ++i) {
        if (!(flags & string_flags[i]))
            continue;
        // A string whose count is beyond the file clears ok_ inside text().
        const uint32_t count = r.next(2);
        *strings[i] = r.text(count, unicode);
        if (!r.ok()) {
            error = "a text runs past the end of the file";
            return false;
        }
    }
    // Extra data blocks: skipped, but each must lie within the file.  A file
    // that ends without the terminal block is accepted.
    while (r.remaining() >= 4) {
        // Peeks without moving, because the block size includes the size field that skip passes
        // over.
        const uint32_t block = r.u(r.position(), 4);
        if (block < 4)
            break;
        r.skip(block);
        if (!r.ok()) {
            error = "damaged extra data";
            return false;
        }
    }
    // The output is replaced only on success; a failed decode leaves `link` as it was.
    link = std::move(got);
    return true;
}

} // namespace w95
