// The filter shell's services to its effect: the host's record of the current call, the result,
// the working rectangle, the current parameter values and the parameter block, the settings
// flags set by InitFilter, error messages, and the seams of the parameters dialog and preview.
//
// All state is module-wide (one filter run at a time per loaded library, on the host's thread).
// Row buffers and progress are in RowCache.h, scripting in Scripting.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "filters/shell/EffectHooks.h"
#include "platform/base/PlatformTypes.h"
#include "platform/filterhost/FilterInterface.h"

namespace lc::shell {

// ---- the current call ---------------------------------------------------------------------------

// The host's record of the current call; null before the first call with a nonzero selector.
lc::filter::FilterRecord* GetFilterRecord();

// The result word of the current call: reset to 0 at the start of every call with selectors 1-5.
// Hooks report failure by setting it (-108 memory, 1 already reported or aborted, or a host code).
int16_t GetResult();
void SetResult(int16_t result);

// The area the hooks process: filterRect in a real run, the previewed area with its margin in a
// preview run. SetWorkingRect is the shell's (and the preview's).
const lc::filter::FilterRect& GetWorkingRect();
void SetWorkingRect(const lc::filter::FilterRect& rect);

// The working copy of filterRect and the selection size, kept at prepare.
const lc::filter::FilterRect& GetFilterRect();
void SetFilterRect(const lc::filter::FilterRect& rect);
void SetImageSize(int32_t width, int32_t height);
int32_t GetSelectionWidth();
int32_t GetSelectionHeight();

// The record's planes; 0 before the first call.
int16_t GetPlanes();

// True while a preview run drives the hooks; hooks skip scripting and host progress then.
bool IsPreviewMode();
void SetPreviewMode(bool on);

// The library's resource module (its instance) and the host window of the first call.
HINSTANCE GetInstance();
HWND GetHostWindow();

// The operating-system flags set from the version word by DllEntry on every call.
struct OsFlags {
    bool old32BitSubsystem;  // high bit set, major version below 4
    bool family95;           // high bit set, major version 4 or more
    bool newShell;           // major version 4 or more
};
OsFlags GetOsFlags();
void DetectWindowsVersion();

// ---- current values ---------------------------------------------------------------------------

inline constexpr int kPathBytes = 256;

struct TextureSettings {
    int16_t type;            // 1-4 built-in, 5 texture file
    int16_t scaling;         // percent 50-200
    int16_t relief;          // 0-50
    int16_t invert;          // 0 or 1
    int16_t lightDirection;  // 1-8
    char path[kPathBytes];   // texture file, NUL-terminated; meaningful for type 5
};

// The working copy of the parameters that hooks, the dialog and scripting read and write; the
// parameter block is only its persistent copy.
struct CurrentValues {
    int16_t parameter[3];
    TextureSettings texture;
    uint16_t color[3];  // red, green, blue 0-65535 (colour parameter)
};
CurrentValues& GetCurrentValues();

// The range of parameter index 0-2 through the effect's slot order, as int16 (the low 16 bits
// of the table's values, so 65512 reads -24).
int16_t GetParameterMin(int index);
int16_t GetParameterMax(int index);
int16_t GetParameterDefault(int index);

// Each of the three values below its min becomes the min, above its max the max (min first).
void ClampParameters(int16_t* value1, int16_t* value2, int16_t* value3, int16_t min1,
                     int16_t min2, int16_t min3, int16_t max1, int16_t max2, int16_t max3);
// ClampParameters of the three current values with the table's ranges in the effect's order.
void ClampCurrentParameters();

// ---- parameter block ----------------------------------------------------------------------------
// Our 64-bit form of the host handle: the block starts with an 8-byte pointer to its own data
// part at byte 8; the host keeps the block's address in `parameters` and never looks inside.
//
//   data offset  width      field
//   0 / 2 / 4    int16      parameters 1-3
//   6            int16      texture type
//   8            int16      scaling percent
//   10           int16      relief
//   12           int16      invert texture
//   14           int16      light direction
//   16           char[256]  texture path (only written with type 5)
//   272          3 x uint16 colour red, green, blue
struct ParameterData {
    int16_t parameter[3];
    int16_t textureType;
    int16_t scaling;
    int16_t relief;
    int16_t invert;
    int16_t lightDirection;
    char path[kPathBytes];
    uint16_t color[3];
};
static_assert(sizeof(ParameterData) == 278);
static_assert(offsetof(ParameterData, parameter) == 0);
static_assert(offsetof(ParameterData, textureType) == 6);
static_assert(offsetof(ParameterData, scaling) == 8);
static_assert(offsetof(ParameterData, relief) == 10);
static_assert(offsetof(ParameterData, invert) == 12);
static_assert(offsetof(ParameterData, lightDirection) == 14);
static_assert(offsetof(ParameterData, path) == 16);
static_assert(offsetof(ParameterData, color) == 272);

inline constexpr uint32_t kParameterDataOffset = 8;
inline constexpr uint32_t kParameterBlockBytes = kParameterDataOffset + sizeof(ParameterData);
static_assert(kParameterBlockBytes == 286);

// A new zero-filled block, locked for good, its first 8 bytes pointing at its data part; null
// when it cannot be had or locked (nothing stays allocated). The host owns it once handed over.
void* NewParameterBlock();

// The data part of a block from NewParameterBlock; null for null or a block whose first field
// does not point at its own data part.
ParameterData* GetParameterData(void* block);

// Writes into the record's block: flag 1 the table's defaults (never a path), flag 0 the current
// values (the path only with texture type 5). Without a block nothing happens.
void SaveParameters(int16_t flag);
// Reverse of SaveParameters(0) into the current values.
void LoadParameters();

// ---- settings set by InitFilter ---------------------------------------------------------------

void SetMinimumSelection(int16_t pixels);  // default 10
int16_t GetMinimumSelection();
void SetUsesTexture(bool on);
bool UsesTexture();
void SetUsesRefractTexture(bool on);
bool UsesRefractTexture();
void SetUsesForeground(bool on);
bool UsesForeground();
void SetUsesBackground(bool on);
bool UsesBackground();
void SetUsesColor(bool on);
bool UsesColor();
// The colour parameter's default, also made the current colour.
void SetColorDefault(uint16_t red, uint16_t green, uint16_t blue);

// ---- messages -------------------------------------------------------------------------------------

// Shows the message of an error code from the library's string table in a message box over the
// active window (stop or exclamation icon, default caption). Codes without a message (0, 1 and
// unknown ones) show nothing. Answers the string id shown, or 0.
int32_t ShowErrorMessage(int16_t code);
// The string id of a code, 0 when it has none.
int32_t ErrorMessageString(int16_t code);

// ---- dialog and preview -----------------------------------------------------------------------------
// The build's parameters dialog (ParametersDialog.h): 0 OK, 1 Cancel, -1 when it could not be
// created, which the entry turns into message 8. The preview's memory and first input
// (Preview.h) are asked for at prepare and start.
int16_t RunParametersDialog();
int32_t ReservePreviewMemory();
int16_t RequestPreviewInput();

// ---- test support -------------------------------------------------------------------------------
// Replaces the parameters dialog (null: the built-in seam above), so that tests can answer OK
// (0), Cancel (1) or a failure.
using ParametersDialogProc = int16_t (*)();
void SetParametersDialogForTesting(ParametersDialogProc dialog);
// Puts the module state back as a freshly loaded library has it (first call pending, default
// settings, zero values); the instance handle is kept.
void ResetShellForTesting();

}  // namespace lc::shell
