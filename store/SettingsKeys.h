#pragma once
// The program's keys in the settings (below HKEY_CURRENT_USER, the machine-wide copy below
// HKEY_LOCAL_MACHINE): one spelling for every folder that reads or writes them.

// The literal, so that the subkeys below are joined at compile time.
#define LC_PROGRAM_SETTINGS_KEY "software\\velmo\\Leafcraft65"

inline constexpr char kProgramSettingsKey[] = LC_PROGRAM_SETTINGS_KEY;
inline constexpr char kPaletteSettingsKey[] = LC_PROGRAM_SETTINGS_KEY "\\Palettes";
inline constexpr char kPrinterSettingsKey[] = LC_PROGRAM_SETTINGS_KEY "\\Printers";
inline constexpr char kRecentPubSettingsKey[] = LC_PROGRAM_SETTINGS_KEY "\\Recent Publications";
