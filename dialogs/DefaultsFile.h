// Where the application defaults file lives: its path from the program's settings, or the
// default path beside the settings file. The store's defaults code (store/AppDefaults.h) asks
// for it through the dialogs table (RegisterDialogsServices registers these two).
//
// The path is the string value named by resource string 10029 in the key named by string
// 10028 below the language key of the program's settings key:
//   HKEY_CURRENT_USER\software\velmo\Leafcraft65\<language>\<10028>   (else HKEY_LOCAL_MACHINE)
// where <language> is the text of the program key's value named by string 10044
// ("LC65DBCSLangDir" without that string). A value that is missing, empty, not a string or
// longer than the caller's room does not count, and the default path stands: the folder of the
// settings file (platform/win/Settings.h), "/", and the name string 10027 gives ("defaults"
// without that string). The default lies beside the settings file, not in the program folder:
// an installed program folder may be read-only, and the defaults are the user's. The same default stands, for reading and for writing alike, while the
// settings have no such key.
//
//   RegisterDialogsServices();                      // start-up, before LoadAppDefaults
//   char path[kDefaultsPathSize];
//   if (OpenDefaultsFileForRead(path, sizeof path) == lc::kNoErr) ... read the file at path ...
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"

#include <cstddef>

// The path of the defaults file to read, NUL-terminated into path[0..size). kErrRefused, with
// alert 8020 (reason -1, through the shell's table when it is registered), while string 10028
// or 10029 is missing or no default path can be made; kErrRefused without an alert for a null
// or empty buffer. Nothing is opened: the reader opens the file.
[[nodiscard]] lc::ErrCode OpenDefaultsFileForRead(char* path, std::size_t size);

// The path of the defaults file to write, as OpenDefaultsFileForRead finds it, with alert 8021
// for the same failures. When the settings key is there and its value does not count, the
// default path is written into it (a string with its NUL). The folder of the default path is
// made when it is missing. Nothing is created: the writer writes the file.
[[nodiscard]] lc::ErrCode CreateDefaultsFileForWrite(char* path, std::size_t size);

// The default path into path[0..size): true, or false when the settings file's folder is not
// an absolute path or the result does not fit.
bool BuildDefaultFilePath(char* path, std::size_t size);


// Opens the key the program's settings values live in, the one holding the path value above,
// below HKEY_CURRENT_USER, else HKEY_LOCAL_MACHINE: true and *key open (the caller closes it),
// or false and *key the null handle (also when string 10028 is missing).
bool OpenSettingsValuesKey(HKEY* key);

// A string value of `key` that counts: a REG_SZ, not empty, that fits in buffer[0..size) with
// its NUL (a value kept without its NUL gets one). False leaves the buffer's text undefined.
bool ReadSettingsString(HKEY key, const char* name, char* buffer, std::size_t size);
