// Files dropped on a window: the drop handle that WM_DROPFILES carries (wParam), its files and
// point, windows that take drops, and the text/uri-list of the display's drag and drop read
// into the files of a drop.
//
//   DragAcceptFiles(window, TRUE);
//   ... WM_DROPFILES(drop):
//   const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
//   char path[4096];
//   DragQueryFileA(drop, 0, path, sizeof path);
//   POINT at{};
//   DragQueryPoint(drop, &at);          // client coordinates of the window dropped on
//   DragFinish(drop);
//
// A drop handle is a GlobalAlloc block: {count, x, y} as three 32-bit words, then the paths
// (UTF-8, each NUL-ended). The receiver frees it with DragFinish.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformGeometry.h"
#include "platform/base/PlatformTypes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lc::win {

using HDROP = HANDLE;

inline constexpr UINT WM_DROPFILES = 0x0233;
// The most files one drop carries; a longer list is refused whole.
inline constexpr std::size_t kMaxDroppedFiles = 1000;

// Whether `window` takes dropped files (its top-level window is the display's drop target).
void DragAcceptFiles(HWND window, BOOL accept);
// The window that takes what is dropped on `window`: itself or the nearest ancestor that
// accepts files; 0 when none does.
[[nodiscard]] HWND DropTargetOf(HWND window);

// The number of files (index 0xFFFFFFFF), or file `index` copied into buffer (NUL-ended,
// truncated to size - 1): its length without the NUL, the length needed when buffer is null;
// 0 for a bad handle or index.
UINT DragQueryFileA(HDROP drop, UINT index, char* buffer, UINT size);
// The drop point in the client coordinates of the window dropped on; FALSE for a bad handle.
BOOL DragQueryPoint(HDROP drop, POINT* point);
void DragFinish(HDROP drop);

// A drop handle of `paths` at `point`; 0 when memory cannot be had or there are no paths.
[[nodiscard]] HDROP MakeDropHandle(const std::vector<std::string>& paths, POINT point);

// The local files of a text/uri-list (RFC 2483: one URI a line, lines ended by CR LF, "#"
// comments): file URIs with an empty host or "localhost", percent-decoded, absolute and free
// of NUL bytes. Other URIs and malformed lines are skipped. kErrRefused when no file is left
// or the list names more than kMaxDroppedFiles URIs (*paths then empty).
[[nodiscard]] ErrCode FilesOfUriList(std::string_view list, std::vector<std::string>* paths);

}  // namespace lc::win
