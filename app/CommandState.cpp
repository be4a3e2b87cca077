// The menu state tables, the rules of the managed items and the selection summary they read.
#include "app/CommandState.h"

#include "app/ProgramHooks.h"
#include "app/FontMenu.h"
#include "app/SizeMenus.h"
#include "app/MenuServices.h"
#include "foundation/ResourceStrings.h"
#include "hyperlinks/HyperlinkController.h"

#include "platform/base/ByteOrder.h"
#include "platform/memory/FileSpec.h"
#include "platform/store/Store.h"
#include "platform/toolbox/Menus.h"
#include "platform/win/Menu.h"
#include "platform/win/StringResources.h"
#include "print/PrinterStyles.h"
#include "store/Groups.h"
#include "store/OpenPubList.h"
#include "store/PageRecords.h"
#include "edit/clipboard/SystemClipboard.h"
#include "exchange/clipboard/PasteSpecial.h"
#include "exchange/place/ImageExportCommand.h"
#include "exchange/place/LoadedCursor.h"
#include "store/PubContext.h"
#include "store/PubStoreFile.h"
#include "palettes/PaletteManager.h"
#include "store/Scopes.h"
#include "store/Segment.h"
#include "store/services/ServiceRegistry.h"
#include "store/services/StoryEditorServices.h"
#include "text/OpenStoryList.h"
#include "text/TextRange.h"
#include "tools/ToolState.h"
#include "tools/Undo.h"
#include "view/ViewSize.h"

#include <array>
#include <cstring>

namespace {

// ---- Tables ----------------------------------------------------------------------------------

// Whether the palette a Window menu command shows or hides is shown: the toolbox (2053) and
// the control palette (2054) as palettes, the panes (2056-2062) when their group is shown
// with them in front. None is while there is no palette manager.
bool PaletteOfCommandShown(std::uint16_t command)
{
    // This check comes first because the palette queries below are meant for a running palette
    // manager; a menu can be evaluated before there is one, and then the items offer to show their
    // palettes.
    if (ThePaletteManager() == nullptr)
        return false;
    switch (command) {
    case 2053: return IsPaletteShown(1) != 0;
    case 2054: return IsPaletteShown(2) != 0;
    case 2056: return IsPaletteVisible(kColorsPane);
    case 2057: return IsPaletteVisible(kStylesPane);
    case 2059: return IsPaletteVisible(kLayersPane);
    case 2060: return IsPaletteVisible(kMastersPane);
    case 2062: return IsPaletteVisible(kHyperlinksPane);
    default: return false;
    }
}


// The availability word of eight fields written help, none, layout, text selected, objects,
// placing, editor point, editor selection: 'o' enabled, 'x' disabled, 'r' by the rule.
consteval std::uint16_t Fields(const char (&f)[9])
{
    // Each letter takes two bits, the first in bits 0-1 and the eighth in bits 14-15. The
    // parameter type fixes the length at eight letters plus the terminator, so a shorter or longer
    // string does not compile.
    std::uint16_t word = 0;
    for (int i = 0; i < 8; ++i) {
        // A letter other than 'o' and 'x' counts as by rule, so a mistyped letter still compiles
        // and sends that context to the entry's rule.
        const std::uint16_t v = f[i] == 'o' ? kFieldOn : f[i] == 'x' ? kFieldOff : kFieldByRule;
        word = static_cast<std::uint16_t>(word | (v << (2 * i)));
    }
    return word;
}

// As in the tables below, a row is a command, its eight fields and the rule asked where a field
// says 'r'. The row with command 0 ends the table and must stay last, since UpdateCommandState
// walks until it meets it. Command 522, for example, asks rule 6 only while placing and is
// otherwise fixed.
constexpr CommandStateEntry kMenu2[] = {
    {517, Fields("oxrrrrrr"), 3},
    {518, Fields("oxrrrrrr"), 4},
    {519, Fields("oxoooooo"), 0},
    {520, Fields("oxrrrrrr"), 5},
    {522, Fields("oxoooroo"), 6},
    {527, Fields("oxoooxoo"), 0},
    {529, Fields("ooooooxx"), 0},
    {531, Fields("oxooooxx"), 0},
    {537, Fields("oxoooooo"), 0},
    {0, 0, 0},
};

// One row stands for a list of variable length: rule 7 builds the entries and then reports the row
// as handled.
constexpr CommandStateEntry kMenu67[] = {
    {17152, Fields("orrrrrrr"), 7},
    {0, 0, 0},
};

constexpr CommandStateEntry kMenu69[] = {
    {17666, Fields("oxoooxxx"), 0},
    {0, 0, 0},
};

// Rule 8 is asked only in the layout context, where it accepts tool state 3. Tool state 5 has its
// own context, text selected, in which 21253 is enabled without asking.
constexpr CommandStateEntry kMenu83[] = {
    {21249, Fields("oxooooxx"), 0},
    {21250, Fields("oxooooxx"), 0},
    {21253, Fields("oxroxxoo"), 8},
    {21252, Fields("oxxxrxxx"), 9},
    {0, 0, 0},
};

// For 771, 772 and 778 the rule runs with objects selected only; with selected text, in the layout
// or in a story editor, they are enabled outright.
constexpr CommandStateEntry kMenu3[] = {
    {769, Fields("oxrrrrrr"), 2},
    {771, Fields("oxxorxxo"), 10},
    {772, Fields("oxxorxxo"), 10},
    {773, Fields("oxrrrxrr"), 11},
    {799, Fields("oxrrrxrr"), 11},   // Paste in the original layer: as Paste
    {800, Fields("oxrrrxxx"), 11},   // Paste in place: as Paste; nothing in a story window
    {778, Fields("oxxorxxo"), 10},
    {774, Fields("oxoorooo"), 12},
    {776, Fields("oxrooxoo"), 13},
    {777, Fields("oxxooxoo"), 0},
    {779, Fields("oxrrrxxx"), 15},
    {780, Fields("oxrrrxxx"), 16},
    {781, Fields("oxrrrxxx"), 18},
    {784, Fields("oxxoxxxx"), 0},
    {785, Fields("orrrrrxx"), 201},
    {787, Fields("rxrrrrrr"), 20},
    {788, Fields("orrrrrrr"), 17},
    {0, 0, 0},
};

// 1027 is disabled even in help mode, unlike the other rows here. The override for help in
// UpdateCommandState applies to 'r' fields only, so an 'x' in the first place stands.
constexpr CommandStateEntry kMenu4[] = {
    {1025, Fields("oxooooxx"), 0},
    {1026, Fields("oxooooxx"), 0},
    {1027, Fields("xxrrrrxx"), 43},
    {1028, Fields("oxooooxx"), 0},
    {1030, Fields("orrrrrxx"), 44},
    {1031, Fields("orrrrrxx"), 45},
    {1033, Fields("orrrrrxx"), 40},
    {1034, Fields("oxrrrrxx"), 41},
    {1036, Fields("orrrrrxx"), 42},
    {0, 0, 0},
};

constexpr CommandStateEntry kMenu5[] = {
    {1281, Fields("rrrrrrrr"), 95},
    {1282, Fields("rrrrrrrr"), 95},
    {1284, Fields("rrrrrrrr"), 95},
    {1288, Fields("rrrrrrrr"), 95},
    {1292, Fields("ooooooxx"), 0},
    {1291, Fields("ooooooxx"), 0},
    {0, 0, 0},
};

// As with the printer styles, this single row represents a whole pop-up. When the fill succeeds,
// the row's own command is neither checked nor enabled afterwards.
constexpr CommandStateEntry kMenu21[] = {
    {5376, Fields("orrrrrrr"), 91},
    {0, 0, 0},
};

constexpr CommandStateEntry kMenu22[] = {
    {5632, Fields("orrrrrrr"), 92},
    {0, 0, 0},
};

constexpr CommandStateEntry kMenu23[] = {
    {5888, Fields("orrrrrrr"), 93},
    {0, 0, 0},
};

// Rules 120 to 127 share one branch that works from the command number, and 6146 to 6149 index an
// array there. Renumbering or inserting a command means changing that array too.
constexpr CommandStateEntry kMenu24[] = {
    {6145, Fields("orrrrrrr"), 120},
    {6146, Fields("orrrrrrr"), 121},
    {6147, Fields("orrrrrrr"), 122},
    {6148, Fields("orrrrrrr"), 123},
    {6149, Fields("orrrrrrr"), 124},
    {6152, Fields("orrrrrrr"), 127},
    {0, 0, 0},
};

constexpr CommandStateEntry kMenu27[] = {
    {6913, Fields("orrrrrrr"), 130},
    {6914, Fields("orrrrrrr"), 131},
    {6915, Fields("orrrrrrr"), 132},
    {6916, Fields("orrrrrrr"), 133},
    {6917, Fields("orrrrrrr"), 134},
    {0, 0, 0},
};

constexpr CommandStateEntry kMenu28[] = {
    {7168, Fields("orrrrrrr"), 94},
    {0, 0, 0},
};

// The first row is the catch-all for widths outside the list; 7682 to 7688 index the seven widths
// in ApplyRule, so these numbers must stay consecutive.
constexpr CommandStateEntry kMenu30[] = {
    {7681, Fields("orrrrrrr"), 100},
    {7682, Fields("orrrrrrr"), 101},
    {7683, Fields("orrrrrrr"), 102},
    {7684, Fields("orrrrrrr"), 103},
    {7685, Fields("orrrrrrr"), 104},
    {7686, Fields("orrrrrrr"), 105},
    {7687, Fields("orrrrrrr"), 106},
    {7688, Fields("orrrrrrr"), 107},
    {0, 0, 0},
};

// The rule numbers of 7940 and 7941 are not in command order. That is harmless because rules 110
// to 115 share a branch which indexes by command.
constexpr CommandStateEntry kMenu31[] = {
    {7937, Fields("oooooxxx"), 0},
    {7939, Fields("orrrrrrr"), 110},
    {7940, Fields("orrrrrrr"), 112},
    {7941, Fields("orrrrrrr"), 111},
    {7942, Fields("orrrrrrr"), 115},
    {7943, Fields("orrrrrrr"), 113},
    {7944, Fields("orrrrrrr"), 114},
    {0, 0, 0},
};

// Rows with 'o' under none or placing, such as 1539, stay usable with nothing selected, and their
// rule narrows them only once objects are selected.
constexpr CommandStateEntry kMenu6[] = {
    {1537, Fields("rrrrrrrr"), 50},
    {1538, Fields("rrrrrrrr"), 50},
    {1539, Fields("oooxroxx"), 51},
    {1544, Fields("oxxxrxxx"), 52},
    {1545, Fields("oorxroxx"), 53},
    {1547, Fields("oxxxrxxx"), 54},
    {1548, Fields("oxxxrxxx"), 55},
    {1549, Fields("oxxxrxxx"), 56},
    {1550, Fields("oxxxrxxx"), 56},
    {1552, Fields("oxxxrxxx"), 57},
    {1553, Fields("oxxxrxxx"), 58},
    {1563, Fields("oxxxrxxx"), 59},
    {1554, Fields("oxxxrxxx"), 65},
    {1555, Fields("oxxxrxxx"), 66},
    {1557, Fields("oooxroxx"), 60},
    {1558, Fields("oooxroxx"), 61},
    {1560, Fields("oxrrrxxx"), 62},
    {1561, Fields("oorrrxxx"), 63},
    {1564, Fields("oxxrrxxx"), 64},
    {0, 0, 0},
};

constexpr CommandStateEntry kMenu32[] = {
    {8192, Fields("rrrrrrxx"), 170},
    {0, 0, 0},
};

constexpr CommandStateEntry kMenu33[] = {
    {8448, Fields("rrrrrrxx"), 171},
    {0, 0, 0},
};

// Help is 'r' here rather than 'o', so the rule still runs and can set the item's text before the
// item is enabled regardless of the rule's answer.
constexpr CommandStateEntry kMenu85[] = {
    {21761, Fields("rxxrrrxx"), 68},
    {21762, Fields("rrrrrrxx"), 69},
    {21763, Fields("rxxrrrxx"), 67},
    {21765, Fields("rxxrrrxx"), 85},
    {21766, Fields("rxxrrrxx"), 86},
    {21768, Fields("rxxrrrxx"), 88},
    {21770, Fields("rxxrrrxx"), 89},
    {0, 0, 0},
};

constexpr CommandStateEntry kMenu64[] = {
    {16385, Fields("oxxxrxxx"), 65},
    {16386, Fields("oxxxrxxx"), 65},
    {16388, Fields("oxxxrxxx"), 66},
    {16387, Fields("oxxxrxxx"), 66},
    {0, 0, 0},
};

constexpr CommandStateEntry kMenu70[] = {
    {17921, Fields("oxxxrxxx"), 172},
    {17922, Fields("oxxxrxxx"), 173},
    {17923, Fields("oxxxrxxx"), 174},
    {0, 0, 0},
};

constexpr CommandStateEntry kMenu7[] = {
    {1793, Fields("rrrrrrrr"), 30},
    {1795, Fields("oxxxxxrr"), 31},
    {1796, Fields("oxxxxxrr"), 32},
    {1797, Fields("oxxxxxrr"), 33},
    {1798, Fields("oxxxxxrr"), 34},
    {1800, Fields("oxoooooo"), 0},
    {1801, Fields("oxoooooo"), 0},
    {1802, Fields("oxoooooo"), 0},
    {0, 0, 0},
};

// The rule numbers 144 to 148 matter as well as the commands: ApplyRule computes the string of
// each pane's item from its rule number.
constexpr CommandStateEntry kMenu8[] = {
    {2050, Fields("oxrrrrrr"), 140},
    {2051, Fields("oxrrrrrr"), 141},
    {2053, Fields("orrrrrrr"), 142},
    {2054, Fields("orrrrrrr"), 143},
    {2057, Fields("orrrrrrr"), 144},
    {2056, Fields("orrrrrrr"), 145},
    {2060, Fields("orrrrrrr"), 146},
    {2059, Fields("orrrrrrr"), 147},
    {2062, Fields("orrrrrrr"), 148},
    {2064, Fields("rrrrrrrr"), 149},
    {0, 0, 0},
};

constexpr CommandStateEntry kMenu9[] = {
    {2305, Fields("orrrrrxx"), 70},
    {2306, Fields("orrrrrxx"), 71},
    {2310, Fields("oxrrrrxx"), 72},
    {2311, Fields("oxrrrrxx"), 73},
    {2312, Fields("oxrrrrxx"), 74},
    {2316, Fields("orrrrrxx"), 75},
    {2317, Fields("orrrrrxx"), 76},
    {2318, Fields("orrrrrxx"), 77},
    {2320, Fields("orrrrrxx"), 78},
    {2321, Fields("orrrrrxx"), 79},
    {2322, Fields("orrrrrxx"), 80},
    {2323, Fields("oxrrrrxx"), 82},
    {2324, Fields("oxrrrrxx"), 81},
    {2326, Fields("orrrrrrr"), 83},
    {0, 0, 0},
};

// 16132 shares rule 72 with command 2310 of menu 9, so both show the same view kind and are
// checked together.
constexpr CommandStateEntry kMenu63[] = {
    {16129, Fields("oxrrrrxx"), 150},
    {16130, Fields("oxrrrrxx"), 151},
    {16132, Fields("oxrrrrxx"), 72},
    {16131, Fields("oxrrrrxx"), 152},
    {16133, Fields("oxrrrrxx"), 153},
    {16134, Fields("oxrrrrxx"), 154},
    {0, 0, 0},
};

// Rule 0 sets nothing, so 'r' here has the same effect as 'o'.
constexpr CommandStateEntry kMenu84[] = {
    {21508, Fields("orrrrrxx"), 0},
    {0, 0, 0},
};

constexpr CommandStateEntry kMenu91[] = {
    {23297, Fields("oxxoxxxo"), 0},
    {23298, Fields("oxroxxox"), 200},
    {23299, Fields("oxxoxxxo"), 0},
    {23300, Fields("oxroxxox"), 200},
    {23302, Fields("oxxoxxxx"), 0},
    {23303, Fields("oxxoxxxx"), 0},
    {0, 0, 0},
};

struct MenuTable {
    std::uint16_t menuId;
    const CommandStateEntry* table;
    bool byNumber;   // found by the lookup by menu number
};

// The rows marked false are reached through StateTableOfMenu only. Asking UpdateCommandState about
// such a menu without passing its table finds none and gets the answer 1, except for 67, which is
// looked up as menu 2.
constexpr MenuTable kTables[] = {
    {2, kMenu2, true},    {3, kMenu3, true},    {4, kMenu4, true},    {5, kMenu5, true},
    {6, kMenu6, true},    {7, kMenu7, true},    {8, kMenu8, true},    {21, kMenu21, true},
    {22, kMenu22, true},  {23, kMenu23, true},  {24, kMenu24, true},  {27, kMenu27, true},
    {28, kMenu28, true},  {30, kMenu30, true},  {31, kMenu31, true},  {32, kMenu32, true},
    {33, kMenu33, true},  {85, kMenu85, true},  {9, kMenu9, false},   {63, kMenu63, false},
    {64, kMenu64, false}, {67, kMenu67, false}, {69, kMenu69, false}, {70, kMenu70, false},
    {83, kMenu83, false}, {84, kMenu84, false}, {91, kMenu91, false},
};

// Context codes of the tool states 0 to 44.
constexpr std::array<std::int16_t, 45> kToolContexts = {
    2, 2, 4, 4, 4, 6, 4,                      // 0-6
    8, 4, 8, 4, 8, 4, 8, 4, 8, 4, 8, 4, 8,    // 7-19
    4, 8, 4, 8, 4, 8, 4, 8,                   // 20-27
    4, 4,                                     // 28, 29
    10, 10, 10, 10, 10, 10,                   // 30-35
    4, 4, 0, 4,                               // 36-39
    0, 0, 0, 0, 0,                            // 40-44
};

// ---- State of the module ---------------------------------------------------------------------

CommandStateHooks& Hooks()
{
    // Built at the first call, so the defaults are in place however early a menu is evaluated.
    // SetCommandStateHooks later overwrites this same object.
    static CommandStateHooks hooks = DefaultCommandStateHooks();
    return hooks;
}

// While on is set, the first reader computes the flags and later readers get the stored copy.
// computed is separate from on so that freezing itself costs no walk over the page.
struct FrozenFlags {
    bool on = false;
    bool computed = false;
    SelectionFlags flags{};
};
FrozenFlags& Frozen()
{
    static FrozenFlags frozen;
    return frozen;
}

bool& ShiftState()
{
    static bool down = false;
    return down;
}

// The undo string the Undo item shows now (0 until the first time).
std::uint32_t& ShownUndoString()
{
    // Remembered across menu openings so that the Undo item is rewritten only when its string
    // changes. Code that sets the item's text by another way leaves this value stale.
    static std::uint32_t id = 0;
    return id;
}

// The current story window's Undo: whether its editor has a command of that window to undo
// (or redo), and *label the item's text.
bool StoryWindowUndoState(std::uint16_t* label)
{
    *label = 0;
    // The chain stops at the first thing lacking: no story window, no editor services, or no such
    // entry in them. The label then stays 0, which rule 2 takes as no text to set.
    const StoryEditorServices* editor = nullptr;
    const HWND window = GetCurrentStoryWindowIfAny();
    return window && GetServices(&editor) == lc::kNoErr && editor->storyWindowUndoState &&
           editor->storyWindowUndoState(window, label);
}

// Whether the story window's Paste has text to take.
bool StoryWindowCanPaste()
{
    const StoryEditorServices* editor = nullptr;
    return GetServices(&editor) == lc::kNoErr && editor->storyWindowCanPaste &&
           editor->storyWindowCanPaste();
}

// Excludes the terminator; the buffer in SetMenuItemTextRes is one byte larger.
constexpr std::size_t kMaxItemText = 100;

HMENU MenuOrBar(HMENU menu)
{
    return menu ? menu : lc::toolbox::MainMenuBar();
}

// -1 stands for no story and no text value here, so a value-initialized SelectionFlags is not an
// empty selection: its zeros could be read as real ids. Start from this function instead.
void EmptyFlags(SelectionFlags* f)
{
    *f = SelectionFlags{};
    f->groups = kSelGroupBase;
    f->firstStoryId = -1;
    f->lastStoryId = -1;
    f->textWord16 = -1;
    f->textWord18 = -1;
    f->textWord20 = 0;
}

bool IsDrawnKind(std::uint8_t kind)
{
    return kind == kSegKindLine || kind == kSegKindBox || kind == kSegKindEllipse ||
           kind == kSegKindPolygon;
}

// A drawn object without special shape: a line, an ellipse, a box with square corners, a
// polygon whose outline the shape bytes do not change.
bool IsPlainDrawn(const SEGMENT& seg)
{
    // The answer depends on the kind first, because box and polygon fields are meaningful only in
    // records of that kind.
    switch (GetSegKind(seg)) {
    case kSegKindLine:
    case kSegKindEllipse:
        return true;
    case kSegKindBox:
        return seg.box.corner == 0;
    case kSegKindPolygon:
        // A nonzero outline selector is enough by itself; the two shape bytes count only when the
        // selector is 0, and then both must be 0.
        return seg.polygon.outlineSelector != 0 ||
               (seg.polygon.outline64 == 0 && seg.polygon.outline65 == 0);
    default:
        return false;
    }
}

// Adds one selected record (not a group record) to the flags and counts.
void AddObject(const SEGMENT& seg, SelectionFlags* f, std::int32_t* texts, std::int32_t* graphics,
               std::int32_t* drawn)
{
    // The three counters belong to the caller and run over the whole walk; the Many bits are
    // derived from them. The caller has already dropped unselected, deleted and group records.
    const std::uint8_t kind = GetSegKind(seg);
    f->kinds |= kSelAny;
    // The locked state is carried by the kSegCounterpart flag. Locked and unlocked are recorded as
    // separate bits, so a mixed selection has both set and can be told from a uniform one.
    const bool locked = (seg.flags & kSegCounterpart) != 0;
    if (locked) {
        f->state |= kSelStateLocked;
    } else {
        f->attributes |= kSelAttrUnlocked;
        ++f->unlockedCount;
    }
    // Printing and non-printing are separate bits for the same reason: rule 59 shows its check
    // mark only when no printing object is selected.
    f->attributes |= (seg.flags2 & kSeg2NonPrinting) != 0 ? kSelAttrNonPrinting
                                                            : kSelAttrPrinting;
    if ((seg.flags & kSegSelected) != 0 && (seg.flags2 & kSeg2GroupMember) != 0) {
        f->groups |= kSelGroupMember;
    }
    if (kind == kSegKindText) {
        // The first text block sets kSelText alone; the second raises the counter to 2 and adds
        // kSelTextMany.
        f->kinds |= ++*texts > 1 ? (kSelText | kSelTextMany) : kSelText;
        const std::int32_t story = seg.text.storyId;
        // Each block is compared with the one before it. Stories 5, 5, 7 leave first 5 and last 7
        // and set kSelTextStories at the third block; 5, 7, 5 also sets it although first and last
        // end up equal, so the bit is the test for several stories, not the two ids.
        if (f->firstStoryId == -1)
            f->firstStoryId = story;
        else if (story != f->lastStoryId)
            f->kinds |= kSelTextStories;
        f->lastStoryId = story;
        return;
    }
    if (IsDrawnKind(kind)) {
        f->kinds |= ++*drawn > 1 ? (kSelDrawn | kSelDrawnMany) : kSelDrawn;
        if (kind == kSegKindBox) {
            f->attributes |= kSelAttrBox;
        }
        if (IsPlainDrawn(seg))
            f->attributes |= kSelAttrPlainDrawn;
        return;
    }
    // Whatever is neither text nor drawn lands here, so a segment kind not listed in IsDrawnKind
    // is treated as a graphic.
    f->kinds |= ++*graphics > 1 ? (kSelGraphic | kSelGraphicMany) : kSelGraphic;
}

std::int16_t CommandToolState()
{
    return ::CurrentToolState();
}

// ---- Strings and items -----------------------------------------------------------------------

bool LoadText(std::uint32_t id, char* text, std::size_t size)
{
    // Cleared first so that the buffer holds an empty string if the load writes nothing. An empty
    // string counts as a failure, which keeps callers from blanking a menu item.
    text[0] = '\0';
    return lc::GetResString(0, id, text, static_cast<std::int32_t>(size)) > 0 &&
           text[0] != '\0';
}

void EnableItem(HMENU menu, std::uint16_t command, bool enable)
{
    EnableMenuItem(menu, command, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
}

void CheckItem(HMENU menu, std::uint16_t command, bool check)
{
    CheckMenuItem(menu, command, MF_BYCOMMAND | (check ? MF_CHECKED : MF_UNCHECKED));
}

// ---- Publications ----------------------------------------------------------------------------

bool StoreUnsaved(HSTORE store)
{
    // No store means nothing to save. Beyond pending changes, a file spec marked kSpecNoOwnFile
    // also counts as unsaved, so such a publication can be saved even when untouched.
    if (store == 0)
        return false;
    if (FSHasChanges(store) != 0)
        return true;
    const _FILESPEC* spec = FSGetFileSpec(store);
    return spec && (spec->flags & kSpecNoOwnFile) != 0;
}

// ---- The evaluation ----------------------------------------------------------------------------

struct Evaluation {
    HMENU menu = 0;           // 0: evaluate only
    std::uint16_t menuId = 0;
    std::int16_t tool = 1;
    std::int16_t code = kContextNone;
    bool editor = false;
    SelectionFlags flags{};
    SelectionSummary summary{};
    // Without this flag the type fields are mere defaults. The type rules test it first, and
    // otherwise leave their items unchecked.
    bool haveType = false;
    TypeSelection type{};
    // Set by ViewState once pub has been filled, so the rules of one menu share a single read of
    // the publication.
    bool havePub = false;
    PubViewState pub{};
};

// The defaults describe an ordinary available item, so a rule that only changes the text leaves
// its item enabled and unchecked.
struct Outcome {
    bool enabled = true;
    bool checked = false;
    bool handled = false;   // the rule set the item itself, or leaves it alone
};

void SetTextByShift(const Evaluation& e, std::uint16_t command, std::uint32_t plain,
                    std::uint32_t shifted, bool useShift)
{
    // With no menu the evaluation only answers a question about a command, so no item may be
    // changed.
    if (e.menu)
        SetMenuTextByShift(e.menu, command, plain, shifted, useShift);
}

void SetText(const Evaluation& e, std::uint16_t command, std::uint32_t id)
{
    if (e.menu)
        SetMenuItemTextRes(e.menu, command, id);
}

bool Locked(const SelectionFlags& f)
{
    // One locked object is enough here, while LockedOnly needs the selection to hold no unlocked
    // one. With one locked and one unlocked object, Locked is true and LockedOnly false.
    return (f.state & kSelStateLocked) != 0;
}
bool LockedOnly(const SelectionFlags& f)
{
    return Locked(f) && (f.attributes & kSelAttrUnlocked) == 0;
}
bool MemberSelected(const SelectionFlags& f)
{
    return (f.groups & kSelGroupMember) != 0;
}

// The position in `menu` of its pop-up of menu number `number`; -1 for none.
int PopupPosition(HMENU menu, std::uint16_t number)
{
    // A pop-up is looked up by its menu number and addressed by position, since an item that opens
    // a pop-up has no command number of its own to search for.
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i)
        if (HMENU sub = GetSubMenu(menu, i); sub && lc::toolbox::MenuNumberOf(sub) == number)
            return i;
    return -1;
}

// The Element menu's line and fill pop-ups, enabled as a whole outside tool states 3 to 5.
Outcome WholePopup(const Evaluation& e, std::uint16_t command)
{
    Outcome o;
    // The pop-up is enabled below by position, so the caller must not go on to treat 1537 or 1538
    // as an ordinary item.
    o.handled = true;
    o.enabled = e.tool < 3 || e.tool > 5;
    if (!e.menu)
        return o;
    // The menu passed in may be the Element menu itself or one that contains it, such as the bar;
    // in the second case menu 6 is searched for inside it.
    HMENU element = lc::toolbox::MenuNumberOf(e.menu) == 6 ? e.menu
                                                            : lc::toolbox::FindMenu(e.menu, 6);
    if (!element)
        return o;
    const int at = PopupPosition(element, command == 1537 ? 32 : 33);
    if (at >= 0)
        EnableMenuItem(element, static_cast<UINT>(at),
                       MF_BYPOSITION | (o.enabled ? MF_ENABLED : MF_GRAYED));
    return o;
}

// Of the items of `menu` with commands first..last, only `checked` shows checked.
void CheckOnlyItem(HMENU menu, std::uint16_t first, std::uint16_t last, std::uint16_t checked)
{
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        // For an item that opens a pop-up Windows returns -1, which as an unsigned number lies
        // above last, so such items are passed over.
        const UINT id = GetMenuItemID(menu, i);
        if (id >= first && id <= last)
            CheckItem(menu, static_cast<std::uint16_t>(id), id == checked);
    }
}

// A question about one command fills no menu.
bool FillMenu(const Evaluation& e, std::uint16_t rule, std::uint16_t command)
{
    // The row then counts as not handled and keeps the outcome's default, so a question about a
    // filled menu is answered with enabled.
    if (!e.menu)
        return false;
    // The font menu checks the selection's font; the line and fill menus show their samples
    // as pictures while they are open.
    switch (rule) {
    case 91: return CheckSelectionFontEntry(CommandToolState());
    case 92: return FillSelectionSizeMenus(CommandToolState(), kSizeMenu);
    case 93: return FillSelectionSizeMenus(CommandToolState(), kLeadingMenu);
    case 170: {
        // The entry of the selection's line (none when it is mixed) shows checked.
        const bool installed = InstallLineBitmaps() >= 0;
        // The check mark is set whether or not the pictures could be installed; only the return
        // value depends on them. On a failed install the caller goes on to treat the row's command
        // as an ordinary item.
        CheckOnlyItem(e.menu, kLineMenuFirst, kLineMenuLast, GetLineMenuItem(e.summary));
        return installed;
    }
    case 171: {
        const bool installed = InstallFillBitmaps() >= 0;
        // The fill commands occupy a block of 256 numbers from kFillMenuFirst, and every one found
        // in that range is unchecked except the current fill.
        CheckOnlyItem(e.menu, kFillMenuFirst, kFillMenuFirst + 255, GetFillMenuItem(e.summary));
        return installed;
    }
    case 7: {
        // The printer styles, from the styles file: usable while a publication is open and
        // no story editor is in front.
        const StoryEditorServices* story = nullptr;
        const bool editing = GetServices(&story) == lc::kNoErr && story->isStoryEditorActive();
        const HMENU styles = GetMenuHandle(67);
        // The list is built even when its entries are not usable; the second argument carries
        // that. A tool state below 2 or an active story editor makes them unusable. Success is
        // reported only if the menu exists and was built.
        return styles && BuildPrinterStylesMenu(styles, e.tool >= 2 && !editing) == lc::kNoErr;
    }
    // The remaining rules that fill a menu, such as 17, 30, 94 and 149, are left to the installed
    // hook. With the default hook the answer is false and the caller treats the row as a plain
    // item.
    default: return Hooks().fillMenu(e.menu, rule, command);
    }
}

// The page words the View menu's marks read, from the current page record while a
// publication is open, and the publication's first option word (the first word of its state
// record: bit 0x0001 enables Column Guides). The View menu's rulers, guides and snap marks
// (0x0008, 0x0010, 0x0040, 0x0100) are bits of the same word, which the View commands flip.
bool PubViewWords(PubViewState* out)
{
    if (::CurrentToolState() == 1)
        return false;
    // Both fields receive the same word, so rules that test options1 and rules that test stateWord
    // look at the same bits.
    out->options1 = CurrentPub().settings.options;
    out->stateWord = CurrentPub().settings.options;
    const std::uint8_t* page = PageBytes(CurrentPub().page);
    out->pageWord0 = lc::LoadLE16(page);
    out->viewKind = static_cast<std::int16_t>(lc::LoadLE16(page + kPageViewKindAt));
    return true;
}

bool ViewState(Evaluation& e)
{
    // The first rule that needs the view words reads them, and later rules reuse them. The cache
    // lives in the Evaluation, made anew for each UpdateCommandState call, so it cannot outlast a
    // change between calls. A failed read leaves defaults and is not repeated.
    if (!e.havePub) {
        e.pub = PubViewState{};
        if (!PubViewWords(&e.pub))
            e.pub = PubViewState{};
        e.havePub = true;
    }
    return true;
}

// Decides one row whose field for the present context is 'r'; fixed fields never get here. Texts
// are changed as a side effect when a menu is being filled, while check and enable states are
// returned for the caller to apply, unless handled is set.
Outcome ApplyRule(Evaluation& e, const CommandStateEntry& entry)
{
    const CommandStateHooks& h = Hooks();
    const std::uint16_t cmd = entry.command;
    const SelectionFlags& f = e.flags;
    const SelectionSummary& s = e.summary;
    const bool noPub = e.tool == 1 || e.tool == 0;
    const bool manyPubs = OpenPubCount() > 1;
    const bool shift = IsShiftDown();
    Outcome o;
    switch (entry.rule) {
    // Nothing to decide: the item stays enabled and unchecked.
    case 0:
    case 1:
    case 20:
        break;
    case 2: {   // Undo
        // A story window's Undo is its editor's own one-level undo, the layout view's else.
        std::uint32_t id = CurrentUndoItem().stringId;
        if (e.editor) {
            std::uint16_t label = 0;
            o.enabled = StoryWindowUndoState(&label);
            id = label;
        } else {
            o.enabled = CurrentUndoItem().enabled;
        }
        // Id 0 means there is no text to show. The remembered id is updated only when a menu is
        // really being changed; otherwise a mere question would make the next opening skip the
        // rewrite.
        if (id != 0 && id != ShownUndoString() && e.menu) {
            ShownUndoString() = id;
            SetMenuItemTextRes(e.menu, cmd, id);
        }
        break;
    }
    case 3:   // Close, Close all
        if (e.menu) {
            if (e.editor)
                SetText(e, cmd, kStrCloseStory);
            else
                SetText(e, cmd, shift && manyPubs ? kStrCloseAll : kStrClose);
        }
        break;
    case 4: {   // Save, Save all
        // Shift counts only with two or more publications open. With two open and one unsaved, the
        // item reads Save all and is enabled; with none unsaved it is greyed and goes back to the
        // plain Save text.
        const bool all = shift && manyPubs;
        o.enabled = all ? AnyPubUnsaved() : StoreUnsaved(CurrentPub().store);
        SetText(e, cmd, all && o.enabled ? kStrSaveAll : kStrSave);
        break;
    }
    case 5:
        // Stricter than StoreUnsaved: actual changes are required, so a publication that merely
        // has no file of its own does not enable this item.
        o.enabled = CurrentPub().store != 0 && FSHasChanges(CurrentPub().store) != 0;
        break;
    case 6:
        // Of the placing states 30 to 35, this leaves 32 to 35 enabled.
        o.enabled = e.tool != 30 && e.tool != 31;
        break;
    case 7:
    case 149:
    case 170:
    case 171:
        o.handled = FillMenu(e, entry.rule, cmd);
        break;
    case 8:
        o.enabled = e.tool == 3;
        break;
    case 9:
        // One object of a kind File > Export > Graphic takes.
        o.enabled = s.count == 1 && IsExportablePictureKind(s.singleKind);
        break;
    case 10:   // Cut, Copy
        if (e.editor) {
            o.handled = true;
            break;
        }
        // Members of a group can be neither cut nor copied. Command 771 is also refused when
        // everything selected is locked; with one unlocked object among them it stays enabled. 772
        // and 778 ignore locking.
        o.enabled = !MemberSelected(f) && !(cmd == 771 && LockedOnly(f));
        break;
    case 11:
    case 16:
        o.enabled = e.editor ? StoryWindowCanPaste() : h.canPaste();
        break;
    case 15:
        o.enabled = e.editor ? StoryWindowCanPaste() : h.canPaste();
        SetTextByShift(e, cmd, 10120, 10119, true);
        break;
    case 12:
        // Greyed only when nothing unlocked is selected, in contrast to rules 65 and 66, which a
        // single locked object is enough to grey.
        o.enabled = !LockedOnly(f) && !MemberSelected(f);
        break;
    case 13:
        if (e.editor) {
            o.handled = true;
            break;
        }
        o.enabled = e.tool != 2 && e.tool != 4 && e.tool != 28 && e.tool != 36 && e.tool != 37;
        break;
    case 14:
        o.enabled = h.canPaste();
        break;
    case 17: {   // the OLE verbs, or the plain item
        CommandContext context;
        const std::uint16_t bits = ContextBits(e.code, f, &context);
        const std::uint16_t kind = static_cast<std::uint16_t>(context.linkKind & kLinkKindMask);
        // Both bits and an OLE kind are required before the verbs are asked for. If the fill does
        // not succeed, control falls through to the plain item, so the command still gets a text
        // and a state.
        if ((bits & (kCtxLinked | kCtxElement)) == (kCtxLinked | kCtxElement) &&
            (kind == kLinkKindOleLinked || kind == kLinkKindOleEmbedded)) {
            o.handled = FillMenu(e, 17, cmd);
            if (o.handled)
                break;
        }
        SetText(e, cmd, 50061);
        // The link option alone is not enough: the context must be one with a selection or an
        // editor insertion point. In the bare layout and placing contexts the item is greyed.
        o.enabled = (e.code == kContextTextSelected || e.code == kContextObjects ||
                     e.code == kContextEditorPoint || e.code == kContextEditorSelection) &&
                    (bits & kCtxLinkOption) != 0;
        break;
    }
    case 18:
        if (e.editor) {
            o.handled = true;
            break;
        }
        o.enabled = !h.oleBusy();
        break;
    case 30:
        o.handled = FillMenu(e, 30, cmd);
        break;
    case 31:
    case 32:
    case 34:
        break;
    case 33:
        o.handled = e.editor;
        break;
    case 40:
        ViewState(e);
        o.enabled = (e.pub.options1 & 0x0001) != 0;
        break;
    case 41:
        ViewState(e);
        o.enabled = (e.pub.stateWord & 0x0100) != 0 && !e.pub.guidesLocked && !e.pub.specialPage;
        break;
    case 42:
        o.checked = AutoflowWord() == 1;
        // Greyed in one case only: tool state 30 while no place cursor is loaded.
        o.enabled = !(e.tool == 30 && !PlaceCursorLoaded());
        break;
    case 43:
        o.enabled = !noPub && CurrentPub().settings.pageCount > 1;
        break;
    case 44:
        o.enabled = CanStepHistory(false);
        break;
    case 45:
        o.enabled = CanStepHistory(true);
        break;
    case 50:
        // Replaces the whole outcome, including handled, so that the pop-up's state is not applied
        // a second time by command.
        o = WholePopup(e, cmd);
        break;
    case 51:
        o.enabled = (f.kinds & (kSelDrawn | kSelGraphic)) != 0;
        break;
    case 52:
        // Locked objects do not count towards the two: one locked and one unlocked object leave
        // the item greyed.
        o.enabled = f.unlockedCount >= 2 && !MemberSelected(f);
        break;
    case 53:
        o.enabled = s.lines + s.shapes > 0 && s.unlocked > 0 && e.tool != 5;
        break;
    case 54:
        o.enabled = CanGroupOrUngroup(kQueryCanGroup, 0);
        break;
    case 55:
        o.enabled = CanGroupOrUngroup(kQueryCanUngroup, 0);
        break;
    case 56:
        // The command chooses the first test: setting the bit needs something unlocked, the other
        // command something locked. Both then put the same query, with the command number telling
        // them apart.
        o.enabled = (cmd == kCommandSetSharedBit ? (f.attributes & kSelAttrUnlocked) != 0
                                                 : Locked(f)) &&
                    CanGroupOrUngroup(kQueryCanSetSharedBit, static_cast<std::int16_t>(cmd));
        break;
    case 57:
        // As Send to back: any selection comes to the front (the mask's test, two objects and
        // a shape among them, would grey it for one object).
        SetTextByShift(e, cmd, 10193, 10194, true);
        break;
    case 58:
        SetTextByShift(e, cmd, 10195, 10196, true);
        break;
    case 59:
        // A mixed selection has both bits and shows no check mark; so does an empty one, which has
        // neither.
        o.checked = (f.attributes & kSelAttrNonPrinting) != 0 &&
                    (f.attributes & kSelAttrPrinting) == 0;
        o.enabled = !MemberSelected(f);
        break;
    case 60:
        o.enabled = s.polygons > 0;
        break;
    case 61:
        o.enabled = s.boxes > 0;
        break;
    case 62:
        // TestCommandContext returns the context bits in its upper half, so the result must be
        // masked with 1; compared with zero as a whole it could be true for a failed test.
        o.enabled = (TestCommandContext(e.code, 1, 0, f) & 1) != 0;
        break;
    case 63:
        // 9 asks for two context bits together, 1 and 8, and 64 must be absent.
        o.enabled = (TestCommandContext(e.code, 9, 64, f) & 1) != 0;
        break;
    case 64:
        o.enabled = s.count == 1 && s.unlocked == 1 && s.members == 0;
        break;
    case 65:
    case 66:
        o.enabled = !Locked(f);
        break;
    case 67:
        SetText(e, cmd, h.frameQuery(FrameQuery::FrameState, cmd) ? 12029 : 12028);
        break;
    case 68:
        SetText(e, cmd, h.frameQuery(FrameQuery::CanDetach, cmd) ? 12031 : 12030);
        // The text above follows whether the frame can be detached, while this separate query
        // decides availability for both wordings.
        o.enabled = h.frameQuery(FrameQuery::CanAttachOrDetach, cmd);
        break;
    case 69:
        o.enabled = !MemberSelected(f) && h.frameQuery(FrameQuery::CanTakeOptions, cmd);
        break;
    case 70:
        ViewState(e);
        // Without a publication the item shows checked but cannot be picked.
        if (noPub) {
            o.checked = true;
            o.enabled = false;
        } else {
            o.checked = (e.pub.pageWord0 & 0x0008) != 0;
            o.enabled = !e.pub.changeForbidden;
        }
        break;
    case 71:
        ViewState(e);
        o.checked = (e.pub.options2 & 0x0100) != 0;
        break;
    case 72:
    case 73:
    case 74: {
        ViewState(e);
        // Indexed by rule: 72 stands for view kind 2, 73 for 7 and 74 for 6. With the five kinds
        // of rules 150 to 154 they cover 0 to 7 once each.
        constexpr std::int16_t kKinds[] = {2, 7, 6};
        o.checked = e.pub.viewKind == kKinds[entry.rule - 72];
        if (entry.rule == 73 && noPub) {
            o.checked = true;
            o.enabled = false;
        }
        break;
    }
    case 75:
        ViewState(e);
        // The text offers the opposite of the present state, so the bit chooses between two
        // strings and no check mark is used. Rules 78 and 83 work the same way with their own
        // bits.
        SetText(e, cmd, (e.pub.stateWord & 0x0008) != 0 ? 12021 : 12020);
        break;
    case 78:
        ViewState(e);
        SetText(e, cmd, (e.pub.options1 & 0x0001) != 0 ? 12025 : 12024);
        break;
    case 81:
        ViewState(e);
        SetText(e, cmd, e.pub.guideOrder != 0 ? 12001 : 12000);
        o.enabled = (e.pub.options1 & 0x0100) != 0;
        break;
    case 83:
        ViewState(e);
        SetText(e, cmd, (e.pub.options1 & 0x0010) != 0 ? 12027 : 12026);
        o.enabled = !e.editor;
        break;
    case 76:
    case 77:
    case 79:
    case 80: {
        ViewState(e);
        // Rule 76 reads 0x40, 77 reads 0x10, 79 reads 0x20 and 80 reads 0x80.
        const std::uint16_t bit = entry.rule == 76 ? 0x40 : entry.rule == 77 ? 0x10
                                  : entry.rule == 79 ? 0x20 : 0x80;
        o.checked = (e.pub.stateWord & bit) != 0;
        // The check mark shows the stored bit even while the item is greyed: 77 needs bit 0x0008,
        // 79 and 80 need 0x0100, and 76 depends on no other bit. A word of 0x0010 gives rule 77 a
        // checked but greyed item.
        if (entry.rule == 77)
            o.enabled = (e.pub.stateWord & 0x0008) != 0;
        else if (entry.rule == 79 || entry.rule == 80)
            o.enabled = (e.pub.stateWord & 0x0100) != 0;
        break;
    }
    case 82:
        ViewState(e);
        o.enabled = (e.pub.stateWord & 0x0100) != 0 && !e.pub.guidesLocked &&
                    e.pub.hasRulerGuides;
        break;
    case 85:
    case 86:
    case 88:
    case 89:
        o.enabled = h.frameQuery(FrameQuery::Thread, cmd);
        break;
    case 91:
    case 92:
    case 93:
    case 94:
        o.handled = FillMenu(e, entry.rule, cmd);
        break;
    case 95:
        // In the layout the tool states 2 to 5 qualify; a story editor qualifies whatever the tool
        // state.
        o.enabled = e.editor || (e.tool >= 2 && e.tool <= 5);
        break;
    case 100: case 101: case 102: case 103: case 104: case 105: case 106: case 107:
        if (e.haveType && !e.type.setWidthMixed) {
            constexpr std::int16_t kWidths[] = {700, 800, 900, -1, 1100, 1200, 1300};
            const std::int16_t w = e.type.setWidth;
            bool known = false;
            // A width of 1100 is in the list and checks 7686, the fifth entry. A width of 850 is
            // not, so known stays false and 7681 is checked instead. A mixed width checks nothing.
            for (std::int16_t v : kWidths)
                known = known || v == w;
            o.checked = cmd == 7681 ? !known : kWidths[cmd - 7682] == w;
        }
        break;
    case 110: case 111: case 112: case 113: case 114: case 115:
        if (e.haveType && !e.type.trackMixed) {
            constexpr std::int16_t kTracks[] = {127, 2, 1, 0, -1, -2};   // 7939-7944
            // Command 7939 maps to 127 and the next five run from 2 down to -2, so a track of 0
            // checks 7942.
            o.checked = kTracks[cmd - 7939] == e.type.track;
        }
        break;
    case 120: case 121: case 122: case 123: case 124: case 127:
        if (e.haveType) {
            const TypeSelection& t = e.type;
            if (cmd == 6145) {
                // The plain item needs the low nine bits clear in both words: a style that is set,
                // or one marked in the mask, rules it out, as does state 2, which has its own item
                // 6152.
                o.checked = (t.styleMask & 0x1FF) == 0 && (t.style & 0x1FF) == 0 &&
                            t.stateField != 2;
            } else if (cmd == 6152) {
                o.checked = t.stateField == 2 && !t.stateMixed;
            } else {
                constexpr std::uint16_t kBits[] = {0x01, 0x02, 0x04, 0x100};   // 6146-6149
                const std::uint16_t bit = kBits[cmd - 6146];
                // A bit present in the mask keeps its item unchecked whatever the style says. With
                // style 0x03 and mask 0x02, 6146 is checked and 6147 is not.
                o.checked = (t.style & bit) != 0 && (t.styleMask & bit) == 0;
            }
        }
        break;
    case 130: case 131: case 132: case 133: case 134:
        if (e.haveType && !e.type.alignmentMixed) {
            constexpr std::int16_t kAlign[] = {0, 2, 1, 3, 4};   // 6913-6917
            // The values are not in menu order: alignment 1 checks the third item, 6915, and
            // alignment 2 the second, 6914.
            o.checked = kAlign[cmd - 6913] == e.type.alignment;
        }
        break;
    case 140:
        // In a story editor Shift is ignored and the first text stays.
        SetTextByShift(e, cmd, 10125, 10126, !e.editor);
        break;
    case 141:
        SetTextByShift(e, cmd, 10127, 10128, !e.editor);
        break;
    case 142:
        SetText(e, cmd, PaletteOfCommandShown(cmd) ? 12003 : 12002);
        break;
    case 143:
        SetText(e, cmd, PaletteOfCommandShown(cmd) ? 12005 : 12004);
        break;
    case 144: case 145: case 146: case 147: case 148: {
        // Each pane has two consecutive strings, shown when hidden and when visible. Rule 146
        // gives 12010, so menu command 2060 shows 12010 while its pane is hidden and 12011 while
        // it is in view.
        const std::uint32_t first = 12006 + 2u * static_cast<std::uint32_t>(entry.rule - 144);
        SetText(e, cmd, PaletteOfCommandShown(cmd) ? first + 1 : first);
        break;
    }
    case 150: case 151: case 152: case 153: case 154: {
        ViewState(e);
        constexpr std::int16_t kKinds[] = {5, 4, 3, 1, 0};
        o.checked = e.pub.viewKind == kKinds[entry.rule - 150];
        break;
    }
    case 172:
    case 173:
    case 174:
        o.enabled = s.colourableImages + s.otherImages > 0;
        break;
    case 200:
        o.enabled = e.tool == 3 || e.tool == 4;
        break;
    case 201: {
        bool on = false;
        o.enabled = h.editOption(&on);
        if (on)
            SetText(e, cmd, 11701);
        break;
    }
    default:
        break;
    }
    return o;
}

// Only the menus listed here have the type attributes read. A type rule used in another menu would
// find haveType false and check nothing.
bool IsTypeMenu(std::uint16_t menuId)
{
    switch (menuId) {
    case 3: case 5: case 21: case 22: case 23: case 24: case 27: case 28: case 30: case 31:
        return true;
    default:
        return false;
    }
}

// For a menu that is not listed, the rules see empty flags and a zero summary. A row whose rule
// looks at the selection therefore works only if its menu is named here, as 83 is for rule 9.
bool ReadsSelection(std::uint16_t menuId)
{
    switch (menuId) {
    case 3: case 6: case 32: case 33: case 64: case 70: case 83: case 85:
        return true;
    default:
        return false;
    }
}

// ---- Neutral hooks -----------------------------------------------------------------------------

}  // namespace

// ---- Tables ----------------------------------------------------------------------------------

std::int16_t ContextOfToolState(std::int16_t toolState)
{
    // A state outside the table is treated as help rather than refused, so 'r' fields come out
    // enabled there.
    if (toolState < 0 || toolState >= static_cast<std::int16_t>(kToolContexts.size()))
        return kContextHelp;
    return kToolContexts[static_cast<std::size_t>(toolState)];
}

// Searches every table, including those the lookup by number passes over; UpdateOpenedMenu uses it
// for that reason.
const CommandStateEntry* StateTableOfMenu(std::uint16_t menuId)
{
    for (const MenuTable& t : kTables)
        if (t.menuId == menuId)
            return t.table;
    return nullptr;
}

const CommandStateEntry* FindStateTable(std::uint16_t menuId)
{
    // The table of menu 67 is not marked for this lookup, so the number is turned into 2 and menu
    // 2's rows are used.
    if (menuId == 67)
        menuId = 2;
    for (const MenuTable& t : kTables)
        if (t.menuId == menuId && t.byNumber)
            return t.table;
    return nullptr;
}

// ---- Selection flags ---------------------------------------------------------------------------

void ComputeSelection(SelectionFlags* flags, SelectionSummary* summary)
{
    // Collected in a local and copied out at the end, since either result pointer may be null.
    SelectionFlags f;
    EmptyFlags(&f);
    const std::int16_t tool = CommandToolState();
    TextSelectionState text;
    const bool haveText = Hooks().textSelection(&text);
    if (haveText) {
        if (text.inStory)
            f.state |= kSelStateTextInStory;
        if (text.notEmpty)
            f.state |= kSelStateTextNotEmpty;
        f.textWord16 = text.word16;
        f.textWord18 = text.word18;
        f.textWord20 = text.word20;
    }
    // Records the text tool, state 4, without an insertion point or selection in a story. A text
    // query that fails counts as no story.
    if (tool == 4 && !(haveText && text.inStory))
        f.state |= kSelStateTextToolNoStory;
    PUBCONTEXT ctx{};
    if (tool != 1 && CurrentPub().store != 0) {
        GetPubContext(&ctx);
    }
    // The walk reads the list's elements as SEGMENT records, so a list with another element size
    // is left alone and the selection comes out without objects.
    if (ctx.store != 0 && ctx.pageObjects != 0 &&
        FSGetListElementSize(ctx.pageObjects) == sizeof(SEGMENT)) {
        SEGITER it;
        InitSegIter(&it, ctx.store);
        SegWalkEnder scope(&it);
        std::int32_t texts = 0;
        std::int32_t graphics = 0;
        std::int32_t drawn = 0;
        for (const SEGMENT* seg =
                 FirstSegment(&it, &ctx, kWalkObjects | kWalkGroups | kWalkReadOnly, 0, 1);
             seg; seg = NextSegment(&it, 1)) {
            if (!IsSegmentSelected(*seg) || (seg->flags & kSegDeleted) != 0)
                continue;
            // A group's own record sets a group bit but adds nothing to the object counts; its
            // selected members are visited by the same walk and counted one by one. The end-word
            // test keeps one sort of group record from setting the bit.
            if (GetSegKind(*seg) == kSegKindGroup) {
                if (seg->group.hiddenFromKeySearch != kGroupEndWord &&
                    (seg->flags & kSegSelected) != 0) {
                    f.groups |= kSelGroupGroup;
                }
                continue;
            }
            AddObject(*seg, &f, &texts, &graphics, &drawn);
        }
    }
    // Text blocks with other objects: no text range to speak of.
    if ((f.kinds & kSelText) != 0 && (f.kinds & (kSelGraphic | kSelDrawn)) != 0) {
        f.firstStoryId = -1;
        f.lastStoryId = -1;
        f.textWord16 = -1;
        f.textWord18 = -1;
        f.textWord20 = 0;
    }
    if (flags)
        *flags = f;
    // The summary comes from a reading of its own rather than from the flags gathered above, so it
    // is made only on request.
    if (summary)
        lc::IgnoreCode(GetSelectionSummary(tool, summary), "the summary holds what was read");
}

void GetSelectionFlags(SelectionFlags* out)
{
    if (!out)
        return;
    FrozenFlags& frozen = Frozen();
    // Between freezing and releasing, every caller gets the same flags even if the selection
    // changes meanwhile. Keep that stretch short.
    if (frozen.on) {
        if (!frozen.computed) {
            ComputeSelection(&frozen.flags, nullptr);
            frozen.computed = true;
        }
        *out = frozen.flags;
        return;
    }
    ComputeSelection(out, nullptr);
}

void FreezeSelectionFlags(bool on)
{
    // Both switching on and switching off discard the stored flags. Freezing again inside a frozen
    // stretch thus forces a fresh computation, and the inner release ends the outer one, so
    // callers check SelectionFlagsFrozen first.
    Frozen() = FrozenFlags{};
    Frozen().on = on;
}

bool SelectionFlagsFrozen()
{
    return Frozen().on;
}

// ---- Context bits ------------------------------------------------------------------------------

std::uint16_t ContextBits(std::int16_t code, const SelectionFlags& flags, CommandContext* context)
{
    std::uint16_t bits = 0;
    if (code == kContextEditorPoint || code == kContextEditorSelection ||
        (flags.state & kSelStateTextInStory) != 0)
        bits |= kCtxText;
    std::uint16_t kindWord = 0;
    // A link is looked up only for exactly one graphic with no text or drawn object beside it. Two
    // graphics set kSelGraphicMany and fail here.
    if ((flags.kinds & kSelGraphic) != 0 && (flags.kinds & kSelGraphicMany) == 0 &&
        (flags.kinds & (kSelText | kSelDrawn)) == 0) {
        bits |= kCtxElement;
        std::uint8_t record[kLinkRecordSize] = {};
        if (Hooks().findLink(record, &kindWord)) {
            bits |= kCtxLinked;
            const std::uint16_t kind = static_cast<std::uint16_t>(kindWord & kLinkKindMask);
            // The option bit counts only when the link's kind is 0; a link of an OLE kind never
            // gets kCtxLinkOption at this point, whatever its option bit.
            if (kind == 0 && (kindWord & kLinkOptionBit) != 0)
                bits |= kCtxLinkOption;
            else if (kind == kLinkKindOleLinked)
                bits |= kCtxOleBits;
            // The link record is copied only when a link was found. Otherwise context->link keeps
            // its earlier contents, so a caller tests kCtxLinked before reading it.
            if (context)
                std::memcpy(context->link, record, sizeof record);
        }
    }
    if (context) {
        context->bits = bits;
        context->linkKind = kindWord;
    }
    return bits;
}

std::int16_t GetSelectionContext(std::int16_t toolState)
{
    const std::int16_t editor = Hooks().storyEditorState();
    if (editor == kContextEditorPoint)
        return kContextEditorPoint;
    // A negative state, an editor whose selection cannot be found, also ends up here as a
    // selection. UpdateCommandState treats that case differently and gives up.
    if (editor != 0)
        return kContextEditorSelection;
    return ContextOfToolState(toolState);
}

std::uint16_t GetCommandContextFlags(CommandContext* context)
{
    SelectionFlags flags;
    GetSelectionFlags(&flags);
    return ContextBits(GetSelectionContext(CommandToolState()), flags, context);
}

std::uint32_t TestCommandContext(std::int16_t code, std::uint16_t required,
                                 std::uint16_t forbidden, const SelectionFlags& flags)
{
    const std::uint16_t bits = ContextBits(code, flags, nullptr);
    const bool ok = (bits & required) == required && (bits & forbidden) == 0;
    // With context bits 0x0009, required 9 and forbidden 64, the result is 0x00090001; with 0x0001
    // a required bit is missing and it is 0x00010000.
    return (static_cast<std::uint32_t>(bits) << 16) | (ok ? 1u : 0u);
}

// ---- Menus -------------------------------------------------------------------------------------

std::uint32_t UpdateCommandState(HMENU menu, const CommandStateEntry* table, std::uint16_t menuId,
                                 std::uint16_t command)
{
    // Works in two ways. With command 0 it applies every row of the table to the menu and returns
    // 1; with a command it changes no menu and answers whether that command is available. Tool
    // state, context and selection are gathered once before the rows are walked.
    const CommandStateHooks& h = Hooks();
    Evaluation e;
    e.menuId = menuId;
    e.tool = CommandToolState();
    const std::int16_t editor = h.storyEditorState();
    if (editor != 0) {
        if (editor < 0)
            return 0;   // the editor's story cannot be found
        e.editor = true;
        e.code = editor == kContextEditorPoint ? kContextEditorPoint : kContextEditorSelection;
    } else {
        e.code = ContextOfToolState(e.tool);
    }
    if (!table)
        table = FindStateTable(menuId);
    // A menu without a table is not managed here, so its commands count as available.
    if (!table)
        return 1;
    if (command == 0) {
        // The menu handle is filled in for command 0 only, and the helpers take its absence as the
        // sign of a question.
        e.menu = MenuOrBar(menu);
        if (!e.menu)
            return 1;
    }
    if (IsTypeMenu(menuId))
        e.haveType = h.typeSelection(e.tool, e.editor, &e.type);
    EmptyFlags(&e.flags);
    if (ReadsSelection(menuId)) {
        lc::IgnoreCode(GetSelectionSummary(e.tool, &e.summary), "the summary holds what was read");
        // Flags are worth computing only in the publication contexts; in help, none, placing and
        // the editor contexts the empty ones set above stay in force.
        if (e.code == kContextLayout || e.code == kContextTextSelected ||
            e.code == kContextObjects)
            GetSelectionFlags(&e.flags);
    }
    for (const CommandStateEntry* entry = table; entry->command != 0; ++entry) {
        if (command != 0 && entry->command != command)
            continue;
        const std::uint16_t field = ContextField(*entry, e.code);
        Outcome o;
        if (field == kFieldOn) {
            o.enabled = true;
        } else if (field == kFieldByRule) {
            // The rule runs before help is considered, so its text and check mark still apply in
            // help mode; only its refusal is overruled.
            o = ApplyRule(e, *entry);
            if (e.code == kContextHelp)
                o.enabled = true;   // in help mode any command can be picked
        } else {
            o.enabled = false;   // 1, and the 3 that never occurs
        }
        // The first row with the command settles the question.
        if (command != 0)
            return o.enabled ? 1 : 0;
        // Handled rows are skipped because their rule has already set the items, or leaves them as
        // they are; writing the default outcome would undo that.
        if (!o.handled) {
            CheckItem(e.menu, entry->command, o.checked);
            EnableItem(e.menu, entry->command, o.enabled);
        }
    }
    // Also the answer for a command that has no row in the table.
    return 1;
}

void UpdateOpenedMenu(HMENU menu, std::int32_t position)
{
    (void)position;
    if (!menu)
        return;
    const std::uint16_t number = lc::toolbox::MenuNumberOf(menu);
    // The tables of nested pop-ups are applied through the handle of the menu being opened, since
    // items are addressed by command. The table is passed explicitly because the lookup by number
    // does not find all of them.
    const auto update = [menu](std::initializer_list<std::uint16_t> ids) {
        for (std::uint16_t id : ids)
            UpdateCommandState(menu, StateTableOfMenu(id), id, 0);
    };
    switch (number) {
    case 2:
        update({2, 69, 83, 67});
        break;
    case 5:
        update({5, 21, 22, 23, 24, 27, 28, 31, 30});
        break;
    case 6: {
        // Six tables are evaluated here and several read the selection, so the flags are frozen to
        // walk the page once at most. A freeze already made by a caller is kept and left for that
        // caller to end.
        const bool was = SelectionFlagsFrozen();
        if (!was)
            FreezeSelectionFlags(true);
        update({6, 32, 33, 85, 64, 70});
        if (!was)
            FreezeSelectionFlags(false);
        break;
    }
    default:
        if (StateTableOfMenu(number))
            update({number});
        break;
    }
}

void SetMenuShiftState(bool down)
{
    ShiftState() = down;
}

bool IsShiftDown()
{
    return ShiftState();
}

void SetMenuItemTextRes(HMENU menu, std::uint16_t command, std::uint32_t stringId)
{
    menu = MenuOrBar(menu);
    char text[kMaxItemText + 1] = {};
    // If the string cannot be loaded, the item keeps its present text.
    if (!menu || !LoadText(stringId, text, sizeof text))
        return;
    // ModifyMenuA replaces the item's state along with its text, so the grey and check marks are
    // read first and passed back in. Without this, changing a text would enable and uncheck the
    // item.
    const UINT state = GetMenuState(menu, command, MF_BYCOMMAND);
    if (state == kNoMenuItem)
        return;
    ModifyMenuA(menu, command, MF_BYCOMMAND | MF_STRING | (state & (MF_GRAYED | MF_CHECKED)),
                command, text);
}

void SetMenuTextByShift(HMENU menu, std::uint16_t command, std::uint32_t stringId,
                        std::uint32_t shiftStringId, bool useShift)
{
    SetMenuItemTextRes(menu, command, useShift && IsShiftDown() ? shiftStringId : stringId);
}

bool AnyPubUnsaved()
{
    // Stops at the first unsaved publication; with none open the answer is false.
    for (PubStoreFile* entry = FirstOpenPub(); entry; entry = NextOpenPub(entry))
        if (StoreUnsaved(entry->Store()))
            return true;
    return false;
}

std::int16_t OpenPubCount()
{
    return CountOpenPubs();
}

// ---- Hooks -------------------------------------------------------------------------------------

const CommandStateHooks& GetCommandStateHooks()
{
    return Hooks();
}

// Replaces the whole table. To change one entry, copy the result of GetCommandStateHooks, alter
// the copy and pass that, or the other entries are lost.
void SetCommandStateHooks(const CommandStateHooks& hooks)
{
    Hooks() = hooks;
}

CommandStateHooks DefaultCommandStateHooks()
{
    // Every entry gets a function, since the callers above invoke the hooks without testing for
    // null. A hook added to the structure needs a default here too.
    CommandStateHooks h{};
    h.storyEditorState = [] {
        // The active story window: an insertion point or a selection.
        const StoryEditorServices* editor = nullptr;
        // No window, no services or an inactive editor all give 0, so the layout's tool state
        // decides the context. Only an active editor whose selection cannot be obtained gives -1,
        // on which UpdateCommandState returns 0.
        const HWND window = GetCurrentStoryWindowIfAny();
        if (!window || GetServices(&editor) != lc::kNoErr || !editor->isStoryEditorActive ||
            !editor->isStoryEditorActive() || !editor->storyWindowSelection)
            return std::int16_t{0};
        TextSelection* selection = editor->storyWindowSelection(window);
        if (!selection)
            return std::int16_t{-1};
        return selection->IsEmptyRange() ? kContextEditorPoint : kContextEditorSelection;
    };
    h.textSelection = [](TextSelectionState*) { return false; };
    h.typeSelection = [](std::int16_t, bool, TypeSelection*) { return false; };
    h.canPaste = [] { return CanPasteIntoPub(); };
    h.oleBusy = [] { return false; };
    h.editOption = [](bool* on) {
        *on = false;
        return false;
    };
    h.findLink = [](std::uint8_t*, std::uint16_t*) { return false; };
    // With this answer, rules 67 and 68 show their first wording, and the rules that take their
    // availability from a frame query grey their items.
    h.frameQuery = [](FrameQuery, std::uint16_t) { return false; };
    h.fillMenu = [](HMENU, std::uint16_t, std::uint16_t) { return false; };
    return h;
}
