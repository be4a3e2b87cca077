// What the font files of this folder share beyond GdiInternal.h: the DC's realised face, the
// layout of one character code and the forgetting of matched faces when the program's own
// font files change.
#pragma once

#include "platform/win/GdiInternal.h"

#include <memory>
#include <vector>

namespace lc::win {

// Starts fontconfig for the life of the process (once); false when it cannot start.
[[nodiscard]] bool InitFontconfig();
// The DC of `dc`, or null (the failure is recorded).
[[nodiscard]] DeviceContext* DcOrNull(HDC dc);
// The DC's face, or null (the failure is recorded).
[[nodiscard]] std::shared_ptr<FontFace> DcFace(const DeviceContext& dc);
// The face of the DC `dc`, with the DC itself in `*context`; null when there is no such DC
// or it has no face (the failure is recorded).
[[nodiscard]] std::shared_ptr<FontFace> DcFace(HDC dc, DeviceContext** context);
// Lays out the one character `code` of the system code page: codes above 255 are double-byte
// characters, lead byte high.
void LayoutCode(FontFace& face, UINT code, std::vector<TextChar>* out);
// Drops the cache of matched faces and lists the installed families again: font files were
// added or removed, so names may now find other faces. Faces in use stay alive with their
// users.
void ForgetMatchedFaces();

}  // namespace lc::win
