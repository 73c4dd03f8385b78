// registry_test.cpp: the registry calls, their REGEDIT4 file and its locking.
#include "test_machine.h"

#include "w95/registry/registry.h"

#include <windows.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

using testing_support::MachineTest;

namespace {

// The bytes of a string literal, NULs inside included (not the one the
// compiler adds).
template <size_t N> std::string Lit(const char (&text)[N]) {
    // N counts the NUL the compiler appends, so keeping N - 1 bytes drops only that one and keeps
    // any written inside: Lit("a\0b\0") is 4 bytes, 'a', 0, 'b', 0, where std::string("a\0b\0")
    // would stop at 1.
    return std::string(text, N - 1);
}

// Each test gets its own machine directory from MachineTest in machine_. These helpers wrap the
// ANSI registry calls so a test can compare result codes and whole byte strings, and can read the
// registry.reg text that the calls keep in step.
class RegistryTest : public MachineTest {
  protected:
    std::string RegistryPath() const { return machine_ + "/registry.reg"; }
    std::string RegistryText() const { return ReadHost(RegistryPath()); }
    // Replaces the file as another process would (a new file, then a rename).
    void ReplaceRegistry(const std::string& text) {
        // An ASSERT inside a void helper returns only from the helper on failure, so the calling
        // test goes on after the failure is recorded.
        ASSERT_TRUE(w95::write_host_file_atomic(RegistryPath(), text));
    }

    // EXPECT rather than ASSERT, because the helper must return a value. On failure it returns the
    // null key, so later calls through it fail with their own codes instead of stopping the test.
    HKEY Create(HKEY root, const char* path, REGSAM access = KEY_ALL_ACCESS) {
        HKEY key = nullptr;
        DWORD disposition = 0;
        EXPECT_EQ(RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr,
                                  &key, &disposition),
                  ERROR_SUCCESS)
            << path;
        return key;
    }
    // Returns the raw code so tables can compare it. The handle is left for the caller to close.
    LONG Open(HKEY root, const char* path, HKEY& key, REGSAM access = KEY_ALL_ACCESS) {
        return RegOpenKeyExA(root, path, 0, access, &key);
    }
    LONG Set(HKEY key, const char* name, DWORD type, const std::string& data) {
        return RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                              static_cast<DWORD>(data.size()));
    }
    LONG SetText(HKEY key, const char* name, const char* text) {
        // Stores strlen + 1 bytes, so the REG_SZ keeps its terminating NUL: "yes" is stored as 4
        // bytes, and Query gives those 4 bytes back.
        return Set(key, name, REG_SZ, std::string(text, std::strlen(text) + 1));
    }
    // Reads a value whole: type and bytes.
    LONG Query(HKEY key, const char* name, DWORD& type, std::string& data) {
        DWORD size = 0;
        // The first call passes no buffer and only learns the type and the byte count; the second
        // call fills a buffer of that size.
        LONG r = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
        if (r != ERROR_SUCCESS)
            return r;
        data.assign(size, '\0');
        r = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                             &size);
        // Trims to the count the second call reported, so data holds exactly the returned bytes
        // and no zero padding.
        data.resize(size);
        return r;
    }
    // The text of a REG_SZ value up to its NUL, or "<error N>".
    std::string Text(HKEY root, const char* path, const char* name) {
        HKEY key = nullptr;
        // The r declared in this if is scoped to the if, so the r below is a separate variable.
        if (LONG r = Open(root, path, key, KEY_READ); r != ERROR_SUCCESS)
            return "<error " + std::to_string(r) + ">";
        DWORD type = 0;
        std::string data;
        LONG r = Query(key, name, type, data);
        RegCloseKey(key);
        if (r != ERROR_SUCCESS)
            return "<error " + std::to_string(r) + ">";
        // With no NUL in the data, find gives npos and substr keeps the whole string, so a REG_SZ
        // stored without its NUL still reads back whole. A missing value shows as "<error 2>",
        // ERROR_FILE_NOT_FOUND.
        return data.substr(0, data.find('\0'));
    }
};

// ---- Create, open, query, set, delete: result codes ----

TEST_F(RegistryTest, CreateReportsNewOrExistingKeys) {
    // The rows run in order against one registry, so each sees what earlier rows made. Row one
    // creates 1.0 and every missing parent; the later rows reach the same keys through another
    // case or a trailing backslash and must only open them.
    struct Case {
        const char* subkey;
        DWORD disposition;
    } cases[] = {
        {"SOFTWARE\\Korvex\\Display Tools\\1.0", REG_CREATED_NEW_KEY}, // intermediates too
        {"SOFTWARE\\Korvex\\Display Tools\\1.0", REG_OPENED_EXISTING_KEY},
        {"software\\KORVEX\\display tools\\1.0", REG_OPENED_EXISTING_KEY},
        {"SOFTWARE\\Korvex", REG_OPENED_EXISTING_KEY}, // made on the way
        {"SOFTWARE\\Korvex\\Display Tools\\1.0\\", REG_OPENED_EXISTING_KEY},
        {"SOFTWARE\\Korvex\\Other", REG_CREATED_NEW_KEY},
        {"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", REG_OPENED_EXISTING_KEY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subkey);
        HKEY key = nullptr;
        DWORD disposition = 0;
        // ASSERT inside the loop ends the whole test at the first failing row, since later rows
        // depend on it.
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, c.subkey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, &disposition),
                  ERROR_SUCCESS);
        EXPECT_EQ(disposition, c.disposition);
        EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    }
    // Names keep the case they were created with.
    std::string text = RegistryText();
    // The header keeps the spelling of the first create. The trailing CRLF makes the match the key
    // itself and not a longer path that starts the same way.
    EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvex\\Display Tools\\1.0]\r\n"),
              std::string::npos)
        << text;
    // The all-capitals spelling used by the third row only opened the key and must never reach the
    // file.
    EXPECT_EQ(text.find("KORVEX"), std::string::npos);
}

// The handle is opened before the loop and reused in both iterations, while each iteration closes
// its own two new handles.
TEST_F(RegistryTest, EmptySubkeyOpensTheSameKeyAgain) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex");
    ASSERT_EQ(SetText(key, "Owner", "Ada"), ERROR_SUCCESS);
    // The cast is needed so the braced list deduces const char* for both elements; nullptr alone
    // has type nullptr_t.
    for (const char* subkey : {"", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(subkey ? "empty subkey" : "null subkey");
        HKEY again = nullptr;
        DWORD disposition = 0;
        ASSERT_EQ(RegCreateKeyExA(key, subkey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &again,
                                  &disposition),
                  ERROR_SUCCESS);
        EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
        // Even with an empty subkey the call hands out a distinct handle, which must be closed on
        // its own.
        EXPECT_NE(again, key);
        HKEY opened = nullptr;
        ASSERT_EQ(RegOpenKeyExA(key, subkey, 0, KEY_READ, &opened), ERROR_SUCCESS);
        for (HKEY h : {again, opened}) {
            DWORD type = 0;
            std::string data;
            ASSERT_EQ(Query(h, "Owner", type, data), ERROR_SUCCESS);
            // Four bytes, because SetText stored the text with its NUL.
            EXPECT_EQ(data, Lit("Ada\0"));
            EXPECT_EQ(RegCloseKey(h), ERROR_SUCCESS);
        }
    }
    // The original handle was still in use in the second iteration after the first iteration
    // closed its derived handles, so closing one of them does not close the key it came from.
    RegCloseKey(key);
}

// The lambdas capture by reference and run once each, in table order, so the rows share out, type
// and size. Some rows rely on earlier ones: "delete it again" needs "delete a value" to have
// removed One, and "set a value" to have made it.
TEST_F(RegistryTest, CallsGiveTheDocumentedResultCodes) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex");
    HKEY closed = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex\\Closed");
    ASSERT_EQ(RegCloseKey(closed), ERROR_SUCCESS);
    // A handle value made up here rather than returned by any call, for the ERROR_INVALID_HANDLE
    // rows.
    HKEY bogus = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x1234));
    // Two bytes: the character and its NUL.
    const std::string one = Lit("1\0");
    HKEY out = nullptr;
    DWORD type = 0, size = 0;
    // Used only by the row that passes a buffer but no size; it is never written.
    BYTE buffer[16];

    struct Case {
        const char* what;
        std::function<LONG()> call;
        LONG expected;
    } cases[] = {
        {"open a missing key", [&] { return Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Nobody", out); },
         ERROR_FILE_NOT_FOUND},
        {"open below a missing key",
         [&] { return Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Nobody\\Deeper", out); },
         ERROR_FILE_NOT_FOUND},
        {"open an existing key", [&] { return Open(HKEY_LOCAL_MACHINE, "software\\korvex", out); },
         ERROR_SUCCESS},
        {"open with a leading backslash",
         [&] { return Open(HKEY_LOCAL_MACHINE, "\\SOFTWARE", out); }, ERROR_BAD_PATHNAME},
        {"open with an empty name inside",
         [&] { return Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\\\Korvex", out); }, ERROR_BAD_PATHNAME},
        {"open without a result pointer",
         [&] { return RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"query a missing value",
         [&] { return RegQueryValueExA(key, "Missing", nullptr, &type, nullptr, &size); },
         ERROR_FILE_NOT_FOUND},
        {"query an unset default value",
         [&] { return RegQueryValueExA(key, nullptr, nullptr, &type, nullptr, &size); },
         ERROR_FILE_NOT_FOUND},
        {"query with a buffer but no size",
         [&] { return RegQueryValueExA(key, "Missing", nullptr, &type, buffer, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"set a value", [&] { return Set(key, "One", REG_SZ, one); }, ERROR_SUCCESS},
        {"set a value whose name holds a line end",
         [&] { return Set(key, "two\nlines", REG_SZ, one); }, ERROR_INVALID_PARAMETER},
        {"delete a value", [&] { return RegDeleteValueA(key, "One"); }, ERROR_SUCCESS},
        {"delete it again", [&] { return RegDeleteValueA(key, "One"); }, ERROR_FILE_NOT_FOUND},
        {"delete a missing key", [&] { return RegDeleteKeyA(key, "Nobody"); },
         ERROR_FILE_NOT_FOUND},
        {"delete a key below a missing one", [&] { return RegDeleteKeyA(key, "Nobody\\Deeper"); },
         ERROR_FILE_NOT_FOUND},
        {"delete a null subkey", [&] { return RegDeleteKeyA(key, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"delete a root key", [&] { return RegDeleteKeyA(HKEY_LOCAL_MACHINE, ""); },
         ERROR_ACCESS_DENIED},
        {"close a predefined key", [&] { return RegCloseKey(HKEY_LOCAL_MACHINE); }, ERROR_SUCCESS},
        {"query through a closed handle",
         [&] { return RegQueryValueExA(closed, "x", nullptr, &type, nullptr, &size); },
         ERROR_INVALID_HANDLE},
        {"set through a closed handle", [&] { return Set(closed, "x", REG_SZ, one); },
         ERROR_INVALID_HANDLE},
        {"close a closed handle", [&] { return RegCloseKey(closed); }, ERROR_INVALID_HANDLE},
        {"open below a made-up handle", [&] { return Open(bogus, "x", out); },
         ERROR_INVALID_HANDLE},
        {"create below a null handle",
         [&] {
             // A null disposition pointer is accepted; only the null root handle is refused.
             return RegCreateKeyExA(nullptr, "x", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &out,
                                    nullptr);
         },
         ERROR_INVALID_HANDLE},
        {"delete a value through a made-up handle", [&] { return RegDeleteValueA(bogus, "x"); },
         ERROR_INVALID_HANDLE},
        {"delete a key below a made-up handle", [&] { return RegDeleteKeyA(bogus, "x"); },
         ERROR_INVALID_HANDLE},
        {"close a made-up handle", [&] { return RegCloseKey(bogus); }, ERROR_INVALID_HANDLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), c.expected);
    }
    // The closed handle needs no close here; the table already showed a second close fails.
    RegCloseKey(key);
}

// Value names match in any case, but the stored name keeps the spelling of its first set.
TEST_F(RegistryTest, SetStoresExactlyTheGivenBytesAndQueryReturnsThem) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex");
    // A REG_SZ stored without its NUL comes back without it; a value set
    // again takes the new type and size.
    ASSERT_EQ(Set(key, "Name", REG_SZ, "abc"), ERROR_SUCCESS);
    DWORD type = 0;
    std::string data;
    ASSERT_EQ(Query(key, "name", type, data), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(data, "abc");
    // Setting again through another spelling replaces both the type and the size; the three bytes
    // include an inner NUL, and Lit keeps it.
    ASSERT_EQ(Set(key, "NAME", REG_BINARY, Lit("\x01\x00\x02")), ERROR_SUCCESS);
    ASSERT_EQ(Query(key, "Name", type, data), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(data, Lit("\x01\x00\x02"));
    // The value keeps the name it was created with.
    EXPECT_NE(RegistryText().find("\"Name\"=hex:01,00,02\r\n"), std::string::npos);
    // Zero bytes from a null pointer.
    ASSERT_EQ(RegSetValueExA(key, "Empty", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
    ASSERT_EQ(Query(key, "Empty", type, data), ERROR_SUCCESS);
    EXPECT_EQ(data, "");
    EXPECT_EQ(RegSetValueExA(key, "Bad", 0, REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);
    RegCloseKey(key);
}

TEST_F(RegistryTest, QueryReportsTheSizeNeeded) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex");
    const std::string value = Lit("hello\0");
    ASSERT_EQ(Set(key, "Greeting", REG_SZ, value), ERROR_SUCCESS);
    // The value is "hello" plus NUL, 6 bytes. size_out is 6 in every row: the call reports the
    // full size whether or not the buffer was big enough. For example, a 5-byte buffer gets
    // ERROR_MORE_DATA and size 6.
    struct Case {
        const char* what;
        bool with_buffer;
        DWORD size_in;
        LONG result;
        DWORD size_out;
    } cases[] = {
        {"no buffer: the size", false, 0, ERROR_SUCCESS, 6},
        {"no buffer, any size given", false, 1000, ERROR_SUCCESS, 6},
        {"empty buffer", true, 0, ERROR_MORE_DATA, 6},
        {"one byte short (no room for the NUL)", true, 5, ERROR_MORE_DATA, 6},
        {"exact size", true, 6, ERROR_SUCCESS, 6},
        {"larger buffer", true, 64, ERROR_SUCCESS, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char buffer[64];
        // Filling with '#' first shows which bytes the call wrote.
        std::memset(buffer, '#', sizeof buffer);
        DWORD type = 0;
        // size goes in as the buffer's capacity and comes out as the value's length.
        DWORD size = c.size_in;
        EXPECT_EQ(RegQueryValueExA(key, "Greeting", nullptr, &type,
                                   c.with_buffer ? reinterpret_cast<BYTE*>(buffer) : nullptr,
                                   &size),
                  c.result);
        EXPECT_EQ(size, c.size_out);
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
        // The contents are checked only after a successful read into a buffer; the ERROR_MORE_DATA
        // rows say nothing about what the buffer holds.
        if (c.result == ERROR_SUCCESS && c.with_buffer) {
            EXPECT_EQ(std::string(buffer, 6), value);
            EXPECT_EQ(buffer[6], '#'); // nothing past the data is written
        }
    }
    // Type only, and no size at all.
    DWORD type = 0;
    // Both the data pointer and the size pointer may be null; the call still reports the type.
    EXPECT_EQ(RegQueryValueExA(key, "Greeting", nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    RegCloseKey(key);
}

// ---- The aliases ----

TEST_F(RegistryTest, AliasesAreTheSameKeysUnderBothNames) {
    // HKEY_CLASSES_ROOT reads and writes HKEY_LOCAL_MACHINE\SOFTWARE\Classes, and
    // HKEY_CURRENT_USER reads and writes HKEY_USERS\.DEFAULT. Each row writes through one name and
    // reads through the other, in any case.
    struct Case {
        const char* what;
        HKEY write_root;
        const char* write_path;
        HKEY read_root;
        const char* read_path;
        // file_key can be a parent of the written key, spelled as the file already had it. Writing
        // "Software\classes\kvxfile\shell" leaves the existing header "SOFTWARE\Classes" as it was
        // and adds kvxfile below it. Writing ".default\Control Panel\Desktop" likewise leaves the
        // stored spellings ".DEFAULT" and "Control Panel".
        const char* file_key; // where the file holds it
    } cases[] = {
        {"classes root to machine", HKEY_CLASSES_ROOT, ".kvx", HKEY_LOCAL_MACHINE,
         "SOFTWARE\\Classes\\.kvx", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\.kvx]"},
        {"machine to classes root", HKEY_LOCAL_MACHINE, "Software\\classes\\kvxfile\\shell",
         HKEY_CLASSES_ROOT, "KVXFILE\\Shell", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\kvxfile]"},
        {"current user to users", HKEY_CURRENT_USER, "Software\\Korvex", HKEY_USERS,
         ".DEFAULT\\Software\\Korvex", "[HKEY_USERS\\.DEFAULT\\Software\\Korvex]"},
        {"users to current user", HKEY_USERS, ".default\\Control Panel\\Desktop", HKEY_CURRENT_USER,
         "control panel\\desktop", "[HKEY_USERS\\.DEFAULT\\Control Panel]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HKEY key = Create(c.write_root, c.write_path);
        ASSERT_EQ(SetText(key, "Via", c.what), ERROR_SUCCESS);
        RegCloseKey(key);
        EXPECT_EQ(Text(c.read_root, c.read_path, "Via"), c.what);
        // The header is looked for with its CRLF, so it must end exactly there.
        EXPECT_NE(RegistryText().find(std::string(c.file_key) + "\r\n"), std::string::npos)
            << RegistryText();
    }
    // Only the two hives are ever written.
    EXPECT_EQ(RegistryText().find("HKEY_CLASSES_ROOT"), std::string::npos);
    EXPECT_EQ(RegistryText().find("HKEY_CURRENT_USER"), std::string::npos);
    // The new machine's own values through the aliases.
    EXPECT_EQ(Text(HKEY_CLASSES_ROOT, "rtffile\\shell\\open\\command", ""),
              "C:\\Program Files\\Accessories\\WORDPAD.EXE \"%1\"");
    EXPECT_EQ(Text(HKEY_CURRENT_USER,
                   "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                   "Startup"),
              "C:\\WINDOWS\\Start Menu\\Programs\\StartUp");
    // Values set on the alias roots themselves.
    ASSERT_EQ(SetText(HKEY_CLASSES_ROOT, "OnRoot", "classes"), ERROR_SUCCESS);
    // A value set on the alias root itself lands on HKEY_LOCAL_MACHINE\SOFTWARE\Classes.
    EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes", "OnRoot"), "classes");
}

// Deleting SOFTWARE\Classes removes the whole subtree. HKEY_CLASSES_ROOT then acts as an empty
// key: no subkeys and no values, but no error on the root itself.
TEST_F(RegistryTest, AnAliasWhoseKeyIsGoneIsEmptyAndComesBackOnWrite) {
    ASSERT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes"), ERROR_SUCCESS);
    HKEY key = nullptr;
    EXPECT_EQ(Open(HKEY_CLASSES_ROOT, ".rtf", key), ERROR_FILE_NOT_FOUND);
    DWORD size = 0;
    // A null type pointer is accepted.
    EXPECT_EQ(RegQueryValueExA(HKEY_CLASSES_ROOT, "x", nullptr, nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
    // Creating through the alias makes SOFTWARE\Classes again along with .kvx.
    key = Create(HKEY_CLASSES_ROOT, ".kvx");
    RegCloseKey(key);
    EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\.kvx", key), ERROR_SUCCESS);
    RegCloseKey(key);
}

// ---- Deleting keys ----

TEST_F(RegistryTest, DeleteKeyRemovesTheWholeSubtree) {
    // Modes is created first along with its parents, so the later Create on Tools only opens it.
    // Both handles stay open across the delete below.
    HKEY deep = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex\\Tools\\1.0\\Modes");
    ASSERT_EQ(SetText(deep, "Mode", "640x480"), ERROR_SUCCESS);
    HKEY tools = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex\\Tools");
    ASSERT_EQ(SetText(tools, "Path", "C:\\KORVEX"), ERROR_SUCCESS);
    HKEY sibling = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex\\Keep");
    ASSERT_EQ(SetText(sibling, "Kept", "yes"), ERROR_SUCCESS);

    // The delete matches the path in any case and takes 1.0 and Modes with Tools, while the
    // sibling Keep stays.
    ASSERT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "software\\korvex\\TOOLS"), ERROR_SUCCESS);

    HKEY key = nullptr;
    for (const char* gone : {"SOFTWARE\\Korvex\\Tools", "SOFTWARE\\Korvex\\Tools\\1.0",
                             "SOFTWARE\\Korvex\\Tools\\1.0\\Modes"}) {
        SCOPED_TRACE(gone);
        EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, gone, key), ERROR_FILE_NOT_FOUND);
    }
    EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex\\Keep", "Kept"), "yes");
    std::string text = RegistryText();
    // Neither the deleted key names nor their values may stay anywhere in the text.
    EXPECT_EQ(text.find("Tools"), std::string::npos) << text;
    EXPECT_EQ(text.find("640x480"), std::string::npos);

    // Handles on the deleted keys now say so; closing them still works.
    DWORD type = 0;
    std::string data;
    // A handle opened before its key was deleted reports ERROR_KEY_DELETED for reads, writes,
    // opens and creates. The key is not made again.
    EXPECT_EQ(Query(deep, "Mode", type, data), ERROR_KEY_DELETED);
    EXPECT_EQ(SetText(tools, "Path", "again"), ERROR_KEY_DELETED);
    EXPECT_EQ(Open(tools, "1.0", key), ERROR_KEY_DELETED);
    EXPECT_EQ(RegCreateKeyExA(tools, "New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_KEY_DELETED);
    EXPECT_EQ(RegCloseKey(deep), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(tools), ERROR_SUCCESS);

    // An empty subkey deletes the key the handle stands for.
    EXPECT_EQ(RegDeleteKeyA(sibling, ""), ERROR_SUCCESS);
    EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex\\Keep", key), ERROR_FILE_NOT_FOUND);
    // The same handle then reports the key as already deleted.
    EXPECT_EQ(RegDeleteKeyA(sibling, ""), ERROR_KEY_DELETED);
    RegCloseKey(sibling);
}

// Subkeys are listed by index in the order they were made; the name count
// is the buffer's size in characters and comes back without the NUL.
TEST_F(RegistryTest, EnumKeyListsSubkeysByIndex) {
    // The creation order, Zeta, Alpha, Mid, is not alphabetical, so the expected indexes show
    // creation order. Deeper is a grandchild and is not listed.
    for (const char* path :
         {"SOFTWARE\\Korvex\\Zeta", "SOFTWARE\\Korvex\\Alpha\\Deeper", "SOFTWARE\\Korvex\\Mid"})
        RegCloseKey(Create(HKEY_LOCAL_MACHINE, path));
    HKEY korvex = nullptr;
    ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex", korvex, KEY_READ), ERROR_SUCCESS);
    HKEY values_only = nullptr;
    // KEY_QUERY_VALUE carries no right to list subkeys, which the "no right to list" row relies
    // on.
    ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex", values_only, KEY_QUERY_VALUE),
              ERROR_SUCCESS);
    struct Case {
        const char* name;
        HKEY key;
        DWORD index;
        // The size counts the NUL on the way in and leaves it out on the way out. "Alpha" with a
        // size of 6 succeeds and comes back as 5; with a size of 5 the call gives ERROR_MORE_DATA.
        DWORD size; // characters the buffer holds
        LONG result;
        const char* found; // with the count it gives back
    } cases[] = {
        {"first", korvex, 0, 16, ERROR_SUCCESS, "Zeta"},
        {"second", korvex, 1, 16, ERROR_SUCCESS, "Alpha"},
        {"last", korvex, 2, 16, ERROR_SUCCESS, "Mid"},
        {"past the last", korvex, 3, 16, ERROR_NO_MORE_ITEMS, nullptr},
        {"a buffer of the name and its NUL", korvex, 1, 6, ERROR_SUCCESS, "Alpha"},
        {"no room for the NUL", korvex, 1, 5, ERROR_MORE_DATA, nullptr},
        {"no right to list", values_only, 0, 16, ERROR_ACCESS_DENIED, nullptr},
        {"far past the last", HKEY_CURRENT_USER, 99, 16, ERROR_NO_MORE_ITEMS, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char name[16];
        // Filling with 'x' shows whether a failed call wrote anything.
        std::memset(name, 'x', sizeof name);
        DWORD size = c.size;
        // Only a valid pointer for the last-write time; its contents are not checked.
        FILETIME written{1, 1};
        EXPECT_EQ(RegEnumKeyExA(c.key, c.index, name, &size, nullptr, nullptr, nullptr, &written),
                  c.result);
        if (c.found) {
            EXPECT_STREQ(name, c.found);
            EXPECT_EQ(size, std::strlen(c.found));
        } else {
            // A failed call must leave the first byte untouched.
            EXPECT_EQ(name[0], 'x') << "nothing written";
        }
    }
    RegCloseKey(values_only);
    RegCloseKey(korvex);
}

// ---- Access rights ----

TEST_F(RegistryTest, AReadOnlyHandleRefusesChanges) {
    HKEY writer = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex\\Existing");
    ASSERT_EQ(SetText(writer, "Value", "v"), ERROR_SUCCESS);
    RegCloseKey(writer);
    HKEY reader = nullptr;
    ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex", reader, KEY_READ), ERROR_SUCCESS);
    HKEY existing = nullptr;
    ASSERT_EQ(Open(reader, "Existing", existing, KEY_READ), ERROR_SUCCESS);
    // A snapshot of the file before the refused calls. The final comparison shows that none of
    // them wrote, and that the two allowed rows only read.
    const std::string before = RegistryText();
    HKEY out = nullptr;
    DWORD disposition = 0;

    struct Case {
        const char* what;
        std::function<LONG()> call;
        LONG expected;
    } cases[] = {
        {"set a value", [&] { return SetText(existing, "New", "x"); }, ERROR_ACCESS_DENIED},
        {"change a value", [&] { return SetText(existing, "Value", "w"); }, ERROR_ACCESS_DENIED},
        {"delete a value", [&] { return RegDeleteValueA(existing, "Value"); }, ERROR_ACCESS_DENIED},
        {"create a subkey",
         [&] {
             return RegCreateKeyExA(reader, "Brand New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                    &out, &disposition);
         },
         ERROR_ACCESS_DENIED},
        {"create a key two levels down",
         [&] {
             // Refused even though the first part, Existing, is already there, because a new key
             // would still have to be made below it.
             return RegCreateKeyExA(reader, "Existing\\Below", 0, nullptr, 0, KEY_ALL_ACCESS,
                                    nullptr, &out, &disposition);
         },
         ERROR_ACCESS_DENIED},
        {"query a value",
         [&] {
             DWORD size = 0;
             return RegQueryValueExA(existing, "Value", nullptr, nullptr, nullptr, &size);
         },
         ERROR_SUCCESS},
        {"create (open) an existing subkey",
         [&] {
             // With the read-only parent this is only an open, found here in another case, so it
             // succeeds.
             LONG r = RegCreateKeyExA(reader, "existing", 0, nullptr, 0, KEY_READ, nullptr, &out,
                                      &disposition);
             RegCloseKey(out);
             return r;
         },
         ERROR_SUCCESS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), c.expected);
    }
    EXPECT_EQ(RegistryText(), before);

    // A write-only handle cannot read; the predefined keys allow everything.
    HKEY write_only = nullptr;
    ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex\\Existing", write_only, KEY_WRITE),
              ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(write_only, "Value", nullptr, nullptr, nullptr, &size),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(SetText(write_only, "Value", "w"), ERROR_SUCCESS);
    // The predefined root handle allows writes and deletes without any open.
    EXPECT_EQ(SetText(HKEY_LOCAL_MACHINE, "OnTheRoot", "r"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(HKEY_LOCAL_MACHINE, "OnTheRoot"), ERROR_SUCCESS);
    RegCloseKey(write_only);
    RegCloseKey(existing);
    RegCloseKey(reader);
}

// ---- The REGEDIT4 file ----

TEST_F(RegistryTest, EveryValueRoundTripsThroughTheFileText) {
    // 2048 bytes: the text, its NUL, then more NULs. A REG_SZ with anything after its first NUL
    // cannot be written as a quoted string, so its row expects hex(1).
    std::string padded2048 = Lit("Korvex Display Tools");
    padded2048.resize(2048, '\0');
    std::string padded260 = Lit("C:\\KORVEX");
    // Same idea at 260 bytes. The expected line shows the 00 that follows the text.
    padded260.resize(260, '\0');
    std::string ramp;
    // Casting i to char wraps past 255, so the 300 bytes run 0 through 255 and then 0 through 43:
    // long enough to need many wrapped lines.
    for (int i = 0; i < 300; ++i)
        ramp.push_back(static_cast<char>(i));
    // The quoted form is used only for a REG_SZ that ends in its one NUL and holds no line break.
    // "abc" without a NUL, "a\0b\0" and "a\r\nb\0" all go to hex(1). Quotes and backslashes in
    // names and text get a backslash each.
    struct Case {
        const char* name;
        // dword: is used only for REG_DWORD data of exactly 4 bytes, written as the little-endian
        // number: bytes 78 56 34 12 become 12345678. A 2-byte REG_DWORD goes to hex(4).
        DWORD type;
        // REG_BINARY is written as hex:, and every other type as hex(N) with N in hex digits:
        // REG_NONE gives hex(0), type 0x1234 gives hex(1234). Empty data leaves nothing after the
        // colon.
        std::string data;
        const char* line; // the value's first line in the file, or null
    } cases[] = {
        {"Path", REG_SZ, Lit("C:\\Program Files\\Korvex\0"),
         "\"Path\"=\"C:\\\\Program Files\\\\Korvex\"\r\n"},
        {"Quoted", REG_SZ, Lit("say \"hi\"\0"), "\"Quoted\"=\"say \\\"hi\\\"\"\r\n"},
        {"Empty", REG_SZ, Lit("\0"), "\"Empty\"=\"\"\r\n"},
        {"", REG_SZ, Lit("default\0"), "@=\"default\"\r\n"},
        {"name \"with\" \\ marks", REG_SZ, Lit("x\0"),
         "\"name \\\"with\\\" \\\\ marks\"=\"x\"\r\n"},
        {"Padded", REG_SZ, padded2048, "\"Padded\"=hex(1):4b,6f,72,76,65,78,20,44,69,73,70,"},
        {"Padded260", REG_SZ, padded260, "\"Padded260\"=hex(1):43,3a,5c,4b,4f,52,56,45,58,00,"},
        {"NoNul", REG_SZ, "abc", "\"NoNul\"=hex(1):61,62,63\r\n"},
        {"Zero", REG_SZ, "", "\"Zero\"=hex(1):\r\n"},
        {"Inner", REG_SZ, Lit("a\0b\0"), "\"Inner\"=hex(1):61,00,62,00\r\n"},
        {"Lines", REG_SZ, Lit("a\r\nb\0"), "\"Lines\"=hex(1):61,0d,0a,62,00\r\n"},
        {"Expand", REG_EXPAND_SZ, Lit("%windir%\0"),
         "\"Expand\"=hex(2):25,77,69,6e,64,69,72,25,00\r\n"},
        {"Multi", REG_MULTI_SZ, Lit("a\0b\0\0"), "\"Multi\"=hex(7):61,00,62,00,00\r\n"},
        {"Count", REG_DWORD, Lit("\x1f\0\0\0"), "\"Count\"=dword:0000001f\r\n"},
        {"High", REG_DWORD, Lit("\x78\x56\x34\x12"), "\"High\"=dword:12345678\r\n"},
        {"ShortDword", REG_DWORD, Lit("\x01\x02"), "\"ShortDword\"=hex(4):01,02\r\n"},
        {"Ramp", REG_BINARY, ramp, "\"Ramp\"=hex:00,01,02,03,"},
        {"Nothing", REG_BINARY, "", "\"Nothing\"=hex:\r\n"},
        {"None", REG_NONE, Lit("\x05"), "\"None\"=hex(0):05\r\n"},
        {"Odd", 0x1234, Lit("\xff"), "\"Odd\"=hex(1234):ff\r\n"},
    };
    HKEY key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex\\Values");
    // The name is streamed into the failure message so a failing row can be told apart.
    for (const Case& c : cases)
        ASSERT_EQ(Set(key, c.name, c.type, c.data), ERROR_SUCCESS) << c.name;

    const std::string text = RegistryText();
    // rfind with position 0 can match only at the start, so this checks that the text begins with
    // the header and a blank line.
    ASSERT_EQ(text.rfind("REGEDIT4\r\n\r\n", 0), 0u);
    // Long hex data wraps at about 80 columns with a trailing backslash.
    size_t start = 0;
    // Walks the text one CRLF-ended line at a time. Continuation lines start with two spaces, and
    // they and every =hex line must fit in 80 characters.
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        ASSERT_NE(end, std::string::npos) << "every line ends in CRLF";
        std::string line = text.substr(start, end - start);
        if (line.rfind("  ", 0) == 0 || line.find("=hex") != std::string::npos) {
            EXPECT_LE(line.size(), 80u) << line;
        }
        start = end + 2;
    }
    // At 3 characters a byte, Ramp alone needs some 900 characters, so at least one line must end
    // in ",\" followed by a two-space continuation.
    EXPECT_NE(text.find(",\\\r\n  "), std::string::npos);

    // A fresh read of the file (another process's view) gives every value back.
    w95::RegistryTree tree;
    w95::RegistryError error;
    ASSERT_TRUE(w95::load_registry_file(RegistryPath(), tree, error)) << error.describe();
    // Walks from the HKEY_LOCAL_MACHINE hive down the path one name at a time in the tree just
    // loaded from the file.
    const w95::RegistryKey* stored = tree.hive(w95::RegistryHive::LocalMachine)
                                         .find_subkey("SOFTWARE")
                                         ->find_subkey("Korvex")
                                         ->find_subkey("Values");
    ASSERT_NE(stored, nullptr);
    // Writing the same text as a new file forces the calls to read the file again, so the queries
    // below test parsing as well as the tree held before.
    ReplaceRegistry(text); // a new file version: the calls read it again
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.line) {
            EXPECT_NE(text.find(c.line), std::string::npos) << text;
        }
        const w95::RegistryValue* v = stored->find_value(c.name);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->type, c.type);
        EXPECT_EQ(v->data, c.data);
        DWORD type = 0;
        std::string data;
        ASSERT_EQ(Query(key, c.name, type, data), ERROR_SUCCESS);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(data.size(), c.data.size());
        EXPECT_EQ(data, c.data);
    }
    RegCloseKey(key);
}

// Keys are written in the order they were made, so the file has Empty, then B, then A, and values
// in the order they were set (Second before First). A key with no values is still written as its
// header and a blank line.
TEST_F(RegistryTest, WritingKeepsEveryKeyInAStableOrder) {
    HKEY empty = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex\\Empty");
    RegCloseKey(empty);
    HKEY b = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex\\B");
    HKEY a = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex\\A");
    ASSERT_EQ(SetText(a, "Second", "2"), ERROR_SUCCESS);
    ASSERT_EQ(SetText(a, "First", "1"), ERROR_SUCCESS);
    ASSERT_EQ(SetText(b, "Only", "b"), ERROR_SUCCESS);
    std::string text = RegistryText();
    size_t e = text.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvex\\Empty]\r\n\r\n");
    size_t pb = text.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvex\\B]\r\n\"Only\"=\"b\"\r\n");
    size_t pa = text.find(
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvex\\A]\r\n\"Second\"=\"2\"\r\n\"First\"=\"1\"\r\n");
    ASSERT_NE(e, std::string::npos) << text;
    ASSERT_NE(pb, std::string::npos) << text;
    ASSERT_NE(pa, std::string::npos) << text;
    EXPECT_LT(e, pb);
    EXPECT_LT(pb, pa);
    // The machine's first values are all still there.
    EXPECT_NE(text.find("\"Version\"=\"Windows 95\"\r\n"), std::string::npos);
    EXPECT_NE(text.find("\"Startup\"=\"C:\\\\WINDOWS\\\\Start Menu\\\\Programs\\\\StartUp\"\r\n"),
              std::string::npos);
    // Writing the same tree again gives the same text.
    std::string exported;
    w95::RegistryError error;
    // The text is built again from the current tree; matching the file byte for byte shows the
    // output depends only on the tree.
    ASSERT_TRUE(w95::machine_registry_text(exported, error)) << error.describe();
    EXPECT_EQ(exported, text);
    RegCloseKey(a);
    RegCloseKey(b);
}

TEST_F(RegistryTest, ReadsFilesWithAnyLineEnds) {
    // The template mixes forms the reader must take: a lowercase root, a comment line, a hex value
    // continued on a two-space line, spaces around '=', a default value with uppercase hex digits,
    // and keys under both alias roots.
    const char* kTemplate[] = {
        "REGEDIT4",
        "",
        "; written by hand",
        "[hkey_local_machine\\SOFTWARE\\Korvex]",
        "\"Path\"=\"C:\\\\KORVEX\"",
        "\"Blob\"=hex:01,02,\\",
        "  03,04",
        "@ = dword:1F",
        "[HKEY_CLASSES_ROOT\\.kvx]",
        "@=\"kvxfile\"",
        "[HKEY_CURRENT_USER\\Software\\Korvex]",
        "\"User\"=hex(1):41,00",
    };
    struct Case {
        const char* what;
        const char* eol;
        bool final_eol;
    } cases[] = {
        {"CRLF", "\r\n", true},
        {"LF", "\n", true},
        {"CR only", "\r", true},
        {"CRLF, no final line end", "\r\n", false},
        {"LF, no final line end", "\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text;
        // Each case joins the same lines with its own line end. When final_eol is false, only the
        // last line goes without one: 12 lines with 11 separators.
        for (size_t i = 0; i < std::size(kTemplate); ++i) {
            text += kTemplate[i];
            if (c.final_eol || i + 1 < std::size(kTemplate))
                text += c.eol;
        }
        ReplaceRegistry(text);
        EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex", "Path"), "C:\\KORVEX");
        EXPECT_EQ(Text(HKEY_CLASSES_ROOT, ".kvx", ""), "kvxfile");
        // A key written under HKEY_CURRENT_USER in the file is stored under HKEY_USERS\.DEFAULT,
        // and hex(1):41,00 is read as a REG_SZ with its NUL.
        EXPECT_EQ(Text(HKEY_USERS, ".DEFAULT\\Software\\Korvex", "User"), "A");
        HKEY key = nullptr;
        ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex", key), ERROR_SUCCESS);
        DWORD type = 0;
        std::string data;
        ASSERT_EQ(Query(key, "Blob", type, data), ERROR_SUCCESS);
        EXPECT_EQ(data, Lit("\x01\x02\x03\x04"));
        ASSERT_EQ(Query(key, "", type, data), ERROR_SUCCESS);
        EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
        EXPECT_EQ(data, Lit("\x1f\0\0\0"));
        RegCloseKey(key);
    }
}

// The calls notice when the file is replaced, so an old handle sees the new contents, writes on
// top of them, and reports a key that is no longer there as deleted.
TEST_F(RegistryTest, HandlesFollowTheFileWhenAnotherProcessChangesIt) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex");
    ASSERT_EQ(SetText(key, "Stage", "one"), ERROR_SUCCESS);
    std::string text = RegistryText();
    std::string changed = text;
    // 13 is the length of "Stage"="one" with its four quotes: 7 + 1 + 5.
    changed.replace(changed.find("\"Stage\"=\"one\""), 13, "\"Stage\"=\"two\"");
    ReplaceRegistry(changed);
    EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex", "Stage"), "two");
    // Writing through the old handle builds on the new file.
    ASSERT_EQ(SetText(key, "Other", "x"), ERROR_SUCCESS);
    // The new value follows Stage in the same section, so the write started from the replaced file
    // and not from an older copy.
    EXPECT_NE(RegistryText().find("\"Stage\"=\"two\"\r\n\"Other\"=\"x\"\r\n"), std::string::npos);
    // The key gone from the file: the handle says so.
    std::string without = RegistryText();
    size_t at = without.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvex]");
    // Erases from the header to the end of the blank line after the section; the 4 covers the two
    // CRLFs.
    without.erase(at, without.find("\r\n\r\n", at) + 4 - at);
    ReplaceRegistry(without);
    DWORD type = 0;
    std::string data;
    EXPECT_EQ(Query(key, "Stage", type, data), ERROR_KEY_DELETED);
    RegCloseKey(key);
}

TEST_F(RegistryTest, AMissingFileIsAnEmptyRegistryUntilTheFirstWrite) {
    // Deleting the file leaves no registry at all, not even the default keys.
    ASSERT_EQ(unlink(RegistryPath().c_str()), 0);
    HKEY key = nullptr;
    EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, "SOFTWARE", key), ERROR_FILE_NOT_FOUND);
    key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex");
    ASSERT_EQ(SetText(key, "Fresh", "yes"), ERROR_SUCCESS);
    // Only what was created comes back: SOFTWARE as an empty section and the new key with its one
    // value. None of the default values return.
    EXPECT_EQ(RegistryText(), "REGEDIT4\r\n\r\n"
                              "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\r\n"
                              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvex]\r\n"
                              "\"Fresh\"=\"yes\"\r\n\r\n");
    RegCloseKey(key);
}

// ---- A damaged file ----

TEST_F(RegistryTest, ADamagedFileIsReportedAndNeverOverwritten) {
    std::string junk = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\A]\r\n";
    for (int i = 0; i < 64; ++i) // high bytes only: one line
        junk.push_back(static_cast<char>(0x80 | ((i * 97 + 13) & 0x7f)));
    struct Case {
        const char* what;
        std::string text;
        size_t line;
    } cases[] = {
        {"no header", "[HKEY_LOCAL_MACHINE\\A]\r\n", 1},
        {"empty file", "", 1},
        {"bad value data", "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\A]\r\n\"x\"=bogus\r\n", 4},
        {"unknown root", "REGEDIT4\r\n\r\n[HKEY_SOMEWHERE\\A]\r\n", 3},
        {"bad escape", "REGEDIT4\n[HKEY_USERS\\A]\n\n\"x\"=\"C:\\WINDOWS\"\n", 4},
        {"value before any key", "REGEDIT4\r\n\"x\"=\"y\"\r\n", 2},
        {"NUL byte", Lit("REGEDIT4\r\n\r\n[HKEY_USERS\\A]\r\n\"x\"=\"a\0b\"\r\n"), 4},
        {"CR-only line ends", "REGEDIT4\r\r[HKEY_USERS\\A]\r\"x\"=dword:123456789\r", 4},
        {"hex continued past the end", "REGEDIT4\n[HKEY_USERS\\A]\n\"x\"=hex:01,\\", 3},
        {"binary junk", junk, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReplaceRegistry(c.text);
        // Stderr is captured across all six calls, which together must print exactly one line. The
        // message names the file and the line.
        testing::internal::CaptureStderr();
        HKEY key = nullptr;
        DWORD disposition = 0;
        DWORD size = 0;
        // Every call, on any root and alias, gets ERROR_BADDB while the file cannot be read.
        EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, "SOFTWARE", key), ERROR_BADDB);
        EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex", 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, &disposition),
                  ERROR_BADDB);
        EXPECT_EQ(SetText(HKEY_LOCAL_MACHINE, "x", "y"), ERROR_BADDB);
        EXPECT_EQ(RegQueryValueExA(HKEY_CURRENT_USER, "x", nullptr, nullptr, nullptr, &size),
                  ERROR_BADDB);
        EXPECT_EQ(RegDeleteValueA(HKEY_USERS, "x"), ERROR_BADDB);
        EXPECT_EQ(RegDeleteKeyA(HKEY_USERS, "A"), ERROR_BADDB);
        std::string messages = testing::internal::GetCapturedStderr();
        std::string expected = "w95: " + RegistryPath() + " line " + std::to_string(c.line) + ": ";
        EXPECT_EQ(messages.rfind(expected, 0), 0u) << messages;
        EXPECT_EQ(messages.find('\n'), messages.size() - 1) << "one message: " << messages;
        // The calls that would write must leave the damaged file exactly as it was.
        EXPECT_EQ(RegistryText(), c.text); // byte for byte
    }
    // Once the file is repaired, the calls work again.
    ReplaceRegistry("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n");
    HKEY key = nullptr;
    EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, "SOFTWARE", key), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST(RegistryTextTest, BadInputIsRefusedOrReadWithoutHarm) {
    // A fixed seed gives the same junk on every run, so a failure can be repeated.
    std::mt19937 random(1995);
    std::string junk;
    for (int i = 0; i < 20000; ++i)
        junk.push_back(static_cast<char>(random()));
    std::string long_value =
        "REGEDIT4\n[HKEY_LOCAL_MACHINE\\K]\n\"Long\"=\"" + std::string(100000, 'x') + "\"\n";
    std::string long_junk = "REGEDIT4\n\n" + std::string(100000, 'y') + "\n";
    std::string long_key = "REGEDIT4\n[HKEY_LOCAL_MACHINE";
    for (int i = 0; i < 50000; ++i)
        long_key += "\\k";
    long_key += "]\n";
    struct Case {
        const char* what;
        std::string text;
        bool parses;
        // 0 means any line from 1 up is accepted, for inputs where the first failing line is not
        // fixed.
        size_t error_line;
    } cases[] = {
        {"random bytes", junk, false, 0},
        {"random bytes after a header", "REGEDIT4\r\n" + junk, false, 0},
        {"a 100,000-character value", long_value, true, 0},
        {"a 100,000-character junk line", long_junk, false, 3},
        {"a key 50,000 levels deep", long_key, false, 2},
        {"no final line end", "REGEDIT4\r\n[HKEY_USERS\\A]\r\n\"x\"=dword:00000001", true, 0},
        {"CR-only", "REGEDIT4\r[HKEY_USERS\\A]\r\"x\"=\"y\"\r", true, 0},
        {"only the header", "REGEDIT4", true, 0},
        {"a NUL in the header", Lit("REGE\0DIT4\r\n"), false, 1},
        {"a lone bracket", "REGEDIT4\n[\n", false, 2},
        {"empty key name", "REGEDIT4\n[HKEY_USERS\\\\A]\n", false, 2},
        {"unterminated string", "REGEDIT4\n[HKEY_USERS\\A]\n\"x\"=\"abc\n", false, 3},
        {"text after a string", "REGEDIT4\n[HKEY_USERS\\A]\n\"x\"=\"abc\" junk\n", false, 3},
        {"three hex digits", "REGEDIT4\n[HKEY_USERS\\A]\n\"x\"=hex:123\n", false, 3},
        {"trailing comma", "REGEDIT4\n[HKEY_USERS\\A]\n\"x\"=hex:12,\n", false, 3},
        {"bad hex type", "REGEDIT4\n[HKEY_USERS\\A]\n\"x\"=hex(zz):00\n", false, 3},
        {"dword too long", "REGEDIT4\n[HKEY_USERS\\A]\n\"x\"=dword:000000001\n", false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w95::RegistryTree tree;
        w95::RegistryError error;
        // Parses the text directly, with no machine or file, so only the text reader and writer
        // are under test.
        bool ok = w95::parse_regedit4(c.text, tree, error);
        EXPECT_EQ(ok, c.parses) << error.describe();
        if (!ok) {
            EXPECT_FALSE(error.message.empty());
            if (c.error_line) {
                EXPECT_EQ(error.line, c.error_line) << error.describe();
            } else {
                EXPECT_GE(error.line, 1u);
            }
            continue;
        }
        // What parses writes back to text that parses to the same tree.
        w95::RegistryTree again;
        // Anything that parses must be written back as text that parses to an equal tree.
        ASSERT_TRUE(w95::parse_regedit4(w95::write_regedit4(tree), again, error))
            << error.describe();
        EXPECT_TRUE(again == tree);
    }
}

// ---- Files named by path, and the views for the w95 tool ----

TEST_F(RegistryTest, ExplicitFilesReportTheirPathAndLine) {
    // The copy is kept outside the machine directory, so loading it touches nothing of the
    // machine.
    std::string path = Scratch("other") + "/copy.reg";
    WriteHost(path, "REGEDIT4\n\n[HKEY_USERS\\A]\n\"x\"=dword:zz\n");
    w95::RegistryTree tree;
    w95::RegistryError error;
    EXPECT_FALSE(w95::load_registry_file(path, tree, error));
    EXPECT_EQ(error.path, path);
    EXPECT_EQ(error.line, 4u);
    EXPECT_EQ(error.describe().rfind(path + " line 4: ", 0), 0u) << error.describe();

    EXPECT_FALSE(w95::load_registry_file(path + ".missing", tree, error));
    EXPECT_EQ(error.line, 0u);
    EXPECT_NE(error.describe().find(path + ".missing: "), std::string::npos);

    // The machine's own registry is untouched by either.
    HKEY key = nullptr;
    EXPECT_EQ(Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft", key), ERROR_SUCCESS);
    RegCloseKey(key);
}

// Each report line holds the key path, then one line per value indented four spaces: name, type
// name and data, each separated by four spaces. REG_SZ stops at its first NUL, DWORD shows hex and
// decimal, the inner NULs of REG_MULTI_SZ show as \0, the empty name shows as (Default), and
// binary shows as spaced hex pairs.
TEST_F(RegistryTest, TheReportShowsTextsCutAtTheirFirstNul) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Korvex\\Report");
    std::string padded = Lit("Korvex");
    padded.resize(2048, '\0');
    ASSERT_EQ(Set(key, "Padded", REG_SZ, padded), ERROR_SUCCESS);
    ASSERT_EQ(Set(key, "Count", REG_DWORD, Lit("\x1f\0\0\0")), ERROR_SUCCESS);
    ASSERT_EQ(Set(key, "List", REG_MULTI_SZ, Lit("a\0b\0\0")), ERROR_SUCCESS);
    ASSERT_EQ(Set(key, "", REG_BINARY, Lit("\x01\xab")), ERROR_SUCCESS);
    std::string report;
    w95::RegistryError error;
    ASSERT_TRUE(w95::machine_registry_report(report, error)) << error.describe();
    EXPECT_NE(report.find("HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvex\\Report\n"
                          "    Padded    REG_SZ    Korvex\n"
                          "    Count    REG_DWORD    0x0000001f (31)\n"
                          "    List    REG_MULTI_SZ    a\\0b\n"
                          "    (Default)    REG_BINARY    01 ab\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("    Version    REG_SZ    Windows 95\n"), std::string::npos);
    RegCloseKey(key);
}

// ---- Two processes at once ----

TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNoWrite) {
    // Two forked children each set 120 values with names of their own. Every value must survive,
    // so no write may be lost when the two processes write at the same time.
    const int kProcesses = 2;
    const int kWrites = 120;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        // The child leaves through _exit, so it skips atexit handlers and the test framework's
        // teardown, and reports only through its exit status: 10 if the create failed, 1 if any
        // set failed.
        if (pid == 0) {
            int failures = 0;
            HKEY key = nullptr;
            if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Race", 0, nullptr, 0, KEY_ALL_ACCESS,
                                nullptr, &key, nullptr) != ERROR_SUCCESS)
                _exit(10);
            for (int i = 0; i < kWrites; ++i) {
                std::string name = "p" + std::to_string(p) + "_" + std::to_string(i);
                // Each name gets its own number, e.g. p = 1, i = 7 gives 1007.
                DWORD value = static_cast<DWORD>(p * 1000 + i);
                // The 4 bytes of value are passed in host byte order; the check below builds the
                // expected bytes the same way.
                if (RegSetValueExA(key, name.c_str(), 0, REG_DWORD,
                                   reinterpret_cast<const BYTE*>(&value), 4) != ERROR_SUCCESS)
                    ++failures;
            }
            _exit(failures ? 1 : 0);
        }
        children.push_back(pid);
    }
    // Each child must exit normally with status 0, meaning every one of its calls succeeded.
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    HKEY key = nullptr;
    ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Race", key, KEY_READ), ERROR_SUCCESS);
    int missing = 0;
    for (int p = 0; p < kProcesses; ++p) {
        for (int i = 0; i < kWrites; ++i) {
            std::string name = "p" + std::to_string(p) + "_" + std::to_string(i);
            DWORD type = 0;
            std::string data;
            if (Query(key, name.c_str(), type, data) != ERROR_SUCCESS) {
                ++missing;
                continue;
            }
            DWORD expected = static_cast<DWORD>(p * 1000 + i);
            EXPECT_EQ(data, std::string(reinterpret_cast<const char*>(&expected), 4)) << name;
        }
    }
    // All 240 names must be present.
    EXPECT_EQ(missing, 0);
    RegCloseKey(key);
}

// ---- The file's temporaries ----

// What the machine directory holds besides the machine's own files.
std::vector<std::string> Leftovers(const std::string& machine) {
    std::vector<std::string> names;
    // Any entry other than the five expected names counts as a leftover.
    for (const auto& entry : std::filesystem::directory_iterator(machine)) {
        std::string name = entry.path().filename().string();
        if (name != "machine.ini" && name != "registry.reg" && name != "registry.reg.lock" &&
            name != "drive_c" && name != "state")
            names.push_back(name);
    }
    return names;
}

// Symbolic links are planted at both temporary names the write might use, with and without the
// pid, pointing at a file outside the machine. A write must go through neither.
TEST_F(RegistryTest, ALinkWhereATemporaryWouldGoIsNeverWrittenThrough) {
    std::string outside = Scratch("outside") + "/victim.txt";
    WriteHost(outside, "host file\n");
    // getpid here is the test process, the same one that makes the writes below.
    for (const std::string& name :
         {RegistryPath() + ".tmp" + std::to_string(getpid()), RegistryPath() + ".tmp"})
        ASSERT_EQ(symlink(outside.c_str(), name.c_str()), 0) << name;
    HKEY key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Planted");
    EXPECT_EQ(SetText(key, "v", "x"), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(ReadHost(outside), "host file\n");
    struct stat st;
    // lstat does not follow a link, so S_ISREG shows registry.reg itself is a plain file and not a
    // link.
    ASSERT_EQ(lstat(RegistryPath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_NE(RegistryText().find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Planted]"), std::string::npos);
}

// In each of 50 rounds a child writes without end and is killed by SIGKILL, which cannot be
// caught, at a random moment, so writes stop at any point.
TEST_F(RegistryTest, WritersKilledMidwayLeaveAWholeFileAndNoLeftovers) {
    HKEY first = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Killed");
    ASSERT_EQ(SetText(first, "v0", "start"), ERROR_SUCCESS);
    RegCloseKey(first);
    std::mt19937 rng(1995);
    for (int round = 0; round < 50; ++round) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            HKEY key = nullptr;
            if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Killed", 0, nullptr, 0,
                                KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
                _exit(10);
            // The names cycle v0 to v4. The data is 1 to 2000 'x' characters, and the size passed
            // counts the NUL as well.
            for (unsigned i = 0;; ++i) {
                std::string name = "v" + std::to_string(i % 5);
                std::string data(1 + i % 2000, 'x');
                RegSetValueExA(key, name.c_str(), 0, REG_SZ,
                               reinterpret_cast<const BYTE*>(data.c_str()),
                               static_cast<DWORD>(data.size() + 1));
            }
        }
        // usleep takes microseconds: a delay from 500 up to 15,499 before the kill.
        usleep(500 + rng() % 15000);
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
    }
    // The file parses: every value the children wrote reads back whole.
    HKEY key = nullptr;
    ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Killed", key, KEY_ALL_ACCESS), ERROR_SUCCESS);
    EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "Version"),
              "Windows 95");
    for (const char* name : {"v0", "v1", "v2", "v3", "v4"}) {
        std::string text = Text(HKEY_LOCAL_MACHINE, "SOFTWARE\\Killed", name);
        // Each value must be the first "start", missing ("<error 2>") or all 'x', never a
        // part-written value.
        if (text != "start" && text != "<error 2>") {
            EXPECT_EQ(text.find_first_not_of('x'), std::string::npos) << name << ": " << text;
        }
    }
    // The next write clears what the killed writers left.
    EXPECT_EQ(SetText(key, "after", "1"), ERROR_SUCCESS);
    RegCloseKey(key);
    // After the next write, only the machine's own files and the lock file are left.
    EXPECT_EQ(Leftovers(machine_), std::vector<std::string>{});
}

} // namespace
