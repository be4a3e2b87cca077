// Stands in for the registry and the profile-string (INI) calls: keys, values and INI
// sections kept in ONE settings file of the user, $XDG_CONFIG_HOME/lc65k/settings
// (~/.config/lc65k/settings when the variable is unset or not absolute).
//
//   HKEY key = kNullHandle;
//   if (RegOpenKeyExA(HKEY_CURRENT_USER, "software\\velmo\\Leafcraft65", 0, KEY_ALL_ACCESS,
//                     &key) == ERROR_SUCCESS) {
//       DWORD type = 0, size = sizeof(buffer);
//       LONG err = RegQueryValueExA(key, "LC65DBCSLangDir", nullptr, &type, buffer, &size);
//       RegCloseKey(key);
//   }
//
// Roots. HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE and HKEY_USERS are trees of their own;
// HKEY_CLASSES_ROOT is the key HKEY_LOCAL_MACHINE\SOFTWARE\Classes. The roots are never
// closed (RegCloseKey of a root answers ERROR_SUCCESS and does nothing).
//
// Handles. Every opened key is a 32-bit id into this folder's table. A closed id answers
// ERROR_INVALID_HANDLE; an id whose key was deleted since answers ERROR_KEY_DELETED.
//
// Names. Key, value, section and INI-key names compare without case, folding ASCII letters
// only. This is a deliberate exception to the rule that our names compare case-sensitively:
// callers spell the same key differently ("software" and "SOFTWARE") and expect one key.
// A byte of 0x81 or above starts a double-byte character whose second byte is compared
// exactly, so trail bytes of the system code page are never folded. Names are kept as
// first spelled. Key paths use "\" between names; an empty name inside a path is refused.
//
// Order. Values enumerate in the order they were first set, subkeys in the order they were
// created; both orders survive a write and a reread of the file.
//
// Persistence. Every change is written through at once: the whole file is written beside
// the old one under a name of its own, flushed, then renamed over it, so a crash leaves the
// old or the new file, never a mix, and two programs saving at once each publish a whole
// file. When the write fails, or would make a file above 8 MiB, the change is undone in
// memory and the call answers ERROR_WRITE_FAULT. Volatile keys (REG_OPTION_VOLATILE) and
// everything below them live in memory only and are never written. The file is read on
// first use. Changes made by another process are seen only after DropSettingsCache; when two
// processes write, the last whole file written wins.
//
// A damaged file (not in the format below, larger than 8 MiB, or with keys nested deeper
// than 512) is reported by GetSettingsStatus and through lc::Fail, and reads as empty. It is
// not touched until the first successful write, which keeps it as "settings.bad" (replacing
// an older one) and then puts the new file in its place.
//
// Profile strings. WIN.INI (GetProfile.../WriteProfile...) and every private INI file live
// in the same settings file, in a tree of their own: one branch per INI file, named by the
// file's last path component ("win.ini" for WIN.INI), one key per section, one string value
// per INI key. A private INI on disk is never read or written: the program only keeps its
// own settings there, and one settings file is easier to keep whole than many.
//
// The file, line by line (bytes below 0x20, 0x7F and above, '"' and '\' in quoted texts are
// written \xHH, \" and \\):
//   lc65k-settings 1                      first line
//   # ...                                 comment; blank lines are skipped
//   k "HKCU\software\velmo"               a key (HKCU, HKLM, HKU or INI, then its path);
//                                         the values below belong to it
//   v "name" sz "text"                    REG_SZ / expand_sz holding text and one final NUL
//   v @ dword 16                          the default value; REG_DWORD of four bytes
//   v "list" multi_sz "a" "b"             REG_MULTI_SZ "a\0b\0\0"
//   v "blob" binary hex:01ff              any type, the exact bytes (types by name or number)
//
// All calls may be made from any thread; one lock guards the settings.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/FaultInjector.h"
#include "platform/base/PlatformTypes.h"
#include "platform/win/WinError.h"

#include <string>

inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
inline constexpr HKEY HKEY_USERS = 0x80000003u;

// Access rights: a call that needs a right the handle lacks answers ERROR_ACCESS_DENIED.
inline constexpr DWORD KEY_QUERY_VALUE = 0x0001;
inline constexpr DWORD KEY_SET_VALUE = 0x0002;
inline constexpr DWORD KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr DWORD KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr DWORD KEY_NOTIFY = 0x0010;
inline constexpr DWORD KEY_READ = 0x20019;
inline constexpr DWORD KEY_WRITE = 0x20006;
inline constexpr DWORD KEY_ALL_ACCESS = 0xF003F;

inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_OPTION_VOLATILE = 1;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
inline constexpr DWORD REG_LINK = 6;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
static_assert(sizeof(FILETIME) == 8);

namespace lc::win {

// The settings file could not be read as settings; it is kept (see above).
inline constexpr ErrCode kErrSettingsDamaged = -251;
// Writing the settings file failed; the change was undone.
inline constexpr ErrCode kErrSettingsWrite = -252;

// Uses `path` as the settings file from now on (an empty path restores the default) and
// drops everything read so far, as DropSettingsCache does. A path that is not absolute (and
// a default without any home folder) holds nothing: reads find nothing, writes fail.
void SetSettingsPath(std::string path);
// The settings file in effect.
[[nodiscard]] std::string GetSettingsPath();
// Forgets the settings read, the volatile keys and every open key handle, as a new process
// would start: the next call rereads the file. Old key handles answer ERROR_INVALID_HANDLE.
void DropSettingsCache();
// Reads the file when not yet read; kNoErr, or kErrSettingsDamaged while the damaged file
// is the one on disk.
[[nodiscard]] ErrCode GetSettingsStatus();
// Each write of the settings file asks this injector once per step (create the file beside,
// write, flush, rename); an injected failure stops the write there and removes the file
// beside, leaving the settings file as it was.
FaultInjector& SettingsWriteFaults();

}  // namespace lc::win

// Opens `subKey` below `key` (null or "" opens the key itself again). `options` is ignored.
// On success *result is a new handle; on failure it is the null handle. ERROR_FILE_NOT_FOUND
// when a key of the path is missing.
[[nodiscard]] LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD options, DWORD access,
                                 HKEY* result);

// Opens `subKey`, creating every missing key of its path (volatile with REG_OPTION_VOLATILE;
// a lasting key below a volatile one answers ERROR_CHILD_MUST_BE_VOLATILE). Keys nest 512
// deep below a root at most: a deeper path answers ERROR_INVALID_PARAMETER. `className` and
// `security` are ignored. *disposition, when given, says REG_CREATED_NEW_KEY or
// REG_OPENED_EXISTING_KEY.
[[nodiscard]] LONG RegCreateKeyExA(HKEY key, const char* subKey, DWORD reserved,
                                   const char* className, DWORD options, DWORD access,
                                   const void* security, HKEY* result, DWORD* disposition);

// Ends one handle; ERROR_INVALID_HANDLE for a closed or unknown one.
[[nodiscard]] LONG RegCloseKey(HKEY key);

// Reads value `name` (null or "" is the default value). Either out-parameter may be null.
// With `data` null and `size` given: ERROR_SUCCESS and the size. With a buffer smaller than
// the value: ERROR_MORE_DATA, *size the size needed and the buffer untouched. The data are
// the bytes as set; nothing is added.
[[nodiscard]] LONG RegQueryValueExA(HKEY key, const char* name, DWORD* reserved, DWORD* type,
                                    BYTE* data, DWORD* size);

// Sets value `name` to `size` bytes of `data` of `type`, kept exactly (callers count the
// final NUL of a text). Values above 1 MiB are refused with ERROR_INVALID_PARAMETER.
[[nodiscard]] LONG RegSetValueExA(HKEY key, const char* name, DWORD reserved, DWORD type,
                                  const BYTE* data, DWORD size);

// The value at `index` in enumeration order. *nameSize holds the size of `name` in bytes on
// entry and the length without the NUL on return; a name or data too long for its buffer
// gives ERROR_MORE_DATA with the sizes needed (name without its NUL) and nothing copied.
// ERROR_NO_MORE_ITEMS past the last value.
[[nodiscard]] LONG RegEnumValueA(HKEY key, DWORD index, char* name, DWORD* nameSize,
                                 DWORD* reserved, DWORD* type, BYTE* data, DWORD* dataSize);

// The subkey name at `index`, with the sizes as for RegEnumValueA. Class names are empty
// and the time is zero.
[[nodiscard]] LONG RegEnumKeyExA(HKEY key, DWORD index, char* name, DWORD* nameSize,
                                 DWORD* reserved, char* className, DWORD* classSize,
                                 FILETIME* lastWriteTime);

// Deletes one value; ERROR_FILE_NOT_FOUND when there is none of that name.
[[nodiscard]] LONG RegDeleteValueA(HKEY key, const char* name);

// Deletes `subKey` below `key` with its values. A key that has subkeys is refused with
// ERROR_ACCESS_DENIED, as is an empty path and a root. Handles to the deleted key answer
// ERROR_KEY_DELETED from then on.
[[nodiscard]] LONG RegDeleteKeyA(HKEY key, const char* subKey);

// Profile strings of a private INI file named by `fileName` (its last path component
// decides), or of WIN.INI for the calls without it. Reading: `key` null lists the section's
// key names, `section` null the section names, each NUL-terminated with one more NUL at the
// end. Answers the bytes copied without the final NUL; a text cut to fit answers size - 1,
// a list cut to fit size - 2. A missing key copies `defaultText` (null: "") without its
// trailing blanks.
DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultText,
                               char* buffer, DWORD size, const char* fileName);
DWORD GetProfileStringA(const char* section, const char* key, const char* defaultText,
                        char* buffer, DWORD size);
// The decimal number at the start of the value (after blanks); a negative number gives 0,
// no digits give 0, a missing key gives `defaultValue`.
UINT GetPrivateProfileIntA(const char* section, const char* key, int defaultValue,
                           const char* fileName);
UINT GetProfileIntA(const char* section, const char* key, int defaultValue);
// Sets a key's text; `text` null deletes the key, `key` null deletes the whole section.
// Answers 1, or 0 with the last error set (ERROR_INVALID_PARAMETER, ERROR_WRITE_FAULT).
BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* text,
                                const char* fileName);
BOOL WriteProfileStringA(const char* section, const char* key, const char* text);
