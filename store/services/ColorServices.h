// The service table of color/: colours, inks, layers and master pages. How a table is registered
// and asked for is the convention of store/Services.h.
#pragma once

#include "platform/store/Store.h"
#include "store/services/ServiceRegistry.h"

#include <cstdint>

struct SEGMENT;

// A colour of the current publication as output writes it: its CMYK, a tint's product of the
// tints along its chain with the base colour's name, and what the colour is for output.
struct OutputColor {
    char name[32];             // the base colour's name for a tint, else the colour's own
    std::uint16_t cmyk[4];     // 0-65535
    std::uint16_t tint;        // 0-65535 for a tint; 0xFFFF for a colour that is no tint
    std::int16_t process;      // 1 a process colour, 0 a spot colour
    std::int16_t paper;        // the paper colour: nothing is painted
    std::int16_t registration; // the registration colour: on every plate
    std::int16_t overprint;    // the colour's own overprint setting
    // A colour mixed of inks: its inks (ids of the ink list) with their amounts (0-65535);
    // inkCount 0 for any other colour.
    std::uint16_t inkCount;
    struct {
        std::int32_t id;
        std::uint16_t amount;
    } inks[8];
    std::int16_t ownPlate;     // a spot colour that prints on a plate of its own
    // The screen of its plate as the colour gives it (the base colour's for a tint): the
    // angle and ruling texts, as typed.
    char screenAngle[10];
    char screenRuling[10];
    char ownName[32];          // the colour's own name (a tint's, not its base colour's)
    std::int16_t placedGraphic; // a colour a placed graphic names
};

struct ColorServices {
    // Reduces 16-bit colour components to bytes with rounding: out[0..2] red, green, blue,
    // out[3] = 0.
    void (*rgbTo8Bit)(std::uint8_t* out, std::uint16_t red, std::uint16_t green,
                      std::uint16_t blue);
    // Releases the colours a placed graphic names, before the object is deleted; adds them
    // (one use more each) for a copy of the object.
    void (*releaseGraphicColors)(SEGMENT* seg);
    lc::ErrCode (*addGraphicColors)(const SEGMENT* seg);
    // Releases one colour-engine handle an image holds (0: nothing), with the publication's
    // colour profile `profile` made current for the release.
    void (*releaseEngineHandle)(std::uint32_t handle, std::uint32_t profile);
    // The colour engine, for the application defaults (store/AppDefaults.h):
    // - checkColorEngine: kNoErr when the engine can be used, else its code.
    // - adoptEngineSettings: the engine's own settings become the application's colour
    //   settings and the current publication's.
    // - flattenColorSettings: *block a new movable block (platform/memory) of the
    //   application's colour settings, flattened (0 on failure); the caller disposes of it.
    // - installColorSettings: colour settings built from a flattened block (`size` bytes at
    //   data; size 0: empty settings) become the application's and the current
    //   publication's; kErrRefused for null data with a nonzero size.
    // - mergeEngineInks: the engine's ink table merged by name into the open, writable ink
    //   list (type 48).
    // - setColorEngineValue: one colour record (type 21, 210 bytes) given its colour-engine
    //   entry for `model` (2 process, 1 RGB) and converted components.
    lc::ErrCode (*checkColorEngine)();
    lc::ErrCode (*adoptEngineSettings)();
    lc::ErrCode (*flattenColorSettings)(HGLOBAL* block);
    lc::ErrCode (*installColorSettings)(const std::uint8_t* data, std::uint32_t size);
    lc::ErrCode (*mergeEngineInks)(HSTORELIST inks);
    lc::ErrCode (*setColorEngineValue)(std::uint8_t* color, std::int16_t model);
    // The colour lists: the colour list `colorListId` of `store` copied into a new type-23
    // colour array (38-byte name entries), *arrayId its id (-1 on failure, nothing left made);
    // the colours palette showing the colour array `colorArray` (0: none); the layers palette
    // showing the layer list `layerListId` of `store`.
    lc::ErrCode (*duplicateColorArray)(HSTORE store, std::int16_t colorListId,
                                       std::int16_t* arrayId);
    lc::ErrCode (*reloadColorList)(HSTORELIST colorArray);
    void (*bindLayersPalette)(HSTORE store, std::int16_t layerListId);
    // The engine's profile calls with the application's colour context: a publication's
    // profile released (its publication goes away), a profile made the engine's current one.
    void (*releaseCmsProfile)(std::uint32_t profile);
    void (*setCmsProfile)(std::uint32_t profile);
    // The colour-management data a colour record holds (its handle at byte 170; 0: none), all
    // with the publication's profile made current (setCmsProfile) first: *size the size of
    // the data behind `handle` (0: no data); the data read into `data` (`size` bytes); a new
    // handle of the current profile made from `size` bytes at `data` (*handle; 0 when there
    // is nothing to keep); a handle let go, with `profile` made current for the release.
    lc::ErrCode (*cmsDataSize)(std::uint32_t handle, std::uint32_t* size);
    lc::ErrCode (*readCmsData)(std::uint32_t handle, std::uint8_t* data, std::uint32_t size);
    lc::ErrCode (*writeCmsData)(const std::uint8_t* data, std::uint32_t size,
                                std::uint32_t* handle);
    void (*releaseCmsData)(std::uint32_t handle, std::uint32_t profile);
    // Drawing: *out the COLORREF to draw the colour `colorIndex` at `tint` percent with (above
    // 99: full strength; the screen colour while nothing prints); 0 on success. Whether the
    // object's colour has a share in the current output (flag 1: its stroke colour, 0: its fill
    // colour); always on the screen. The third field of the ink-setup settings, the limit frame
    // drawing reduces a frame's stroke by.
    lc::ErrCode (*getColorRGB)(std::int16_t colorIndex, std::int16_t tint, std::uint32_t* out);
    std::int16_t (*isColorOnOutput)(const SEGMENT* seg, std::int16_t flag);
    std::int32_t (*inkSetupTrapLimit)();
    // Output: colour `colorIndex` of the current publication's colour list as *out; kErrRefused
    // for an index outside the list, the colour list's code otherwise.
    lc::ErrCode (*loadOutputColor)(std::int16_t colorIndex, OutputColor* out);
    // The colour engine's on/off state, read and set (the print options switch it off for a
    // printer that does not take colour management); 0 or the engine's code.
    lc::ErrCode (*getCmsState)(std::int16_t* on);
    lc::ErrCode (*setCmsState)(std::int16_t on);
    // The colour-name check (32 bytes with the NUL at `name`): 0 for an acceptable name; with
    // `trim` blanks around it are removed in place, with `replaceBad` its forbidden characters
    // become blanks, else the check's code.
    lc::ErrCode (*checkColorName)(char* name, bool trim, bool replaceBad);
};

[[nodiscard]] lc::ErrCode RegisterServices(const ColorServices& table);
[[nodiscard]] lc::ErrCode GetServices(const ColorServices** table);
