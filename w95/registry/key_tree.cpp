// key_tree.cpp: the registry's key tree: values and subkeys of one key, in
// creation order, found by name without regard to ASCII case.  Owns no
// global state.
#include "registry.h"

#include "../base/ini_document.h"

#include <iterator>

namespace w95 {

// Finds the value through value_index_, which maps a lowercased name to a position in values_, so
// "Path" and "PATH" find the same value.
const RegistryValue* RegistryKey::find_value(std::string_view name) const {
    auto it = value_index_.find(ascii_lower(name));
    return it == value_index_.end() ? nullptr : &values_[it->second];
}

// try_emplace reserves the next position only for a lowercased name not seen before. A new value
// keeps the caller's spelling and goes at the end. Returns false when the type and data are
// already equal, so mutate in machine_registry.cpp does not rewrite the file.
bool RegistryKey::set_value(std::string_view name, DWORD type, std::string_view data) {
    auto [it, inserted] = value_index_.try_emplace(ascii_lower(name), values_.size());
    if (inserted) {
        values_.push_back(RegistryValue{std::string(name), type, std::string(data)});
        return true;
    }
    RegistryValue& v = values_[it->second];
    if (v.type == type && v.data == data)
        return false;
    v.type = type;
    v.data.assign(data);
    return true;
}

// Removes the entry an index iterator names from its vector and moves the
// positions of the entries after it down by one.
template <typename Items>
static void erase_indexed(Items& items, std::map<std::string, size_t>& index,
                          std::map<std::string, size_t>::iterator it) {
    // Every later position moves down by one. For example, removing position 1 of three entries
    // turns the stored 2 into 1. Walking the whole map costs time in proportion to the number of
    // entries.
    size_t at = it->second;
    items.erase(items.begin() + static_cast<ptrdiff_t>(at));
    index.erase(it);
    for (auto& [lower, pos] : index)
        if (pos > at)
            --pos;
}

bool RegistryKey::remove_value(std::string_view name) {
    auto it = value_index_.find(ascii_lower(name));
    if (it == value_index_.end())
        return false;
    erase_indexed(values_, value_index_, it);
    return true;
}

RegistryKey* RegistryKey::find_subkey(std::string_view name) {
    auto it = subkey_index_.find(ascii_lower(name));
    return it == subkey_index_.end() ? nullptr : subkeys_[it->second].get();
}

// Reuses the non-const search, which changes nothing.
const RegistryKey* RegistryKey::find_subkey(std::string_view name) const {
    return const_cast<RegistryKey*>(this)->find_subkey(name);
}

// An existing subkey keeps the spelling it was first created with. When created is non-null, it
// tells which case happened.
RegistryKey& RegistryKey::ensure_subkey(std::string_view name, bool* created) {
    auto [it, inserted] = subkey_index_.try_emplace(ascii_lower(name), subkeys_.size());
    if (inserted)
        subkeys_.push_back(std::make_unique<RegistryKey>(std::string(name)));
    if (created)
        *created = inserted;
    return *subkeys_[it->second];
}

bool RegistryKey::remove_subkey(std::string_view name) {
    auto it = subkey_index_.find(ascii_lower(name));
    if (it == subkey_index_.end())
        return false;
    erase_indexed(subkeys_, subkey_index_, it);
    return true;
}

// Compares names, values and subkeys in order, so equal content in a different creation order is
// unequal. The index maps are not compared.
bool RegistryKey::operator==(const RegistryKey& other) const {
    if (name_ != other.name_ || values_ != other.values_ ||
        subkeys_.size() != other.subkeys_.size())
        return false;
    for (size_t i = 0; i < subkeys_.size(); ++i)
        if (!(*subkeys_[i] == *other.subkeys_[i]))
            return false;
    return true;
}

} // namespace w95
