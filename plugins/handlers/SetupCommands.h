// The document setup commands of scripts and plug-ins: page size, margins, sides, page
// numbering, applied as the Document Setup dialog applies them.
//
//   setpagesize 12240 15840 0     width and height (twips), layout adjustment (0 none)
//   setmargins 1080 1080 720 720 0   inside, top, outside, bottom (twips), adjustment
//   setpagesides 1 1              double-sided, facing pages
//   setpagenumbering 1 4 0 0 "A-" start (-2 keeps), count (-2 keeps), restart flag, style
//                                 (0-4, 1000 and 1001), prefix (at most 15 bytes are kept)
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/plugmgr/PlugInterfaces.h"

#include <cstddef>
#include <cstdint>

// The largest page, and the facing-pages limits of its two sides (twips).
inline constexpr std::uint32_t kMaxPageSide = 60480;
inline constexpr std::uint32_t kFacingNarrowSide = 24480;
inline constexpr std::uint32_t kFacingLongSide = 31680;
inline constexpr std::uint32_t kMinPageWidth = 240;
inline constexpr std::uint32_t kMinPageHeight = 720;

// The page-number prefix as the publication keeps it: at most size - 1 bytes of `text`, then
// zeros to the end of the field. (A long prefix loses its tail, never its terminator.)
void CopyNumberPrefix(const char* text, char* field, std::size_t size);

lc::ErrCode CmdSetPageSize(CMDCONTEXT* c);
lc::ErrCode CmdSetMargins(CMDCONTEXT* c);
lc::ErrCode CmdSetPageSides(CMDCONTEXT* c);
lc::ErrCode CmdSetPageNumbering(CMDCONTEXT* c);
