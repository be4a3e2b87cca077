/*
 * Selects the target printer and its description, sets single description options, keeps named
 * printer styles, and answers queries about styles, options and fonts. Commands work on a
 * PrintCmdSettings copy: the ones that change the publication end in Commit, while defining or
 * deleting a style ends in CommitPrinterStyles on the style directory. Option names given by a
 * script go through FindOption to a list position, which OptionKeywordId turns into the id that
 * OptionChoices needs. The description must be selected again, and the feature list built, before
 * options are looked up.
 */
#include "plugins/handlers/PrinterCommands.h"

#include "plugins/commands/HandlerFrame.h"
#include "plugins/handlers/PrintCmdSettings.h"

#include "foundation/ResourceStrings.h"
#include "print/PPDCatalogue.h"
#include "print/PPDData.h"
#include "print/PrinterList.h"
#include "print/PrinterStyles.h"

#include <cstring>
#include <string>
#include <vector>

#include <strings.h>

namespace {

// Both limits are the longest length accepted, without the terminator: 64 characters pass for a
// description name and 31 for a style name.
constexpr std::size_t kPPDNameMax = 64;
constexpr std::size_t kStyleNameMax = 31;
// The name of "no choice" of an option.
constexpr std::uint32_t kNoChoiceString = 10160;
// A description that cannot be selected again.
constexpr lc::ErrCode kFeatureNoDescription = 1;

// A translation of zero means the item has none, and its keyword is shown instead.
std::string ItemText(PPDView ppd, const PPDITEM& item)
{
    return PPDString(ppd, item.translation ? item.translation : item.name);
}

// The OpenUI option (list 15) named `name` by its translation or its keyword: its position and
// keyword; false when the description has none of that name.
bool FindOption(PPDView ppd, const std::string& name, std::uint16_t* n, std::string* keyword)
{
    PPDLIST options{};
    if (GetPPDList(ppd, kPPDOptionList, &options) != lc::kNoErr)
        return false;
    for (std::uint16_t i = 0; i < options.count; ++i) {
        PPDITEM option{};
        // Skipped items still use up their position, so `n` is the place in the description's own
        // list, not among the named options.
        if (GetPPDListItem(ppd, kPPDOptionList, i, &option) != lc::kNoErr || !option.name)
            continue;
        // The comparison is exact, case included, and the first match wins. The outputs are
        // written only on a match.
        if (ItemText(ppd, option) == name || PPDString(ppd, option.name) == name) {
            *n = i;
            *keyword = PPDString(ppd, option.name);
            return true;
        }
    }
    return false;
}

// The choices of the option of keyword id `id`, in the description's order.
std::vector<PPDITEM> OptionChoices(PPDView ppd, std::int16_t id)
{
    // A keyword without a choice list gives an empty vector, not an error; callers then simply
    // find no match or list nothing.
    std::vector<PPDITEM> items;
    std::int16_t listId = 0;
    PPDLIST choices{};
    if (GetPPDKeywordList(ppd, id, &listId) != lc::kNoErr || GetPPDList(ppd, listId, &choices) != lc::kNoErr)
        return items;
    for (std::uint16_t k = 0; k < choices.count; ++k) {
        PPDITEM item{};
        if (GetPPDListItem(ppd, listId, k, &item) == lc::kNoErr && item.name)
            items.push_back(item);
    }
    return items;
}

}  // namespace

// Compares without regard to case, against both the display text and the device name, and takes
// the first match. `texts` and `devices` are parallel: index i is the same printer in both. `out`
// is left alone when nothing matches.
bool FindInstalledPrinter(const char* name, PRINTERDEV* out)
{
    const InstalledPrinters printers = ListInstalledPrinters();
    for (std::size_t i = 0; i < printers.devices.size(); ++i)
        if (strcasecmp(printers.texts[i].c_str(), name) == 0 ||
            strcasecmp(printers.devices[i].device, name) == 0) {
            *out = printers.devices[i];
            return true;
        }
    return false;
}

lc::ErrCode CmdSelectPrinter(CMDCONTEXT* c)
{
    PrintCmdSettings s;
    if (lc::ErrCode err = s.Open(c, kOpenStory | kOpenPrint | kOpenBlock, 2); err != lc::kNoErr)
        return err;
    // The printer is argument 2 but is handled first, because the PostScript bit and the
    // description selected for argument 1 depend on the target. An empty name passes a null device
    // instead of looking one up.
    const char* printer = s.Text(2);
    PRINTERDEV device{};
    if (*printer != '\0' && !FindInstalledPrinter(printer, &device))
        return ReportBadArg(2);
    // A printer that cannot be made the target is refused too: nothing is stored for it.
    if (s.Options().SetTargetPrinter(*printer != '\0' ? &device : nullptr) != lc::kNoErr)
        return ReportBadArg(2);
    // Taken from the target just set, so that the job word agrees with the printer before the copy
    // is stored.
    SetBits(kJobPostScript, s.Options().IsPostScript() ? kJobPostScript : 0, &s.words.job);
    const char* ppd = s.Text(1);
    if (std::strlen(ppd) > kPPDNameMax)
        return ReportBadArg(1);
    // An empty description name is not an error: the selection is skipped and the new target is
    // stored as it is.
    if (*ppd != '\0') {
        EnsurePPDCatalogue(false);
        // The file name is tried before the nickname, so a text that fits one entry's file name
        // and another's nickname selects the first.
        int position = FindPPDByFileName(ppd);
        if (position < 0)
            position = FindPPDByNickName(ppd);
        if (position < 0)
            return ReportBadArg(1);
        // Cleared in the working word and in the record, since the two are held apart and would
        // otherwise disagree while the new description is selected.
        s.words.file = static_cast<std::uint16_t>(s.words.file & ~kFileOptionsRead);
        s.Record().fileFlags = s.words.file;
        if (s.Options().SelectPrinterDescription(position, -1, true) < 0)
            return ReportBadArg(1);
        // Comes after the selection has succeeded, so a refused description does not become the
        // remembered one.
        RememberCurrentPPD(position);
    }
    return s.Commit(true);
}

lc::ErrCode CmdSetPrintFeature(CMDCONTEXT* c)
{
    PrintCmdSettings s;
    if (lc::ErrCode err = s.Open(c, kOpenBlock, 2); err != lc::kNoErr)
        return err;
    // Without a PostScript target and a named description there are no options to set; the command
    // then succeeds, changes nothing and does not check its arguments.
    if (!s.Options().IsPostScript() || s.Record().ppdName[0] == '\0')
        return lc::kNoErr;
    if (s.RefreshDescription() != lc::kNoErr)
        return kFeatureNoDescription;
    // Brings in the stored selections before one is changed, so that StoreFeatureSelections works
    // on a list that holds the others too.
    s.Options().BuildFeatureList(true);
    const PPDView ppd = s.Options().Description();
    const std::string feature = s.Text(1);
    const std::string choice = s.Text(2);
    std::uint16_t n = 0;
    std::string keyword;
    if (!FindOption(ppd, feature, &n, &keyword))
        return ReportBadArg(1);
    const std::int16_t id = s.Options().OptionKeywordId(n);
    std::string chosen;
    // `chosen` stays empty here, and that empty choice is what is passed on as "no choice". It is
    // allowed only for a keyword of kind 0; other kinds must have a real choice and refuse
    // argument 2.
    if (choice.empty() || choice == lc::ResText(kNoChoiceString)) {
        if (GetPPDKeywordKind(ppd, id) != 0)
            return ReportBadArg(2);
    } else {
        // The first match wins, because `chosen` is filled once and then blocks the rest. The
        // script may give the translation or the keyword, but the keyword is stored: for an item
        // "Upper" shown as "Upper Tray", both texts store "Upper".
        for (const PPDITEM& item : OptionChoices(ppd, id))
            if (chosen.empty() && (ItemText(ppd, item) == choice || choice == PPDString(ppd, item.name)))
                chosen = PPDString(ppd, item.name);
        if (chosen.empty())
            return ReportBadArg(2);
    }
    s.Options().SetFeatureChoice(keyword.c_str(), chosen.c_str());
    if (lc::ErrCode err = s.Options().StoreFeatureSelections(); err != lc::kNoErr)
        return err;
    return s.Commit(true);
}

lc::ErrCode CmdDefinePrinterStyle(CMDCONTEXT* c)
{
    PrintCmdSettings s;
    if (lc::ErrCode err = s.Open(c, kOpenBlock, 1); err != lc::kNoErr)
        return err;
    const char* name = s.Text(1);
    // A style name needs 1 to 31 characters and must not begin with a minus sign.
    if (*name == '\0' || std::strlen(name) > kStyleNameMax || *name == '-')
        return ReportBadArg(1);
    PrinterStyleDir dir;
    if (lc::ErrCode err = ReadPrinterStyles(&dir); err != lc::kNoErr)
        return err;
    if (s.Options().CheckTargetPrinter() && s.Options().IsPostScript() &&
        s.Record().ppdName[0] != '\0')
        lc::IgnoreCode(s.RefreshDescription(), "a style keeps the record as it is without one");
    // An old style of the same name is removed first, so defining it again replaces it. That no
    // such style exists is the normal case for a new name and is not an error.
    if (lc::ErrCode err = DeletePrinterStyle(&dir, name); err != lc::kNoErr && err != kErrNoSuchStyle)
        return err;
    // A copy is filled in, because the current flags are in `s.words` and the record alone could
    // hold older ones. The publication's own settings are not committed by this command.
    PRINTREC record = s.Record();
    // The all-pages bit is forced on, so applying the style later does not limit printing to the
    // page ranges in use when it was defined.
    record.jobFlags = static_cast<std::uint16_t>(s.words.job | kJobAllPages);
    record.outputFlags = s.words.output;
    record.fileFlags = static_cast<std::uint16_t>(s.words.file & ~kFileOptionsRead);
    record.colorFlags = s.words.color;
    if (lc::ErrCode err = WritePrinterStyles(&dir, true, name, record, s.Options().Device(),
                                             s.Options().Features());
        err != lc::kNoErr)
        return err;
    // The deletion and the new entry were made through `dir`; this last step commits them
    // together.
    return CommitPrinterStyles(&dir, true);
}

lc::ErrCode CmdApplyPrinterStyle(CMDCONTEXT* c)
{
    PrintCmdSettings s;
    if (lc::ErrCode err = s.Open(c, kOpenPrint | kOpenBlock, 1); err != lc::kNoErr)
        return err;
    PrinterStyleDir dir;
    if (lc::ErrCode err = ReadPrinterStyles(&dir); err != lc::kNoErr)
        return err;
    PRINTREC record{};
    PRINTERDEV device{};
    std::vector<FEATURESEL> options;
    // A style that cannot be loaded is reported as a bad name, whatever the reason.
    if (LoadPrinterStyle(dir, s.Text(1), &record, &device, &options) != lc::kNoErr)
        return ReportBadArg(1);
    // The style's settings in place of the publication's, its own option list kept.
    record.featureListId = s.Record().featureListId;
    // Replaces the whole record, so the feature list id has to be carried over before this line;
    // afterwards the publication's own id would be gone.
    s.Record() = record;
    // The flag words are held apart from the record and must be reloaded with it, or the old flags
    // would stay in force. The order is job, output, file, colour.
    s.words = {record.jobFlags, record.outputFlags, record.fileFlags, record.colorFlags};
    if (s.Options().SetTargetPrinter(&device) != lc::kNoErr)
        return kErrCmdFailed;
    // The bit follows the printer now in force, not the flag saved in the style.
    SetBits(kJobPostScript, s.Options().IsPostScript() ? kJobPostScript : 0, &s.words.job);
    // A style that names a description needs it selected again before the commit; if that fails,
    // the command returns with nothing committed.
    if (s.Options().IsPostScript() && record.ppdName[0] != '\0' &&
        s.RefreshDescription() != lc::kNoErr)
        return kErrCmdFailed;
    return s.Commit(true);
}

lc::ErrCode CmdDeletePrinterStyle(CMDCONTEXT* c)
{
    PrintCmdSettings s;
    if (lc::ErrCode err = s.Open(c, kOpenBlock, 1); err != lc::kNoErr)
        return err;
    PrinterStyleDir dir;
    if (lc::ErrCode err = ReadPrinterStyles(&dir); err != lc::kNoErr)
        return err;
    const lc::ErrCode err = DeletePrinterStyle(&dir, s.Text(1));
    // A name that is not there is the script's mistake and is answered as bad argument 1; other
    // errors are passed on as they are.
    if (err == kErrNoSuchStyle)
        return ReportBadArg(1);
    if (err != lc::kNoErr)
        return err;
    return CommitPrinterStyles(&dir, true);
}

lc::ErrCode QueryPrinterStyles(CMDCONTEXT* c)
{
    PrinterStyleDir dir;
    if (lc::ErrCode err = ReadPrinterStyles(&dir); err != lc::kNoErr)
        return err;
    // The names are gathered first so that the count sent ahead of them covers live entries alone.
    // This query opens no print settings.
    std::vector<std::string> names;
    for (const PrinterStyleEntry& e : dir.entries)
        if (IsLivePrinterStyle(e))
            names.emplace_back(e.name, strnlen(e.name, sizeof e.name));
    PrintReply reply(c);
    reply.Short(static_cast<std::int32_t>(names.size()));
    for (const std::string& name : names)
        reply.Text(name.c_str());
    return reply.Result();
}

namespace {

// The working copy of the description queries: a PostScript target with its description
// (7212 without), the stored option selections read.
lc::ErrCode OpenDescriptionQuery(CMDCONTEXT* c, PrintCmdSettings* s)
{
    if (lc::ErrCode err = s->Open(c, 0); err != lc::kNoErr)
        return err;
    // Stricter than a plain settings query: a missing description is an error here, since the
    // callers read nothing but its contents.
    if (!s->Options().IsPostScript() || s->Record().ppdName[0] == '\0' ||
        s->RefreshDescription() != lc::kNoErr)
        return kErrCmdFailed;
    s->Options().BuildFeatureList(true);
    return lc::kNoErr;
}

// As OpenDescriptionQuery for the option named by argument 1: its position and keyword.
lc::ErrCode OpenOptionQuery(CMDCONTEXT* c, PrintCmdSettings* s, std::uint16_t* n, std::string* keyword)
{
    // Tested before the settings are opened, because the option name is read from the parameters
    // below.
    if (!c || !c->params)
        return kErrNoParamBlock;
    if (lc::ErrCode err = OpenDescriptionQuery(c, s); err != lc::kNoErr)
        return err;
    return FindOption(s->Options().Description(), s->Text(1), n, keyword) ? lc::kNoErr : ReportBadArg(1);
}

}  // namespace

lc::ErrCode QueryPPDOptions(CMDCONTEXT* c)
{
    PrintCmdSettings s;
    if (lc::ErrCode err = OpenDescriptionQuery(c, &s); err != lc::kNoErr)
        return err;
    const PPDView ppd = s.Options().Description();
    PPDLIST options{};
    // Unnamed or unreadable options are left out before counting, so the count and the texts
    // agree. A description without an option list answers 0.
    std::vector<std::string> names;
    if (GetPPDList(ppd, kPPDOptionList, &options) == lc::kNoErr)
        for (std::uint16_t i = 0; i < options.count; ++i) {
            PPDITEM option{};
            if (GetPPDListItem(ppd, kPPDOptionList, i, &option) == lc::kNoErr && option.name)
                names.push_back(ItemText(ppd, option));
        }
    PrintReply reply(c);
    reply.Short(static_cast<std::int32_t>(names.size()));
    for (const std::string& name : names)
        reply.Text(name.c_str());
    return reply.Result();
}

lc::ErrCode QueryPPDChoices(CMDCONTEXT* c)
{
    PrintCmdSettings s;
    std::uint16_t n = 0;
    std::string keyword;
    if (lc::ErrCode err = OpenOptionQuery(c, &s, &n, &keyword); err != lc::kNoErr)
        return err;
    const PPDView ppd = s.Options().Description();
    const std::int16_t id = s.Options().OptionKeywordId(n);
    const std::vector<PPDITEM> choices = OptionChoices(ppd, id);
    // The same test CmdSetPrintFeature uses to accept an empty choice, so "no choice" is offered
    // just where that command takes it.
    const bool unset = GetPPDKeywordKind(ppd, id) == 0;
    PrintReply reply(c);
    // Four choices of a kind 0 keyword give 5: the "no choice" name first, then the four.
    reply.Short(static_cast<std::int32_t>(choices.size() + (unset ? 1 : 0)));
    if (unset)
        reply.Text(lc::ResText(kNoChoiceString).c_str());
    // Sent from last to first, the reverse of the description's order; a position in the reply is
    // therefore not a position in the choice list.
    for (auto it = choices.rbegin(); it != choices.rend(); ++it)
        reply.Text(ItemText(ppd, *it).c_str());
    return reply.Result();
}

lc::ErrCode QueryPPDChoice(CMDCONTEXT* c)
{
    PrintCmdSettings s;
    std::uint16_t n = 0;
    std::string keyword;
    if (lc::ErrCode err = OpenOptionQuery(c, &s, &n, &keyword); err != lc::kNoErr)
        return err;
    const PPDView ppd = s.Options().Description();
    // This answer stands unless a stored selection for the option has a choice that is not empty.
    std::string chosen = lc::ResText(kNoChoiceString);
    for (const FEATURESEL& f : s.Options().Features())
        if (keyword == std::string(f.keyword, strnlen(f.keyword, sizeof f.keyword)) && f.choice[0] != '\0') {
            const std::string name(f.choice, strnlen(f.choice, sizeof f.choice));
            // The stored keyword is the fallback. The loop below replaces it with the display text
            // when the description still lists that choice: stored "Upper" is answered as "Upper
            // Tray" if that is its translation.
            chosen = name;
            for (const PPDITEM& item : OptionChoices(ppd, s.Options().OptionKeywordId(n)))
                if (name == PPDString(ppd, item.name))
                    chosen = ItemText(ppd, item);
        }
    PrintReply reply(c);
    reply.Text(chosen.c_str());
    return reply.Result();
}

lc::ErrCode QueryPrintFontKind(CMDCONTEXT* c)
{
    if (!c || !c->params)
        return kErrNoParamBlock;
    PrintCmdSettings s;
    if (lc::ErrCode err = OpenDescriptionQuery(c, &s); err != lc::kNoErr)
        return err;
    const PPDView ppd = s.Options().Description();
    const char* name = s.Text(1);
    // An empty font name, or one the description does not list, keeps this value and is answered
    // normally rather than as an error.
    std::int16_t kind = kFontNotListed;
    PPDVALUE value{};
    if (name && *name && FindPPDChoice(ppd, kPPDFont, false, name, &value) == lc::kNoErr) {
        // The description's *Font line: "ROM" (or no location) for a font built into the printer.
        const char* where = PPDString(ppd, value.value);
        // The three tests joined by || form one condition, so a missing or empty location counts
        // as ROM. A text such as "Disk" has no "ROM" in it and gives kFontOnPrinter.
        kind = !where || !*where || std::strstr(where, "ROM") ? kFontInROM : kFontOnPrinter;
    }
    PrintReply reply(c);
    reply.Short(kind);
    return reply.Result();
}
