// The colours a placed graphic names (an EPS or another file read through the import code):
// added to the publication's colour list with a use counted when the graphic is placed,
// pasted or converted, and released when the graphic goes away.
//
//   GraphicColorLists lists{colors, inks, &names};
//   GraphicColorInterface graphic = ...;            // the import code's, for one graphic
//   err = AddGraphicColors(lists, graphic);
//   ...
//   err = ReleaseGraphicColors(lists, graphic);
//
// The graphic answers through four nested enumerators; each is called with an item number from
// 0 and a name buffer of kGraphicNameSize bytes, and answers 0 for an item given, 1 for the end
// of that level (for a definition: the colour has none of that kind), anything else for an
// error, which ends the walk with kErrRefused (-1).
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"

#include <cstdint>

struct NameList;
struct SEGMENT;

inline constexpr int kGraphicNameSize = 256;

struct GraphicColorInterface {
    void* graphic = nullptr;
    // Colour `item` of the graphic: its name, and whether the graphic calls it a spot colour.
    std::int16_t (*colorName)(void* graphic, int item, char* name, bool* spot) = nullptr;
    // The RGB (three 16-bit values) and CMYK (four) definitions of colour `color`.
    std::int16_t (*rgbDefinition)(void* graphic, int color, char* name,
                                  std::uint16_t* rgb) = nullptr;
    std::int16_t (*cmykDefinition)(void* graphic, int color, char* name,
                                   std::uint16_t* cmyk) = nullptr;
    // Ink `item` of colour `color`'s ink mix: the ink's name and its amount (0-1).
    std::int16_t (*inkDefinition)(void* graphic, int color, int item, char* name,
                                  double* amount) = nullptr;
};

// The lists the colours go into: the writable colour and ink lists and the colour name index.
struct GraphicColorLists {
    HSTORELIST colors = 0;
    HSTORELIST inks = 0;
    NameList* names = nullptr;
};

// Adds every colour the graphic names with one use counted: an ink mix (its inks merged into
// the ink list first) when the graphic gives inks for it, else its RGB definition, else its
// CMYK one (a colour with neither adds nothing). The remembered name-clash answers are cleared
// first. The first failure ends the walk (what was added stays): kErrRefused for an
// enumerator's error and for an ink mix of fewer than 2 or more than 8 inks (that colour and
// its inks are not added); the store's and the engine's codes.
[[nodiscard]] lc::ErrCode AddGraphicColors(const GraphicColorLists& lists,
                                           const GraphicColorInterface& graphic);
// One use less of every colour the graphic names (ReleaseNamedColorUse).
[[nodiscard]] lc::ErrCode ReleaseGraphicColors(const GraphicColorLists& lists,
                                               const GraphicColorInterface& graphic);
// Whether the graphic names any colour.
[[nodiscard]] bool GraphicHasColorNames(const GraphicColorInterface& graphic);

// Where a page object's colour interface comes from: the import code installs the source that
// gives a placed graphic's (false: the object names no colours). None is installed until then.
using GraphicColorSource = bool (*)(const SEGMENT* seg, GraphicColorInterface* out);
void SetGraphicColorSource(GraphicColorSource source);

// The colours of a page object (through the installed source) added to, or released from, the
// current publication's lists; kNoErr when the object names none.
[[nodiscard]] lc::ErrCode AddSegmentColors(const SEGMENT* seg);
[[nodiscard]] lc::ErrCode ReleaseSegmentColors(const SEGMENT* seg);
