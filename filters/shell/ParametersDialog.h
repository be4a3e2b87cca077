// The parameters dialog of the three builds: slider and edit rows, the combo of the combo build,
// the texture controls of the texture build and the colour swatch, over the current values.
// OK stores the current values in the parameter block; Cancel leaves the block alone.
#pragma once

#include <cstdint>

#include "platform/base/PlatformTypes.h"

namespace lc::shell {

// Control identifiers shared by the templates of every build.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdZoomIn = 1000;
inline constexpr int kIdZoomOut = 1001;
inline constexpr int kIdOptionsGroup = 1002;
inline constexpr int kIdEdit1 = 1003;
inline constexpr int kIdSlider1 = 1004;
inline constexpr int kIdEdit2 = 1005;
inline constexpr int kIdSlider2 = 1006;
inline constexpr int kIdEdit3 = 1007;
inline constexpr int kIdSlider3 = 1008;
inline constexpr int kIdPreview = 1009;
inline constexpr int kIdZoomLabel = 1010;
inline constexpr int kIdLabel1 = 1011;
inline constexpr int kIdLabel2 = 1012;
inline constexpr int kIdLabel3 = 1013;
inline constexpr int kIdComboLabel = 1014;
inline constexpr int kIdCombo = 1016;
inline constexpr int kIdColorSwatch = 1018;
inline constexpr int kIdColorLabel = 1019;
inline constexpr int kIdLightDirection = 1021;
inline constexpr int kIdInvert = 1022;
inline constexpr int kIdScalingEdit = 1025;
inline constexpr int kIdReliefEdit = 1026;
inline constexpr int kIdScalingSlider = 1027;
inline constexpr int kIdReliefSlider = 1028;

// Template of each build.
inline constexpr int kTemplateSliders = 101;
inline constexpr int kTemplateCombo = 102;
inline constexpr int kTemplateTexture = 103;

// Codes of ReadEditValue / ValidateEditField: 1 in range, -1 below, -2 above, 0 not a number.
inline constexpr int kEditInRange = 1;
inline constexpr int kEditBelow = -1;
inline constexpr int kEditAbove = -2;
inline constexpr int kEditInvalid = 0;

// The slider of an edit field, 0 for an edit without one.
int SliderForEdit(int editId);
// The current value an edit shows and its range; false for an edit that has none.
bool GetControlRange(int editId, int16_t* minimum, int16_t* maximum);
int16_t GetControlValue(int editId);
// Stores the value; true when it changed (always true with onlyIfChanged clear).
bool SetControlValue(int editId, int16_t value, bool onlyIfChanged);

// Text of at most 31 characters in base 10 to a value clamped into the range; the code as above.
int ReadEditValue(const char* text, int16_t minimum, int16_t maximum, int16_t* value);
// The range warning for a code (0, -1 or -2) over the dialog.
void ShowRangeWarning(HWND dialog, int code, int16_t minimum, int16_t maximum);

// Registers the slider, runs the build's dialog over the library's own templates and cleans up:
// 0 OK, 1 Cancel, 4 a string of the dialog is missing, -1 the dialog or its classes failed.
int16_t RunParametersDialogNow();

// True while the dialog runs; range warnings need it.
bool IsDialogReady();
// Set whenever a value changes; the live preview reads and clears it.
bool& PreviewDirty();

}  // namespace lc::shell

extern "C" {
std::intptr_t DoParameters(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
std::intptr_t DoParameters1(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
std::intptr_t DoParameters2(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
}
