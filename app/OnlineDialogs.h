// File > Preferences > Online (dialog 110), the URL entry (dialog 111) and File > Place of a
// URL: the online preferences kept in the application settings block, the URL typed, its
// document downloaded into the download folder and placed like a chosen file.
//
//   InstallOnlineDialogs();    // at start-up: procedures, the menu command, the place hook
#pragma once

#include "hyperlinks/online/OnlinePrefs.h"

#include "platform/base/ErrCode.h"

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr int kOnlinePrefsDialog = 110;
inline constexpr int kEnterUrlDialog = 111;
// The URL entry's field.
inline constexpr int kEnterUrlItem = 4;
// Items of dialog 110: the two flags, then the five fields.
inline constexpr int kOnlineFramesItem = 3;
inline constexpr int kOnlineSelectItem = 4;
inline constexpr int kOnlineHostItem = 5;
inline constexpr int kOnlinePortItem = 6;
inline constexpr int kOnlineFolderItem = 7;
inline constexpr int kOnlineBypassItem = 8;
inline constexpr int kOnlineBrowserItem = 9;

// The preferences of the settings block at `settings` (5,608 bytes; null: the defaults), and
// their writing back (nothing without a block). Texts longer than their field are cut.
[[nodiscard]] OnlinePrefs ReadOnlinePrefs(const std::uint8_t* settings);
void WriteOnlinePrefs(std::uint8_t* settings, const OnlinePrefs& prefs);

// Dialog 111 over *url (its text shown first): true on OK, *url then as EnteredUrl makes it.
[[nodiscard]] bool RunEnterUrlDialog(std::string* url);

// File > Place of a URL: the URL asked for (asked again while it cannot be fetched), its
// document downloaded into the download folder and placed. 1 placed, -1 the user cancelled,
// else the failure (its alert shown).
std::int16_t PlaceFromUrl(std::int16_t* toolState);

// A script's download of `url` into the download folder of the live preferences: `path`
// (`size` bytes) takes the file's path. 0, or the failure (its alert shown, no file left).
lc::ErrCode FetchUrlForScript(const char* url, char* path, std::size_t size);

void InstallOnlineDialogs();
