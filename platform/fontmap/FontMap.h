// Font substitution: which installed face stands in for a face a publication names but the
// machine lacks. Sits on fontconfig (the families, their aliases and its similarity order)
// and freetype (the classification in a face's OS/2 table).
//
//   std::unique_ptr<lc::fontmap::MapContext> map;
//   if (lc::fontmap::MapContext::Open(mainWindow, &map) != lc::kNoErr) return ...;
//   map->AddAvailable({"Times New Roman", ANSI_CHARSET, data});  // the installed records
//   map->AddMissing({"Helvetica", 7, ANSI_CHARSET, 0x22, {}});
//   map->SetDataPath(folder);                             // settings and permanent choices
//   std::vector<lc::fontmap::MapResult> results;
//   map->Run(lc::fontmap::kModeSilent, &results);         // {"Helvetica", 7, false, kKindEquivalent}
//   map->Close(lc::fontmap::kCloseDone);
//
// Face names are bytes of the system code page (as the font list and the LOGFONTA hold them).
//
// What a missing face gets, in this order:
//   1. a permanent substitution recorded in the data folder whose face is available: that
//      face, permanent, kKindSubstitute;
//   2. an equivalent: fontconfig knows the name as an alias of an installed family with the
//      same metrics (Helvetica, Arial, Times New Roman, Courier New ...): the name itself
//      (it can be used as it is), kKindEquivalent;
//   3. the most similar available face of the same kind of character set (single-byte faces
//      for single-byte ones, the same double-byte set otherwise): by the classification
//      data when the missing face carries some, else by fontconfig's order of similarity for
//      the name, the language of its character set, its weight and its pitch; kKindSubstitute;
//   4. the default substitute when it is available, kKindDefault; else no result.
// In kModeAsk the proposals then go to the ask procedure when one is set (the program's
// dialog), which may change the faces and mark choices permanent; permanent choices are
// written to the data folder. Without an ask procedure kModeAsk runs as kModeSilent.
//
// Settings (the data folder's "fontmap.txt", written by this library): whether automatic
// mapping is on (default on), the default substitute (default: the system's sans-serif face
// for the system code page's language), and the permanent substitutions. A damaged or missing
// file gives the defaults. All calls are made from the window-manager thread.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lc::fontmap {

// Codes of this library.
inline constexpr ErrCode kErrFontMapNoFontconfig = -281;  // fontconfig could not start
inline constexpr ErrCode kErrFontMapCancelled = -282;     // the ask procedure cancelled
inline constexpr ErrCode kErrFontMapBadName = -283;       // an empty or over-long face name
inline constexpr ErrCode kErrFontMapNoFace = -284;        // no installed face of that name
inline constexpr ErrCode kErrFontMapSettings = -285;      // the settings file was not written

// Classification of a face, as the font record keeps it (17 bytes, stored in publications):
//   0      version: 0 empty (never classified), 1 filled
//   1-10   panose bytes of the OS/2 table
//   11-12  usWeightClass (little-endian)
//   13     usWidthClass
//   14-15  sFamilyClass (little-endian)
//   16     bit 0 fixed pitch, bit 1 italic, bit 2 double-byte face
inline constexpr std::size_t kMapDataSize = 17;
using MapData = std::array<std::uint8_t, kMapDataSize>;
[[nodiscard]] bool IsMapDataEmpty(const MapData& data);

inline constexpr int kModeAsk = 1;
inline constexpr int kModeSilent = 2;
inline constexpr int kCloseDone = 17;    // after a mapping run over the font list
inline constexpr int kCloseSingle = 18;  // after a one-record mapping
inline constexpr int kKindSubstitute = 1;
inline constexpr int kKindDefault = 2;
inline constexpr int kKindEquivalent = 3;
inline constexpr std::size_t kMaxFaceName = 63;  // bytes, without the NUL

struct AvailableFace {
    std::string name;
    BYTE charSet = 0;
    MapData mapData{};
};

struct MissingFace {
    std::string name;
    std::uint16_t recordIndex = 0;
    BYTE charSet = 0;
    BYTE pitchAndFamily = 0;
    MapData mapData{};
};

struct MapResult {
    std::string faceName;  // the face to use (for kKindEquivalent the missing name itself)
    std::uint16_t recordIndex = 0;
    bool permanent = false;
    int kind = kKindSubstitute;
};

// The program's dialog for kModeAsk: shown the missing faces, the available ones and the
// proposals (one per missing face that has one, in the order of `missing`), it edits the
// proposals in place (face names from `available`, permanent flags) and answers kNoErr, or
// answers kErrFontMapCancelled to cancel the run.
using AskProc = ErrCode (*)(HWND owner, const std::vector<MissingFace>& missing,
                            const std::vector<AvailableFace>& available,
                            std::vector<MapResult>* proposals, void* data);
// Sets the ask procedure for every later run (null: none).
void SetAskProc(AskProc proc, void* data);

class MapContext {
public:
    // Opens a context for the window `owner` (may be 0). kErrFontMapNoFontconfig when
    // fontconfig cannot start.
    [[nodiscard]] static ErrCode Open(HWND owner, std::unique_ptr<MapContext>* out);
    ~MapContext();
    MapContext(const MapContext&) = delete;
    MapContext& operator=(const MapContext&) = delete;

    // The default substitute's name (at most kMaxFaceName bytes) and whether automatic
    // mapping is on, from the settings of the data folder (the defaults before one is set).
    [[nodiscard]] std::string DefaultSubstitute() const;
    [[nodiscard]] bool AutomaticMapping() const;

    // Classifies the installed face `name` (and the character set it is listed under) into
    // *out. kErrFontMapNoFace when fontconfig has no face of that family (its fallback face
    // is not taken), kErrFontMapBadName for an empty or over-long name; *out is then left.
    [[nodiscard]] ErrCode FillMapData(const std::string& name, BYTE charSet, MapData* out);

    // The two sets the next run works on. Faces with empty or over-long names are dropped.
    void AddAvailable(AvailableFace face);
    void AddMissing(MissingFace face);
    void ClearSets();

    // The folder holding the settings file; reads the settings from it. A missing file gives
    // the defaults (kNoErr).
    [[nodiscard]] ErrCode SetDataPath(const std::string& folder);

    // Maps every missing face (see the header comment) into *results, in the order the faces
    // were added. kErrFontMapCancelled when the ask procedure cancelled (no results); a failed
    // write of permanent choices gives kErrFontMapSettings with the results kept.
    [[nodiscard]] ErrCode Run(int mode, std::vector<MapResult>* results);

    // Ends the context; the code (kCloseDone, kCloseSingle) is kept for the diagnostics.
    ErrCode Close(int code);

    struct State;

private:
    MapContext();
    std::unique_ptr<State> m_state;
};

}  // namespace lc::fontmap
