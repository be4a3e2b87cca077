// A copied placed picture offered to other programs: the picture of the clipboard slot's one
// placed picture (its stored copy, the pixels the place command keeps) as a DIB (CF_DIB, the
// display's image/bmp) and as PNG (image/png); a copied placed EPS graphic as its EPS file
// (the EPS format). The copy engine's picture renderer
// (edit/clipboard/SystemClipboard.h) is made of these two.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"

#include <cstdint>
#include <vector>

struct PUBCONTEXT;

// CF_DIB and the PNG format when the slot holds one object, a placed picture with a stored
// copy; the EPS format when it holds one placed EPS graphic; none otherwise.
[[nodiscard]] std::vector<UINT> SlotPictureFormats(const PUBCONTEXT& slot);
// The bytes of that picture in `format`. kErrFormatUnreadable when the slot holds no such
// picture or its stored copy holds no pixels; *bytes is filled only on success.
[[nodiscard]] lc::ErrCode RenderSlotPicture(const PUBCONTEXT& slot, UINT format,
                                            std::vector<std::uint8_t>* bytes);
