#include "dialogs/PrintDocumentPage.h"

#include "dialogs/PrintDialog.h"
#include "dialogs/PrintPSOptions.h"
#include "print/PageRanges.h"

namespace {

// Job flags 0x0800 and file flags 0x0080 are the options pages' choices: the page carries
// them through its rows unchanged.
constexpr std::uint16_t kJobOption800 = 0x0800;
constexpr std::uint16_t kFileOption80 = 0x0080;

std::uint16_t With(std::uint16_t flags, std::uint16_t bit, bool on)
{
    return static_cast<std::uint16_t>(on ? flags | bit : flags & ~bit);
}

// The rows a book list's two flags give: the record's bit, and its own save (0x0400 clear)
// for a PostScript printer, each only while a style is edited or the publication has a book
// list.
std::int16_t BookListRow(const PRINTREC& record, const DocumentSetup& setup)
{
    return (setup.editingStyle || setup.bookListed) && (record.jobFlags & kJobBookList) != 0;
}

std::int16_t BookListSharedRow(const PRINTREC& record, const DocumentSetup& setup)
{
    const bool own = setup.usedAsPostScript && (record.jobFlags & kJobOption400) == 0;
    if (setup.editingStyle)
        return own && (record.jobFlags & kJobBookList) != 0;
    return own && setup.bookListed;
}

bool SpreadsAllowed(const PRINTREC& record, const DocumentSetup& setup)
{
    if ((record.jobFlags & (kJobThumbnails | kJobTiling)) != 0)
        return false;
    if (!setup.doubleSided && !setup.editingStyle)
        return false;
    const bool epsPages = (record.fileFlags & kFileToFile) != 0 && PrintFileModeOf(record.fileFlags) == 1;
    return !(setup.usedAsPostScript && epsPages);
}

}  // namespace

void LoadDocumentRows(const PRINTREC& record, const DocumentSetup& setup, ControlStates* states)
{
    const std::uint16_t job = record.jobFlags;
    const std::uint16_t file = record.fileFlags;
    states->Load(kDocRowProgramCopies, (job & kJobProgramCopies) != 0);
    states->Load(kDocRowReverse, (job & kJobReverse) != 0);
    states->Load(kDocRowAllPages, (job & kJobAllPages) != 0);
    states->Load(kDocRowRanges, (job & kJobAllPages) == 0);
    states->Load(kDocRowOddEven, static_cast<std::int16_t>(OddEvenChoice(job)));
    states->Load(kDocRowFile80, (file & kFileOption80) != 0);
    states->Load(kDocRowJob800, (job & kJobOption800) != 0);
    const bool bookList = setup.editingStyle || setup.bookListed;
    states->Load(kDocRowBookList, BookListRow(record, setup));
    states->Load(kDocRowBookListShared, BookListSharedRow(record, setup));
    states->SetFlag(kDocRowBookList, kRowEnabled, bookList);
    states->SetFlag(kDocRowBookListShared, kRowEnabled, bookList);
    states->Load(kDocRowPortrait, (job & kJobOption8000) == 0);
    states->Load(kDocRowLandscape, (job & kJobOption8000) != 0);
    const bool spreads = SpreadsAllowed(record, setup);
    states->Load(kDocRowSpreads, spreads && (file & kFileSpreads) != 0);
    states->SetFlag(kDocRowSpreads, kRowEnabled, spreads);
    // The ranges are the publication's: a style has none of its own.
    states->SetFlag(kDocRowRanges, kRowEnabled, !setup.editingStyle);
    states->SetFlag(kDocRowRangeText, kRowEnabled, !setup.editingStyle);
    states->SetFlag(kDocRowRangeText, kRowPending, true);
}

void StoreDocumentRows(const ControlStates& states, PRINTREC* record)
{
    std::uint16_t job = record->jobFlags;
    std::uint16_t file = record->fileFlags;
    job = With(job, kJobProgramCopies, states.Value(kDocRowProgramCopies) != 0);
    job = With(job, kJobReverse, states.Value(kDocRowReverse) != 0);
    job = With(job, kJobAllPages, states.Value(kDocRowAllPages) != 0);
    job = WithOddEvenChoice(job, states.Value(kDocRowOddEven));
    file = With(file, kFileOption80, states.Value(kDocRowFile80) != 0);
    job = With(job, kJobOption800, states.Value(kDocRowJob800) != 0);
    job = With(job, kJobOption8000, states.Value(kDocRowLandscape) != 0);
    // A row that does not apply (spreads while tiling, a book list's flags without one)
    // leaves its bit as the record has it: the job does not read it then.
    if (states.Enabled(kDocRowSpreads))
        file = With(file, kFileSpreads, states.Value(kDocRowSpreads) != 0);
    if (states.Enabled(kDocRowBookList))
        job = With(job, kJobBookList, states.Value(kDocRowBookList) != 0);
    if (states.Enabled(kDocRowBookListShared))
        job = With(job, kJobOption400, states.Value(kDocRowBookListShared) == 0);
    record->jobFlags = job;
    record->fileFlags = file;
}

bool SpreadIsPortrait(std::int32_t width, std::int32_t height)
{
    // width / height <= 1.0, without the division (a zero height is never portrait).
    return height > 0 && width <= height;
}

void OrientationChosen(bool landscape, ControlStates* states)
{
    states->Load(kDocRowPortrait, !landscape);
    states->Load(kDocRowLandscape, landscape);
}

void SpreadsChanged(const DocumentSetup& setup, ControlStates* states)
{
    const bool spreads = states->Value(kDocRowSpreads) != 0;
    OrientationChosen(spreads ? !SpreadIsPortrait(setup.spreadWidth, setup.spreadHeight) : !setup.portrait,
                      states);
}

std::int16_t FirstPageToPrint(bool allPages, const char* rangeText, bool reverse, std::int16_t first,
                              std::int16_t count)
{
    const std::int16_t last = static_cast<std::int16_t>(first + (count > 0 ? count - 1 : 0));
    const std::int16_t end = allPages ? kPageRangeSyntax : CheckPageRanges(rangeText, first, count);
    if (end == kPageRangeSyntax)
        return reverse ? last : first;
    std::int16_t from = first;
    std::int16_t to = last;
    if (ParseNextPageRange(rangeText, first, count, !reverse, reverse ? end : 0, &from, &to) ==
        kPageRangeSyntax)
        return reverse ? last : first;
    return reverse ? to : from;
}
