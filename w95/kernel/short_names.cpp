// short_names.cpp: 8.3 names and aliases: which names are 8.3, the alias a
// long name gets in its directory, the machine's store of the aliases given
// out, and DOS wildcard matching.  Owns the alias store
// (<machine>/state/aliases/).
#include "short_names.h"

#include "../base/text.h"
#include "file_lock.h"
#include "machine.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace w95 {

namespace {

// The aliases given out in a host directory are kept by the machine, never in
// the directory itself: a distribution may be read-only, or shared by several
// machines, and must not be written to by listing it.  The store is
// <machine>/state/aliases/, one file per directory named by the directory's
// identity on the host (device and inode, so a directory keeps its aliases
// when it is renamed or moved within its file system), holding "ALIAS\0NAME\0"
// pairs for every name whose alias is not the name itself.  A file is
// replaced whole (a new file renamed over it) while the store's lock file is
// held, so processes of the machine never see a torn list or lose an alias
// another one gave out.  There is no limit to how many names a directory has.
const char kAliasStore[] = "aliases";
const char kAliasStoreLock[] = "lock";

bool is_short_char(unsigned char c) {
    if (c >= 128)
        return true;
    if (std::isalnum(c))
        return true;
    return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != 0;
}

// Characters that a long name may hold but an alias may not.
char alias_char(unsigned char c) {
    if (is_short_char(c))
        return ascii_upper(static_cast<char>(c));
    return '_';
}

// The basis of an alias: upper case, blanks and leading dots removed, dots
// inside the base removed, characters an 8.3 name cannot hold made '_'.
void alias_basis(const std::string& name, std::string& base, std::string& ext) {
    std::string n;
    for (char c : name)
        if (c != ' ')
            n += c;
    size_t lead = n.find_first_not_of('.');
    n = lead == std::string::npos ? std::string() : n.substr(lead);
    size_t dot = n.rfind('.');
    std::string b = dot == std::string::npos ? n : n.substr(0, dot);
    std::string e = dot == std::string::npos ? std::string() : n.substr(dot + 1);
    base.clear();
    ext.clear();
    for (char c : b)
        if (c != '.' && base.size() < 8)
            base += alias_char(static_cast<unsigned char>(c));
    for (char c : e)
        if (c != '.' && ext.size() < 3)
            ext += alias_char(static_cast<unsigned char>(c));
    if (base.empty())
        base = "_";
}

// "BASIS~N.EXT" with the basis cut so that the whole base fits 8 characters.
std::string numbered_alias(const std::string& base, const std::string& ext, unsigned n) {
    std::string tail = "~" + std::to_string(n);
    std::string alias = base.substr(0, 8 - tail.size()) + tail;
    if (!ext.empty())
        alias += "." + ext;
    return alias;
}

// True when `alias` is one that `name` could have been given.
bool alias_fits(const std::string& alias, const std::string& name) {
    size_t tilde = alias.rfind('~');
    if (tilde == std::string::npos)
        return false;
    size_t digits_end = alias.find('.', tilde);
    std::string digits = alias.substr(
        tilde + 1, digits_end == std::string::npos ? std::string::npos : digits_end - tilde - 1);
    if (digits.empty() || digits.size() > 6 || digits[0] == '0' ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    std::string base, ext;
    alias_basis(name, base, ext);
    return numbered_alias(base, ext, static_cast<unsigned>(std::stoul(digits))) == alias;
}

bool born_before(const Listed& a, const Listed& b) {
    if (a.born.tv_sec != b.born.tv_sec)
        return a.born.tv_sec < b.born.tv_sec;
    if (a.born.tv_nsec != b.born.tv_nsec)
        return a.born.tv_nsec < b.born.tv_nsec;
    return a.entry.name < b.entry.name;
}

std::string alias_store_dir() {
    return Machine::current().state_dir() + "/" + kAliasStore;
}

std::string alias_store_file(unsigned long long device, unsigned long long inode) {
    char name[64];
    std::snprintf(name, sizeof name, "/%llx-%llx", device, inode);
    return alias_store_dir() + name;
}

// The store's lock, held for as long as the object lives.  Not held when
// the machine's state cannot be written; then aliases are given out as if
// nothing had been kept, and none is kept.
class AliasStoreLock {
  public:
    AliasStoreLock() : lock_(lock_path()) {}
    bool held() const { return lock_.held(); }

  private:
    static std::string lock_path() {
        mkdir(Machine::current().state_dir().c_str(), 0755);
        const std::string dir = alias_store_dir();
        mkdir(dir.c_str(), 0755);
        return dir + "/" + kAliasStoreLock;
    }
    HostFileLock lock_;
};

std::map<std::string, std::string> read_kept_aliases(const std::string& store_file) {
    std::map<std::string, std::string> kept; // name -> alias
    std::string value;
    if (!read_host_file(store_file, value))
        return kept;
    for (size_t pos = 0; pos < value.size();) {
        size_t alias_end = value.find('\0', pos);
        if (alias_end == std::string::npos)
            break;
        size_t name_end = value.find('\0', alias_end + 1);
        if (name_end == std::string::npos)
            break;
        kept[value.substr(alias_end + 1, name_end - alias_end - 1)] =
            value.substr(pos, alias_end - pos);
        pos = name_end + 1;
    }
    return kept;
}

bool keep_aliases(const std::string& store_file,
                  const std::map<std::string, std::string>& aliases) {
    std::string value;
    for (const auto& [name, alias] : aliases) {
        value += alias;
        value += '\0';
        value += name;
        value += '\0';
    }
    if (value.empty())
        return unlink(store_file.c_str()) == 0 || errno == ENOENT;
    return write_host_file_atomic(store_file, value);
}

// True when `alias` is one that `name` may have: its own name upper-cased
// when it is an 8.3 name, or a numbered alias of its basis.
bool alias_allowed(const std::string& alias, const std::string& name) {
    if (is_short_name(name)) {
        std::string own = ascii_upper(name);
        if (alias == own)
            return true;
    }
    return alias_fits(alias, name);
}

} // namespace

// Gives every entry of a directory its alias; the aliases are unique within
// the directory.
//   1. An 8.3 name in upper case is its own alias: a look-up finds a name as
//      stored before any alias, so no other entry could use it.
//   2. A name keeps the alias the store holds for it, while that is still
//      one it may have and no entry of step 1 took it.
//   3. Another 8.3 name (other case) gets its name upper-cased when free:
//      "setup.inf" is SETUP.INF, and of "setup.inf" and "Setup.inf" the
//      first to get it keeps it; the other gets a numbered alias.
//   4. Every other name gets the lowest free "~N" of its basis, names
//      created earlier first.
// The store is written only when an entry got an alias it did not hold; the
// pairs of names that have gone are dropped then.  Until a name is listed
// again after it has gone, its alias is not given to anyone else.
void compute_aliases(const struct stat& dir, std::vector<Listed>& listed) {
    std::sort(listed.begin(), listed.end(), born_before);
    std::set<std::string> given;
    for (Listed& l : listed) {
        DirEntry& e = l.entry;
        std::string own = ascii_upper(e.name);
        if (is_short_name(e.name) && own == e.name) {
            e.alias = own;
            given.insert(own);
        }
    }
    // Every name its own alias: the store has nothing to give or keep.
    if (std::all_of(listed.begin(), listed.end(),
                    [](const Listed& l) { return !l.entry.alias.empty(); }))
        return;
    AliasStoreLock lock;
    const std::string store_file = alias_store_file(static_cast<unsigned long long>(dir.st_dev),
                                                    static_cast<unsigned long long>(dir.st_ino));
    std::map<std::string, std::string> kept;
    if (lock.held())
        kept = read_kept_aliases(store_file);
    for (Listed& l : listed) {
        DirEntry& e = l.entry;
        auto it = kept.find(e.name);
        if (e.alias.empty() && it != kept.end() && alias_allowed(it->second, e.name) &&
            given.insert(it->second).second)
            e.alias = it->second;
    }
    for (Listed& l : listed) {
        DirEntry& e = l.entry;
        if (!e.alias.empty() || !is_short_name(e.name))
            continue;
        std::string own = ascii_upper(e.name);
        if (given.insert(own).second)
            e.alias = own;
    }
    std::map<std::string, std::string> now;
    bool changed = false;
    for (Listed& l : listed) {
        DirEntry& e = l.entry;
        if (e.alias.empty()) {
            std::string base, ext;
            alias_basis(e.name, base, ext);
            for (unsigned n = 1; e.alias.empty(); ++n) {
                std::string candidate = numbered_alias(base, ext, n);
                if (given.insert(candidate).second)
                    e.alias = candidate;
            }
        }
        if (e.alias == e.name)
            continue;
        now[e.name] = e.alias;
        auto it = kept.find(e.name);
        if (it == kept.end() || it->second != e.alias)
            changed = true;
    }
    if (changed && lock.held())
        keep_aliases(store_file, now); // when this fails, nothing was kept: as without a store
}

void discard_directory_aliases(unsigned long long device, unsigned long long inode) {
    AliasStoreLock lock;
    if (lock.held())
        unlink(alias_store_file(device, inode).c_str());
}

bool is_short_name(const std::string& name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    size_t dot = name.find('.');
    std::string base = dot == std::string::npos ? name : name.substr(0, dot);
    std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3)
        return false;
    if (dot != std::string::npos && ext.empty())
        return false;
    for (char c : base + ext)
        if (!is_short_char(static_cast<unsigned char>(c)))
            return false;
    return true;
}

bool wildcard_match(const std::string& pattern, const std::string& name) {
    if (pattern == "*" || pattern == "*.*")
        return true;
    // DOS rules: '*' matches any run of characters, '?' one character other
    // than a dot, or nothing at the end of the name or before its dot
    // ("FILE?.TXT" matches "FILE.TXT"); where the name ends, what is left of
    // the pattern may only be '*' and '?', and also '.' for a name without
    // extension ("NAME.*" matches "NAME", "*." every name without one).
    // Memoised over (pattern position, name position), so any pattern takes
    // at most their product in steps.
    const bool has_dot = name.find('.') != std::string::npos;
    const size_t columns = name.size() + 1;
    std::vector<signed char> memo((pattern.size() + 1) * columns, -1);
    auto match = [&](auto&& self, size_t i, size_t j) -> bool {
        signed char& known = memo[i * columns + j];
        if (known >= 0)
            return known != 0;
        bool result;
        if (i == pattern.size()) {
            result = j == name.size();
        } else if (j == name.size()) {
            result = pattern.find_first_not_of("*?", i) == std::string::npos ||
                     (!has_dot && pattern.find_first_not_of("*?.", i) == std::string::npos);
        } else if (pattern[i] == '*') {
            result = self(self, i + 1, j) || self(self, i, j + 1);
        } else if (pattern[i] == '?') {
            if (name[j] == '.') {
                size_t after = pattern.find_first_not_of('?', i);
                result =
                    after != std::string::npos && pattern[after] == '.' && self(self, after, j);
            } else {
                result = self(self, i + 1, j + 1);
            }
        } else {
            result = ascii_upper(pattern[i]) == ascii_upper(name[j]) && self(self, i + 1, j + 1);
        }
        known = result ? 1 : 0;
        return result;
    };
    return match(match, 0, 0);
}

} // namespace w95
