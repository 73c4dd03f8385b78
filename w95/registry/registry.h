// registry.h: the layer's registry.
//
// The registry is a tree of keys with typed values, persisted as one REGEDIT4
// text file per machine.  Two hives are stored, HKEY_LOCAL_MACHINE and
// HKEY_USERS; HKEY_CLASSES_ROOT is HKLM\SOFTWARE\Classes and HKEY_CURRENT_USER
// is HKEY_USERS\.DEFAULT, as on Windows 95.  Key and value names match
// without regard to ASCII case and keep the case they were created with.
//
// Three layers live here: the tree itself (RegistryKey, RegistryTree, in
// key_tree.cpp), the REGEDIT4 reader and writer (regedit4.cpp), and the
// machine's registry as the Win32 calls see it (handles, access rights, the
// lock and the atomic rewrite of the file on every change, in
// machine_registry.cpp).
#pragma once

#include <windows.h>

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace w95 {

struct RegistryValue {
    std::string name; // "" is the key's default value
    DWORD type = REG_NONE;
    std::string data; // exactly the bytes stored
    bool operator==(const RegistryValue&) const = default;
};

// One key: its values and subkeys, both in creation order.
class RegistryKey {
  public:
    explicit RegistryKey(std::string name = {}) : name_(std::move(name)) {}
    RegistryKey(RegistryKey&&) = default;
    RegistryKey& operator=(RegistryKey&&) = default;

    const std::string& name() const { return name_; }
    const std::vector<RegistryValue>& values() const { return values_; }
    const std::vector<std::unique_ptr<RegistryKey>>& subkeys() const { return subkeys_; }

    const RegistryValue* find_value(std::string_view name) const;
    // Stores the value (a new one goes last; an existing one keeps its place
    // and the case of its name).  True when anything changed.
    bool set_value(std::string_view name, DWORD type, std::string_view data);
    bool remove_value(std::string_view name);

    RegistryKey* find_subkey(std::string_view name);
    const RegistryKey* find_subkey(std::string_view name) const;
    // The subkey of that name, created (last) when missing.
    RegistryKey& ensure_subkey(std::string_view name, bool* created = nullptr);
    // Removes the subkey with its whole subtree; false when there is none.
    bool remove_subkey(std::string_view name);

    // Same names (exact case), values and subkeys, in the same order.
    bool operator==(const RegistryKey& other) const;

  private:
    std::string name_;
    std::vector<RegistryValue> values_;
    std::vector<std::unique_ptr<RegistryKey>> subkeys_;
    std::map<std::string, size_t> value_index_;  // lower-case name -> position
    std::map<std::string, size_t> subkey_index_; // lower-case name -> position
};

enum class RegistryHive { LocalMachine, Users };

// Where the aliases point, below their hive: HKEY_CLASSES_ROOT is
// HKEY_LOCAL_MACHINE\SOFTWARE\Classes, HKEY_CURRENT_USER is HKEY_USERS\.DEFAULT.
inline constexpr const char* kClassesPath[] = {"SOFTWARE", "Classes"};
inline constexpr const char* kCurrentUserPath[] = {".DEFAULT"};

class RegistryTree {
  public:
    // Deepest key below a hive root (as Windows, 512 levels).
    static constexpr size_t kMaxDepth = 512;

    RegistryKey& hive(RegistryHive h) { return h == RegistryHive::LocalMachine ? hklm_ : hku_; }
    const RegistryKey& hive(RegistryHive h) const {
        return h == RegistryHive::LocalMachine ? hklm_ : hku_;
    }
    bool operator==(const RegistryTree& other) const {
        return hklm_ == other.hklm_ && hku_ == other.hku_;
    }

  private:
    RegistryKey hklm_{"HKEY_LOCAL_MACHINE"};
    RegistryKey hku_{"HKEY_USERS"};
};

// Why a registry text or file could not be read.
struct RegistryError {
    std::string path; // the file, when one was read
    size_t line = 0;  // 1-based; 0 when the fault is not on a line
    std::string message;
    // "PATH line N: MESSAGE" (parts that are unknown are left out).
    std::string describe() const;
};

// ---- REGEDIT4 text ----

// Parses a REGEDIT4 text: the "REGEDIT4" line, then key sections
// ("[HKEY_LOCAL_MACHINE\A\B]", the aliases HKEY_CLASSES_ROOT and
// HKEY_CURRENT_USER accepted) with their values; ';' comment lines and blank
// lines are skipped; lines may end in CRLF, LF or CR.  A key seen twice is
// one key; a value set twice keeps the last data.  False with the line and
// the reason for anything else; any byte sequence is safe to give.
bool parse_regedit4(std::string_view text, RegistryTree& out, RegistryError& error);

// The tree as REGEDIT4 text with CRLF line ends, keys in depth-first creation
// order (a hive root only when it holds values).  Every value survives byte
// for byte: parse_regedit4 of the result gives the same tree.
std::string write_regedit4(const RegistryTree& tree);

// The tree for people: each key's path, then its values one a line with
// their type; REG_SZ and REG_EXPAND_SZ are shown as text cut at the first
// NUL, binary data as hex bytes.
std::string describe_registry(const RegistryTree& tree);
// One value as describe_registry() shows it: "NAME    TYPE    DATA".
std::string describe_registry_value(const RegistryValue& value);

// Reads and parses a registry file.  A missing file is an error here.
bool load_registry_file(const std::string& path, RegistryTree& out, RegistryError& error);

// ---- The current machine's registry ----

// The machine's registry as its file holds it now (a missing file is an
// empty registry).  False when the file cannot be read or parsed.
bool load_machine_registry(RegistryTree& out, RegistryError& error);
// What `w95 reg` prints: the machine's registry as REGEDIT4 text.
bool machine_registry_text(std::string& text, RegistryError& error);
// What `w95 report` shows: describe_registry() of the machine's registry.
bool machine_registry_report(std::string& text, RegistryError& error);

// The C++ side of the Win32 registry calls.  Each returns the Win32 result
// code.  Handles are entries of a per-process table that record the key's
// path, so they stay valid when the file is re-read; a handle whose key has
// gone gives ERROR_KEY_DELETED.  Every change is made under the machine's
// registry lock on the newest file and written back atomically; a file that
// cannot be parsed makes every call fail with ERROR_BADDB and is never
// overwritten.
LONG registry_create_key(HKEY parent, std::string_view subkey, REGSAM access, HKEY& result,
                         DWORD& disposition);
LONG registry_open_key(HKEY parent, std::string_view subkey, REGSAM access, HKEY& result);
LONG registry_query_value(HKEY key, std::string_view name, DWORD& type, std::string& data);
LONG registry_set_value(HKEY key, std::string_view name, DWORD type, std::string_view data);
// Removes the subkey with all its subkeys; an empty subkey removes the key
// the handle stands for (never a predefined root).
LONG registry_delete_key(HKEY parent, std::string_view subkey);
LONG registry_delete_value(HKEY key, std::string_view name);
// The name of the index-th subkey (in creation order); ERROR_NO_MORE_ITEMS
// past the last one.
LONG registry_enum_key(HKEY key, DWORD index, std::string& name);
LONG registry_close_key(HKEY key);

} // namespace w95
