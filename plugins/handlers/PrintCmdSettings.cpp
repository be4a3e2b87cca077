/*
 * Gives print handlers a working copy of the print record and stores it only on Commit. Open
 * checks the requested conditions, sets up the options and copies the four flag words into
 * `words`; handlers change flags there and other fields through Record(). Commit writes the words
 * back, stores the record and reads the words again. Open must have succeeded before Options,
 * Record, RefreshDescription or Commit is called, because they use m_options without testing it.
 * PrintReply is separate and gathers a query's answers in slot order.
 */
#include "plugins/handlers/PrintCmdSettings.h"

#include "plugins/commands/HandlerFrame.h"

#include "store/DefaultsRecord.h"
#include "storyeditor/StoryWindow.h"
#include "tools/ToolState.h"

#include "platform/plugmgr/ParamBlock.h"

lc::ErrCode SetTriState(std::int16_t value, std::int16_t argument, std::uint16_t mask,
                        std::uint16_t* word)
{
    // With word 0x0005 and mask 0x0004, 1 leaves 0x0005, 0 gives 0x0001 and -2 changes nothing.
    switch (value) {
    case 1: *word = static_cast<std::uint16_t>(*word | mask); return lc::kNoErr;
    case 0: *word = static_cast<std::uint16_t>(*word & ~mask); return lc::kNoErr;
    case -2: return lc::kNoErr;
    default: return ReportBadArg(argument);
    }
}

lc::ErrCode SetInvertedTriState(std::int16_t value, std::int16_t argument, std::uint16_t mask,
                                std::uint16_t* word)
{
    // Only 1 and 0 are swapped. -2 and invalid values pass through, so SetTriState still leaves
    // the word alone or reports the argument.
    return SetTriState(value == 1 ? 0 : value == 0 ? 1 : value, argument, mask, word);
}

// Bits outside the mask are dropped from `bits`: word 0x1234, mask 0x00F0 and bits 0xFFA5 give
// 0x12A4.
void SetBits(std::uint16_t mask, std::uint16_t bits, std::uint16_t* word)
{
    *word = static_cast<std::uint16_t>((*word & ~mask) | (bits & mask));
}

lc::ErrCode PrintCmdSettings::Open(CMDCONTEXT* c, unsigned parts, std::int16_t arguments)
{
    m_context = c;
    if ((parts & kOpenStory) && IsStoryEditorActive())
        return kErrNotInStoryEditor;
    if ((parts & kOpenPrint) && CurrentToolState() == 1)
        return kErrNotAvailable;
    if (parts & kOpenBlock) {
        if (!c || !c->params)
            return kErrNoParamBlock;
        // Only too few values are refused; extra ones are accepted, and Count lets a handler see
        // them.
        if (c->params->CountParms() < arguments)
            return kXErrNoValue;
    }
    // Tested whatever `parts` holds, so even Open(c, 0) needs a publication store.
    if (CurrentPub().store == 0)
        return kErrNotAvailable;
    // Must come before m_options, which is given a pointer to this object's settings. The members
    // are declared in the same order, so the options are destroyed first.
    m_pub.emplace();
    DocumentState& pub = **m_pub;
    m_options.emplace(nullptr, true, pub.store, &pub.settings, PrintRecordBasisOf(pub.settings));
    // A reference and not a copy, so the ppdName test below sees the record as EnsureCmdPrinter
    // leaves it.
    const PRINTREC& r = m_options->Record();
    words = {r.jobFlags, r.outputFlags, r.fileFlags, r.colorFlags};
    if ((parts & kOpenEnsure) && m_options->EnsureCmdPrinter() != lc::kNoErr)
        return kErrNoCmdPrinter;
    // A PostScript printer's description, when the settings name one, so that the handler
    // sees the target as the Print dialog does.
    if ((parts & kOpenEnsure) && m_options->IsPostScript() && r.ppdName[0] != '\0' &&
        RefreshDescription() != lc::kNoErr)
        return kErrNoCmdPrinter;
    return lc::kNoErr;
}

lc::ErrCode PrintCmdSettings::Short(std::int16_t argument, std::int16_t* out) const
{
    return ShortArg(m_context, static_cast<std::int16_t>(argument - 1), out);
}

lc::ErrCode PrintCmdSettings::Long(std::int16_t argument, std::int32_t* out) const
{
    if (!m_context || !m_context->params)
        return kErrNoParamBlock;
    return m_context->params->GetParm(static_cast<std::int16_t>(argument - 1), kXLong, out,
                                      sizeof *out);
}

const char* PrintCmdSettings::Text(std::int16_t argument) const
{
    // Callers never get null, so they can measure or compare the text directly.
    const char* text = StringArg(m_context, static_cast<std::int16_t>(argument - 1));
    return text ? text : "";
}

std::int16_t PrintCmdSettings::Count() const
{
    return m_context && m_context->params ? m_context->params->CountParms() : std::int16_t{0};
}

lc::ErrCode PrintCmdSettings::Tri(std::int16_t argument, std::uint16_t mask,
                                  std::uint16_t* word) const
{
    std::int16_t v = 0;
    if (lc::ErrCode err = Short(argument, &v); err != lc::kNoErr)
        return err;
    // Reached only when the argument could be read, so a failed read leaves *word as it was.
    return SetTriState(v, argument, mask, word);
}

bool PrintCmdSettings::PostScriptTarget() const
{
    // Testing m_options first lets this be called before Open has succeeded; the answer is then
    // false.
    return m_options && m_options->IsPostScript() && m_options->Description().base != nullptr;
}

lc::ErrCode PrintCmdSettings::RefreshDescription()
{
    // Only the working copy: what the caller commits later stores it, and a query stores
    // nothing.
    PRINTREC& r = m_options->Record();
    // Cleared in the record and in `words` alike: Commit copies `words` over the record and would
    // otherwise bring the old bit back.
    r.fileFlags = static_cast<std::uint16_t>(r.fileFlags & ~kFileOptionsRead);
    words.file = static_cast<std::uint16_t>(words.file & ~kFileOptionsRead);
    return m_options->SelectPrinterDescription(-1, -1, true) < 0 ? kErrNoCmdPrinter : lc::kNoErr;
}

std::int16_t PrintCmdSettings::FirstPage() const { return CurrentPub().settings.firstPageNumber; }
std::int16_t PrintCmdSettings::PageCount() const { return CurrentPub().settings.pageCount; }
bool PrintCmdSettings::HasBookList() const
{
    // 0xFFFF marks no book list. The cast makes a 16-bit -1 compare equal to it; without the cast,
    // -1 would be promoted to int and differ from 65535.
    return static_cast<std::uint16_t>(CurrentPub().settings.bookListId) != 0xFFFF;
}

lc::ErrCode PrintCmdSettings::Commit(bool reconcile)
{
    PRINTREC& r = m_options->Record();
    // Flags changed directly in the record are overwritten here, so handlers must change them in
    // `words`.
    r.jobFlags = words.job;
    r.outputFlags = words.output;
    r.fileFlags = words.file;
    r.colorFlags = words.color;
    // Reconciling needs the description: without one there is nothing to bound the settings
    // by, and the record is stored as the handler left it.
    const lc::ErrCode err = m_options->Commit(reconcile && PostScriptTarget());
    const PRINTREC& after = m_options->Record();
    // Reconciling can alter the flags, so the words are read again, also after a failed commit, to
    // keep both copies equal.
    words = {after.jobFlags, after.outputFlags, after.fileFlags, after.colorFlags};
    return err;
}

void PrintReply::Short(std::int32_t value)
{
    const auto v = static_cast<std::int16_t>(value);
    // The slot advances only when a put is made, so answers fill the slots without gaps. The value
    // has been narrowed to 16 bits; larger ones need Long.
    if (m_reply && m_error == lc::kNoErr)
        m_error = m_reply->PutParm(m_slot++, kXShort, &v, 0);
}

void PrintReply::Long(std::int32_t value)
{
    if (m_reply && m_error == lc::kNoErr)
        m_error = m_reply->PutParm(m_slot++, kXLong, &value, 0);
}

void PrintReply::Text(const char* text)
{
    if (m_reply && m_error == lc::kNoErr)
        m_error = m_reply->PutParm(m_slot++, kXString, text ? text : "", 0);
}

lc::ErrCode PrintReply::Result() const { return m_reply ? m_error : kErrNoReplyBlock; }
