/*
 * Finds text and attribute matches in stories and changes them, one step at a time or in one run.
 * RunFind expands the find text and picks a search over the selection, one story, a publication's
 * stories or the open publications; these end in MatchInRange, which selects the match in
 * m_stepSelection and records its offsets. ChangeFoundText then works on that selection, and
 * ChangeAll repeats the two. A step knows that it continues an earlier one by comparing the
 * selection with the recorded offsets, so code that edits text or alters the scope must update or
 * reset them. Stories opened here belong to the controller until ShowMatch hands them to a window.
 */
#include "storyeditor/FindChangeController.h"

#include "app/framework/Progress.h"
#include "compose/FontList.h"
#include "foundation/CaretCodes.h"
#include "foundation/CharClasses.h"
#include "store/OpenPubList.h"
#include "store/PubStoreFile.h"
#include "text/AttrRuns.h"
#include "text/EditLog.h"
#include "text/Paragraphs.h"
#include "text/StyleCommands.h"
#include "text/StoryObject.h"
#include "text/StoryTextBuffer.h"
#include "text/TextRange.h"
#include "text/TextScanners.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <vector>

namespace {

// The bar units of one story's text in Change All's progress indicator.
constexpr std::uint32_t kProgressUnits = 1000;

// The longest expanded find or change text.
constexpr std::int32_t kFindTextBytes = 256;

// The bytes ChangeFoundText leaves in the story when a match ran over them; m_markers tells it how
// many of them to look for.
constexpr bool IsCountedMarker(std::uint8_t c) { return c == 17 || c == 18 || c == 24; }

// The range's offsets, brought up to date.
void RangeOffsets(TextRange* range, std::uint32_t* start, std::uint32_t* end)
{
    range->UpdateRange();
    *start = TextPosOffset(range->Start());
    *end = TextPosOffset(range->End());
}

void SetRange(TextRange* range, std::uint32_t start, std::uint32_t end)
{
    SetTextPosOffset(range->Start(), start);
    SetTextPosOffset(range->End(), end);
}

// A letter is a capital if lowering it gives another byte: 'A' becomes 'a' and counts, 'a' comes
// back as it was and does not, and '5' already fails the letter test.
bool IsCapital(StoryCharReader& text, std::uint8_t c)
{
    if ((text.Flags(c) & kCharClassLetter) == 0)
        return false;
    char lower = static_cast<char>(c);
    return LowerCaseChar(&lower) != 0 && static_cast<std::uint8_t>(lower) != c;
}

// Raises the first character, or with `all` each byte below 0x80: "word" becomes "Word" or "WORD".
// An empty text stays empty.
void UpperFirst(std::string* text, bool all)
{
    for (std::size_t i = 0; i < text->size(); ++i) {
        char& c = (*text)[i];
        if (static_cast<std::uint8_t>(c) >= 0x80 && !all)
            return;   // a double-byte or high character first: left alone
        if (static_cast<std::uint8_t>(c) < 0x80)
            static_cast<void>(UpperCaseChar(&c));
        if (!all)
            return;
    }
}

// The character fields of a change pattern as a TypeSpec and the mask of the fields it sets.
// Of the type style, the reverse bit keeps its value unless the pattern's style is 0 (plain),
// which clears every bit.
void ChangeTypeSpec(const FindAttrPattern& p, lc::TypeSpec* spec, lc::TypeSpec* mask)
{
    *spec = lc::TypeSpec{};
    *mask = lc::TypeSpec{};
    // Narrows the value to the field's own type and fills the mask field with ones at that width,
    // so the whole field is replaced.
    const auto set = [](auto* field, auto* maskField, std::uint16_t value) {
        *field = static_cast<std::remove_reference_t<decltype(*field)>>(value);
        *maskField = static_cast<std::remove_reference_t<decltype(*maskField)>>(0xFFFF);
    };
    // Each field has its own value for "not set": 0xFFFF for font and size, 0xFFFE for the next
    // five, 0x20 for the track. A field left so keeps a zero mask, and the text keeps what it has
    // there.
    if (p.font != 0xFFFF)
        set(&spec->font, &mask->font, p.font);
    if (p.size != 0xFFFF)
        set(&spec->size, &mask->size, p.size);
    if (p.leading != 0xFFFE)
        set(&spec->leading, &mask->leading, p.leading);
    if (p.setWidth != 0xFFFE)
        set(&spec->setWidth, &mask->setWidth, p.setWidth);
    if (p.color != 0xFFFE)
        set(&spec->color, &mask->color, p.color);
    if (p.tint != 0xFFFE)
        set(&spec->tint, &mask->tint, p.tint);
    if (p.ruleSet != 0xFFFE)
        set(&spec->ruleSet, &mask->ruleSet, p.ruleSet);
    if (p.track != 0x20) {
        // The track byte shares its word with the flags byte, which stays.
        spec->track = static_cast<std::int8_t>(p.track);
        mask->track = static_cast<std::int8_t>(-1);
    }
    if (p.typeStyle != kFindStyleAny) {
        // The reverse bit is taken out of the value as well as the mask. The mask covers the other
        // bits whether or not the pattern has them on, so a change to one style also clears the
        // styles that the pattern does not name.
        const auto bits =
            static_cast<std::uint16_t>(p.typeStyle & ~(kFindStyleReverse | kFindStylePositionCase));
        spec->styleBits = bits;
        mask->styleBits = p.typeStyle == 0 ? 0xFFFF : static_cast<std::uint16_t>(~kFindStyleReverse);
    }
}

}  // namespace

// Where a step starts, as filled in by BeginTarget. Both pointers are borrowed: they point into a
// window's objects or the controller's own story and are not deleted through this struct.
struct FindChangeController::Target {
    Story* story = nullptr;
    TextSelection* selection = nullptr;
};

FindChangeController::~FindChangeController() { CloseOwnStory(); }

TextSelection* FindChangeController::StepSelection() const { return m_stepSelection; }

// Compares pointers only, since a selection whose window has closed must not be touched. With no
// step and no own story both pointers are null and the answer is true, so callers also test the
// step's pointers for null.
bool FindChangeController::StepSelectionLive() const
{
    // A window's selection goes with its window: only the current window's is trusted
    // (and, inside one Change All, the one its last step found in).
    if (m_changingAll || m_stepSelection == m_ownSelection)
        return true;
    return m_host.currentSelection && m_host.currentSelection() == m_stepSelection;
}

// Keeps the first error of a run, as later ones are often its consequences; ChangeAll clears it at
// its start.
void FindChangeController::NoteError(lc::ErrCode err)
{
    if (m_lastError == lc::kNoErr && err != lc::kNoErr)
        m_lastError = err;
}

// Deletes the story opened by OpenOwnStory together with its selection; with none open it does
// nothing harmful, so it can be called at any point between steps.
void FindChangeController::CloseOwnStory()
{
    // The step pointers go first when they point at the own pair, or the next BeginTarget would
    // take up a deleted selection.
    if (m_stepSelection == m_ownSelection)
        m_stepSelection = nullptr, m_stepStory = nullptr;
    // The selection was made on the story, so it is deleted before it.
    delete m_ownSelection;
    m_ownSelection = nullptr;
    delete m_ownStory;
    m_ownStory = nullptr;
}

// Replaces the own story by the given one of m_pub. On failure the error is noted, false is
// returned and no own story is open, the former one being closed already.
bool FindChangeController::OpenOwnStory(std::int32_t storyId)
{
    CloseOwnStory();
    auto* ref = new StoryRef(m_pub, storyId);
    // Construction reports failure through the object and not by an exception, so it has to be
    // asked before the object is used.
    if (!lc::toolbox::IsObjectConstructed(ref)) {
        NoteError(ref->ConstructionError());
        delete ref;
        return false;
    }
    auto* story = new Story(ref);
    if (!lc::toolbox::IsObjectConstructed(story)) {
        NoteError(story->ConstructionError());
        delete story;
        return false;
    }
    m_ownStory = story;
    m_ownSelection = new TextSelection(story);
    return true;
}

// The front window's selection as far as the search may use it. Over all publications one whose
// story lies in a store other than m_pub's counts as none; otherwise a walk through a second
// publication would be pulled back to the window the user has in front.
TextSelection* FindChangeController::CurrentSelection() const
{
    TextSelection* current = m_host.currentSelection ? m_host.currentSelection() : nullptr;
    if (!current || where != kFindWhereAllPubs || !m_hasPub || !current->RangeStory())
        return current;
    return GetStoryPublication(current->RangeStory()).store == m_pub.store ? current : nullptr;
}

// Picks the start in order of preference: the current window, the last step's story, a window on
// the first story, and last an own copy of the first story. False means there is nowhere to
// search. A current selection without a story gives false at once and does not fall through to the
// other choices.
bool FindChangeController::BeginTarget(Target* target)
{
    TextSelection* current = CurrentSelection();
    if (current) {
        target->selection = current;
        target->story = current->RangeStory();
        return target->story != nullptr;
    }
    // Without a story window: the story of the last step, else the publication's first.
    if (m_stepSelection && StepSelectionLive()) {
        target->selection = m_stepSelection;
        target->story = m_stepStory;
        return true;
    }
    if (!m_hasPub)
        return false;
    StoryRef first(m_pub);
    if (!first.IsConstructed())
        return false;
    // A story window that shows the first story is where the search goes on.
    if (TextSelection* shown = m_host.windowSelection ? m_host.windowSelection(first) : nullptr) {
        target->selection = shown;
        target->story = shown->RangeStory();
        return target->story != nullptr;
    }
    if (!OpenOwnStory(first.StoryId()))
        return false;
    // An empty range at 0 makes FindInStory begin at the top, which it treats as already wrapped,
    // so the whole story is searched without a question.
    SetRange(m_ownSelection, 0, 0);
    target->selection = m_ownSelection;
    target->story = m_ownStory;
    return true;
}

// Records the step's selection as the last match. Otherwise it stores -1, which equals no real
// offset, so the next step begins a new search; clearing m_stopPub does the same for the walk over
// publications.
void FindChangeController::SetFoundState(bool found)
{
    if (found && m_stepSelection) {
        std::uint32_t start = 0, end = 0;
        RangeOffsets(m_stepSelection, &start, &end);
        m_foundStart = static_cast<std::int32_t>(start);
        m_foundEnd = static_cast<std::int32_t>(end);
        return;
    }
    m_foundStart = -1;
    m_foundEnd = -1;
    m_stopPub = 0;
}

// Fits the scope to what there is to search: a selected range gives the selection, a bare caret
// the story, no usable window all stories. With force the scope becomes exactly that; without it
// the scope is only raised, by comparing the constants' numbers. A changed scope drops the found
// state, because offsets from the old scope must not continue a search in the new one.
void FindChangeController::AdjustScope(bool force)
{
    TextSelection* current = CurrentSelection();
    std::int16_t widest = kFindScopeAllStories;
    if (current && where != kFindWhereAllPubs)
        widest = current->IsEmptyRange() ? kFindScopeStory : kFindScopeSelection;
    const std::int16_t old = scope;
    if (force || scope < widest)
        scope = force ? widest : std::max(scope, widest);
    if (scope != old)
        SetFoundState(false);
}

void FindChangeController::SelectMatch(std::uint32_t start, std::uint32_t end)
{
    SetRange(m_stepSelection, start, end);
    m_stepSelection->SetRangeAnchor(0);
}

// Searches forward from start up to end and returns 1 with the match selected, or 0 with the found
// state cleared. Callers set m_stepStory and m_stepSelection first, since the match is put into
// that selection. An empty range, or a request with neither text nor attributes, counts as not
// found.
int FindChangeController::MatchInRange(Story* story, std::uint32_t start, std::uint32_t end)
{
    if (end <= start || (m_expandedFind.empty() && !IsCharPatternSet(findPattern) &&
                         !IsParaPatternSet(findPattern))) {
        SetFoundState(false);
        return 0;
    }
    TextPos pos;
    InitTextPos(&pos, story, 0);
    SetTextPosOffset(&pos, start);
    FindRequest request;
    request.matchCase = matchCase;
    request.wholeWord = wholeWord;
    request.pattern = m_expandedFind.c_str();
    request.attrs = &findPattern;
    request.paraPart = IsParaPatternSet(findPattern);
    request.charPart = IsCharPatternSet(findPattern);
    FindSearch search{&pos, end};
    const bool found = FindInRange(&search, request);
    // The search leaves its result in the position, so the offset is read before the position is
    // released.
    const std::uint32_t matchStart = TextPosOffset(&pos);
    ReleaseTextPos(&pos);
    if (!found) {
        SetFoundState(false);
        return 0;
    }
    // Kept for ChangeFoundText, which has no other way to know how many markers the match took in.
    m_markers = search.markers;
    // Selecting comes first because SetFoundState reads the offsets back from the selection.
    SelectMatch(matchStart, search.matchEnd);
    SetFoundState(true);
    return 1;
}

// A script is not asked: its answer was given beforehand in wrapAnswer. Without a callback the
// answer is no.
bool FindChangeController::AskWrapAround()
{
    if (m_scripted)
        return wrapAnswer;
    return m_host.askWrapAround ? m_host.askWrapAround() : false;
}

// Searches the user's selection, which the first match overwrites, so its end is kept in m_mark.
// For a selection 100 to 200 with a match at 120 to 125, the next call sees the selection start at
// m_foundStart and searches 125 to 200.
int FindChangeController::FindInSelection()
{
    Target target;
    if (!BeginTarget(&target))
        return 0;
    m_stepStory = target.story;
    m_stepSelection = target.selection;
    std::uint32_t selStart = 0, selEnd = 0;
    RangeOffsets(target.selection, &selStart, &selEnd);
    if (static_cast<std::int32_t>(selStart) != m_foundStart) {
        m_mark = static_cast<std::int32_t>(selEnd);
        return MatchInRange(target.story, selStart, selEnd);
    }
    // A negative mark becomes 0, which makes the range empty, so the step reports nothing found.
    return MatchInRange(target.story, selEnd,
                        static_cast<std::uint32_t>(std::max<std::int32_t>(m_mark, 0)));
}

// Searches from the caret to the story's end and then, if agreed, from the top to where it began.
// With the caret at 300 in a story of 1000, it covers 300 to 1000, keeps 300 in m_mark, and after
// the wrap covers 0 to 300. m_wrapped tells later steps which of the two parts they are in.
int FindChangeController::FindInStory()
{
    Target target;
    if (!BeginTarget(&target))
        return 0;
    m_stepStory = target.story;
    m_stepSelection = target.selection;
    std::uint32_t selStart = 0, selEnd = 0;
    RangeOffsets(target.selection, &selStart, &selEnd);
    const std::uint32_t length = target.story->Length();
    // If the end is still that of the last match, the start is compared too; only both equal
    // continue the search. Any other selection begins a new one, at its end, or at its start if
    // just the end agrees.
    std::uint32_t start = static_cast<std::int32_t>(selEnd) == m_foundEnd ? selStart : selEnd;
    if (static_cast<std::int32_t>(start) == m_foundStart &&
        static_cast<std::int32_t>(selEnd) == m_foundEnd) {
        const std::uint32_t end = m_wrapped ? static_cast<std::uint32_t>(m_mark) : length;
        if (MatchInRange(target.story, selEnd, end) == 1)
            return 1;
    } else {
        // A start at 0 covers the whole story in one pass, so it counts as wrapped and the
        // question is never put.
        m_wrapped = start == 0;
        m_mark = static_cast<std::int32_t>(m_wrapped ? length : start);
        if (MatchInRange(target.story, start, length) == 1)
            return 1;
    }
    // Both parts are done. The flag is cleared so that the next call can begin a fresh search.
    if (m_wrapped) {
        m_wrapped = false;
        return 0;
    }
    // Set before the question and cleared after the second pass, so it stays true only when the
    // wrap was refused. Change All wraps without asking.
    m_wrapDeclined = true;
    if (!m_changingAll && !AskWrapAround())
        return 0;
    m_wrapped = true;
    const int found = MatchInRange(target.story, 0, static_cast<std::uint32_t>(m_mark));
    m_wrapDeclined = false;
    if (found == 0)
        m_wrapped = false;
    return found;
}

// Searches the start story from its top and then the other stories, going round the list until
// m_startStory comes up again. Begun in the second of three stories, the order is second, third,
// first. The selection left at the last match makes the next call go on behind it; any other
// selection begins a new walk.
int FindChangeController::FindInAllStories()
{
    Target target;
    if (!BeginTarget(&target))
        return 0;
    if (!m_hasPub)
        SetPublication(GetStoryPublication(target.story));
    m_stepStory = target.story;
    m_stepSelection = target.selection;
    std::uint32_t selStart = 0, selEnd = 0;
    RangeOffsets(target.selection, &selStart, &selEnd);
    std::int32_t storyId = target.story->Ref()->StoryId();
    std::uint32_t start = 0;
    if (m_startStory >= 0 && static_cast<std::int32_t>(selStart) == m_foundStart &&
        static_cast<std::int32_t>(selEnd) == m_foundEnd) {
        start = selEnd;
    } else {
        m_startStory = storyId;
        // Over all publications the window the search opened goes on to the next one.
        if (where == kFindWhereCurrentPub)
            ++m_searchNumber;
        ProgressStory(true);
    }
    Story* story = target.story;
    TextSelection* current = CurrentSelection();
    for (;;) {
        if (MatchInRange(story, start, story->Length()) == 1)
            return 1;
        StoryRef ref(m_pub, storyId);
        if (!ref.IsConstructed()) {
            NoteError(ref.ConstructionError());
            break;
        }
        // With no story after this one, the ref is set to an end of the list so that the walk can
        // go round. Only when both moves fail does the walk stop here; its usual end is meeting
        // m_startStory.
        if (ref.StepStoryRef(1) != lc::kNoErr && ref.SetStoryRefToEnd(1) != lc::kNoErr)
            break;
        storyId = ref.StoryId();
        if (storyId == m_startStory)
            break;
        TextSelection* shown = nullptr;
        if (current && current->RangeStory()->Ref()->StoryId() == storyId)
            shown = current;
        else if (m_host.windowSelection)
            shown = m_host.windowSelection(ref);
        // A story already shown in a window is searched through that window's selection, so a
        // match appears there and no second copy is opened.
        if (shown) {
            CloseOwnStory();
            story = shown->RangeStory();
            m_stepSelection = shown;
        } else {
            if (!OpenOwnStory(storyId))
                break;
            story = m_ownStory;
            m_stepSelection = m_ownSelection;
        }
        m_stepStory = story;
        start = 0;
        ProgressStory(false);
    }
    // Forgetting the start story makes the next call a new walk, even if the selection has not
    // moved.
    m_startStory = -1;
    SetFoundState(false);
    // No window shows the story the walk ended in: it goes back to the layout.
    CloseOwnStory();
    return 0;
}

// Lets go of whatever refers to the publication being left before the switch: the own story, the
// step pointers and the walk. If the switch fails, the error is noted and m_pub keeps its former
// context.
bool FindChangeController::EnterPublication(HSTORE store)
{
    CloseOwnStory();
    m_stepSelection = nullptr;
    m_stepStory = nullptr;
    m_startStory = -1;
    SetFoundState(false);
    PUBCONTEXT pub{};
    if (const lc::ErrCode err = EnterOpenPublication(store, m_host.enterPublication, &pub);
        err != lc::kNoErr) {
        NoteError(err);
        return false;
    }
    SetPublication(pub);
    return true;
}

// A style key belongs to one publication, so the patterns search and change without a style while
// the walk is in others. The change style counts only while the Change window is open. The user is
// told which styles were dropped, except in a script.
void FindChangeController::SetAsideStyles(HSTORE leaving)
{
    // Once: the styles set aside stay so until the search is back at their publication.
    if (m_stylePub != 0)
        return;
    const bool change = m_host.isWindowOpen && m_host.isWindowOpen(FindWindowKind::Change);
    const bool findStyle = findPattern.styleKey != kFindStyleKeyAny;
    const bool changeStyle = change && changePattern.styleKey != kFindStyleKeyAny;
    if (!findStyle && !changeStyle)
        return;
    // Serves as the flag that styles are set aside and as the place where RestoreStyles is due.
    m_stylePub = leaving;
    m_savedFindStyle = findPattern.styleKey;
    m_savedChangeStyle = changePattern.styleKey;
    findPattern.styleKey = kFindStyleKeyAny;
    if (change)
        changePattern.styleKey = kFindStyleKeyAny;
    if (m_host.alert && !m_scripted)
        m_host.alert(findStyle && changeStyle ? kAlertBothStylesSetAside
                     : findStyle              ? kAlertFindStyleSetAside
                                              : kAlertChangeStyleSetAside);
}

// Puts both keys back and clears m_stylePub, which allows a later SetAsideStyles; with nothing set
// aside it changes nothing.
void FindChangeController::RestoreStyles()
{
    if (m_stylePub == 0)
        return;
    findPattern.styleKey = m_savedFindStyle;
    changePattern.styleKey = m_savedChangeStyle;
    m_stylePub = 0;
}

// Moves Change All's bar on to the next story. The outer level counts stories and the nested one
// spans the text of the current story: at the third of five the outer level stands at 2 and the
// nested one fills the next unit. A walk entering another publication begins counting at 1 again.
void FindChangeController::ProgressStory(bool first)
{
    if (!m_changingAll || !m_progressStories || !m_stepStory)
        return;
    // The previous story's nested level must be closed before the outer one is stepped.
    if (m_progressInner) {
        EndProgress();
        m_progressInner = false;
    }
    if (first || m_storyNumber == 0) {
        std::int32_t count = 0;
        static_cast<void>(m_stepStory->Ref()->GetStoryListIndex(&count));
        // At least 1, so the bar never gets a total of 0 when the count is not delivered.
        m_storyCount = std::max<std::int32_t>(count, 1);
        m_storyNumber = 1;
        SetProgressTotal(static_cast<std::uint32_t>(m_storyCount));
        StepProgress(0);
    } else {
        m_storyNumber = std::min(m_storyNumber + 1, m_storyCount);
        StepProgress(static_cast<std::uint32_t>(m_storyNumber - 1));
    }
    char number[16];
    char count[16];
    std::snprintf(number, sizeof number, "%d", static_cast<int>(m_storyNumber));
    std::snprintf(count, sizeof count, "%d", static_cast<int>(m_storyCount));
    SetProgressLine2(kStringChangeAllStory, number, count);
    SetProgressChunk(1);
    // Remembers whether the nested level really opened, because only then may EndProgress be
    // called for it.
    m_progressInner = BeginProgress(0, 1, kProgressUnits) == lc::kNoErr;
}

// Font numbers differ between publications, so the patterns' fonts are looked up by name in the
// one just entered. False means that the find font is not there and the publication is to be
// passed over.
bool FindChangeController::TranslateFonts()
{
    // Only the program makes another publication current, whose font list is the one read.
    if (!m_host.enterPublication || (m_findFontName.empty() && m_changeFontName.empty()))
        return true;
    HSTORELIST list = 0;
    // Without a font list the publication can still be searched if no find font is asked for.
    if (OpenFontList(&list) != lc::kNoErr)
        return m_findFontName.empty();
    if (!m_findFontName.empty()) {
        const std::int16_t font = FindFontIndex(list, m_findFontName.c_str(), 1, 0);
        if (font < 0)
            return false;
        findPattern.font = static_cast<std::uint16_t>(font);
    }
    if (!m_changeFontName.empty()) {
        const std::int16_t font = FindFontIndex(list, m_changeFontName.c_str(), 1, 0);
        // A change font that is not there becomes "not set": matches are still changed but keep
        // their own font.
        changePattern.font = font < 0 ? std::uint16_t{0xFFFF} : static_cast<std::uint16_t>(font);
    }
    return true;
}

// Searches the open publications in list order, going round to the one it began with. With A, B
// and C open and the search begun in B, the order is B, C, A. A match returns at once with its
// publication in m_stopPub, and the next call goes on there.
int FindChangeController::FindInAllPublications()
{
    const std::vector<HSTORE> stores = OpenPublicationStores();
    // The search begins at the publication of the current story, else the one searched last.
    // (the story of the last step while it is still to be trusted: Change All's own).
    TextSelection* current = m_host.currentSelection ? m_host.currentSelection() : nullptr;
    Story* currentStory = m_stopPub != 0 && m_stepStory && StepSelectionLive()
                              ? m_stepStory
                              : current ? current->RangeStory() : nullptr;
    const HSTORE here = currentStory ? GetStoryPublication(currentStory).store
                        : m_hasPub   ? m_pub.store
                                     : 0;
    const auto at = std::find(stores.begin(), stores.end(), here);
    // The starting publication is not in the list. If no publication is listed at all, its own
    // stories are searched alone; otherwise nothing is.
    if (at == stores.end())
        return here != 0 && stores.empty() ? FindInAllStories() : 0;
    // A match sets m_stopPub and SetFoundState(false) clears it, so equality means that the last
    // match is being continued.
    if (here != m_stopPub) {
        // A new search; it comes back to this publication last.
        m_startPub = here;
        m_startStory = -1;
        ++m_searchNumber;
        if (currentStory)
            SetPublication(GetStoryPublication(currentStory));
        // The fonts by name (the start publication is the current one).
        char name[kFontNameSize] = {};
        const auto nameOf = [&name](std::uint16_t font) {
            return font != 0xFFFF && GetFontName(static_cast<std::int16_t>(font), name)
                       ? std::string(name)
                       : std::string();
        };
        // The names are taken while the numbers still fit the start publication. Without the
        // host's switch they stay empty, and TranslateFonts then leaves the patterns alone.
        m_findFontName = m_host.enterPublication ? nameOf(findPattern.font) : std::string();
        m_changeFontName = m_host.enterPublication ? nameOf(changePattern.font) : std::string();
    }
    std::size_t index = static_cast<std::size_t>(at - stores.begin());
    bool searched = true;   // false: the find font is not in the publication
    for (;;) {
        if (searched && FindInAllStories() == 1) {
            // Set after the search, because a failed pass in an earlier story has cleared it on
            // the way.
            m_stopPub = stores[index];
            return 1;
        }
        const HSTORE left = stores[index];
        index = (index + 1) % stores.size();
        if (stores[index] == m_startPub)
            break;
        // Styles come back on reaching the publication they belong to and are set aside on
        // reaching any other one.
        if (stores[index] == m_stylePub)
            RestoreStyles();
        else
            SetAsideStyles(left);
        if (!EnterPublication(stores[index]))
            break;
        searched = TranslateFonts();
    }
    // Back where the search began: that publication's styles and the publication itself.
    if (m_stylePub == m_startPub)
        RestoreStyles();
    m_stopPub = 0;
    // The way back also needs the fonts translated, or the patterns would keep numbers from the
    // last publication visited.
    if (m_hasPub && m_pub.store != m_startPub && EnterPublication(m_startPub))
        static_cast<void>(TranslateFonts());
    return 0;
}

// Runs one find step and returns 1 if a match is selected. A find text whose caret codes cannot be
// decoded notes the error and finds nothing. During Change All the text is already expanded and
// matches are not shown, so no window opens for each change.
int FindChangeController::RunFind()
{
    if (!m_changingAll) {
        char expanded[kFindTextBytes] = {};
        if (findText.find('^') == std::string::npos) {
            // Cut to what the decode buffer holds besides its closing zero: of a 300-byte text the
            // first 255 bytes are searched.
            m_expandedFind = findText.substr(0, kFindTextBytes - 1);
        } else if (const lc::ErrCode err =
                       lc::DecodeCaretCodesFind(findText.c_str(), expanded, sizeof expanded);
                   err != lc::kNoErr) {
            NoteError(err);
            return 0;
        } else {
            m_expandedFind = expanded;
        }
    }
    m_wrapDeclined = false;
    int found = 0;
    if (where == kFindWhereAllPubs) {
        scope = kFindScopeAllStories;
        found = FindInAllPublications();
        return found == 1 && !m_changingAll ? ShowMatch() : found;
    }
    switch (scope) {
    case kFindScopeSelection:
        found = FindInSelection();
        break;
    case kFindScopeAllStories:
        found = FindInAllStories();
        break;
    default:
        found = FindInStory();
        break;
    }
    return found == 1 && !m_changingAll ? ShowMatch() : found;
}

// Brings the match before the user. A match in the controller's own story first needs a window; if
// none can be opened, the search is dropped and the step counts as not found.
int FindChangeController::ShowMatch()
{
    if (m_stepSelection && m_stepSelection == m_ownSelection && m_host.openStoryWindow) {
        // The story becomes the new window's, with the match as its selection.
        TextSelection* taken = m_ownSelection;
        // Cleared before the call, since the window takes both objects over and a CloseOwnStory
        // from then on would delete them under it.
        m_ownSelection = nullptr;
        m_ownStory = nullptr;
        m_stepSelection = m_host.openStoryWindow(taken);
        m_stepStory = m_stepSelection ? m_stepSelection->RangeStory() : nullptr;
        if (!m_stepSelection) {
            m_startStory = -1;
            SetFoundState(false);
            return 0;
        }
    }
    // Without openStoryWindow the match stays in the own story, which has no window to show it in.
    if (m_host.showFound && m_stepSelection && m_stepSelection != m_ownSelection)
        m_host.showFound(m_stepSelection);
    return 1;
}

// Splits the change text into the plain text to insert and an index command. A caret followed by
// one of the three caretCodes is taken out; the first two set the command, the last one met
// winning, and the third leaves it as it is. So "abc", a caret and caretCodes[1] give "abc" with
// kCmdIndexProperName.
std::string FindChangeController::DecodeChangeText(const std::string& text,
                                                   std::uint16_t* command) const
{
    *command = 0;
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '^' && i + 1 < text.size()) {
            const char next = text[i + 1];
            if (next == caretCodes[0] || next == caretCodes[1] || next == caretCodes[2]) {
                if (next == caretCodes[0])
                    *command = kCmdIndexTopicOfSelection;
                else if (next == caretCodes[1])
                    *command = kCmdIndexProperName;
                ++i;
                continue;
            }
        }
        plain.push_back(text[i]);
    }
    if (plain.find('^') == std::string::npos)
        return plain.substr(0, kFindTextBytes - 1);
    char expanded[kFindTextBytes] = {};
    // A text that cannot be decoded is inserted as typed, carets included, up to 255 bytes.
    if (lc::DecodeCaretCodes(plain.c_str(), expanded, sizeof expanded) != lc::kNoErr)
        return plain.substr(0, kFindTextBytes - 1);
    return expanded;
}

// Carries a byte offset in the found text over to the change text by counting characters. With
// "colour" changed to "hue", offset 2 stays 2, while offset 5 becomes 3, the end of the shorter
// text. A double-byte character in the find text facing a single-byte one turns offset 2 into 1.
std::uint32_t FindChangeController::MapChangedOffset(const std::string& find,
                                                     const std::string& change,
                                                     std::uint32_t delta)
{
    // Characters of the find text in its first `delta` bytes (a double-byte character, lead
    // byte above 0x80 and a byte after it, counts one).
    std::uint32_t chars = 0;
    for (std::uint32_t i = 0; i < delta && i < find.size(); ++chars)
        i += static_cast<std::uint8_t>(find[i]) >= 0x81 && i + 1 < find.size() ? 2 : 1;
    std::uint32_t bytes = 0;
    for (std::uint32_t n = 0; n < chars && bytes < change.size(); ++n)
        bytes += static_cast<std::uint8_t>(change[bytes]) >= 0x81 && bytes + 1 < change.size()
                     ? 2
                     : 1;
    return std::min<std::uint32_t>(bytes, static_cast<std::uint32_t>(change.size()));
}

// Replaces the last match and returns 1, or 0 if there is none or a step fails. The order matters:
// text first, then the attributes on the new text, then the index command, and last the offsets
// that the next find relies on.
int FindChangeController::ChangeFoundText()
{
    TextSelection* sel = m_stepSelection;
    if (!sel || !m_stepStory || !HasFound() || !StepSelectionLive())
        return 0;
    std::uint32_t start = 0, end = 0;
    RangeOffsets(sel, &start, &end);
    if (start >= end)
        return 0;
    std::uint16_t command = 0;
    std::string change = DecodeChangeText(changeText, &command);

    StoryCharReader text(m_stepStory->TextBuffer());
    // Without match case the change takes on the capitals of the match: for "cat" to "dog", "CAT"
    // gives "DOG" and "Cat" gives "Dog". Characters that are not letters do not count, so "R2D2"
    // is all capitals. A lone capital is too: "A" changed to "the" gives "THE".
    if (!matchCase && !change.empty() && text.IsReadable()) {
        bool allCapitals = true;
        bool anyLetter = false;
        for (std::uint32_t at = start; at < end;) {
            const std::uint32_t n = text.CharLength(at);
            const std::uint8_t c = text.Byte(at);
            if (n == 1 && (text.Flags(c) & kCharClassLetter) != 0) {
                anyLetter = true;
                allCapitals = allCapitals && IsCapital(text, c);
            }
            at += n;
        }
        if (anyLetter && allCapitals)
            UpperFirst(&change, true);
        else if (text.CharLength(start) == 1 && IsCapital(text, text.Byte(start)))
            UpperFirst(&change, false);
    }

    // Taken before the marker step, which may already delete text, so that the growth worked out
    // below covers the whole change.
    const std::uint32_t oldLength = m_stepStory->Length();
    // With change attributes (or an index command) and no change text the text stays.
    const bool deletion = change.empty() && command == 0 && !IsCharPatternSet(changePattern) &&
                          !IsParaPatternSet(changePattern);
    // Markers the match passed over stay: the text between them goes, and the change
    // replaces what follows the last of them.
    if (m_markers > 0 && (!change.empty() || deletion) && text.IsReadable()) {
        std::vector<std::uint32_t> kept;
        for (std::uint32_t at = start; at < end && kept.size() < static_cast<std::size_t>(m_markers);
             ++at)
            if (IsCountedMarker(text.Byte(at)))
                kept.push_back(at);
        std::uint32_t removed = 0;
        std::uint32_t segment = start;
        for (const std::uint32_t marker : kept) {
            // The marker's offset after the deletions so far. For a match at 10 to 20 with markers
            // at 13 and 16, three bytes go, then two; the markers end up at 10 and 11, and 12 to
            // 15 is left to be replaced.
            const std::uint32_t at = marker - removed;
            if (at > segment) {
                if (const lc::ErrCode err =
                        DeleteStoryRange(m_stepStory, segment, at - segment, true, 0);
                    err != lc::kNoErr) {
                    NoteError(err);
                    return 0;
                }
                removed += at - segment;
            }
            ++segment;   // past the marker, now at `segment`
        }
        start = segment;
        end -= removed;
        SetRange(sel, start, end);
    }
    lc::ErrCode err = lc::kNoErr;
    // After the marker step nothing may be left behind the last marker, so a deletion runs only on
    // a range that is not empty.
    if (!change.empty())
        err = sel->InsertRangeText(change.data(), static_cast<std::uint32_t>(change.size()), 0,
                                   false, nullptr);
    else if (deletion && start < end)
        err = sel->DeleteRangeText(0);
    if (err != lc::kNoErr) {
        NoteError(err);
        return 0;
    }
    // The edit has changed the range, so it is read again and the attributes go to the new text.
    // After a deletion it is empty and ApplyChangePattern does nothing.
    RangeOffsets(sel, &start, &end);
    if (const lc::ErrCode attrErr = ApplyChangePattern(start, end); attrErr != lc::kNoErr) {
        NoteError(attrErr);
        return 0;
    }
    // Signed, as a change may shrink the story. The mark is the end of the part being searched, so
    // a change before it moves it: "cat" to "horse" turns a mark of 200 into 202.
    const std::int64_t grown = static_cast<std::int64_t>(m_stepStory->Length()) - oldLength;
    if (m_mark >= 0 && static_cast<std::int32_t>(start) < m_mark)
        m_mark = static_cast<std::int32_t>(m_mark + grown);
    // The growth was taken before this command, so the mark is moved one further separately and
    // the range is read again.
    if (command != 0 && m_host.indexEntryCommand) {
        NoteError(m_host.indexEntryCommand(m_stepStory, start, end, command));
        RangeOffsets(sel, &start, &end);
        if (m_mark > static_cast<std::int32_t>(start))
            ++m_mark;
    }
    if (m_host.storyChanged)
        m_host.storyChanged(m_stepStory);
    // Recording the new text as the last match makes the next find start behind it. Changing "a"
    // to "aa" therefore does not find its own result again in the same pass.
    m_foundStart = static_cast<std::int32_t>(start);
    m_foundEnd = static_cast<std::int32_t>(end);
    return 1;
}

// Applies the change pattern's attributes: the character part to exactly start to end, the
// paragraph part to the whole paragraphs that the range touches. An empty range or an unset
// pattern is a success without effect.
lc::ErrCode FindChangeController::ApplyChangePattern(std::uint32_t start, std::uint32_t end)
{
    const bool charPart = IsCharPatternSet(changePattern);
    const bool paraPart = IsParaPatternSet(changePattern);
    if ((!charPart && !paraPart) || start >= end)
        return lc::kNoErr;
    StoryStorage* storage = m_stepStory->Storage();
    if (!storage)
        return lc::Fail(kErrRangeSpec);
    if (charPart) {
        lc::TypeSpec spec{};
        lc::TypeSpec mask{};
        ChangeTypeSpec(changePattern, &spec, &mask);
        if (const lc::ErrCode err = SetRangeTypeSpec(storage, static_cast<std::int32_t>(start),
                                                     static_cast<std::int32_t>(end), spec, mask);
            err != lc::kNoErr)
            return err;
        // Takes a start and a length, whereas SetRangeTypeSpec above takes a start and an end.
        NotifyRangeFormat(m_stepStory, start, end - start, m_changingAll ? 1 : 0);
    }
    if (paraPart) {
        auto paraStart = static_cast<std::int32_t>(start);
        auto paraLength = static_cast<std::int32_t>(end - start);
        // The style first: the alignment and leading method given beside it win over its own.
        if (changePattern.styleKey != kFindStyleKeyAny) {
            std::int32_t from = paraStart, to = paraStart + paraLength;
            if (const lc::ErrCode err =
                    ApplyStyleToStoryRange(storage, static_cast<std::int32_t>(changePattern.styleKey),
                                           false, &from, &to);
                err != lc::kNoErr)
                return err;
        }
        if (const lc::ErrCode err = ExpandToParagraphs(storage, &paraStart, &paraLength);
            err != lc::kNoErr)
            return err;
        lc::ParaSpec spec{};
        lc::ParaSpec mask{};
        // 0xFF means "not set" for both bytes and leaves the mask at zero, so a pattern with just
        // a style changes nothing further here.
        if (changePattern.alignment != 0xFF) {
            spec.alignment = changePattern.alignment;
            mask.alignment = 0xFF;
        }
        if (changePattern.modeByte != 0xFF) {
            spec.modeBits = changePattern.modeByte;
            mask.modeBits = 0xFF;
        }
        if (const lc::ErrCode err = SetRangeParaSpec(storage, paraStart, paraStart + paraLength,
                                                     spec, mask, nullptr);
            err != lc::kNoErr)
            return err;
        NotifyRangeFormat(m_stepStory, static_cast<std::uint32_t>(paraStart),
                          static_cast<std::uint32_t>(paraLength), m_changingAll ? 1 : 0);
    }
    m_stepStory->TextBuffer()->DropBlockCache();
    return lc::kNoErr;
}

// The result of the change is not looked at: with no match selected this is simply a find.
int FindChangeController::ChangeThenFind()
{
    ChangeFoundText();
    return RunFind();
}

// Changes matches until none is found, a change fails or the user cancels. Returns 1 if anything
// was changed and gives the number through count, which may be null. The search moves the user's
// selection, so its offsets are carried along by hand and set again at the end.
std::int16_t FindChangeController::ChangeAll(std::int32_t* count)
{
    m_lastError = lc::kNoErr;
    std::int32_t changes = 0;
    SetFoundState(false);
    // The selection the user had, given back afterwards (except over all stories).
    TextSelection* current = m_host.currentSelection ? m_host.currentSelection() : nullptr;
    std::uint32_t savedStart = 0, savedEnd = 0;
    if (current)
        RangeOffsets(current, &savedStart, &savedEnd);
    std::int16_t savedScope = scope;
    // Expanded once: the steps below keep it.
    m_changingAll = false;
    m_wrapped = false;
    m_startStory = -1;
    const std::string findCopy = findText;
    // From here RunFind keeps the expanded text, wraps without asking and opens no windows. The
    // text is therefore expanded right here, and one that cannot be decoded is searched as typed.
    m_changingAll = true;
    {
        char expanded[kFindTextBytes] = {};
        if (findText.find('^') != std::string::npos &&
            lc::DecodeCaretCodesFind(findText.c_str(), expanded, sizeof expanded) == lc::kNoErr)
            m_expandedFind = expanded;
        else
            m_expandedFind = findText.substr(0, kFindTextBytes - 1);
    }
    // The progress indicator: line 1 the count of changes, the bar how far into the story the
    // walk is; its Cancel ends the walk, keeping the changes made.
    // Over all stories the bar goes by stories, each story's text a nested level.
    const bool progress = BeginProgress(0, 1, kProgressUnits) == lc::kNoErr;
    m_progressStories = progress && (scope == kFindScopeAllStories || where == kFindWhereAllPubs);
    m_progressInner = false;
    m_storyNumber = 0;
    m_stopPub = 0;
    bool cancelled = false;
    while (!cancelled && RunFind() == 1) {
        std::uint32_t s = 0, e = 0;
        RangeOffsets(m_stepSelection, &s, &e);
        // Only matches in the user's own selection object can shift the saved offsets.
        const bool sameStory = current && m_stepSelection == current;
        // An offset at the match's start counts as inside for the selection's start but not for
        // its end, which there still lies before the changed text.
        const bool startInside = sameStory && savedStart >= s && savedStart < e;
        const bool endInside = sameStory && savedEnd > s && savedEnd < e;
        std::uint16_t command = 0;
        const std::string change = DecodeChangeText(changeText, &command);
        // Worked out before the change, and also for offsets outside the match. Below the match
        // the unsigned difference wraps to a huge number; the text length stops the count, and the
        // result is then not used.
        const std::uint32_t mappedStart = MapChangedOffset(m_expandedFind, change, savedStart - s);
        const std::uint32_t mappedEnd = MapChangedOffset(m_expandedFind, change, savedEnd - s);
        const std::uint32_t before = m_stepStory->Length();
        if (ChangeFoundText() != 1)
            break;
        ++changes;
        std::uint32_t ns = 0, ne = 0;
        RangeOffsets(m_stepSelection, &ns, &ne);
        if (progress) {
            char counted[16];
            std::snprintf(counted, sizeof counted, "%d", static_cast<int>(changes));
            SetProgressLine1(kStringChangeAllProgress, counted, nullptr);
            // At least 1 for the division, and 64 bits because an offset above about 4.29 million
            // times 1000 would overflow 32. An offset of 250 in a story of 1000 gives 250 units.
            const std::uint64_t length = std::max<std::uint32_t>(m_stepStory->Length(), 1);
            cancelled = StepProgress(static_cast<std::uint32_t>(
                            std::min<std::uint64_t>(ne, length) * kProgressUnits / length)) == 0;
        }
        const std::int64_t grown = static_cast<std::int64_t>(m_stepStory->Length()) - before;
        // With "cat" at 10 to 13 changed to "horse", a saved start of 12 stays at 12, two
        // characters into the new text, and one of 50 moves to 52. Offsets before the match stay.
        // This also runs after a cancel, because the change has been made by then.
        if (sameStory) {
            if (startInside)
                savedStart = ns + mappedStart;
            else if (savedStart >= e)
                savedStart = static_cast<std::uint32_t>(savedStart + grown);
            if (endInside)
                savedEnd = ns + mappedEnd;
            else if (savedEnd >= e)
                savedEnd = static_cast<std::uint32_t>(savedEnd + grown);
        }
    }
    // The nested level is closed before the outer one, and each only if it was opened.
    if (m_progressInner)
        EndProgress();
    if (progress)
        EndProgress();
    m_progressStories = false;
    m_progressInner = false;
    m_changingAll = false;
    findText = findCopy;
    CloseOwnStory();
    if (changes > 0 && current && savedScope != kFindScopeAllStories) {
        SetRange(current, savedStart, savedEnd);
        current->SetRangeAnchor(0);
    }
    if (count)
        *count = changes;
    return changes > 0 ? 1 : 0;
}

// Takes over a script's arguments. A null text becomes empty, -1 leaves a switch as it is, and the
// change text is touched only with `change` set.
void FindChangeController::SetOptions(bool change, const char* find, const char* change2,
                                      std::int16_t newScope, std::int16_t wrap,
                                      std::int16_t newMatchCase, std::int16_t newWholeWord)
{
    findText = find ? find : "";
    if (change)
        changeText = change2 ? change2 : "";
    if (wrap != -1)
        wrapAnswer = wrap != 0;
    // A scripted search stays in the current publication.
    if (where == kFindWhereAllPubs) {
        SetFoundState(false);
        where = kFindWhereCurrentPub;
    }
    // Naming a scope begins a new search even if it is the present one; kFindScopeKeep lets the
    // last match be continued.
    if (newScope == kFindScopeWidest) {
        AdjustScope(true);
    } else if (newScope != kFindScopeKeep) {
        SetFoundState(false);
        scope = newScope;
    }
    if (newMatchCase != -1)
        matchCase = newMatchCase != 0;
    if (newWholeWord != -1)
        wholeWord = newWholeWord != 0;
}

// Resets the whole pattern and puts the three paragraph fields back, so a character field added
// later is covered by itself. A new paragraph field has to be added both here and in
// ClearParaAttrs.
void ClearCharAttrs(FindAttrPattern* pattern)
{
    const FindAttrPattern any{};
    const FindAttrPattern kept = *pattern;
    *pattern = any;
    pattern->styleKey = kept.styleKey;
    pattern->alignment = kept.alignment;
    pattern->modeByte = kept.modeByte;
}

void ClearParaAttrs(FindAttrPattern* pattern)
{
    const FindAttrPattern any{};
    pattern->styleKey = any.styleKey;
    pattern->alignment = any.alignment;
    pattern->modeByte = any.modeByte;
}

void FindChangeController::ClearPatterns(bool change)
{
    findPattern = FindAttrPattern{};
    if (change)
        changePattern = FindAttrPattern{};
}

// For clearAttrs both 0 and -1 keep the attributes. m_scripted is on only around the search, so
// that the wrap question is answered from wrapAnswer.
int FindChangeController::ScriptFind(const char* find, std::int16_t newScope, std::int16_t wrap,
                                     std::int16_t newMatchCase, std::int16_t newWholeWord,
                                     std::int16_t clearAttrs)
{
    SetOptions(false, find, nullptr, newScope, wrap, newMatchCase, newWholeWord);
    if (clearAttrs != 0 && clearAttrs != -1)
        ClearPatterns(false);
    m_scripted = true;
    const int found = RunFind();
    findText = find ? find : "";
    m_scripted = false;
    return found;
}

// Sets no options, so the found state survives and the search goes on behind the last match.
int FindChangeController::ScriptFindNext()
{
    const std::string copy = findText;
    m_scripted = true;
    const int found = RunFind();
    findText = copy;
    m_scripted = false;
    return found;
}

// Sets the options and then finds and changes a single match.
int FindChangeController::ScriptChange(const char* find, const char* change,
                                       std::int16_t newScope, std::int16_t wrap,
                                       std::int16_t newMatchCase, std::int16_t newWholeWord,
                                       std::int16_t clearAttrs)
{
    SetOptions(true, find, change, newScope, wrap, newMatchCase, newWholeWord);
    if (clearAttrs != 0 && clearAttrs != -1)
        ClearPatterns(true);
    return ScriptFindAndChangeNext();
}

// Finds first and then changes, returning 1 only if both worked. The changed text counts as the
// last match, so a repeated call moves on to the next one.
int FindChangeController::ScriptFindAndChangeNext()
{
    const std::string findCopy = findText;
    const std::string changeCopy = changeText;
    m_scripted = true;
    int result = RunFind();
    if (result == 1)
        result = ChangeFoundText();
    findText = findCopy;
    changeText = changeCopy;
    m_scripted = false;
    return result;
}

// The wrap argument of 1 stays in wrapAnswer and so also answers for a later ScriptFindNext.
int FindChangeController::ScriptChangeAll(const char* find, const char* change,
                                          std::int16_t newScope, std::int16_t newMatchCase,
                                          std::int16_t newWholeWord, std::int16_t clearAttrs)
{
    SetOptions(true, find, change, newScope, 1, newMatchCase, newWholeWord);
    if (clearAttrs != 0 && clearAttrs != -1)
        ClearPatterns(true);
    m_scripted = true;
    const int result = ChangeAll();
    m_scripted = false;
    return result;
}

// Takes 0 to hide and 1 to show; other values are a bad parameter. Without a window callback
// hiding succeeds, as there is nothing to hide, and showing fails.
lc::ErrCode FindChangeController::ShowWindowForScript(FindWindowKind kind, std::int16_t show)
{
    if (show != 0 && show != 1)
        return kErrScriptBadParam;
    if (!m_host.showWindow)
        return show ? kErrScriptWindowNotShown : lc::kNoErr;
    const lc::ErrCode err = m_host.showWindow(kind, show == 1);
    // A call without an error is not enough for showing: if the host can tell, the window must
    // really be open.
    if (show == 1 &&
        (err != lc::kNoErr || (m_host.isWindowOpen && !m_host.isWindowOpen(kind))))
        return kErrScriptWindowNotShown;
    return err;
}

// Gets the context of an open publication, through the host's callback if there is one. The
// callback must both succeed and deliver the store asked for, or the result is kErrRefused.
lc::ErrCode EnterOpenPublication(HSTORE store, const EnterPublicationFn& enter, PUBCONTEXT* pub)
{
    *pub = PUBCONTEXT{};
    if (enter)
        return enter(store, pub) && pub->store == store ? lc::kNoErr : lc::Fail(lc::kErrRefused);
    PUBREF ref{};
    lc::ErrCode err = OpenPubRef(&ref, FindOpenPub(store), nullptr);
    if (err == lc::kNoErr)
        err = GetPubRefContext(&ref, pub);
    // Reached after a failed open as well, which is why ref starts out zeroed.
    ClosePubRef(&ref);
    return err;
}

// The order of this list is the order of a search over all publications. Entries with store 0 are
// left out, as 0 stands for "none" in m_stopPub and m_stylePub.
std::vector<HSTORE> OpenPublicationStores()
{
    std::vector<HSTORE> stores;
    for (PubStoreFile* entry = FirstOpenPub(); entry; entry = NextOpenPub(entry))
        if (entry->Store() != 0)
            stores.push_back(entry->Store());
    return stores;
}

// The one shared controller, built on the first call. It lasts until the program exits, so its
// options and found state carry over from one caller to the next.
FindChangeController& TheFindChange()
{
    static FindChangeController controller;
    return controller;
}
