/*
 * Sets the plate and screen of one ink, lists the inks and answers an ink's defaults. Process inks
 * keep their plate bits and screen texts in the print record, while other inks and colours keep
 * theirs in the publication's colour lists, reached through InkSetup. CmdSetPrintInk therefore has
 * two things to store: the record through PrintCmdSettings::Commit, then the cloned InkSetup
 * through its own Commit. The queries open the same record and lists but commit nothing.
 */
#include "plugins/handlers/PrintInkCommands.h"

#include "plugins/commands/HandlerFrame.h"
#include "plugins/handlers/PrintCmdSettings.h"

#include "app/framework/MeasureField.h"
#include "color/ColorList.h"
#include "color/ColorRecords.h"
#include "color/Inks.h"
#include "exchange/InkList.h"
#include "foundation/ResourceStrings.h"
#include "platform/memory/Memory.h"
#include "print/PrintRecord.h"
#include "store/PageRecords.h"
#include "store/services/PostScriptServices.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

// Size of a screen text field with its terminator, so a text has at most 9 characters.
constexpr std::size_t kScreenTextSize = 10;

// Screen argument `argument`: "" keeps the stored text; a text of 10 characters or more is out
// of range. The decimal point becomes the locale's separator, as the dialog stores it.
lc::ErrCode ScreenArg(const PrintCmdSettings& s, std::int16_t argument, char (&out)[kScreenTextSize])
{
    const char* text = s.Text(argument);
    // Must come before the strcpy, whose target holds 10 bytes: 9 characters and the terminator
    // just fit.
    if (std::strlen(text) >= kScreenTextSize)
        return ReportBadArg(argument);
    std::strcpy(out, text);
    lc::SwapDecimalSeparator(out, 0, lc::LocaleDecimalSeparator());
    return lc::kNoErr;
}

void StoreScreenText(char (&field)[kScreenTextSize], const char* text)
{
    // Clearing first removes the old tail and supplies the terminator. Without it, storing "45"
    // over "112.5" would leave "452.5".
    std::memset(field, 0, sizeof field);
    std::memcpy(field, text, std::strlen(text));
}

std::string ScreenText(const char (&field)[kScreenTextSize])
{
    // strnlen stops at the end of the field, so a field with all 10 bytes in use and no terminator
    // is still read within its bounds.
    return std::string(field, strnlen(field, sizeof field));
}

// The colour (from index 1) or else the ink (from index 0) named `name`: its index, and
// whether it is an ink; false when neither list has it.
bool FindInkOrColor(const InkSetup& setup, const char* name, std::int32_t* index, bool* ink)
{
    char found[32] = {};
    // Each loop runs until its list has no entry at i. Colours are searched first, so a name
    // present in both lists gives the colour, and the first of several equal names wins.
    for (std::int32_t i = 1; setup.ColorName(i, found); ++i)
        if (std::strncmp(found, name, sizeof found) == 0) {
            *index = i;
            *ink = false;
            return true;
        }
    for (std::int32_t i = 0; setup.InkName(i, found); ++i)
        if (std::strncmp(found, name, sizeof found) == 0) {
            *index = i;
            *ink = true;
            return true;
        }
    return false;
}

// The store in which the working InkSetup is cloned: the defaults store when there is one,
// otherwise the publication's own.
HSTORE WorkStore()
{
    return CurrentPub().defaultsStore != 0 ? CurrentPub().defaultsStore : CurrentPub().store;
}

}  // namespace

lc::ErrCode CmdSetPrintInk(CMDCONTEXT* c)
{
    PrintCmdSettings s;
    // All four arguments must be present: name, printing, angle and ruling. Leaving one unchanged
    // is expressed by -2 or an empty text, not by omitting it.
    if (lc::ErrCode err = s.Open(c, kOpenStory | kOpenPrint | kOpenBlock | kOpenEnsure, 4);
        err != lc::kNoErr)
        return err;
    WritablePubColorLists lists;
    if (lc::ErrCode err = lists.Open(); err != lc::kNoErr)
        return err;
    InkSetup own(lists.colors, lists.inks, lists.names);
    // The setters below act on this clone, and only working->Commit() at the end stores their
    // changes. An early return on a bad argument simply drops it.
    const std::unique_ptr<InkSetup> working = own.Clone(WorkStore());
    if (!working)
        return kErrCmdFailed;
    char angle[kScreenTextSize] = {};
    char ruling[kScreenTextSize] = {};
    // Both screen texts are checked before anything is changed, so one that is too long is refused
    // whichever kind of ink is named.
    if (lc::ErrCode err = ScreenArg(s, 3, angle); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = ScreenArg(s, 4, ruling); err != lc::kNoErr)
        return err;
    PRINTREC& record = s.Record();
    bool inksChanged = false;
    if ((s.words.output & kOutputComposite) != 0) {
        // Composite printing has one screen; the ink is not looked at.
        if (angle[0] != '\0')
            StoreScreenText(record.defaultAngle, angle);
        if (ruling[0] != '\0')
            StoreScreenText(record.defaultRuling, ruling);
        // The flag is set in s.words and not in the record, because s.Commit overwrites the
        // record's flag words with these.
        if (angle[0] != '\0' || ruling[0] != '\0')
            s.words.color = static_cast<std::uint16_t>(s.words.color | kColorScreenDefaults);
    } else {
        const char* name = s.Text(1);
        std::int16_t printing = 0;
        if (lc::ErrCode err = s.Short(2, &printing); err != lc::kNoErr)
            return err;
        std::int32_t process = -1;
        if (GetProcessInkId(name, &process)) {
            // k counts from cyan, which is 0, and selects both the plate bit and the entry in the
            // record's screen arrays.
            const int k = process - kProcessInkCyan;
            // Applied before the screen texts, so an invalid printing value returns with the
            // record's screens untouched.
            if (lc::ErrCode err = SetTriState(printing, 2, ProcessPlateBit(k), &s.words.output);
                err != lc::kNoErr)
                return err;
            if (angle[0] != '\0')
                StoreScreenText(record.inkAngle[k], angle);
            if (ruling[0] != '\0')
                StoreScreenText(record.inkRuling[k], ruling);
        } else {
            std::int32_t index = -1;
            bool ink = false;
            // The index means nothing without `ink`: colours count from 1 and inks from 0, and
            // each has its own setters below.
            if (!FindInkOrColor(*working, name, &index, &ink))
                return ReportBadArg(1);
            std::uint16_t kind = 0;
            // A process colour separates onto the process plates: it has no plate of its own.
            if (!ink && (!working->ColorKind(index, &kind) || kind == kColorKindProcess))
                return ReportBadArg(1);
            // The convention of SetTriState, checked by hand because the value goes to a setter
            // and not into a flag word.
            if (printing != 1 && printing != 0 && printing != -2)
                return ReportBadArg(2);
            // The setters' results are collected in inksChanged, so the lists are committed only
            // when one of them reports a change.
            if (printing != -2)
                inksChanged |= (ink ? working->SetInkPrints(index, printing == 1)
                                    : working->SetSpotPrints(index, printing == 1)) != 0;
            // An empty text is passed on as null, so one half of the screen can be given alone:
            // "45" with an empty ruling passes "45" and null.
            const char* newAngle = angle[0] != '\0' ? angle : nullptr;
            const char* newRuling = ruling[0] != '\0' ? ruling : nullptr;
            if (newAngle || newRuling) {
                inksChanged |= (ink ? working->SetInkScreen(index, newAngle, newRuling)
                                    : working->SetColorScreen(index, newAngle, newRuling)) != 0;
                s.words.color = static_cast<std::uint16_t>(s.words.color | kColorScreensSet);
            }
        }
    }
    // The record is stored first; if that fails, the ink changes are not committed either.
    if (lc::ErrCode err = s.Commit(false); err != lc::kNoErr)
        return err;
    return inksChanged ? working->Commit() : lc::kNoErr;
}

lc::ErrCode QueryInkList(CMDCONTEXT* c)
{
    PrintCmdSettings s;
    // No parameter block or printer is required, only a publication.
    if (lc::ErrCode err = s.Open(c, 0); err != lc::kNoErr)
        return err;
    WritablePubColorLists lists;
    if (lc::ErrCode err = lists.Open(); err != lc::kNoErr)
        return err;
    const InkSetup setup(lists.colors, lists.inks, lists.names);
    HGLOBAL table = 0;
    std::int32_t count = 0;
    if (lc::ErrCode err = BuildInkTable(setup, &table, &count); err != lc::kNoErr)
        return err;
    void* data = nullptr;
    // If the lock fails, entries stays null: the loop is skipped, the table is still disposed and
    // the result is kErrCmdFailed, whatever the reply already holds.
    const InkTableEntry* entries =
        VMLockHandle(table, &data) == lc::kNoErr ? static_cast<const InkTableEntry*>(data) : nullptr;
    const PRINTREC& record = s.Record();
    PrintReply reply(c);
    // The count goes to slot 0 and each entry takes the next four: name, prints, ruling, angle.
    // Entry 2, the third, fills slots 9 to 12. The ruling comes before the angle here, while
    // CmdSetPrintInk takes the angle first.
    reply.Short(entries ? count : 0);
    for (std::int32_t i = 0; entries && i < count; ++i) {
        const InkTableEntry entry = entries[i];
        char name[32] = {};
        char angle[kScreenTextSize] = {};
        char ruling[kScreenTextSize] = {};
        bool prints = false;
        if (entry.kind == kInkEntryProcess) {
            // For a process entry, entry.first is an ink id; for the others it is an index into
            // the ink or colour list.
            const int k = entry.first - kProcessInkCyan;
            static_cast<void>(lc::GetResString(0, kProcessInkNameFirst + static_cast<std::uint32_t>(k),
                                               name, sizeof name));
            prints = (s.words.output & ProcessPlateBit(k)) != 0;
            reply.Text(name);
            reply.Short(prints ? 1 : 0);
            // The temporary string lives until the end of the full statement, so the pointer stays
            // valid during the put.
            reply.Text(ScreenText(record.inkRuling[k]).c_str());
            reply.Text(ScreenText(record.inkAngle[k]).c_str());
            continue;
        }
        const bool ink = entry.kind == kInkEntryInk;
        if (ink) {
            // Results are ignored on purpose: the buffers start empty, so an entry still gives its
            // four answers and the slots of later entries do not shift.
            static_cast<void>(setup.InkName(entry.first, name));
            static_cast<void>(setup.InkPrints(entry.first, &prints));
            static_cast<void>(setup.InkScreen(entry.first, angle, ruling));
        } else {
            static_cast<void>(setup.ColorName(entry.first, name));
            static_cast<void>(setup.SpotPrints(entry.first, &prints));
            static_cast<void>(setup.ColorScreen(entry.first, angle, ruling));
        }
        reply.Text(name);
        reply.Short(prints ? 1 : 0);
        reply.Text(ruling);
        reply.Text(angle);
    }
    if (entries)
        lc::IgnoreCode(VMUnlockHandle(table), "locked above");
    // Reached on every path once the table is built, so no return may be added between
    // BuildInkTable and this line without disposing the table.
    lc::IgnoreCode(VMDisposeHandle(table), "the query's table");
    return entries ? reply.Result() : kErrCmdFailed;
}

lc::ErrCode QueryInkDefaults(CMDCONTEXT* c)
{
    PrintCmdSettings s;
    if (lc::ErrCode err = s.Open(c, kOpenBlock, 1); err != lc::kNoErr)
        return err;
    const char* name = s.Text(1);
    PrintReply reply(c);
    std::int32_t process = -1;
    if (GetProcessInkId(name, &process)) {
        const PostScriptServices* postscript = nullptr;
        std::uint16_t defaults[4] = {0, 0, 0, 0};
        if (GetServices(&postscript) != lc::kNoErr ||
            postscript->getProcessInkDefaults(&defaults[0], &defaults[1], &defaults[2],
                                              &defaults[3]) != lc::kNoErr)
            return kErrCmdFailed;
        const int k = process - kProcessInkCyan;
        // The first answer tells whether the publication's value differs from the service's
        // default, and the second is that default: a setting of 90 against a default of 75 answers
        // 1, 75.
        reply.Short(CurrentPub().settings.processInkDefaults[k] != defaults[k] ? 1 : 0);
        reply.Short(defaults[k]);
        return reply.Result();
    }
    // Opened only for names that are not process inks, which are answered without the colour
    // lists.
    WritablePubColorLists lists;
    if (lc::ErrCode err = lists.Open(); err != lc::kNoErr)
        return err;
    const InkSetup setup(lists.colors, lists.inks, lists.names);
    char found[32] = {};
    // Only colours are searched, from index 1, and the first match is answered. A name found only
    // in the ink list ends in ReportBadArg(1).
    for (std::int32_t i = 1; setup.ColorName(i, found); ++i) {
        if (std::strncmp(found, name, sizeof found) != 0)
            continue;
        ColorRecord r{};
        if (ReadColorRecord(lists.colors, i, &r) != lc::kNoErr)
            return kErrCmdFailed;
        // For a colour, the first answer is the flag for a value of its own and the second is the
        // value in its record, given whether or not the flag is set.
        reply.Short((r.flags2 & kColorOwnOutputValue) ? 1 : 0);
        reply.Short(r.outputValue);
        return reply.Result();
    }
    return ReportBadArg(1);
}
