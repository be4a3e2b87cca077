#include "storyeditor/FindWindows.h"

#include "compose/FontList.h"
#include "foundation/ResourceStrings.h"
#include "platform/toolbox/Application.h"
#include "platform/win/Dialog.h"
#include "platform/win/Input.h"
#include "platform/win/ListControls.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Window.h"
#include "platform/store/Store.h"
#include "store/PubContext.h"
#include "store/StoreLists.h"
#include "store/StyleRecord.h"
#include "store/services/DialogsServices.h"
#include "store/services/ServiceRegistry.h"
#include "store/services/ShellServices.h"
#include "store/services/StoryEditorServices.h"
#include "storyeditor/SpellSession.h"
#include "storyeditor/StoryWindow.h"
#include "text/IndexEntry.h"
#include "text/OpenStoryList.h"
#include "text/StoryObject.h"
#include "text/TextRange.h"
#include "text/Styles.h"
#include "text/TextSpecs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace {

HWND g_windows[3] = {};

int Index(FindWindowKind kind) { return static_cast<int>(kind); }

std::string ItemText(HWND dialog, int item)
{
    char text[256] = {};
    GetDlgItemTextA(dialog, item, text, sizeof text);
    return text;
}

std::string Res(std::uint32_t id)
{
    char text[256] = {};
    if (lc::GetResString(0, id, text, sizeof text) <= 0)
        return {};
    return text;
}

TextSelection* CurrentSelection()
{
    const HWND window = GetCurrentStoryWindowIfAny();
    const StoryEditorServices* editor = nullptr;
    if (!window || GetServices(&editor) != lc::kNoErr || !editor->storyWindowSelection)
        return nullptr;
    return editor->storyWindowSelection(window);
}

// The open find, change or spelling window (0: none).
HWND OpenWindow()
{
    for (const FindWindowKind kind :
         {FindWindowKind::Find, FindWindowKind::Change, FindWindowKind::Spelling})
        if (const HWND window = FindWindowHandle(kind))
            return window;
    return 0;
}

// Alert `id` of the find windows (its text string `id` of group 0, else `fallback`), owned
// by the open window; MessageBox's answer.
int FindAlert(std::uint32_t id, const char* fallback, UINT type)
{
    std::string text = Res(id);
    if (text.empty())
        text = fallback;
    const HWND owner = OpenWindow();
    const int answer = MessageBoxA(owner, text.c_str(), "", type);
    if (owner)
        SetFocus(owner);
    return answer;
}

bool AskWrapAround()
{
    return FindAlert(kAlertFindWrap, "The end of the story was reached. Continue from the beginning?",
                     MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// The story editor window whose selection `selection` is (null: none).
StoryEditorWindow* WindowOfSelection(const TextSelection* selection)
{
    OpenStoryList* list = TheOpenStoryList();
    for (HWND window = list ? list->FirstStoryWindow() : 0; window != 0;
         window = list->NextStoryWindow(window))
        if (StoryEditorWindow* editor = StoryEditorWindow::FromHandle(window);
            editor && editor->Selection() == selection)
            return editor;
    return nullptr;
}

// A story the search opened for itself given up: out of the open story list, else deleted.
void DropSearchStory(Story* story)
{
    OpenStoryList* list = TheOpenStoryList();
    const std::int16_t slot = list ? list->OpenStoryIndex(story) : -1;
    if (slot >= 0)
        list->RemoveOpenStory(slot);
    else
        delete story;
}

// The story window the search opened for a match and the search it belongs to: the later
// matches of that search in stories no window shows move it there instead of opening another,
// in whichever open publication they lie (null: none; forgotten when it closes).
StoryEditorWindow* g_searchWindow = nullptr;
std::uint32_t g_search = 0;

// The search window while the search that opened it goes on.
StoryEditorWindow* SearchWindowFor()
{
    return g_search == TheFindChange().SearchNumber() ? g_searchWindow : nullptr;
}

// The search window moved to the story of `selection`, with the match selected; the search's
// own selection and story are given up first (the window opens the story for itself). Null
// when the window could not hold the story.
TextSelection* RetargetSearchWindow(StoryEditorWindow* window, TextSelection* selection)
{
    Story* story = selection->RangeStory();
    const HSTORE store = story->Ref()->Publication().store;
    const std::int32_t storyId = story->Ref()->StoryId();
    selection->UpdateRange();
    const std::uint32_t start = TextPosOffset(selection->Start());
    const std::uint32_t end = TextPosOffset(selection->End());
    delete selection;
    DropSearchStory(story);
    if (window->RetargetStory(store, storyId) != lc::kNoErr)
        return nullptr;
    lc::IgnoreCode(window->SelectStoryRange(start, end, true), "the match lies inside its story");
    return window->Selection();
}

// A new story editor window on `selection` (which it takes, with its story); the window's
// selection, null when none could be made (nothing stays then).
TextSelection* OpenStoryWindowOn(TextSelection* selection)
{
    Story* story = selection->RangeStory();
    OpenStoryList* list = TheOpenStoryList();
    const StoryEditorServices* editor = nullptr;
    HWND window = 0;
    if (list && GetServices(&editor) == lc::kNoErr &&
        list->CreateStoryWindow(selection, &window) == lc::kNoErr && editor->storyWindowSelection) {
        const HWND made = list->GetCurrentStoryWindow(false);   // the new one
        return editor->storyWindowSelection(made);
    }
    // Nothing stays: the window (which holds the selection) first, then the story.
    if (window != 0) {
        list->LeaveStoryWindow(window);
        editor->destroyStoryWindow(window);
    } else {
        delete selection;
    }
    DropSearchStory(story);
    return nullptr;
}

// A match of the search in a story no window shows: the search's window moves there, else
// a new one opens and becomes the search's.
TextSelection* OpenWindowOnMatch(TextSelection* selection)
{
    if (StoryEditorWindow* window = SearchWindowFor())
        return RetargetSearchWindow(window, selection);
    TextSelection* shown = OpenStoryWindowOn(selection);
    if (shown) {
        g_searchWindow = WindowOfSelection(shown);
        g_search = TheFindChange().SearchNumber();
    }
    return shown;
}

TextSelection* WindowSelectionOfStory(const StoryRef& ref)
{
    OpenStoryList* list = TheOpenStoryList();
    const StoryEditorServices* editor = nullptr;
    const HWND window = list ? list->NthWindowOfRef(&ref, 0) : 0;
    if (window == 0 || GetServices(&editor) != lc::kNoErr || !editor->storyWindowSelection)
        return nullptr;
    return editor->storyWindowSelection(window);
}

void ShowFoundText(TextSelection* selection)
{
    StoryEditorWindow* window = WindowOfSelection(selection);
    if (!window)
        return;
    selection->UpdateRange();
    const std::uint32_t start = TextPosOffset(selection->Start());
    const std::uint32_t end = TextPosOffset(selection->End());
    if (IsIconic(window->Handle()))
        ShowWindow(window->Handle(), SW_RESTORE);
    window->Activate();
    lc::IgnoreCode(window->SelectStoryRange(start, end, true), "the match lies inside its story");
    // The find window stays in front of the story, with the keyboard.
    if (const HWND open = OpenWindow()) {
        BringWindowToTop(open);
        SetFocus(open);
    }
}

// The story window the spelling walk opened and the walk it belongs to: the walk's later
// words in stories no window shows move it there, in whichever open publication they lie
// (null: none; forgotten when it closes).
StoryEditorWindow* g_spellWindow = nullptr;
std::uint32_t g_spellWalk = 0;

// The spelling walk's flagged word shown in a story editor window (one made for a story the
// walk opened itself).
TextSelection* ShowFlaggedWord(TextSelection* word, bool own)
{
    if (own) {
        const std::uint32_t walk = TheSpelling().WalkNumber();
        StoryEditorWindow* kept = g_spellWalk == walk ? g_spellWindow : nullptr;
        TextSelection* shown = kept ? RetargetSearchWindow(kept, word) : OpenStoryWindowOn(word);
        if (!shown)
            return nullptr;
        if (StoryEditorWindow* window = WindowOfSelection(shown)) {
            g_spellWindow = window;
            g_spellWalk = walk;
        }
        ShowFoundText(shown);
        return shown;
    }
    word->UpdateRange();
    const std::uint32_t start = TextPosOffset(word->Start());
    const std::uint32_t end = TextPosOffset(word->End());
    Story* story = word->RangeStory();
    delete word;
    OpenStoryList* list = TheOpenStoryList();
    for (HWND window = list ? list->FirstStoryWindow() : 0; window != 0;
         window = list->NextStoryWindow(window)) {
        StoryEditorWindow* editor = StoryEditorWindow::FromHandle(window);
        if (!editor || list->StoryOfWindow(window) != story)
            continue;
        lc::IgnoreCode(editor->SelectStoryRange(start, end, false), "the word lies in its story");
        ShowFoundText(editor->Selection());
        return editor->Selection();
    }
    return nullptr;
}

// Index-entry command 1816 or 1817 for a caret code of the change text: it works on the
// current story window's selection, so that selection must be [start, end) of the story
// changed; a change in a story no window shows (Change All over all stories) is refused.
lc::ErrCode RunIndexCommandOnChange(Story* story, std::uint32_t start, std::uint32_t end,
                                    std::uint16_t command)
{
    TextSelection* current = CurrentSelection();
    if (!current || current->RangeStory() != story)
        return lc::Fail(kErrIndexNotInWindow);
    current->UpdateRange();
    if (TextPosOffset(current->Start()) != start || TextPosOffset(current->End()) != end)
        return lc::Fail(kErrIndexNotInWindow);
    return IndexEntryCommand(command, kEntrySelRange);
}

void RedrawStoryWindows(Story* story)
{
    OpenStoryList* list = TheOpenStoryList();
    for (HWND window = list ? list->FirstStoryWindow() : 0; window != 0;
         window = list->NextStoryWindow(window))
        if (list->StoryOfWindow(window) == story)
            if (StoryEditorWindow* editor = StoryEditorWindow::FromHandle(window))
                editor->RedrawViews();
}

// The publication of `store` made current, its window in front, for a search over all
// publications; its context into *pub.
bool EnterSearchPublication(HSTORE store, PUBCONTEXT* pub)
{
    const ShellServices* shell = nullptr;
    if (GetServices(&shell) != lc::kNoErr || !shell->activatePubWindow ||
        !shell->activatePubWindow(store))
        return false;
    GetPubContext(pub);
    // The find or change window stays in front of the publication.
    if (const HWND open = OpenWindow())
        BringWindowToTop(open);
    return true;
}

// The settings the find and change windows show, and back.
// The publication radios; over all publications the search covers all stories, so the
// selection and story radios are off.
void ShowWhere(HWND dialog)
{
    FindChangeController& fc = TheFindChange();
    const bool all = fc.where == kFindWhereAllPubs;
    CheckRadioButton(dialog, kFindItemWhereCurrent, kFindItemWhereAll,
                     all ? kFindItemWhereAll : kFindItemWhereCurrent);
    if (all)
        CheckRadioButton(dialog, kFindItemScopeSelection, kFindItemScopeAllStories,
                         kFindItemScopeAllStories);
    for (const int item : {kFindItemScopeSelection, kFindItemScopeSelection + 1})
        if (const HWND radio = GetDlgItem(dialog, item))
            EnableWindow(radio, all ? FALSE : TRUE);
}

void ShowSettings(HWND dialog)
{
    FindChangeController& fc = TheFindChange();
    SetDlgItemTextA(dialog, kFindItemFindText, fc.findText.c_str());
    SetDlgItemTextA(dialog, kFindItemChangeText, fc.changeText.c_str());
    CheckDlgButton(dialog, kFindItemMatchCase, fc.matchCase ? 1 : 0);
    CheckDlgButton(dialog, kFindItemWholeWord, fc.wholeWord ? 1 : 0);
    CheckRadioButton(dialog, kFindItemScopeSelection, kFindItemScopeAllStories,
                     kFindItemScopeSelection + fc.scope);
    ShowWhere(dialog);
}

void TakeSettings(HWND dialog)
{
    FindChangeController& fc = TheFindChange();
    const std::string find = ItemText(dialog, kFindItemFindText);
    const std::string change = ItemText(dialog, kFindItemChangeText);
    std::int16_t scope = fc.scope;
    for (int item = kFindItemScopeSelection; item <= kFindItemScopeAllStories; ++item)
        if (IsDlgButtonChecked(dialog, item))
            scope = static_cast<std::int16_t>(item - kFindItemScopeSelection);
    const bool matchCase = IsDlgButtonChecked(dialog, kFindItemMatchCase) != 0;
    const bool wholeWord = IsDlgButtonChecked(dialog, kFindItemWholeWord) != 0;
    const std::int16_t where =
        IsDlgButtonChecked(dialog, kFindItemWhereAll) ? kFindWhereAllPubs : kFindWhereCurrentPub;
    if (find != fc.findText || scope != fc.scope || matchCase != fc.matchCase ||
        wholeWord != fc.wholeWord || where != fc.where)
        fc.SetFoundState(false);
    fc.where = where;
    fc.findText = find;
    if (GetDlgItem(dialog, kFindItemChangeText))
        fc.changeText = change;
    fc.scope = scope;
    fc.matchCase = matchCase;
    fc.wholeWord = wholeWord;
}

void Status(HWND dialog, int item, const std::string& text)
{
    SetDlgItemTextA(dialog, item, text.c_str());
}

// ---- The attribute dialogs -----------------------------------------------------------------

// Strings: "any" (the first entry of each list), the style names after it, the size alert, the
// status line with attributes given.
constexpr std::uint32_t kStringAttrAny = 16653;
constexpr std::uint32_t kStringAttrSizeRange = 16659;
constexpr std::uint32_t kStringAttrGiven = 16660;
// Sizes the type dialogs take, in tenths of a point.
constexpr long kAttrSizeMin = 40;
constexpr long kAttrSizeMax = 6500;

struct StyleChoice {
    std::uint16_t find;     // what the find pattern tests
    std::uint16_t change;   // what the change pattern sets
};
// "Normal" finds text without face bits and changes every bit off.
constexpr StyleChoice kStyleChoices[kAttrStyleChoices] = {
    {kFindStyleAny, kFindStyleAny},
    {kFindStylePositionCase, 0},
    {lc::kStyleBold, lc::kStyleBold},
    {lc::kStyleItalic, lc::kStyleItalic},
    {lc::kStyleBold | lc::kStyleItalic, lc::kStyleBold | lc::kStyleItalic},
    {lc::kStyleUnderline, lc::kStyleUnderline},
};

void ShowPatternColumn(HWND dialog, int fontItem, const FindAttrPattern& pattern, bool change)
{
    const HWND font = GetDlgItem(dialog, fontItem);
    if (!font)
        return;
    const std::string any = Res(kStringAttrAny);
    SendMessageA(font, CB_RESETCONTENT, 0, 0);
    SendMessageA(font, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(any.c_str()));
    // Entry n + 1 is font n of the publication's list.
    const std::int32_t fonts = CountFontRecords();
    for (std::int32_t n = 0; n < fonts; ++n) {
        char name[kFontNameSize] = {};
        GetFontName(static_cast<std::int16_t>(n), name);
        SendMessageA(font, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
    const bool fontKnown = pattern.font != 0xFFFF && pattern.font < fonts;
    SendMessageA(font, CB_SETCURSEL, fontKnown ? pattern.font + 1 : 0, 0);
    char size[16] = {};
    if (pattern.size != 0xFFFF)
        std::snprintf(size, sizeof size, pattern.size % 10 ? "%u.%u" : "%u", pattern.size / 10u,
                      pattern.size % 10u);
    SetDlgItemTextA(dialog, fontItem + 1, size);
    const HWND style = GetDlgItem(dialog, fontItem + 2);
    SendMessageA(style, CB_RESETCONTENT, 0, 0);
    int chosen = 0;
    for (int n = 0; n < kAttrStyleChoices; ++n) {
        const std::string name = n == 0 ? any : Res(kStringAttrAny + static_cast<std::uint32_t>(n));
        SendMessageA(style, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        const std::uint16_t value = change ? kStyleChoices[n].change : kStyleChoices[n].find;
        if (value == pattern.typeStyle)
            chosen = n;
    }
    SendMessageA(style, CB_SETCURSEL, chosen, 0);
}

// The size field in tenths of a point: 0xFFFF for an empty field, false for text that is no
// size the type dialogs take.
bool ReadSizeField(HWND dialog, int item, std::uint16_t* tenths)
{
    const std::string text = ItemText(dialog, item);
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        *tenths = 0xFFFF;
        return true;
    }
    char* end = nullptr;
    const double points = std::strtod(text.c_str() + first, &end);
    while (end && *end == ' ')
        ++end;
    if (!end || *end != '\0' || !std::isfinite(points))
        return false;
    const long value = std::lround(points * 10.0);
    if (value < kAttrSizeMin || value > kAttrSizeMax)
        return false;
    *tenths = static_cast<std::uint16_t>(value);
    return true;
}

// The column's choices into the pattern; false (the pattern as it was) for a bad size.
bool TakePatternColumn(HWND dialog, int fontItem, FindAttrPattern* pattern, bool change)
{
    if (!GetDlgItem(dialog, fontItem))
        return true;
    std::uint16_t size = 0xFFFF;
    if (!ReadSizeField(dialog, fontItem + 1, &size))
        return false;
    const LRESULT font = SendDlgItemMessageA(dialog, fontItem, CB_GETCURSEL, 0, 0);
    pattern->font = font > 0 ? static_cast<std::uint16_t>(font - 1) : 0xFFFF;
    pattern->size = size;
    const LRESULT style = SendDlgItemMessageA(dialog, fontItem + 2, CB_GETCURSEL, 0, 0);
    const StyleChoice& choice =
        kStyleChoices[style > 0 && style < kAttrStyleChoices ? style : 0];
    pattern->typeStyle = change ? choice.change : choice.find;
    return true;
}

INT_PTR AttrProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    FindChangeController& fc = TheFindChange();
    if (message == WM_INITDIALOG) {
        ShowPatternColumn(dialog, kAttrItemFindFont, fc.findPattern, false);
        ShowPatternColumn(dialog, kAttrItemChangeFont, fc.changePattern, true);
        return TRUE;
    }
    if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED)
        return FALSE;
    if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
    }
    if (LOWORD(wParam) != IDOK)
        return FALSE;
    FindAttrPattern find = fc.findPattern;
    FindAttrPattern change = fc.changePattern;
    for (const auto& [item, pattern, isChange] :
         {std::tuple{kAttrItemFindFont, &find, false},
          std::tuple{kAttrItemChangeFont, &change, true}}) {
        if (TakePatternColumn(dialog, item, pattern, isChange))
            continue;
        std::string text = Res(kStringAttrSizeRange);
        MessageBoxA(dialog, text.empty() ? "Type a size of 4 to 650 points." : text.c_str(), "",
                    MB_OK | MB_ICONEXCLAMATION);
        SetFocus(GetDlgItem(dialog, item + 1));
        return TRUE;
    }
    fc.findPattern = find;
    fc.changePattern = change;
    EndDialog(dialog, 1);
    return TRUE;
}

// ---- The paragraph attribute dialogs -------------------------------------------------------

// Strings: the alignments (left .. forced) and the leading methods (0-2) after "any"; "no
// style" for the style list.
constexpr std::uint32_t kStringParaAlignments = 16661;
constexpr int kParaAlignments = 5;
constexpr std::uint32_t kStringParaLeadings = 16666;
constexpr int kParaLeadings = 3;
constexpr std::uint32_t kStringNoStyle = 16669;
constexpr std::uint32_t kNoStyle = 0xFFFFFFFFu;

// The keys of the style list's entries after "any" and "no style" (the publication's styles
// in list order), while the dialog runs.
std::vector<std::int32_t> g_styleKeys;

void FillCombo(HWND dialog, int item, const std::vector<std::string>& entries, int chosen)
{
    const HWND combo = GetDlgItem(dialog, item);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    for (const std::string& entry : entries)
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    SendMessageA(combo, CB_SETCURSEL, chosen, 0);
}

// The current publication's styles: their keys into g_styleKeys, their names into *names.
void LoadStyles(std::vector<std::string>* names)
{
    g_styleKeys.clear();
    PUBCONTEXT pub{};
    GetPubContext(&pub);
    HSTORELIST styles = 0;
    if (!pub.store || OpenStoreList(pub.store, pub.styleListId, 0, &styles) != lc::kNoErr)
        return;
    if (FSGetListElementSize(styles) == kStyleRecordSize) {
        const std::uint32_t count = FSGetListElementCount(styles);
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint8_t bytes[kStyleRecordSize];
            if (FSReadBytes(styles, static_cast<std::int32_t>(i), 1, bytes) != lc::kNoErr)
                break;
            StyleRecord record{};
            ReadStyleRecord(bytes, &record);
            g_styleKeys.push_back(record.key);
            names->emplace_back(record.name, strnlen(record.name, sizeof record.name));
        }
    }
    lc::IgnoreCode(CloseStoreList(&styles), "the style list was only read");
}

void ShowParaColumn(HWND dialog, int styleItem, const FindAttrPattern& pattern,
                    const std::vector<std::string>& styleNames)
{
    if (!GetDlgItem(dialog, styleItem))
        return;
    const std::string any = Res(kStringAttrAny);
    std::vector<std::string> entries{any, Res(kStringNoStyle)};
    entries.insert(entries.end(), styleNames.begin(), styleNames.end());
    int chosen = 0;
    if (pattern.styleKey == kNoStyle)
        chosen = 1;
    for (std::size_t n = 0; n < g_styleKeys.size(); ++n)
        if (static_cast<std::uint32_t>(g_styleKeys[n]) == pattern.styleKey)
            chosen = static_cast<int>(n) + 2;
    FillCombo(dialog, styleItem, entries, chosen);
    entries.assign(1, any);
    for (int n = 0; n < kParaAlignments; ++n)
        entries.push_back(Res(kStringParaAlignments + static_cast<std::uint32_t>(n)));
    FillCombo(dialog, styleItem + 1, entries,
              pattern.alignment < kParaAlignments ? pattern.alignment + 1 : 0);
    entries.assign(1, any);
    for (int n = 0; n < kParaLeadings; ++n)
        entries.push_back(Res(kStringParaLeadings + static_cast<std::uint32_t>(n)));
    FillCombo(dialog, styleItem + 2, entries,
              pattern.modeByte < kParaLeadings ? pattern.modeByte + 1 : 0);
}

void TakeParaColumn(HWND dialog, int styleItem, FindAttrPattern* pattern)
{
    if (!GetDlgItem(dialog, styleItem))
        return;
    const LRESULT style = SendDlgItemMessageA(dialog, styleItem, CB_GETCURSEL, 0, 0);
    pattern->styleKey = style == 1 ? kNoStyle
                        : style >= 2 && static_cast<std::size_t>(style - 2) < g_styleKeys.size()
                            ? static_cast<std::uint32_t>(g_styleKeys[static_cast<std::size_t>(style - 2)])
                            : kFindStyleKeyAny;
    const LRESULT alignment = SendDlgItemMessageA(dialog, styleItem + 1, CB_GETCURSEL, 0, 0);
    pattern->alignment = alignment >= 1 && alignment <= kParaAlignments
                             ? static_cast<std::uint8_t>(alignment - 1)
                             : std::uint8_t{0xFF};
    const LRESULT leading = SendDlgItemMessageA(dialog, styleItem + 2, CB_GETCURSEL, 0, 0);
    pattern->modeByte = leading >= 1 && leading <= kParaLeadings
                            ? static_cast<std::uint8_t>(leading - 1)
                            : std::uint8_t{0xFF};
}

INT_PTR ParaAttrProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    FindChangeController& fc = TheFindChange();
    if (message == WM_INITDIALOG) {
        std::vector<std::string> names;
        LoadStyles(&names);
        ShowParaColumn(dialog, kParaItemFindStyle, fc.findPattern, names);
        ShowParaColumn(dialog, kParaItemChangeStyle, fc.changePattern, names);
        // One publication's styles mean nothing in the others.
        if (fc.IsSearchingAllPubs() && OpenPublicationStores().size() > 1)
            for (const int item : {kParaItemFindStyle, kParaItemChangeStyle})
                if (const HWND list = GetDlgItem(dialog, item))
                    EnableWindow(list, FALSE);
        return TRUE;
    }
    if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED)
        return FALSE;
    if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
    }
    if (LOWORD(wParam) != IDOK)
        return FALSE;
    TakeParaColumn(dialog, kParaItemFindStyle, &fc.findPattern);
    TakeParaColumn(dialog, kParaItemChangeStyle, &fc.changePattern);
    EndDialog(dialog, 1);
    return TRUE;
}

// The status line: whether the window's patterns give attributes.
void ShowAttributesGiven(HWND window)
{
    FindChangeController& fc = TheFindChange();
    const bool change = GetDlgItem(window, kFindItemChangeText) != 0;
    const bool given = IsCharPatternSet(fc.findPattern) || IsParaPatternSet(fc.findPattern) ||
                       (change && (IsCharPatternSet(fc.changePattern) ||
                                   IsParaPatternSet(fc.changePattern)));
    Status(window, kFindItemStatus, given ? Res(kStringAttrGiven) : std::string());
}

// An attribute button: with Alt held its kind of attributes (with Shift also the other kind)
// become "any" in the window's patterns; otherwise its dialog. Either way a change makes the
// next step a new search.
void AttributeButton(HWND window, bool paragraph)
{
    FindChangeController& fc = TheFindChange();
    const bool change = GetDlgItem(window, kFindItemChangeText) != 0;
    // Alt held over a click of the button itself; Alt with the button's mnemonic opens the
    // dialog as the button's key.
    const HWND button = GetDlgItem(window, paragraph ? kFindItemParaAttributes : kFindItemAttributes);
    const DWORD at = GetMessagePos();
    const POINT where{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
    RECT bounds{};
    if (GetKeyState(VK_MENU) < 0 && button && GetWindowRect(button, &bounds) &&
        where.x >= bounds.left && where.x < bounds.right && where.y >= bounds.top &&
        where.y < bounds.bottom) {
        const bool both = GetKeyState(VK_SHIFT) < 0;
        for (FindAttrPattern* pattern : {&fc.findPattern, change ? &fc.changePattern : nullptr}) {
            if (!pattern)
                continue;
            if (paragraph || both)
                ClearParaAttrs(pattern);
            if (!paragraph || both)
                ClearCharAttrs(pattern);
        }
        fc.SetFoundState(false);
        ShowAttributesGiven(window);
        return;
    }
    const std::uint16_t dialog = paragraph ? (change ? kChangeParaAttrDialog : kFindParaAttrDialog)
                                           : (change ? kChangeAttrDialog : kFindAttrDialog);
    const INT_PTR answer = DialogBoxParamA(lc::GetResourceLibrary(), dialog, window,
                                           paragraph ? &ParaAttrProc : &AttrProc, 0);
    g_styleKeys.clear();
    if (answer != 1)
        return;
    fc.SetFoundState(false);
    ShowAttributesGiven(window);
}

INT_PTR FindProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        ShowSettings(dialog);
        return TRUE;
    }
    if (message == WM_CLOSE) {
        DestroyWindow(dialog);
        return TRUE;
    }
    if (message == WM_DESTROY) {
        lc::toolbox::RemoveModelessDialog(dialog);
        return FALSE;
    }
    if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED)
        return FALSE;
    FindChangeController& fc = TheFindChange();
    const int item = LOWORD(wParam);
    if (item == kFindItemClose || item == IDCANCEL) {
        DestroyWindow(dialog);
        return TRUE;
    }
    if (item == kFindItemAttributes || item == kFindItemParaAttributes) {
        AttributeButton(dialog, item == kFindItemParaAttributes);
        return TRUE;
    }
    if (item == kFindItemWhereCurrent || item == kFindItemWhereAll) {
        fc.SetFoundState(false);
        fc.where = item == kFindItemWhereAll ? kFindWhereAllPubs : kFindWhereCurrentPub;
        ShowWhere(dialog);
        return TRUE;
    }
    if (item != kFindItemFind && item != kFindItemChange && item != kFindItemChangeFind &&
        item != kFindItemChangeAll)
        return FALSE;
    TakeSettings(dialog);
    int result = 0;
    if (item == kFindItemFind) {
        result = fc.RunFind();
    } else if (item == kFindItemChange) {
        result = fc.ChangeFoundText();
    } else if (item == kFindItemChangeFind) {
        result = fc.ChangeThenFind();
    } else {
        std::int32_t count = 0;
        fc.ChangeAll(&count);
        char text[128];
        const std::string format = Res(16652);
        std::snprintf(text, sizeof text, format.empty() ? "%d" : format.c_str(),
                      static_cast<int>(count));
        Status(dialog, kFindItemStatus, text);
        if (count == 0)
            FindAlert(kAlertChangedNothing, "Nothing was changed.", MB_OK | MB_ICONINFORMATION);
        return TRUE;
    }
    Status(dialog, kFindItemStatus, Res(result == 1 ? 16650 : 16651));
    // Nothing found: said by an alert, unless the wrap question was just answered no.
    if (result == 0 && item != kFindItemChange && !fc.WrapDeclined())
        FindAlert(kAlertNotFound, "The text was not found.", MB_OK | MB_ICONINFORMATION);
    return TRUE;
}

// The mode of the spelling window's first button: Start, Ignore (a word is flagged), or
// Continue (the flagged word was added to or taken out of the user dictionary).
enum class SpellMode { Start, Ignore, Continue };
SpellMode g_spellMode = SpellMode::Start;

void SetSpellMode(HWND dialog, SpellMode mode)
{
    g_spellMode = mode;
    const std::uint32_t title = mode == SpellMode::Start    ? kSpellTitleStart
                                : mode == SpellMode::Ignore ? kSpellTitleIgnore
                                                            : kSpellTitleContinue;
    SetDlgItemTextA(dialog, kSpellItemStart, Res(title).c_str());
    EnableWindow(GetDlgItem(dialog, kSpellItemReplace), mode != SpellMode::Start ? TRUE : FALSE);
}

// The suggestions list of the flagged word, as the session's options have it.
void ListSpellingSuggestions(HWND dialog)
{
    SendDlgItemMessageA(dialog, kSpellItemSuggestions, LB_RESETCONTENT, 0, 0);
    for (const std::string& suggestion : TheSpelling().ListedSuggestions())
        SendDlgItemMessageA(dialog, kSpellItemSuggestions, LB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(suggestion.c_str()));
}

void ShowSpellingStep(HWND dialog, int found)
{
    SpellingSession& session = TheSpelling();
    std::string status = Res(static_cast<std::uint32_t>(session.StatusString()));
    if (found == 1) {
        if (session.StatusString() != kSpellStatusCapital)
            status += session.FlaggedWord();
        ListSpellingSuggestions(dialog);
        SetDlgItemTextA(dialog, kSpellItemChangeTo, session.ChangeToText().c_str());
        SetSpellMode(dialog, SpellMode::Ignore);
        // Return takes a sure correction; otherwise it goes on with the walk.
        SendMessageA(dialog, DM_SETDEFID,
                     session.SureCorrection() ? kSpellItemReplace : kSpellItemStart, 0);
    } else {
        SendDlgItemMessageA(dialog, kSpellItemSuggestions, LB_RESETCONTENT, 0, 0);
        SetDlgItemTextA(dialog, kSpellItemChangeTo, "");
        SetSpellMode(dialog, SpellMode::Start);
        SendMessageA(dialog, DM_SETDEFID, kSpellItemStart, 0);
    }
    Status(dialog, kSpellItemStatus, status);
}

// The spelling window's alerts (kSpellAlert...); a question only for a word already there.
int SpellAlert(std::int16_t alert)
{
    const auto id = static_cast<std::uint32_t>(alert);
    if (alert == kSpellAlertWordExists)
        return FindAlert(id, "The word is in the user dictionary already. Replace it?",
                         MB_YESNO | MB_ICONQUESTION) == IDYES
                   ? 1
                   : 0;
    FindAlert(id, alert == kSpellAlertWordRemoved ? "The word was removed." : "The user dictionary was not changed.",
              MB_OK | (alert == kSpellAlertWordRemoved ? MB_ICONINFORMATION : MB_ICONEXCLAMATION));
    return 1;
}

// Add: the change-to word, its hyphenation points marked, in the add-word dialog with the
// dictionary choice; added to or removed from the user dictionary as chosen there.
void AddSpellingWord(HWND dialog)
{
    SpellingSession& session = TheSpelling();
    const DialogsServices* dialogs = nullptr;
    if (GetServices(&dialogs) != lc::kNoErr || !dialogs->runAddWordDialog)
        return;
    static std::int32_t exactCase = 0;   // the dictionary choice is kept between runs
    std::int16_t language = session.Language();
    const std::string marked =
        SpellingSession::MarkedWord(language, ItemText(dialog, kSpellItemChangeTo));
    char word[kUserWordSize] = {};
    std::memcpy(word, marked.data(), std::min(marked.size(), sizeof word - 1));
    const std::int16_t action = dialogs->runAddWordDialog(word, sizeof word, &language, &exactCase);
    if (action == kUserWordAdd || action == kUserWordRemove) {
        session.SetAlertHook(&SpellAlert);
        static_cast<void>(session.EditUserWord(language, exactCase != 0,
                                               std::string(word, strnlen(word, sizeof word)),
                                               action));
        // The flagged word is settled: the first button goes on without ignoring it.
        if (g_spellMode == SpellMode::Ignore)
            SetSpellMode(dialog, SpellMode::Continue);
    }
    SetFocus(dialog);
}

// A new walk: nothing flagged, the first button back to Start.
void ResetSpellingWindow(HWND dialog)
{
    SendDlgItemMessageA(dialog, kSpellItemSuggestions, LB_RESETCONTENT, 0, 0);
    SetDlgItemTextA(dialog, kSpellItemChangeTo, "");
    SetSpellMode(dialog, SpellMode::Start);
    SendMessageA(dialog, DM_SETDEFID, kSpellItemStart, 0);
    Status(dialog, kSpellItemStatus, std::string());
}

// The scope radios: the session's scopes, the story radios enabled as far as the story window
// allows (over all publications only all stories).
void ShowSpellScopes(HWND dialog)
{
    SpellingSession& session = TheSpelling();
    CheckRadioButton(dialog, kSpellItemWhereCurrent, kSpellItemWhereAll,
                     session.pubScope == kFindWhereAllPubs ? kSpellItemWhereAll
                                                           : kSpellItemWhereCurrent);
    CheckRadioButton(dialog, kSpellItemScopeSelection, kSpellItemScopeAllStories,
                     kSpellItemScopeSelection + session.storyScope);
    const std::int16_t narrowest = session.NarrowestScope();
    EnableWindow(GetDlgItem(dialog, kSpellItemScopeSelection),
                 narrowest == kFindScopeSelection ? TRUE : FALSE);
    EnableWindow(GetDlgItem(dialog, kSpellItemScopeSelection + 1),
                 narrowest <= kFindScopeStory ? TRUE : FALSE);
}

INT_PTR SpellProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    SpellingSession& session = TheSpelling();
    if (message == WM_INITDIALOG) {
        CheckDlgButton(dialog, kSpellItemRepeated, session.showRepeated ? 1 : 0);
        CheckDlgButton(dialog, kSpellItemShowSuggestions, session.showSuggestions ? 1 : 0);
        SetSpellMode(dialog, SpellMode::Start);
        session.SetScopesFromSelection(true);
        ShowSpellScopes(dialog);
        return TRUE;
    }
    if (message == WM_CLOSE) {
        DestroyWindow(dialog);
        return TRUE;
    }
    if (message == WM_DESTROY) {
        lc::toolbox::RemoveModelessDialog(dialog);
        session.EndSpellingSession();
        return FALSE;
    }
    if (message != WM_COMMAND)
        return FALSE;
    const int item = LOWORD(wParam);
    if (item == kSpellItemSuggestions && HIWORD(wParam) == LBN_SELCHANGE) {
        const LRESULT at = SendDlgItemMessageA(dialog, kSpellItemSuggestions, LB_GETCURSEL, 0, 0);
        const std::vector<std::string> listed = session.ListedSuggestions();
        if (at >= 0 && static_cast<std::size_t>(at) < listed.size()) {
            SetDlgItemTextA(dialog, kSpellItemChangeTo,
                            listed[static_cast<std::size_t>(at)].c_str());
            SendMessageA(dialog, DM_SETDEFID, kSpellItemReplace, 0);   // Return takes it
        }
        return TRUE;
    }
    if (HIWORD(wParam) != BN_CLICKED)
        return FALSE;
    if (item == kFindItemClose || item == IDCANCEL) {
        DestroyWindow(dialog);
        return TRUE;
    }
    if (item == kSpellItemAdd) {
        AddSpellingWord(dialog);
        return TRUE;
    }
    if (item == kSpellItemWhereCurrent || item == kSpellItemWhereAll) {
        session.pubScope = item == kSpellItemWhereAll ? kFindWhereAllPubs : kFindWhereCurrentPub;
        session.SetScopesFromSelection(true);
        ShowSpellScopes(dialog);
        ResetSpellingWindow(dialog);
        return TRUE;
    }
    if (item >= kSpellItemScopeSelection && item <= kSpellItemScopeAllStories) {
        session.storyScope = static_cast<std::int16_t>(item - kSpellItemScopeSelection);
        session.Restart();
        ShowSpellScopes(dialog);
        ResetSpellingWindow(dialog);
        return TRUE;
    }
    if (item == kSpellItemRepeated) {
        session.showRepeated = IsDlgButtonChecked(dialog, kSpellItemRepeated) != 0;
        return TRUE;
    }
    if (item == kSpellItemShowSuggestions) {
        session.showSuggestions = IsDlgButtonChecked(dialog, kSpellItemShowSuggestions) != 0;
        if (g_spellMode != SpellMode::Start)
            ListSpellingSuggestions(dialog);
        return TRUE;
    }
    if (item == kSpellItemReplace) {
        if (!session.Replace(ItemText(dialog, kSpellItemChangeTo)))
            return TRUE;
        if (StoryEditorWindow* window = CurrentStoryEditorWindow())
            window->RedrawViews();
    } else if (item != kSpellItemStart) {
        return FALSE;
    }
    ShowSpellingStep(dialog, session.CheckNextProblem(item == kSpellItemStart &&
                                                      g_spellMode == SpellMode::Ignore));
    return TRUE;
}

// A step of the spelling script command in the open spelling window: its scopes, the check
// boxes when the step set the repeated-words option, and the buttons by what was found.
void ShowScriptSpellStep(int found, bool repeatedGiven)
{
    const HWND dialog = FindWindowHandle(FindWindowKind::Spelling);
    if (!dialog)
        return;
    SpellingSession& session = TheSpelling();
    ShowSpellScopes(dialog);
    if (repeatedGiven) {
        CheckDlgButton(dialog, kSpellItemRepeated, session.showRepeated ? 1 : 0);
        CheckDlgButton(dialog, kSpellItemShowSuggestions, session.showSuggestions ? 1 : 0);
    }
    ShowSpellingStep(dialog, found);
}

}  // namespace

void ForgetFoundTextWindow(const StoryEditorWindow* window)
{
    if (window == nullptr)
        return;
    if (g_searchWindow == window)
        g_searchWindow = nullptr;
    if (g_spellWindow == window)
        g_spellWindow = nullptr;
}

HWND FindWindowHandle(FindWindowKind kind)
{
    HWND& window = g_windows[Index(kind)];
    if (window && !IsWindow(window))
        window = 0;
    return window;
}

bool IsFindWindowOpen(FindWindowKind kind) { return FindWindowHandle(kind) != 0; }

void CloseFindWindow(FindWindowKind kind)
{
    if (const HWND window = FindWindowHandle(kind))
        DestroyWindow(window);
    g_windows[Index(kind)] = 0;
}

lc::ErrCode OpenFindWindow(FindWindowKind kind, HWND owner)
{
    for (const FindWindowKind other :
         {FindWindowKind::Find, FindWindowKind::Change, FindWindowKind::Spelling}) {
        if (other == kind)
            continue;
        CloseFindWindow(other);
        // A window that stays open keeps the new one from opening.
        if (IsFindWindowOpen(other))
            return kErrScriptWindowNotShown;
    }
    if (const HWND open = FindWindowHandle(kind)) {
        SetFocus(open);
        return lc::kNoErr;
    }
    ConnectFindWindows(owner);
    // The spelling window holds the module manager's spelling session while it is open.
    if (kind == FindWindowKind::Spelling)
        if (const std::int16_t status = TheSpelling().BeginSpellingSession(); status != 0) {
            SpellAlert(SpellAlertForError(status));
            return kErrScriptWindowNotShown;
        }
    const std::uint16_t dialog = kind == FindWindowKind::Find     ? kFindWindowDialog
                                 : kind == FindWindowKind::Change ? kChangeWindowDialog
                                                                  : kSpellingWindowDialog;
    const HWND window = CreateDialogParamA(lc::GetResourceLibrary(), dialog, owner,
                                           kind == FindWindowKind::Spelling ? &SpellProc : &FindProc,
                                           0);
    if (!window) {
        if (kind == FindWindowKind::Spelling)
            TheSpelling().EndSpellingSession();
        return kErrScriptWindowNotShown;
    }
    g_windows[Index(kind)] = window;
    // Tab, Enter, Esc and the mnemonics of its items reach the window from the message loop.
    lc::toolbox::AddModelessDialog(window);
    ShowWindow(window, SW_SHOW);
    return lc::kNoErr;
}

void ConnectFindWindows(HWND owner)
{
    PUBCONTEXT pub{};
    GetPubContext(&pub);
    FindChangeController& fc = TheFindChange();
    if (pub.store)
        fc.SetPublication(pub);
    FindChangeHost host;
    host.currentSelection = &CurrentSelection;
    host.showWindow = [owner](FindWindowKind kind, bool show) {
        if (!show) {
            CloseFindWindow(kind);
            return lc::kNoErr;
        }
        return OpenFindWindow(kind, owner);
    };
    host.isWindowOpen = &IsFindWindowOpen;
    host.askWrapAround = &AskWrapAround;
    host.openStoryWindow = &OpenWindowOnMatch;
    host.windowSelection = &WindowSelectionOfStory;
    host.showFound = &ShowFoundText;
    host.storyChanged = &RedrawStoryWindows;
    host.indexEntryCommand = &RunIndexCommandOnChange;
    host.enterPublication = &EnterSearchPublication;
    host.alert = [](std::uint32_t alert) {
        FindAlert(alert, "A paragraph style is not searched in the other publications.",
                  MB_OK | MB_ICONINFORMATION);
    };
    fc.SetHost(std::move(host));
    SpellingSession& spelling = TheSpelling();
    if (pub.store)
        spelling.SetPublication(pub);
    spelling.SetSelectionSource(&CurrentSelection);
    spelling.SetShowHook(&ShowFlaggedWord);
    spelling.SetPublicationHook(&EnterSearchPublication);
    spelling.SetScriptStepHook(&ShowScriptSpellStep);
}

bool RunFindMenuCommand(std::uint16_t command, HWND owner)
{
    if (command < kCmdFind || command > kCmdSpelling)
        return false;
    // A plug-in that takes the command leaves it to the main window's own dispatch.
    if (OfferedToPlugins(command, kFindCommandGroup))
        return false;
    switch (command) {
    case kCmdFind:
        static_cast<void>(OpenFindWindow(FindWindowKind::Find, owner));
        return true;
    case kCmdFindNext:
        // Find in the open find window, else the change window; nothing without either.
        for (const FindWindowKind kind : {FindWindowKind::Find, FindWindowKind::Change})
            if (const HWND window = FindWindowHandle(kind)) {
                SendMessageA(window, WM_COMMAND, MAKEWPARAM(kFindItemFind, BN_CLICKED),
                             static_cast<LPARAM>(GetDlgItem(window, kFindItemFind)));
                break;
            }
        return true;
    case kCmdChange:
        static_cast<void>(OpenFindWindow(FindWindowKind::Change, owner));
        return true;
    case kCmdSpelling:
        static_cast<void>(OpenFindWindow(FindWindowKind::Spelling, owner));
        return true;
    default:
        return false;
    }
}
