// The progress indicator of long operations: a modeless dialog (129) with two lines, a bar and
// a Cancel button, shown only when the work lasts long enough, over up to four nested levels.
//
//   if (BeginProgress(0, 2, 100) != lc::kNoErr) ... go on without one ...
//   for (std::uint32_t i = 0; i < 100; ++i) {
//       ... one unit of work ...
//       if (!StepProgress(i + 1)) { ... undo the work ...; break; }
//   }
//   EndProgress();
//
// A nested level stands for a chunk of its outer level (SetProgressChunk before the inner
// BeginProgress): the bar shows position = sum over the open levels of scale x done / total,
// where scale starts as the bar width and becomes scale x chunk / total after each level.
// Callers may step on every unit: redraws and cancel polls happen at most once in 500 ms of
// the tick count. Once the user cancelled, the step, line and end calls answer 0 until the last
// level closes. While the indicator is up the main window ignores activation changes.
//
// Calls that answer 0 / 1 answer 1 ("go on") when there is no indicator.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"
#include "platform/win/Dialog.h"
#include "platform/win/Window.h"

#include <cstdint>

inline constexpr int kProgressDialogId = 129;
inline constexpr int kProgressCancelItem = 1371;
inline constexpr int kProgressLine1Item = 1372;
inline constexpr int kProgressLine2Item = 1373;
inline constexpr int kProgressBarItem = 1374;
inline constexpr int kProgressLevels = 4;
inline constexpr std::size_t kProgressLineSize = 100;
// The second line once the user has cancelled.
inline constexpr std::uint16_t kProgressCancelledString = 10751;
// Spacing of redraws and cancel polls, in milliseconds.
inline constexpr std::uint32_t kProgressInterval = 500;
// BeginProgress when the dialog cannot be made.
inline constexpr lc::ErrCode kErrProgressDialog = 6505;

struct ProgressLevel {
    std::uint32_t chunk;   // units of this level the next nested level stands for
    std::uint32_t total;
    std::uint32_t done;
    std::int32_t noCancel;
    char line1[kProgressLineSize];
    char line2[kProgressLineSize];
};

struct ProgressState {
    std::int32_t cancelled;
    std::int32_t shown;
    std::uint32_t nextTime;   // before shown: when it may show; after: next redraw and poll
    std::int16_t levelIndex;  // 0..3
    ProgressLevel levels[kProgressLevels];
    std::int16_t barWidth;
    std::int16_t drawnPosition;
    std::int16_t depth;       // open BeginProgress calls; may exceed 4
    std::int32_t barRect[4];  // left, top, right, bottom inside the bar item, inset by 1
    HWND barWindow;
    HBRUSH brush;
    DLGPROC dialogProc;
    std::int32_t subclassed;
    WNDPROC savedMainProc;
    HWND dialog;
    HCURSOR savedCursor;
    HWND previousActive;
};

// The state block while an indicator is open (0: none).
[[nodiscard]] HGLOBAL ProgressStateHandle();

// Nothing (kNoErr) while suppressed or while the application is not active. kErrNoMemory or
// kErrProgressDialog with nothing opened when the first level cannot be set up.
[[nodiscard]] lc::ErrCode BeginProgress(std::int16_t noCancel, std::int16_t delaySeconds,
                                        std::uint32_t total);
int EndProgress();
int StepProgress(std::uint32_t done);
int PIUpdateBarProc(std::uint32_t done);
void SetProgressChunk(std::uint32_t units);
// Line `stringId` (a program string, a format with up to two %s) with the two texts inserted
// as they are; null counts as empty. The line is cut to 99 bytes.
int SetProgressLine1(std::uint16_t stringId, const char* text1, const char* text2);
int SetProgressLine2(std::uint16_t stringId, const char* text1, const char* text2);
int PollProgressCancel();
void SetProgressTotal(std::uint32_t total);
// Answers the cancelled flag and clears it.
int SetProgressCancellable(std::int16_t noCancel);
[[nodiscard]] bool IsProgressShown();
void RecaptureProgress();
void RepaintProgress();

INT_PTR PIDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT PIWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Set while the print job shows its own status: BeginProgress does nothing.
void SetProgressSuppressed(bool suppressed);
// Replaces the application-active question (IsAppActive); null restores it. For tests.
void SetProgressActiveQuery(bool (*query)());
// Formats a line as SetProgressLine1 does, into `out` (kProgressLineSize bytes). Exposed for
// tests.
void FormatProgressLine(std::uint16_t stringId, const char* text1, const char* text2,
                        char* out);
