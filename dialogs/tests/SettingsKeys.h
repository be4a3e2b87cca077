// The settings keys the dialogs' tests write: the program key naming the language "usenglsh",
// and the key of the settings values below it (string 10028 "Preferences").
#pragma once

#include "platform/win/Settings.h"

#include <gtest/gtest.h>

namespace settingstest {

inline constexpr char kProgramKey[] = "software\\velmo\\Leafcraft65";
inline constexpr char kValuesKey[] = "software\\velmo\\Leafcraft65\\usenglsh\\Preferences";

// The program key with its language value, and the values key below it, under `root`.
inline void MakeKeys(HKEY root)
{
    HKEY program = 0;
    ASSERT_EQ(RegCreateKeyExA(root, kProgramKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &program, nullptr),
              ERROR_SUCCESS);
    const char language[] = "usenglsh";
    ASSERT_EQ(RegSetValueExA(program, "LC65DBCSLangDir", 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(language), sizeof language),
              ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(program), ERROR_SUCCESS);
    HKEY key = 0;
    ASSERT_EQ(RegCreateKeyExA(root, kValuesKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

}  // namespace settingstest
