// The service table of palettes/: the palettes. How a table is registered and asked for is the
// convention of store/Services.h.
#pragma once

#include "store/services/ServiceRegistry.h"

#include <cstdint>

struct DEFAULTSREC;

// The palette type isPaletteShown names the control palette by.
inline constexpr std::int16_t kControlPaletteType = 2;

struct PaletteServices {
    // The layers palette: a row changed, a row was inserted.
    void (*layerRowChanged)(std::int32_t index);
    void (*layerRowInserted)(std::int32_t index);
    // The layers palette: a row was removed; a row becomes the selected one.
    void (*layerRowRemoved)(std::int32_t index);
    void (*selectLayerRow)(std::int32_t index);
    // The control palette shows the selection's values again, when it is shown.
    void (*refreshControlPalette)();
    // The colours palette shows the publication's colours again.
    void (*redrawColorsPalette)();
    // The colours palette hidden while colours are added to a publication's lists, and shown
    // again after (each call of the first is matched by one of the second).
    void (*hideColorsPalette)();
    void (*showColorsPalette)();
    // Hidden while pages turn by themselves, shown again after.
    void (*hidePalettes)();
    void (*showPalettes)();
    // The master-pages palette, when it is shown, marks the master of the page on show; the
    // partner of the single master page `masterIndex` left is brought up to date.
    void (*syncMasterPaletteToPage)();
    void (*updateMasterPartner)(std::int16_t masterIndex);
    // Saves the current publication's state into `leave` (kDocumentStateSize bytes; null: not
    // saved) and loads it from `enter` (null: only saved); with keepPalettes 0 the palettes
    // are rebuilt for the state entered. `flag` is carried for the palettes.
    void (*switchDocumentState)(std::int16_t flag, std::uint8_t* leave,
                                const std::uint8_t* enter, std::int16_t keepPalettes);
    // The current publication's style name list as the styles palette shows it: the key the
    // palette has selected (-6: none), a style selected or none, and entry flag bits of a
    // style set or cleared (the row shown again with them).
    std::int32_t (*selectedStyleKey)();
    lc::ErrCode (*selectNameInList)(std::int32_t key);
    lc::ErrCode (*selectNoneInNameList)();
    lc::ErrCode (*setNameListFlags)(std::int32_t key, std::uint16_t bits, bool set);
    // The formats palette shows the selection again, when it is open.
    void (*refreshSpecPalette)();
    // Every palette brought up to date after a change that reaches across the publication (a
    // new or an open, a tool chosen, another publication made current).
    void (*refreshPalettes)();
    // The control palette measures in these units (DEFAULTSREC's horizontal and vertical unit
    // words).
    void (*setControlPaletteUnits)(std::uint16_t horizontal, std::uint16_t vertical);
    // Whether the palette of that type is shown (2: the control palette).
    bool (*isPaletteShown)(std::int16_t type);
    // The rows of a palette's list (kind 1 the styles palette, 2 the colours palette): a row
    // inserted with `text`, deleted, renamed; every row removed; a row selected (-1: none);
    // the selected row (-1: none); drawing off or on. Nothing happens to a palette that is not
    // there.
    void (*insertPaletteRow)(std::int16_t kind, std::int32_t row, const char* text);
    void (*deletePaletteRow)(std::int16_t kind, std::int32_t row);
    void (*renamePaletteRow)(std::int16_t kind, std::int32_t row, const char* text);
    void (*clearPaletteRows)(std::int16_t kind);
    void (*selectPaletteRow)(std::int16_t kind, std::int32_t row);
    std::int32_t (*getPaletteSelection)(std::int16_t kind);
    void (*setPaletteRedraw)(std::int16_t kind, bool on);
    // The palette of that id hidden while its list is rebuilt, and shown again after.
    void (*hidePalette)(std::int16_t id);
    void (*showPalette)(std::int16_t id);
    // The toolbox: the button highlighted (1-14; 0 none) and highlighted; its horizontal (0)
    // or vertical (1) button pictures.
    std::int16_t (*toolboxButton)();
    void (*setToolboxButton)(std::int16_t button);
    void (*setToolboxVariant)(std::int16_t vertical);
    // The handle a press found on a selected object (column 0-2 plus 8 x row 0-2), handed to
    // the control palette while it is shown.
    void (*setControlPaletteHandle)(std::int16_t handle);
};

[[nodiscard]] lc::ErrCode RegisterServices(const PaletteServices& table);
[[nodiscard]] lc::ErrCode GetServices(const PaletteServices** table);
