/*
 * Keeps the job's loaded fonts, a log of font levels and slanted variants, and the short-name
 * counter in one static state that follows the printer's save levels. InitFontTables sizes it from
 * free memory and save depth, so the save levels must be set up first. Each logged level records
 * where the font table and the counter stood when it opened. After a restore, ForgetDiscardedFonts
 * uses those marks to cut fonts, log and counter back together. MakeRoomInPrinterMemory chooses
 * which save levels to close and does not edit the tables itself.
 */
#include "postscript/PSFontTables.h"

#include "postscript/SaveLevels.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int kMaxFonts = 200;
constexpr int kNameSlotsStart = 36;
constexpr int kNameSlotsMax = 96;
constexpr std::uint32_t kRoomBytes = 256000;

constexpr std::uint16_t kVariantItalic = 0x1;
constexpr std::uint16_t kCountsDouble = 0x10;

struct LoadedFont {
    std::string name;
    std::string shortName;
    std::uint16_t flags = 0;
    std::uint32_t saveId = 0;   // the innermost level when it was loaded; 0 the job's own
};

struct FontEvent {
    int fontTop = -1;          // the table's top when the event happened
    // For a font level, the last font loaded before it (-1 if none), so higher indexes belong to
    // that level or later ones. For a variant, the font it was made from.
    int fontIndex = -1;
    std::uint16_t type = 0;    // 0 a font level, else the variant defined
    std::uint32_t saveId = 0;  // 0 for a variant
};

// The counter holds the last name handed out before the level opened. Putting it back makes
// NextShortName repeat the same names: with "AC" noted, the level's fonts are AD, AE, and after a
// restore the next is AD again.
struct ShortNameState {
    char counter[2];
    std::uint32_t saveId;
};

struct Tables {
    bool open = false;
    int capacity = 0;
    int perLevel = 1;
    int inLevel = 0;
    int nameSlots = kNameSlotsStart;
    char counter[2] = {'A', '@'};
    std::vector<LoadedFont> fonts;
    std::vector<FontEvent> log;
    std::vector<ShortNameState> names;
};

Tables& T()
{
    static Tables tables;
    return tables;
}

int MaxSaveLevels() { return GetSaveDepth() + LevelsLeft(); }

int SlotsOf(const LoadedFont& f)
{
    return 1 + ((f.flags & kCountsDouble) != 0 ? 2 : 0);
}

}  // namespace

lc::ErrCode InitFontTables(bool oneLevel)
{
    Tables& t = T();
    t = Tables{};
    const int levels = std::max(MaxSaveLevels(), 1);
    // A downloaded font's memory: the LanguageLevel 2 figure (the job's level is not asked here).
    constexpr std::uint32_t perFont = 60000;
    // Two levels are left out of the sharing. With 12 levels and 3,000,000 bytes free, each of 10
    // levels gets 300,000 bytes, which is 5 fonts a level and a capacity of 60.
    const std::uint32_t usable = levels > 2 ? GetFreeVM() / static_cast<std::uint32_t>(levels - 2)
                                            : GetFreeVM();
    int perLevel = static_cast<int>(usable / perFont);
    // IsNewFontLevelDue divides by this count, so it must not be zero, however little memory is
    // free.
    if (perLevel == 0 || oneLevel)
        perLevel = 1;
    t.perLevel = perLevel;
    t.capacity = std::min(perLevel * levels, kMaxFonts);
    t.fonts.reserve(static_cast<std::size_t>(t.capacity));
    t.log.reserve(static_cast<std::size_t>(t.capacity) * 4);
    t.open = true;
    return lc::kNoErr;
}

void FreeFontTables() { T() = Tables{}; }
std::uint16_t FontTableCapacity() { return static_cast<std::uint16_t>(T().capacity); }
std::uint16_t FontsPerLevel() { return static_cast<std::uint16_t>(T().perLevel); }

int FindFont(std::string_view postScriptName, std::uint16_t type, std::string* shortName)
{
    const Tables& t = T();
    for (std::size_t i = 0; i < t.fonts.size(); ++i) {
        const LoadedFont& f = t.fonts[i];
        if (f.name != postScriptName)
            continue;
        // The short name "$M" is what marks an entry as composite; no flag does. One PostScript
        // name can therefore have a composite and a plain entry without either being found for the
        // other.
        const bool composite = f.shortName == "$M";
        if (composite != (type == kFontTypeComposite))
            continue;
        if (type == kFontTypeItalic && (f.flags & kVariantItalic) == 0)
            continue;
        if (shortName)
            *shortName = f.shortName + (type == kFontTypeItalic ? "-I" : "");
        return static_cast<int>(i);
    }
    return -1;
}

bool IsFontDefined(std::string_view postScriptName)
{
    return FindFont(postScriptName, kFontTypeBase, nullptr) >= 0;
}

int AddFont(std::string_view postScriptName, std::string_view shortName, bool countsDouble)
{
    Tables& t = T();
    if (static_cast<int>(t.fonts.size()) >= std::max(t.capacity, 1))
        return -1;
    // The font is tied to the level that is innermost now, so a level opened for it must be open
    // before this call. Otherwise the entry would outlive the font in the printer.
    t.fonts.push_back({std::string(postScriptName), std::string(shortName),
                       countsDouble ? kCountsDouble : std::uint16_t{0},
                       SaveLevelIdAt(static_cast<std::int16_t>(GetSaveDepth() - 1))});
    t.nameSlots += SlotsOf(t.fonts.back());
    return static_cast<int>(t.fonts.size()) - 1;
}

void SetFontVariantBit(int index, std::uint16_t type, bool on)
{
    Tables& t = T();
    if (index < 0 || index >= static_cast<int>(t.fonts.size()) || type != kFontTypeItalic)
        return;
    LoadedFont& f = t.fonts[static_cast<std::size_t>(index)];
    f.flags = on ? static_cast<std::uint16_t>(f.flags | kVariantItalic)
                 : static_cast<std::uint16_t>(f.flags & ~kVariantItalic);
    // The variant may be defined in a later level than its font. The log entry lets
    // ForgetDiscardedFonts clear the bit when only that later level is lost.
    if (on)
        t.log.push_back({static_cast<int>(t.fonts.size()) - 1, index, type, 0});
}

std::string NextShortName()
{
    char* c = T().counter;
    // The second letter runs A to Z, then the first moves on: AZ is followed by BA. After ZZ the
    // first letter is set to the character just before 'a', so the increment gives aA.
    if (c[1] == 'Z') {
        c[1] = 'A';
        if (c[0] == 'Z')
            c[0] = '`';
        ++c[0];
    } else {
        ++c[1];
    }
    return std::string(c, 2);
}

bool HasRoomForFont()
{
    const Tables& t = T();
    const int top = static_cast<int>(t.fonts.size()) - 1;
    // The limits stop short of full tables: with a capacity of 60, 59 fonts already give false.
    // Name slots start at 36 and a font that counts double takes three, so twenty of them reach 96
    // and end the room.
    return top < t.capacity - 2 && static_cast<int>(t.log.size()) - 1 < 4 * t.capacity - 6 &&
           static_cast<int>(t.names.size()) - 1 < MaxSaveLevels() - 1 &&
           t.nameSlots < kNameSlotsMax;
}

bool IsNewFontLevelDue()
{
    Tables& t = T();
    // Asking changes the count, so ask once per font loaded. With 3 fonts a level the answers run
    // true, false, false, true.
    if (t.inLevel % t.perLevel != 0) {
        ++t.inLevel;
        return false;
    }
    t.inLevel = 1;
    return true;
}

lc::ErrCode LogFontSave(std::uint32_t saveId)
{
    Tables& t = T();
    if (static_cast<int>(t.names.size()) >= MaxSaveLevels())
        return static_cast<lc::ErrCode>(-1);
    // Call this before NextShortName and AddFont for the level's first font. Both marks are taken
    // from the current state, and a name already drawn would not be handed out again after a
    // restore.
    t.log.push_back({static_cast<int>(t.fonts.size()) - 1, static_cast<int>(t.fonts.size()) - 1,
                     0, saveId});
    t.names.push_back({{t.counter[0], t.counter[1]}, saveId});
    return lc::kNoErr;
}

bool FindLoggedSave(std::uint32_t* saveId, int percent)
{
    *saveId = 0;
    const Tables& t = T();
    if (t.log.empty() || percent > 99)
        return false;
    if (percent <= 0) {
        *saveId = t.log.front().saveId;
        return *saveId != 0;
    }
    int levels = 0;
    for (const FontEvent& e : t.log)
        levels += e.saveId != 0 ? 1 : 0;
    // The number of levels to pass over: with 4 levels logged, 50 percent skips 2 and picks the
    // third. As percent is at most 99, this stays below the level count whenever there is one.
    const int k = percent * levels / 100;
    int passed = 0;
    std::size_t i = 0;
    for (; i < t.log.size(); ++i)
        if (t.log[i].saveId != 0 && ++passed > k)
            break;
    // Reached only when the log holds variants and no level; the last entry then has id 0 and the
    // result is false.
    if (i == t.log.size())
        i = t.log.size() - 1;
    *saveId = t.log[i].saveId;
    return *saveId != 0;
}

namespace {

// A font loaded inside a level that is gone is gone with it, logged or not (a font level that
// could not be opened, a level of objects): the table ends before the first such font.
void DropFontsOfLostLevels(Tables& t)
{
    for (std::size_t i = 0; i < t.fonts.size(); ++i)
        if (t.fonts[i].saveId != 0 && !SaveLevelExists(t.fonts[i].saveId)) {
            // Later fonts go too, since save levels nest. Slots are returned by the same count
            // AddFont charged.
            while (t.fonts.size() > i) {
                t.nameSlots -= SlotsOf(t.fonts.back());
                t.fonts.pop_back();
            }
            return;
        }
}

}  // namespace

void ForgetDiscardedFonts()
{
    Tables& t = T();
    if (!t.open)
        return;
    // Levels nest, so once one is gone the entries logged after it are void as well, and the first
    // lost one marks the cut.
    std::size_t first = 0;
    for (; first < t.log.size(); ++first)
        if (t.log[first].saveId != 0 && !SaveLevelExists(t.log[first].saveId))
            break;
    if (first == t.log.size()) {
        DropFontsOfLostLevels(t);
        return;
    }
    const FontEvent lost = t.log[first];
    while (static_cast<int>(t.fonts.size()) - 1 > lost.fontIndex) {
        t.nameSlots -= SlotsOf(t.fonts.back());
        t.fonts.pop_back();
    }
    // A font older than the lost level stays loaded, but a slanted copy defined after that level
    // opened is gone. Clearing its bit makes FindFont miss the variant, so it is defined again.
    for (std::size_t i = t.log.size(); i-- > first + 1;) {
        const FontEvent& e = t.log[i];
        if (e.saveId == 0 && e.fontIndex < static_cast<int>(t.fonts.size()))
            t.fonts[static_cast<std::size_t>(e.fontIndex)].flags &=
                static_cast<std::uint16_t>(~kVariantItalic);
    }
    t.log.resize(first);
    for (std::size_t i = 0; i < t.names.size(); ++i)
        if (!SaveLevelExists(t.names[i].saveId)) {
            t.counter[0] = t.names[i].counter[0];
            t.counter[1] = t.names[i].counter[1];
            t.names.resize(i);
            break;
        }
    // Makes the next font open a new level, instead of being counted into one that was restored.
    t.inLevel = 0;
    DropFontsOfLostLevels(t);
}

lc::ErrCode MakeRoomInPrinterMemory(bool dropFontLevels)
{
    lc::ErrCode err = lc::kNoErr;
    bool reopen = false;
    if (dropFontLevels) {
        std::uint32_t id = 0;
        if (FindLoggedSave(&id, 0)) {
            err = CloseSaveLevel(id);
            reopen = true;
        } else {
            err = CloseSaveLevelOfKind(kSaveKindObjects);
        }
    } else {
        const std::int16_t depth = GetSaveDepth();
        const std::int16_t free = LevelsLeft();
        if (free < 2) {
            std::int16_t last = -1;
            // Walks outward from the innermost level and stops at a page or kept level. With 1
            // level free it gives up two, making three; the objects level reopened below takes
            // one, which leaves two.
            for (std::int16_t i = static_cast<std::int16_t>(depth - 1), n = 0;
                 i >= 0 && n < 3 - free; --i, ++n) {
                const std::uint32_t kind = SaveLevelKindAt(i);
                if (kind == kSaveKindPage || kind == kSaveKindKept)
                    break;
                last = i;
            }
            if (last >= 0) {
                err = CloseSaveLevel(SaveLevelIdAt(last));
                reopen = true;
            }
        }
        // Free memory is read again because the step above may already have released enough.
        if (err == lc::kNoErr && GetFreeVM() < kRoomBytes) {
            std::uint32_t sum = 0;
            std::int16_t last = -1;
            bool objects = false;
            for (std::int16_t i = static_cast<std::int16_t>(GetSaveDepth() - 1); i >= 0; --i) {
                const std::uint32_t kind = SaveLevelKindAt(i);
                if (kind == kSaveKindPage || kind == kSaveKindKept || sum >= kRoomBytes)
                    break;
                // The sum counts only what closing would release, not what is free already. Levels
                // using 100,000, 90,000 and 120,000 bytes are all taken, as the first two reach
                // only 190,000.
                sum += SaveLevelUsedAt(i);
                objects = objects || kind == kSaveKindObjects;
                last = i;
            }
            if (last >= 0) {
                err = CloseSaveLevel(SaveLevelIdAt(last));
                // An objects level is opened again only if one was among those closed here or the
                // step above asked for it.
                reopen = reopen || objects;
            }
        }
    }
    // Making room is best effort: this error from a close or from the reopening is dropped, while
    // other errors reach the caller.
    if (err == kErrSaveLevel)
        err = lc::kNoErr;
    if (err == lc::kNoErr && reopen) {
        std::uint32_t id = 0;
        err = OpenSaveLevel(&id, kSaveKindObjects);
        if (err == kErrSaveLevel)
            err = lc::kNoErr;
    }
    return err;
}
