/*
 * Converts the four options between a struct of flags and one 16-byte registry value under the
 * current user's key. Loading and saving rely on the same word offsets, so an option added or
 * moved has to change in both functions and in kValueSize.
 */
#include "color/ListPaletteOptions.h"

#include "store/SettingsKeys.h"

#include "platform/base/ByteOrder.h"
#include "platform/win/Settings.h"

#include <cstdint>

namespace {

constexpr const char* kValueName = "List options";
constexpr DWORD kValueSize = 16;

}  // namespace

ListPaletteOptions LoadListPaletteOptions()
{
    ListPaletteOptions options;
    HKEY key = 0;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kPaletteSettingsKey, 0, KEY_ALL_ACCESS, &key) !=
        ERROR_SUCCESS)
        return options;
    std::uint8_t words[kValueSize] = {};
    DWORD type = 0;
    DWORD size = sizeof words;
    // All or nothing: a longer value makes the query fail with ERROR_MORE_DATA and a shorter one
    // is caught by the size test, so no flag comes from a word that was not stored.
    if (RegQueryValueExA(key, kValueName, nullptr, &type, words, &size) == ERROR_SUCCESS &&
        type == REG_BINARY && size == kValueSize) {
        options.colourModelIcons = lc::LoadLE32(words) != 0;
        options.colourKindIcons = lc::LoadLE32(words + 4) != 0;
        options.masterPrompt = lc::LoadLE32(words + 8) != 0;
        options.masterAdjustLayout = lc::LoadLE32(words + 12) != 0;
    }
    static_cast<void>(RegCloseKey(key));
    return options;
}

void SaveListPaletteOptions(const ListPaletteOptions& options)
{
    HKEY key = 0;
    // Creates the key if it is absent, where loading only opens it.
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kPaletteSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    std::uint8_t words[kValueSize] = {};
    lc::StoreLE32(words, options.colourModelIcons ? 1 : 0);
    lc::StoreLE32(words + 4, options.colourKindIcons ? 1 : 0);
    lc::StoreLE32(words + 8, options.masterPrompt ? 1 : 0);
    lc::StoreLE32(words + 12, options.masterAdjustLayout ? 1 : 0);
    static_cast<void>(RegSetValueExA(key, kValueName, 0, REG_BINARY, words, kValueSize));
    static_cast<void>(RegCloseKey(key));
}
