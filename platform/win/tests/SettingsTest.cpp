/*
 * Drives a registry and WIN.INI emulation on a POSIX host through its Win32-style calls and checks
 * what it answers, what it keeps in memory and what reaches its one settings file. The usual path
 * is to create a key, set values, close the handle, call DropSettingsCache so that the next call
 * reads the file again, and compare. The settings path, the loaded tree and the write faults are
 * state shared by the tests of a process, so the fixture sets up a scratch file before a test and
 * resets the path and the faults after it. Dropping the cache also ends open handles, so a key has
 * to be opened again after it.
 */
#include "platform/win/Settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace lc::win {
namespace {

using Bytes = std::vector<BYTE>;

// Takes the length from the view, so a NUL is kept only where the view counts it: BytesOf("abc")
// gives 3 bytes without a terminator, while string_view("default\0", 8) gives 8 with it.
Bytes BytesOf(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string, the
// same answer as an empty file.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Replaces the whole content and closes the file on return, so a read that follows sees it. The
// folder must exist already; a failed open or write is not reported.
void WriteFile(const std::filesystem::path& path, std::string_view text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Each test has its own settings file in a scratch folder; the default path comes back after.
class SettingsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs that run at the same time out of each other's
        // folders.
        m_folder = std::filesystem::temp_directory_path() /
                   ("lc-settings-test-" + std::to_string(getpid()));
        // An earlier run with the same process id may have ended before its TearDown; its files
        // would change what the first test reads.
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        // The inner folder is not created here, so the first save of a test has to make it.
        m_file = m_folder / "lc65k" / "settings";
        // Tests start without a DropSettingsCache of their own, so they count on the new path to
        // put aside what the previous test had loaded.
        SetSettingsPath(m_file.string());
    }

    void TearDown() override
    {
        // An ASSERT that fails between Arm and Disarm leaves the test early; without this the
        // armed fault would hit the next test.
        SettingsWriteFaults().Disarm();
        SetSettingsPath("");
        std::filesystem::remove_all(m_folder);
    }

    // Makes the missing keys along `path` too, so a three-part path works on an empty tree. `root`
    // may be a predefined root or an open key, and the caller closes the handle returned.
    static HKEY Create(HKEY root, const char* path, DWORD options = REG_OPTION_NON_VOLATILE)
    {
        HKEY key = kNullHandle;
        // ASSERT needs a function that returns void, so a failure is recorded here and the test
        // goes on with whatever handle it has.
        EXPECT_EQ(RegCreateKeyExA(root, path, 0, nullptr, options, KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS)
            << path;
        return key;
    }

    // Hands the error code back instead of checking it, because several tests expect the open to
    // fail.
    static LONG Open(HKEY root, const char* path, HKEY* key, DWORD access = KEY_ALL_ACCESS)
    {
        return RegOpenKeyExA(root, path, 0, access, key);
    }

    // Passes exactly the bytes given and adds no terminator. An empty vector goes in as size 0,
    // where data() may be null.
    static LONG Set(HKEY key, const char* name, DWORD type, const Bytes& data)
    {
        return RegSetValueExA(key, name, 0, type, data.data(), static_cast<DWORD>(data.size()));
    }

    // Asks twice: with a null buffer for the size, then with a buffer of that size for the data.
    // If the first call fails, its error is returned and `data` keeps what it held.
    static LONG Query(HKEY key, const char* name, DWORD* type, Bytes* data)
    {
        DWORD size = 0;
        if (LONG err = RegQueryValueExA(key, name, nullptr, type, nullptr, &size);
            err != ERROR_SUCCESS)
            return err;
        // The filler makes bytes that the second call leaves unwritten stand out; zeros could pass
        // for a terminator or for the high bytes of a small number.
        data->assign(size, 0xCD);
        return RegQueryValueExA(key, name, nullptr, type, data->data(), &size);
    }

    // The data of value `name` of the key at `path`; empty, with the failure recorded, when
    // the key or the value is missing.
    static Bytes ValueAt(HKEY root, const char* path, const char* name)
    {
        HKEY key = kNullHandle;
        Bytes data;
        DWORD type = 0;
        EXPECT_EQ(Open(root, path, &key), ERROR_SUCCESS) << path;
        EXPECT_EQ(Query(key, name, &type, &data), ERROR_SUCCESS) << name;
        EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
        return data;
    }

    // The names in the settings file's folder: the settings file, and whatever a write left.
    std::vector<std::string> FilesBesideTheSettings() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_file.parent_path()))
            names.push_back(entry.path().filename().string());
        // A directory iterator gives its entries in no set order, so they are sorted before tests
        // compare the list.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Counts the index up from 0 until ERROR_NO_MORE_ITEMS, which gives the names in the order of
    // the enumeration itself. Nothing is sorted here, since the order is part of what is tested.
    static std::vector<std::string> ValueNames(HKEY key)
    {
        std::vector<std::string> names;
        for (DWORD i = 0;; ++i) {
            char name[256];
            // Goes in as the room in the buffer and comes out as the name's length without its
            // NUL, so it is set afresh for each index.
            DWORD nameSize = sizeof name;
            const LONG err = RegEnumValueA(key, i, name, &nameSize, nullptr, nullptr, nullptr,
                                           nullptr);
            if (err == ERROR_NO_MORE_ITEMS)
                return names;
            EXPECT_EQ(err, ERROR_SUCCESS);
            names.emplace_back(name, nameSize);
        }
    }

    // Walks like ValueNames but over the keys directly below `key`; deeper ones are not listed.
    static std::vector<std::string> SubkeyNames(HKEY key)
    {
        std::vector<std::string> names;
        for (DWORD i = 0;; ++i) {
            char name[256];
            DWORD nameSize = sizeof name;
            const LONG err =
                RegEnumKeyExA(key, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr);
            if (err == ERROR_NO_MORE_ITEMS)
                return names;
            EXPECT_EQ(err, ERROR_SUCCESS);
            names.emplace_back(name, nameSize);
        }
    }

    std::filesystem::path m_folder;
    std::filesystem::path m_file;
};

constexpr char kProgramKey[] = "software\\velmo\\Leafcraft65";

// One value to store and read back. The cases share one key, so their names must differ even when
// ASCII case is ignored, or a later case would overwrite an earlier one.
struct ValueCase {
    const char* name;
    DWORD type;
    Bytes data;
    const char* what;
};

// Views with an explicit length carry the NULs inside and at the end of the texts: "one\0two
// words\0\0" is 3 + 1 + 9 + 1 + 1 = 15 bytes.
std::vector<ValueCase> ValueCases()
{
    Bytes allBytes;
    // Counts in an int, since a BYTE counter would wrap from 255 to 0 and the loop would not end.
    for (int i = 0; i < 256; ++i)
        allBytes.push_back(static_cast<BYTE>(i));
    // Some data does not fit its type, such as a dword of three bytes or a text without its NUL.
    // These too must come back byte for byte, neither padded nor completed.
    return {
        {"LC65DBCSLangDir", REG_SZ, BytesOf(std::string_view("usenglsh\0", 9)), "text"},
        {"", REG_SZ, BytesOf(std::string_view("default\0", 8)), "the default value"},
        {"NoTerminator", REG_SZ, BytesOf("abc"), "text without its NUL"},
        {"InnerNul", REG_SZ, BytesOf(std::string_view("a\0b\0", 4)), "text with a NUL inside"},
        {"EmptyText", REG_SZ, Bytes{0}, "empty text"},
        {"Korean", REG_SZ, Bytes{0xC7, 0xD1, 0xB1, 0xDB, '"', '\\', '\n', 0}, "code-page bytes"},
        {"Expand", REG_EXPAND_SZ, BytesOf(std::string_view("%HOME%/x\0", 9)), "expand_sz"},
        {"Blob", REG_BINARY, allBytes, "every byte value"},
        {"EmptyBlob", REG_BINARY, Bytes{}, "no bytes"},
        {"Count", REG_DWORD, Bytes{0x78, 0x56, 0x34, 0x12}, "dword"},
        {"MaxDword", REG_DWORD, Bytes{0xFF, 0xFF, 0xFF, 0xFF}, "largest dword"},
        {"ShortDword", REG_DWORD, Bytes{1, 2, 3}, "dword of three bytes"},
        {"BigEndian", REG_DWORD_BIG_ENDIAN, Bytes{0, 0, 0, 1}, "dword_be"},
        {"List", REG_MULTI_SZ, BytesOf(std::string_view("one\0two words\0\0", 15)), "multi_sz"},
        {"EmptyList", REG_MULTI_SZ, Bytes{0}, "multi_sz with no texts"},
        {"OddList", REG_MULTI_SZ, BytesOf(std::string_view("a\0\0b\0\0", 6)),
         "multi_sz with an empty text inside"},
        {"Quad", REG_QWORD, Bytes{1, 2, 3, 4, 5, 6, 7, 8}, "qword"},
        {"Custom", 0x12345, Bytes{9, 8}, "a type without a name"},
        {"odd \"name\" \\ with\ttab \xB0\xA1", REG_SZ, Bytes{'x', 0}, "a name to escape"},
    };
}

// Stores every case under one key before the reread, so a value written badly would also upset the
// lines of its neighbours in the file.
TEST_F(SettingsTest, EveryValueTypeSurvivesAWriteAndAReread)
{
    const std::vector<ValueCase> cases = ValueCases();
    HKEY key = Create(HKEY_CURRENT_USER, kProgramKey);
    for (const ValueCase& c : cases)
        ASSERT_EQ(Set(key, c.name, c.type, c.data), ERROR_SUCCESS) << c.what;
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    DropSettingsCache();   // as a new process would start
    ASSERT_EQ(GetSettingsStatus(), kNoErr);
    ASSERT_EQ(Open(HKEY_CURRENT_USER, kProgramKey, &key), ERROR_SUCCESS);
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.what);
        DWORD type = 0;
        Bytes data;
        ASSERT_EQ(Query(key, c.name, &type, &data), ERROR_SUCCESS);
        // The type is checked apart from the data, because a text and a blob may hold the same
        // bytes.
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(data, c.data);
    }
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // The file stays readable for the common types.
    const std::string text = ReadFile(m_file);
    // A text that ends in one NUL is written in quotes without it, and the reader puts the NUL
    // back: the 9 bytes stored show as 8 letters.
    EXPECT_NE(text.find("v \"LC65DBCSLangDir\" sz \"usenglsh\"\n"), std::string::npos) << text;
    // The lowest byte comes first: 78 56 34 12 is 0x12345678, which is 305419896 in decimal.
    EXPECT_NE(text.find("v \"Count\" dword 305419896\n"), std::string::npos) << text;
    // A list is written as one quoted text per entry, with its separating and closing NULs left
    // out.
    EXPECT_NE(text.find("v \"List\" multi_sz \"one\" \"two words\"\n"), std::string::npos);
}

TEST_F(SettingsTest, EnumerationKeepsTheOrderOfCreationAcrossARereadAndMissesNothing)
{
    HKEY key = Create(HKEY_LOCAL_MACHINE, kProgramKey);
    // The names are not in alphabetical order, so a store that sorted them would fail the
    // comparison.
    for (const char* name : {"zeta", "alpha", "mid"})
        ASSERT_EQ(Set(key, name, REG_DWORD, Bytes{1, 0, 0, 0}), ERROR_SUCCESS);
    // Replaces the data in place: the value keeps its second position and its first spelling, and
    // the list stays three names long.
    ASSERT_EQ(Set(key, "ALPHA", REG_DWORD, Bytes{2, 0, 0, 0}), ERROR_SUCCESS);   // same value
    // The handle is closed at once; the key stays without it.
    for (const char* sub : {"Korean", "English", "French"})
        ASSERT_EQ(RegCloseKey(Create(key, sub)), ERROR_SUCCESS);
    const std::vector<std::string> values = {"zeta", "alpha", "mid"};
    const std::vector<std::string> subkeys = {"Korean", "English", "French"};
    EXPECT_EQ(ValueNames(key), values);
    EXPECT_EQ(SubkeyNames(key), subkeys);
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    DropSettingsCache();
    ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, kProgramKey, &key), ERROR_SUCCESS);
    EXPECT_EQ(ValueNames(key), values);
    EXPECT_EQ(SubkeyNames(key), subkeys);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // The reread value holds the 2 set under the other spelling, so the overwrite reached the file
    // as well as memory.
    EXPECT_EQ(ValueAt(HKEY_LOCAL_MACHINE, kProgramKey, "alpha"), (Bytes{2, 0, 0, 0}));
}

TEST_F(SettingsTest, NamesFoldAsciiCaseButNotTrailBytes)
{
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Velmo");
    ASSERT_EQ(Set(key, "NetVelmoDirectory", REG_SZ, Bytes{'n', 0}), ERROR_SUCCESS);
    // 0xB0 0x61 and 0xB0 0x41 are two different double-byte characters.
    ASSERT_EQ(Set(key, "\xB0\x61", REG_SZ, Bytes{'1', 0}), ERROR_SUCCESS);
    // The second byte equals 'A' and differs from 'a' only in case. Folding it on its own would
    // make this call overwrite the value set just before.
    ASSERT_EQ(Set(key, "\xB0\x41", REG_SZ, Bytes{'2', 0}), ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    // Key paths ignore ASCII case as value names do, so this opens the key created as
    // Software\Velmo.
    ASSERT_EQ(Open(HKEY_CURRENT_USER, "SOFTWARE\\velmo", &key), ERROR_SUCCESS);
    DWORD type = 0;
    Bytes data;
    EXPECT_EQ(Query(key, "NETVELMODIRECTORY", &type, &data), ERROR_SUCCESS);
    // Three names show that the two double-byte names stayed apart; folded together they would
    // leave two.
    EXPECT_EQ(ValueNames(key), (std::vector<std::string>{"NetVelmoDirectory", "\xB0\x61",
                                                         "\xB0\x41"}));
    ASSERT_EQ(Query(key, "\xB0\x41", &type, &data), ERROR_SUCCESS);
    EXPECT_EQ(data, (Bytes{'2', 0}));
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // The first spelling is kept, and opening by another one added no second key.
    EXPECT_EQ(SubkeyNames(HKEY_CURRENT_USER), (std::vector<std::string>{"Software"}));
}

TEST_F(SettingsTest, AKeyWithSubkeysIsNotDeletedAndADeletedKeyRefusesItsHandles)
{
    HKEY leaf = Create(HKEY_CURRENT_USER, "software\\velmo\\leaf");
    HKEY velmo = kNullHandle;
    ASSERT_EQ(Open(HKEY_CURRENT_USER, "software\\velmo", &velmo), ERROR_SUCCESS);
    // Four refusals with their own reasons: the key still has `leaf` below it, the path names
    // nothing, an empty path means the root itself, and a doubled backslash leaves an empty name
    // between two keys.
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "software\\velmo"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "software\\nothing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "software\\\\velmo"), ERROR_INVALID_PARAMETER);

    // Deletes relative to an open key and in another case. The handle `leaf` is still open, which
    // does not hold the deletion back.
    ASSERT_EQ(RegDeleteKeyA(velmo, "LEAF"), ERROR_SUCCESS);
    // The handle is still known but its key is gone, hence a different error from the one for a
    // closed handle.
    EXPECT_EQ(Set(leaf, "x", REG_SZ, Bytes{0}), ERROR_KEY_DELETED);
    EXPECT_EQ(RegCloseKey(leaf), ERROR_SUCCESS);   // closing a deleted key's handle is fine
    // The same call was denied above; it succeeds now that the last subkey is gone.
    ASSERT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "software\\velmo"), ERROR_SUCCESS);
    // A new key of the same name is not the deleted one.
    HKEY again = Create(HKEY_CURRENT_USER, "software\\velmo");
    // A handle belongs to the key it was opened on and not to the path, so `velmo` does not come
    // to life again with the new key.
    EXPECT_EQ(Set(velmo, "x", REG_SZ, Bytes{0}), ERROR_KEY_DELETED);
    EXPECT_EQ(RegCloseKey(again), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(velmo), ERROR_SUCCESS);

    DropSettingsCache();
    HKEY key = kNullHandle;
    // After the reread the deletion of `leaf` holds, and the second `velmo` was saved without the
    // child of the first.
    EXPECT_EQ(Open(HKEY_CURRENT_USER, "software\\velmo\\leaf", &key), ERROR_FILE_NOT_FOUND);
    // A failed open leaves the null handle in place, so a caller has nothing to close.
    EXPECT_EQ(key, kNullHandle);
    ASSERT_EQ(Open(HKEY_CURRENT_USER, "software\\velmo", &key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(SettingsTest, StaleUnknownAndUnderprivilegedHandlesAreRefused)
{
    HKEY key = Create(HKEY_CURRENT_USER, kProgramKey);
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // A handle can be closed once; after that its number is refused for closing as for writing.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(Set(key, "x", REG_SZ, Bytes{0}), ERROR_INVALID_HANDLE);
    EXPECT_EQ(Set(12345, "x", REG_SZ, Bytes{0}), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);   // roots stay open

    HKEY reader = kNullHandle;
    ASSERT_EQ(Open(HKEY_CURRENT_USER, kProgramKey, &reader, KEY_READ), ERROR_SUCCESS);
    EXPECT_EQ(Set(reader, "x", REG_SZ, Bytes{0}), ERROR_ACCESS_DENIED);
    // No value "x" exists, yet the answer is access denied and not file not found: the rights of
    // the handle are checked before the value is looked up.
    EXPECT_EQ(RegDeleteValueA(reader, "x"), ERROR_ACCESS_DENIED);
    HKEY sub = kNullHandle;
    // KEY_READ does not allow new subkeys either, even though full access is asked for the new
    // key.
    EXPECT_EQ(RegCreateKeyExA(reader, "sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub,
                              nullptr),
              ERROR_ACCESS_DENIED);
    DropSettingsCache();   // a new process: old handles mean nothing
    // The handle was still open before the drop, so it is the drop that made it invalid.
    EXPECT_EQ(RegCloseKey(reader), ERROR_INVALID_HANDLE);
}

TEST_F(SettingsTest, BuffersTooSmallAnswerMoreDataWithTheSizeNeeded)
{
    HKEY key = Create(HKEY_CURRENT_USER, kProgramKey);
    const Bytes text = BytesOf(std::string_view("usenglsh\0", 9));
    ASSERT_EQ(Set(key, "LC65DBCSLangDir", REG_SZ, text), ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(Create(key, "Language")), ERROR_SUCCESS);

    // Four bytes for a value of nine. The known content shows whether a refused call writes a part
    // of the data.
    BYTE buffer[4] = {1, 2, 3, 4};
    DWORD size = sizeof buffer;
    DWORD type = 0;
    EXPECT_EQ(RegQueryValueExA(key, "LC65DBCSLangDir", nullptr, &type, buffer, &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 9u);
    EXPECT_EQ(buffer[0], 1);   // untouched
    EXPECT_EQ(RegQueryValueExA(key, "missing", nullptr, &type, buffer, &size),
              ERROR_FILE_NOT_FOUND);

    char name[4];
    DWORD nameSize = sizeof name;
    DWORD dataSize = 100;
    BYTE data[100];
    // Here the name is what does not fit: it has 15 characters and the buffer holds 4. The room
    // for the data is ample, so the error can come from the name alone.
    EXPECT_EQ(RegEnumValueA(key, 0, name, &nameSize, nullptr, &type, data, &dataSize),
              ERROR_MORE_DATA);
    EXPECT_EQ(nameSize, 15u);   // without its NUL
    // Exactly 15 characters and the NUL, the smallest buffer that takes this name.
    char wide[16];
    nameSize = sizeof wide;
    // Now the name fits and the data does not, so the size needed comes back in `dataSize`.
    dataSize = 3;
    EXPECT_EQ(RegEnumValueA(key, 0, wide, &nameSize, nullptr, &type, data, &dataSize),
              ERROR_MORE_DATA);
    EXPECT_EQ(dataSize, 9u);
    nameSize = 15;   // room for the name but not its NUL
    EXPECT_EQ(RegEnumValueA(key, 0, wide, &nameSize, nullptr, nullptr, nullptr, nullptr),
              ERROR_MORE_DATA);
    // The calls above changed both sizes, so they are set back to the real room before the call
    // that should succeed.
    nameSize = sizeof wide;
    dataSize = sizeof data;
    ASSERT_EQ(RegEnumValueA(key, 0, wide, &nameSize, nullptr, &type, data, &dataSize),
              ERROR_SUCCESS);
    EXPECT_STREQ(wide, "LC65DBCSLangDir");
    EXPECT_EQ(nameSize, 15u);
    EXPECT_EQ(dataSize, 9u);
    // The key has one value and one subkey. Index 1 is past the values, and the subkey does not
    // count among them.
    EXPECT_EQ(RegEnumValueA(key, 1, wide, &nameSize, nullptr, &type, data, &dataSize),
              ERROR_NO_MORE_ITEMS);

    nameSize = 8;   // "Language" needs 9 with its NUL
    EXPECT_EQ(RegEnumKeyExA(key, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr),
              ERROR_MORE_DATA);
    EXPECT_EQ(nameSize, 8u);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

// The start-up copy of the machine's settings: a volatile user key lives for the run only.
TEST_F(SettingsTest, VolatileKeysAreNeverWritten)
{
    // This key is lasting, so its value is in the file when the snapshot below is taken.
    HKEY machine = Create(HKEY_LOCAL_MACHINE, kProgramKey);
    ASSERT_EQ(Set(machine, "NetVelmoDirectory", REG_SZ, BytesOf(std::string_view("none\0", 5))),
              ERROR_SUCCESS);
    // Taken after the last lasting change and before the first volatile one, so that any
    // difference later comes from the volatile keys.
    const std::string before = ReadFile(m_file);

    HKEY user = kNullHandle;
    DWORD disposition = 0;
    // Called directly because Create does not hand out the disposition, which tells a new key from
    // one that was opened.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kProgramKey, 0, nullptr, REG_OPTION_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &user, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    char name[300];
    BYTE data[300];
    // Copies value by value under a running index. The three outputs are declared inside the loop
    // because each call overwrites them.
    for (DWORD i = 0;; ++i) {
        DWORD nameSize = sizeof name, dataSize = sizeof data, type = 0;
        const LONG err = RegEnumValueA(machine, i, name, &nameSize, nullptr, &type, data,
                                       &dataSize);
        if (err == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(err, ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(user, name, 0, type, data, dataSize), ERROR_SUCCESS);
    }
    HKEY lasting = kNullHandle;
    // A lasting key below a volatile one would have to be saved under a parent that is not in the
    // file, so the creation is refused.
    EXPECT_EQ(RegCreateKeyExA(user, "lasting", 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &lasting, nullptr),
              ERROR_CHILD_MUST_BE_VOLATILE);
    EXPECT_EQ(RegCloseKey(Create(user, "inner", REG_OPTION_VOLATILE)), ERROR_SUCCESS);
    EXPECT_EQ(ReadFile(m_file), before);   // nothing volatile reached the file
    // A lasting change elsewhere rewrites the file, still without the volatile keys.
    ASSERT_EQ(Set(machine, "Other", REG_DWORD, Bytes{1, 0, 0, 0}), ERROR_SUCCESS);
    // The user root does not appear at all, so the keys made on the way to the volatile one stayed
    // out of the file too.
    EXPECT_EQ(ReadFile(m_file).find("HKCU"), std::string::npos);

    DWORD type = 0;
    Bytes copied;
    // The save just made left the volatile copy in memory, where it can still be read.
    ASSERT_EQ(Query(user, "NetVelmoDirectory", &type, &copied), ERROR_SUCCESS);
    EXPECT_EQ(copied, BytesOf(std::string_view("none\0", 5)));
    EXPECT_EQ(RegCloseKey(user), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(machine), ERROR_SUCCESS);

    DropSettingsCache();
    // The reread is where the volatile key ends; the machine key it was copied from is still
    // there.
    EXPECT_EQ(Open(HKEY_CURRENT_USER, kProgramKey, &user), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, kProgramKey, &machine), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(machine), ERROR_SUCCESS);
}

// Pass n makes the n-th step of the save fail, and the passes go on until n is past the last step
// and the save succeeds. With four steps, passes 1 to 4 would be stopped and pass 5 would write
// the 2.
TEST_F(SettingsTest, AWriteStoppedAtAnyStepLeavesTheOldFile)
{
    HKEY key = Create(HKEY_CURRENT_USER, kProgramKey);
    ASSERT_EQ(Set(key, "Value", REG_DWORD, Bytes{1, 0, 0, 0}), ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    const std::string old = ReadFile(m_file);

    int stops = 0;
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        ASSERT_EQ(Open(HKEY_CURRENT_USER, kProgramKey, &key), ERROR_SUCCESS);
        // Armed after the key is open and disarmed right after Set, so the steps counted are those
        // of this one save.
        SettingsWriteFaults().Arm(n, FaultRepeat::Once);
        const LONG err = Set(key, "Value", REG_DWORD, Bytes{2, 0, 0, 0});
        // Disarm returns how many faults were injected; 0 means the save had fewer than n steps.
        const int injected = SettingsWriteFaults().Disarm();
        DWORD type = 0;
        Bytes data;
        // Read through the handle still open and before any reread, so this shows the value in
        // memory and not the one on disk.
        ASSERT_EQ(Query(key, "Value", &type, &data), ERROR_SUCCESS);
        // Closed before the cache is dropped below, which would leave the handle invalid.
        EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
        if (injected == 0) {
            EXPECT_EQ(err, ERROR_SUCCESS);
            EXPECT_EQ(data, (Bytes{2, 0, 0, 0}));
            break;
        }
        ++stops;
        EXPECT_EQ(err, ERROR_WRITE_FAULT);
        EXPECT_EQ(data, (Bytes{1, 0, 0, 0})) << "the change is undone in memory";
        // The old file must be whole at every stop, which a save that wrote over it in place could
        // not promise.
        EXPECT_EQ(ReadFile(m_file), old);
        EXPECT_EQ(FilesBesideTheSettings(), std::vector<std::string>{"settings"})
            << "the file beside is removed";
        DropSettingsCache();   // the process that crashed starts again
        ASSERT_EQ(GetSettingsStatus(), kNoErr);
        EXPECT_EQ(ValueAt(HKEY_CURRENT_USER, kProgramKey, "Value"), (Bytes{1, 0, 0, 0}));
    }
    EXPECT_GE(stops, 4) << "stopped before the create, the write, the flush and the rename";
    DropSettingsCache();
    // The last pass was not stopped, so its value is the one on disk.
    EXPECT_EQ(ValueAt(HKEY_CURRENT_USER, kProgramKey, "Value"), (Bytes{2, 0, 0, 0}));
}

TEST_F(SettingsTest, FailedKeyCreationAndDeletionAreUndone)
{
    HKEY key = Create(HKEY_CURRENT_USER, "software\\velmo");
    // Fails from the first step onward, so one arming covers both the creation and the deletion
    // below.
    SettingsWriteFaults().Arm(1, FaultRepeat::FromThenOn);
    HKEY sub = kNullHandle;
    // Two keys would be made here, `a` and `b` inside it, and one failed save has to take both
    // back.
    EXPECT_EQ(RegCreateKeyExA(key, "a\\b", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub,
                              nullptr),
              ERROR_WRITE_FAULT);
    EXPECT_EQ(sub, kNullHandle);
    // A key with subkeys is refused with access denied, so the write fault also shows that `a` is
    // already gone.
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "software\\velmo"), ERROR_WRITE_FAULT);
    EXPECT_GT(SettingsWriteFaults().Disarm(), 0);
    EXPECT_TRUE(SubkeyNames(key).empty());
    // A handle to a deleted key would answer ERROR_KEY_DELETED; success means the failed deletion
    // put the same key back.
    EXPECT_EQ(Set(key, "still", REG_SZ, Bytes{0}), ERROR_SUCCESS) << "the key was kept";
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

// `text` is the whole content of a settings file, and `what` names the case when a check fails.
struct DamagedCase {
    const char* text;
    const char* what;
};

constexpr DamagedCase kDamagedCases[] = {
    {"", "empty file"},
    {"settings 1\n", "wrong first line"},
    {"lc65k-settings 1\nk \"HKCU\\a\"\nv \"x\" sz \"y\"", "last line cut short"},
    {"lc65k-settings 1\nv \"x\" sz \"y\"\n", "value before any key"},
    {"lc65k-settings 1\nk \"HKXX\\a\"\n", "unknown root"},
    {"lc65k-settings 1\nk \"HKCU\"\n", "a root without a key"},
    {"lc65k-settings 1\nk \"HKCU\\a\\\\b\"\n", "empty key name"},
    {"lc65k-settings 1\nq 1\n", "unknown line"},
    {"lc65k-settings 1\nk \"HKCU\\a\"\nv \"x\" sz \"y\\q\"\n", "bad escape"},
    {"lc65k-settings 1\nk \"HKCU\\a\"\nv \"x\" binary hex:0g\n", "bad hex"},
    {"lc65k-settings 1\nk \"HKCU\\a\"\nv \"x\" binary hex:012\n", "odd hex"},
    {"lc65k-settings 1\nk \"HKCU\\a\"\nv \"x\" dword 4294967296\n", "dword too large"},
    {"lc65k-settings 1\nk \"HKCU\\a\"\nv \"x\" binary \"text\"\n", "text for binary"},
    {"lc65k-settings 1\nk \"HKCU\\a\"\nv \"x\" sz \"1\"\nv \"X\" sz \"2\"\n", "value twice"},
    {"lc65k-settings 1\nk \"HKCU\\a\"\nv \"x\" sz \"open\n", "unclosed quote"},
};

TEST_F(SettingsTest, ADamagedFileIsReportedAndKeptUntilAWriteSucceeds)
{
    for (const DamagedCase& c : kDamagedCases) {
        SCOPED_TRACE(c.what);
        // WriteFile does not make folders, and no save has made this one on the first pass.
        std::filesystem::create_directories(m_file.parent_path());
        // Removes the copy kept by the previous pass, so the check below cannot pass on an old
        // one.
        std::filesystem::remove(m_file.string() + ".bad");
        WriteFile(m_file, c.text);
        // The status has to come from the file just written and not from what the previous pass
        // left loaded.
        DropSettingsCache();
        EXPECT_EQ(GetSettingsStatus(), kErrSettingsDamaged);
        HKEY key = kNullHandle;
        // A damaged file gives no keys: the program goes on as if there were no settings.
        EXPECT_EQ(Open(HKEY_CURRENT_USER, "a", &key), ERROR_FILE_NOT_FOUND);

        // A write that fails leaves the damaged file in place.
        SettingsWriteFaults().Arm(1, FaultRepeat::FromThenOn);
        EXPECT_EQ(WriteProfileStringA("windows", "NullPort", "None"), 0);
        SettingsWriteFaults().Disarm();
        EXPECT_EQ(ReadFile(m_file), c.text);
        // The failed save does not clear the status, so the damage is still reported until a write
        // goes through.
        EXPECT_EQ(GetSettingsStatus(), kErrSettingsDamaged);

        // The first save that succeeds keeps the damaged content under the same name with .bad
        // added, then puts the new settings in its place.
        ASSERT_EQ(WriteProfileStringA("windows", "NullPort", "None"), 1);
        EXPECT_EQ(GetSettingsStatus(), kNoErr);
        EXPECT_EQ(ReadFile(m_file.string() + ".bad"), c.text);
        DropSettingsCache();
        // Checked again after a reread, since the status above could have been cleared in memory
        // alone.
        EXPECT_EQ(GetSettingsStatus(), kNoErr);
        char port[16];
        // The length of "None" without its NUL.
        EXPECT_EQ(GetProfileStringA("windows", "NullPort", "", port, sizeof port), 4u);
    }
}

// The reader refuses a file above 8 MiB, so a change that would make one is refused and
// undone: written, it would cost every setting at the next start.
TEST_F(SettingsTest, AChangeThatWouldOutgrowTheFileIsUndone)
{
    HKEY key = Create(HKEY_CURRENT_USER, kProgramKey);
    // 1u << 20 is 1048576 bytes, so each value takes 2 MiB of hex digits and a little for its
    // line.
    const Bytes largest(1u << 20, 0x5A);   // twice that in the file, as hex
    int kept = 0;
    LONG err = ERROR_SUCCESS;
    // The bound of 8 ends the loop even if no size is refused; `err` is then still ERROR_SUCCESS
    // and the next check fails.
    while (kept < 8 && (err = Set(key, ("v" + std::to_string(kept)).c_str(), REG_BINARY,
                                  largest)) == ERROR_SUCCESS)
        ++kept;
    EXPECT_EQ(err, ERROR_WRITE_FAULT);
    EXPECT_EQ(kept, 3) << "three values make 6 MiB, a fourth more than 8";
    // The refused value is gone from memory here, and the count after the reread below shows the
    // same for the file.
    EXPECT_EQ(ValueNames(key).size(), static_cast<std::size_t>(kept));
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    DropSettingsCache();
    EXPECT_EQ(GetSettingsStatus(), kNoErr);
    ASSERT_EQ(Open(HKEY_CURRENT_USER, kProgramKey, &key), ERROR_SUCCESS);
    EXPECT_EQ(ValueNames(key).size(), static_cast<std::size_t>(kept));
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

// Keys nest 512 deep at most, in a file as through the calls: the tree is walked by recursion.
TEST_F(SettingsTest, KeysNestNoDeeperThan512)
{
    // A path of `depth` keys; in the file each backslash is written twice.
    const auto pathOf = [](int depth, const char* separator = "\\") {
        // Starts with one key and adds depth - 1 more: pathOf(3) is a\a\a. The root is not
        // counted.
        std::string path = "a";
        for (int i = 1; i < depth; ++i)
            path.append(separator).append("a");
        return path;
    };
    HKEY key = kNullHandle;
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, pathOf(513).c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_INVALID_PARAMETER);
    // The whole path is refused, so no handle to a shallower key comes back.
    EXPECT_EQ(key, kNullHandle);
    // One key short of the limit, which leaves room for a single level below it.
    key = Create(HKEY_CURRENT_USER, pathOf(511).c_str());
    HKEY deeper = kNullHandle;
    // The path given is two keys long, but with the 511 above it the depth is 513. Counting the
    // relative path alone would let it through.
    EXPECT_EQ(RegCreateKeyExA(key, "b\\c", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &deeper,
                              nullptr),
              ERROR_INVALID_PARAMETER)
        << "513 counted from the root";
    // This one makes 512, the deepest allowed.
    EXPECT_EQ(RegCloseKey(Create(key, "b")), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    DropSettingsCache();
    EXPECT_EQ(GetSettingsStatus(), kNoErr) << "512 deep reads back";

    // The first depth is one past the limit. The second takes about 600 KB of text, well below the
    // 8 MiB bound, so it is refused for its depth and not for its size.
    for (const int depth : {513, 200000}) {
        SCOPED_TRACE(depth);
        WriteFile(m_file, "lc65k-settings 1\nk \"HKCU\\\\" + pathOf(depth, "\\\\") + "\"\n");
        DropSettingsCache();
        EXPECT_EQ(GetSettingsStatus(), kErrSettingsDamaged);
    }
    DropSettingsCache();
}

TEST_F(SettingsTest, TheDefaultFileLivesInTheConfigFolderAndARelativePathHoldsNothing)
{
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied before setenv, which may make the pointer from getenv invalid. Afterwards `old`
    // serves only as a test for null.
    const std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", m_folder.string().c_str(), 1);
    SetSettingsPath("");
    EXPECT_EQ(GetSettingsPath(), m_folder.string() + "/lc65k/settings");
    EXPECT_EQ(WriteProfileStringA("intl", "sDecimal", ","), 1);
    EXPECT_TRUE(std::filesystem::exists(m_folder / "lc65k" / "settings"));
    // From here only the path is asked for; a write would go to that file and not to the scratch
    // folder.
    setenv("XDG_CONFIG_HOME", "relative", 1);   // ignored: not absolute
    // True when the path ends in those 23 characters. If they are missing, rfind gives npos and
    // the check fails.
    EXPECT_EQ(GetSettingsPath().rfind("/.config/lc65k/settings"),
              GetSettingsPath().size() - 23);
    // The checks above are EXPECTs, so a failed one does not skip this and leave the changed
    // variable to later tests. A variable that was unset is unset again, not set to an empty text.
    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");

    SetSettingsPath("relative/settings");
    // Returns 0 and sets the last error; the folder check below shows that nothing was made under
    // the current directory either.
    EXPECT_EQ(WriteProfileStringA("intl", "sDecimal", ","), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_WRITE_FAULT));
    EXPECT_FALSE(std::filesystem::exists("relative"));
    SetSettingsPath(m_file.string());
}

TEST_F(SettingsTest, ClassesRootIsTheMachineClassesKey)
{
    // Created through the classes root and opened below through the machine root: both lead to one
    // key, not to two copies.
    HKEY ext = Create(HKEY_CLASSES_ROOT, ".lcp");
    // A null name means the default value, which the Query below asks for with an empty name.
    ASSERT_EQ(Set(ext, nullptr, REG_SZ, BytesOf(std::string_view("Leafcraft.Pub\0", 14))),
              ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(ext), ERROR_SUCCESS);
    ASSERT_EQ(Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\.lcp", &ext, KEY_READ), ERROR_SUCCESS);
    DWORD type = 0;
    Bytes data;
    ASSERT_EQ(Query(ext, "", &type, &data), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(RegCloseKey(ext), ERROR_SUCCESS);
}

TEST_F(SettingsTest, ProfileStringsReadWriteAndListLikeWinIni)
{
    ASSERT_EQ(WriteProfileStringA("windows", "NullPort", "None"), 1);
    ASSERT_EQ(WriteProfileStringA("windows", "device", "Printer,drv,LPT1:"), 1);
    ASSERT_EQ(WriteProfileStringA("devices", "Printer", "drv,LPT1:,FILE:"), 1);
    char text[64];
    // Section and key names ignore case, and the result is the length copied without the NUL.
    EXPECT_EQ(GetProfileStringA("WINDOWS", "nullport", "x", text, sizeof text), 4u);
    EXPECT_STREQ(text, "None");
    EXPECT_EQ(GetProfileStringA("intl", "sDecimal", ".  ", text, sizeof text), 1u)
        << "the default loses its trailing blanks";
    EXPECT_STREQ(text, ".");
    // A null default counts as an empty text.
    EXPECT_EQ(GetProfileStringA("intl", "sDecimal", nullptr, text, sizeof text), 0u);
    // With room for 8 the text is cut to 7 characters and a NUL, and the result is the 7 copied,
    // not the full length.
    EXPECT_EQ(GetProfileStringA("windows", "device", "", text, 8), 7u) << "cut to fit";
    EXPECT_STREQ(text, "Printer");

    // Lists: names each with a NUL and one more NUL at the end.
    const DWORD sections = GetProfileStringA(nullptr, nullptr, "", text, sizeof text);
    EXPECT_EQ(std::string(text, sections + 1), std::string("windows\0devices\0\0", 17));
    // A null key lists the keys of the section by the same rule: 8 + 1 + 6 + 1 = 16, and the
    // closing NUL makes 17.
    const DWORD keys = GetProfileStringA("windows", nullptr, "", text, sizeof text);
    EXPECT_EQ(std::string(text, keys + 1), std::string("NullPort\0device\0\0", 17));
    // A list that does not fit still ends in two NULs, so a room of 6 leaves 4 characters of the
    // first name.
    EXPECT_EQ(GetProfileStringA("windows", nullptr, "", text, 6), 4u);   // size - 2
    EXPECT_EQ(std::string(text, 6), std::string("Null\0\0", 6));
    EXPECT_EQ(GetProfileStringA("nothing", nullptr, "", text, sizeof text), 0u);
    EXPECT_EQ(text[0], '\0');

    // A null text removes the key, so the read below falls back to its default "gone".
    ASSERT_EQ(WriteProfileStringA("windows", "device", nullptr), 1);
    EXPECT_EQ(GetProfileStringA("windows", "device", "gone", text, sizeof text), 4u);
    // A null key removes the whole section with its keys.
    ASSERT_EQ(WriteProfileStringA("devices", nullptr, nullptr), 1);
    EXPECT_EQ(GetProfileStringA("devices", nullptr, "", text, sizeof text), 0u);
    // There is no meaning for a null section on a write, so it is refused and the last error says
    // why.
    EXPECT_EQ(WriteProfileStringA(nullptr, "k", "v"), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    DropSettingsCache();
    EXPECT_EQ(GetProfileStringA("windows", "NullPort", "", text, sizeof text), 4u);
}

// A text to store and the number read back from it with a default of 77.
struct IntCase {
    const char* text;   // null: the key is missing
    UINT expected;
    const char* what;
};

// The number is read from the digits after leading blanks up to the first other character, so "  7
// apples" gives 7. A key that exists without a usable number gives 0; the default 77 is for a
// missing key.
constexpr IntCase kIntCases[] = {
    {"42", 42, "a number"},     {"  7 apples", 7, "leading blanks, trailing text"},
    {"-3", 0, "negative"},      {"abc", 0, "no digits"},
    {"", 0, "empty"},           {"4294967295", 4294967295u, "largest"},
    {nullptr, 77, "missing"},
};

TEST_F(SettingsTest, PrivateIniFilesAreBranchesNamedByTheFileName)
{
    const std::string onDisk = (m_folder / "Leafcraf.INI").string();
    // A real file of the same name, with another value under the same key. The calls must neither
    // read it nor change it.
    WriteFile(onDisk, "[Leafcraft]\nDefaults=/elsewhere\n");
    for (const IntCase& c : kIntCases) {
        SCOPED_TRACE(c.what);
        // The rows use one key in turn. The null text of the last row removes what the row before
        // it stored, which is how the key comes to be missing.
        ASSERT_EQ(WritePrivateProfileStringA("Leafcraft", "Setting", c.text, onDisk.c_str()), 1);
        EXPECT_EQ(GetPrivateProfileIntA("leafcraft", "setting", 77, "leafcraf.ini"), c.expected);
    }
    ASSERT_EQ(WritePrivateProfileStringA("Leafcraft", "Defaults", "/x/defaults", onDisk.c_str()),
              1);
    char text[64];
    // Another folder and another case, yet the same branch, since only the file name counts. The
    // 11 characters are those of "/x/defaults"; the value in the file on disk has 10.
    EXPECT_EQ(GetPrivateProfileStringA("Leafcraft", "Defaults", "", text, sizeof text,
                                       "/other/folder/LEAFCRAF.INI"),
              11u);
    EXPECT_EQ(GetProfileStringA("Leafcraft", "Defaults", "", text, sizeof text), 0u)
        << "WIN.INI is another file";
    EXPECT_EQ(GetPrivateProfileStringA("Leafcraft", "Defaults", "", text, sizeof text,
                                       "other.ini"),
              0u);
    EXPECT_EQ(ReadFile(onDisk), "[Leafcraft]\nDefaults=/elsewhere\n") << "never touched";
    DropSettingsCache();
    EXPECT_EQ(GetPrivateProfileStringA("Leafcraft", "Defaults", "", text, sizeof text,
                                       onDisk.c_str()),
              11u);
    EXPECT_STREQ(text, "/x/defaults");
}


// Two programs save the same settings file at once, many times, while a third reads it. Each
// writer sets one large value filled with its own letter, so a file that mixes two writes, or
// that a writer had not finished, shows either as a damaged file or as a value of mixed or
// missing bytes.
TEST_F(SettingsTest, TwoProgramsSavingAtOnceEachPublishAWholeFile)
{
    // Writer w fills its value with 'A' + w, and the reader below accepts the letters A and B.
    // More writers need that check widened too.
    constexpr int kWriters = 2;
    constexpr int kSaves = 60;
    constexpr std::size_t kValueBytes = 96 * 1024;   // twice that in the file, as hex
    pid_t writers[kWriters] = {};
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // A program of its own, starting afresh; it exits with the number of failed saves.
            DropSettingsCache();
            int failed = 0;
            HKEY key = kNullHandle;
            if (RegCreateKeyExA(HKEY_CURRENT_USER, kProgramKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                nullptr, &key, nullptr) != ERROR_SUCCESS)
                failed = 1;
            for (int save = 0; save < kSaves && key != kNullHandle; ++save) {
                Bytes data(kValueBytes, static_cast<BYTE>('A' + w));
                // The save number makes each save of a writer differ from its last one. It fits a
                // byte, and the reader leaves this byte out of its count.
                data[0] = static_cast<BYTE>(save);
                failed += Set(key, "Shared", REG_BINARY, data) == ERROR_SUCCESS ? 0 : 1;
            }
            // Ends the child here, without going on into the reader loop or the fixture's
            // TearDown, which would delete the folder the others still use. An exit status has 8
            // bits; 60 saves stay within it.
            _exit(failed);
        }
        writers[w] = pid;
    }

    int running = kWriters;
    int whole = 0;
    std::vector<std::string> faults;
    // A pass first collects the writers that have ended and then reads. The pass that collects the
    // last one therefore still reads the final file, however fast the writers were.
    while (running > 0) {
        for (pid_t& pid : writers) {
            int status = 0;
            // WNOHANG returns at once while a writer is still running, so the reads go on during
            // the saves.
            if (pid != 0 && waitpid(pid, &status, WNOHANG) == pid) {
                EXPECT_TRUE(WIFEXITED(status)) << "a writer died, status " << status;
                EXPECT_EQ(WEXITSTATUS(status), 0) << "saves a writer saw fail";
                // Marks the writer as collected, so it is not waited for or counted again.
                pid = 0;
                --running;
            }
        }
        // Without the drop the reader would go on answering from its loaded copy and miss the
        // saves of the others.
        DropSettingsCache();
        if (GetSettingsStatus() != kNoErr) {
            faults.push_back("a damaged file under the settings name");
            continue;
        }
        HKEY key = kNullHandle;
        if (Open(HKEY_CURRENT_USER, kProgramKey, &key) != ERROR_SUCCESS)
            continue;   // nothing written yet
        DWORD type = 0;
        Bytes data;
        const LONG err = Query(key, "Shared", &type, &data);
        EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
        if (err == ERROR_FILE_NOT_FOUND)
            continue;   // the key is there, its first value not yet
        if (err != ERROR_SUCCESS || data.size() != kValueBytes) {
            faults.push_back("a value cut short");
            continue;
        }
        // The last byte names the writer. From the second byte on, 98303 bytes must equal it: save
        // 5 of the second writer is a 5 followed by 98303 times 'B'.
        const BYTE letter = data.back();
        if ((letter != 'A' && letter != 'B') ||
            std::count(data.begin() + 1, data.end(), letter) !=
                static_cast<std::ptrdiff_t>(kValueBytes - 1)) {
            faults.push_back("a value of two writers");
            continue;
        }
        ++whole;
    }
    // The total counts reads that found a value or a fault; passes made before the first value was
    // saved are left out.
    EXPECT_TRUE(faults.empty()) << faults.size() << " bad reads of " << faults.size() + whole
                                << ", the first: " << (faults.empty() ? "" : faults.front());
    EXPECT_GT(whole, 0) << "the reader never saw a file";
    EXPECT_EQ(FilesBesideTheSettings(), std::vector<std::string>{"settings"})
        << "no temporary file is left behind";
}

}  // namespace
}  // namespace lc::win
