#include "exchange/place/PlaceCommand.h"

#include "app/framework/Alerts.h"
#include "compose/FontList.h"
#include "dialogs/FileDialogBase.h"
#include "dialogs/FileDialogFamily.h"
#include "edit/InlineGraphic.h"
#include "edit/Select.h"
#include "edit/TextClick.h"
#include "edit/TextSelection.h"
#include "edit/TextTyping.h"
#include "exchange/filters/FilterCallbacks.h"
#include "exchange/filters/FilterSetup.h"
#include "exchange/filters/PlacedFiles.h"
#include "exchange/filters/TextImport.h"
#include "exchange/links/LinkRecords.h"
#include "exchange/place/LoadedCursor.h"
#include "platform/base/AsciiCase.h"
#include "platform/plugmgr/EventDispatch.h"
#include "store/FrameOptions.h"
#include "store/PageRecords.h"
#include "store/PubDocument.h"
#include "store/PubContext.h"
#include "store/Scopes.h"
#include "store/StorageCallbacks.h"
#include "store/services/ExchangeServices.h"
#include "text/OpenStoryList.h"
#include "text/Story.h"
#include "tools/Invalidate.h"
#include "tools/ToolState.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <memory>
#include <new>

namespace {

using namespace lc::filtermgr;

// File > Place keeps the four check boxes from one command to the next.
struct KeptOptions {
    std::uint32_t showOptions = 0;
    std::uint32_t textOptions[3] = {};
};
KeptOptions& Kept()
{
    static KeptOptions kept;
    return kept;
}

PlaceSelection CurrentSelection()
{
    PlaceSelection selection;
    if (ThePlaceHooks().selection)
        ThePlaceHooks().selection(&selection);
    // The layout view's text selection gives the summary's text words: text being edited in a
    // story (0x0100, with 0x0200 for a range), or the text tool ready without a story (0x1000).
    const std::int16_t tool = CurrentToolState();
    const TextEditState& text = TextEdit();
    if (!selection.storyEditor && tool >= kToolTextCaret && tool <= kToolTextRange &&
        text.selStoryId != -1) {
        selection.w0 |= 0x0100;
        if (text.anchor.position != text.active.position)
            selection.w0 |= 0x0200;
        selection.storyId = text.selStoryId;
    } else if (!selection.storyEditor && tool == kToolTextEntered) {
        selection.w0 |= 0x1000;
    }
    // In the story editor the text being edited is the front window's story, at its selection.
    std::int32_t start = 0;
    std::int32_t end = 0;
    if (selection.storyEditor && GetStoryEdSelection(&start, &end) == lc::kNoErr) {
        selection.w0 |= 0x0100;
        if (start != end)
            selection.w0 |= 0x0200;
        selection.storyId = GetCurrentStoryId();
    }
    return selection;
}

// Text put into a story takes the formatting in force at the selection: the story editor's at
// its selection, the layout view's typing attributes while text is edited. Elsewhere the
// publication's defaults stay.
void TakeSelectionSpecs(const PlaceSelection& selection, std::int16_t tool, PLACEINFO* info)
{
    if (selection.storyEditor) {
        std::uint8_t type[kTypeSpecSize];
        std::uint8_t para[kParaSpecSize];
        std::uint8_t tabs[kTabSpecSize];
        if (GetStoryEdTypeSpec(type) == lc::kNoErr && GetStoryEdParaSpec(para) == lc::kNoErr &&
            GetStoryEdTabSpec(tabs) == lc::kNoErr) {
            std::memcpy(info->typeSpec, type, sizeof type);
            std::memcpy(info->paraSpec, para, sizeof para);
            std::memcpy(info->tabSpec, tabs, sizeof tabs);
        }
    } else if (tool >= kToolTextIdle && tool <= kToolTextRange && TextEdit().selStoryId != -1) {
        const TextEditState& text = TextEdit();
        std::memcpy(info->typeSpec, text.typingTypeSpec, sizeof info->typeSpec);
        std::memcpy(info->paraSpec, text.typingParaSpec, sizeof info->paraSpec);
        std::memcpy(info->tabSpec, text.typingTabSpec, sizeof info->tabSpec);
    }
    info->typeSpec[15] &= 0xFE;
}

bool Quiet(lc::ErrCode err)
{
    return err == lc::kNoErr || err == kErrPlaceCancelled || err == kErrPlaceUserCancelled;
}

// A story whose text a placed file replaced is linked to that file: it takes the link the
// import gave the placed story, and its own link, if any, goes.
lc::ErrCode HandStoryLinkOver(PUBCONTEXT* ctx, std::int32_t from, std::int32_t to)
{
    HSTORELIST stories = 0;
    if (lc::ErrCode err = FSOpenList(ctx->store, ctx->storyListId, 1, &stories);
        err != lc::kNoErr)
        return err;
    ListCloser closer(stories);
    const std::int32_t fromIndex = FSIndexOfId(stories, from);
    const std::int32_t toIndex = FSIndexOfId(stories, to);
    if (fromIndex < 0 || toIndex < 0)
        return lc::Fail(kErrStoreNoId);
    auto linkAt = [&](std::int32_t index, std::int32_t* linkKey, const std::int32_t* set) {
        std::uint8_t* record = FSLockElement(stories, index, 0);
        if (!record)
            return lc::Fail(FSIterStatus(stories));
        std::memcpy(linkKey, record + offsetof(StoryRecord, linkKey), sizeof *linkKey);
        lc::ErrCode err = lc::kNoErr;
        if (set) {
            std::memcpy(record + offsetof(StoryRecord, linkKey), set, sizeof *set);
            FSSetListChanged(stories);
            err = FSMarkModified(FSGetListCurrentBlock(stories));
        }
        lc::IgnoreCode(FSReleaseElement(stories), "locked just above");
        return err;
    };
    std::int32_t link = -1;
    if (lc::ErrCode err = linkAt(fromIndex, &link, nullptr); err != lc::kNoErr || link == -1)
        return err;
    std::int32_t old = -1;
    if (lc::ErrCode err = linkAt(toIndex, &old, &link); err != lc::kNoErr)
        return err;
    const std::int32_t none = -1;
    if (lc::ErrCode err = linkAt(fromIndex, &link, &none); err != lc::kNoErr)
        return err;
    return old == -1 || old == link ? lc::kNoErr : DeleteLink(ctx, old);
}

// The link options of text put into a story: a replacement keeps those of the story's own
// link, else takes the preferences'; an insertion makes no link (null).
const LINKOPTIONS* StoryLinkOptions(const PUBCONTEXT* ctx, std::uint16_t mode,
                                    std::int32_t storyId, LINKOPTIONS* options)
{
    if (mode != kPlaceReplace)
        return nullptr;
    LINKINFO own{};
    const bool linked = storyId != -1 && GetStoryLink(ctx, storyId, &own) == lc::kNoErr &&
                        own.rec.id != -1;
    GetLinkOptions(kLinkSourceStory, linked ? &own.rec : nullptr,
                   CurrentPub().settings.options916, nullptr, options);
    return options;
}

// The link of the one selected object, when one object is selected; rec.id -1 otherwise.
LINKINFO SelectedObjectLink(PUBCONTEXT* ctx)
{
    LINKINFO link{};
    link.rec.id = -1;
    if (ctx->pageObjects == 0)
        return link;
    SEGITER it;
    InitSegIter(&it, ctx->store);
    SegWalkEnder scope(&it);
    SEGMENT selected{};
    int count = 0;
    for (SEGMENT* seg = FirstSegment(&it, ctx, kWalkObjects, 0, 1); seg && count < 2;
         seg = NextSegment(&it, 1))
        if ((seg->flags & kSegDeleted) == 0 && IsSegmentSelected(*seg) && ++count == 1)
            selected = *seg;
    if (count == 1 && GetObjectLink(ctx, selected, &link) != lc::kNoErr)
        link.rec.id = -1;
    return link;
}

// The link options of a file placed as a new item, or of a graphic in the place of a selected
// graphic object: a graphic takes the options of the object's link when it has one, anything
// else the preferences'.
void GraphicLinkOptions(PUBCONTEXT* ctx, std::int16_t kind, std::uint16_t mode,
                        const PlaceSelection& selection, LINKOPTIONS* options)
{
    const bool graphic = kind != kPlaceKindText;
    LINKINFO replaced{};
    replaced.rec.id = -1;
    if (graphic && mode != kPlaceNewItem && (selection.w0 & 0x0010) != 0 && !selection.storyEditor)
        replaced = SelectedObjectLink(ctx);
    GetLinkOptions(graphic ? kLinkSourceObject : kLinkSourceStory,
                   replaced.rec.id != -1 ? &replaced.rec : nullptr,
                   CurrentPub().settings.options916, nullptr, options);
}

// Fonts a place added to the publication's list: the font mapping starts again, the list is
// brought up to the target device and the font menus show the new fonts.
void AfterFontsAdded()
{
    SetPubFontMapState(0);
    static_cast<void>(RefreshFontList());   // busy or nothing open: the list stays as it is
    if (ThePlaceHooks().fontsAdded)
        ThePlaceHooks().fontsAdded();
}

}  // namespace

PlaceHooks& ThePlaceHooks()
{
    static PlaceHooks hooks;
    return hooks;
}

std::int16_t PlaceKindOfDataKind(lc::ErrCode err, std::uint32_t kind)
{
    if (err != lc::kNoErr || kind == kKindUnknown)
        return kPlaceKindOther;
    if ((kind & kKindText) != 0)
        return kPlaceKindText;
    if ((kind & (kKindMetafile | kKindImage | kKindEps)) != 0)
        return kPlaceKindGraphic;
    return kPlaceKindOther;
}

std::int16_t GetPlaceFileKind(const _FILESPEC* spec)
{
    if (!spec)
        return kPlaceKindOther;
    std::uint32_t kind = 0;
    const lc::ErrCode err = FmFileAttribute(FilterManagerHandle(), spec->path, kAttrDataKind, &kind);
    return PlaceKindOfDataKind(err, kind);
}

bool IsHtmlExtension(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    const std::string_view extension = name.substr(dot + 1);
    for (const char* html : {"html", "htm", "shtml", "shtm", "sht"})
        if (lc::SameIgnoringAsciiCase(extension, html))
            return true;
    return false;
}

bool CanReplaceSelection(const PlaceSelection& s, std::int16_t kind)
{
    const std::uint16_t w0 = s.w0;
    const std::uint16_t w2 = s.w2;
    // Mixed or multiple selections never qualify.
    if ((w0 & (0x80 | 0x20 | 0x04)) != 0 || ((w0 & 0x40) && (w0 & 0x10)) ||
        ((w0 & 0x40) && (w0 & 0x01)) || ((w0 & 0x10) && (w0 & 0x01)))
        return false;
    if (kind == kPlaceKindGraphic && (w2 & 0x0200) != 0)
        return false;
    if ((w2 & 0x20) != 0 && (w2 & 0x0200) == 0)
        // FIXME(frames): a graphic into a content-holder frame whose options refuse it.
        return kind == kPlaceKindText || kind == kPlaceKindGraphic;
    if (kind == 2 || kind == kPlaceKindOther)
        return false;
    if ((w0 & 0x0100) == 0 && (w0 & (0x0800 | 0x1000)) == 0)
        return false;
    if (kind == kPlaceKindGraphic)
        return ((w0 & 0x0800) && !(w0 & 0x0001)) || (w0 & 0x0400) ||
               ((w0 & 0x0100) && !(w0 & 0x0200)) || (w0 & 0x1000);
    return (w0 & 0x0001) != 0 || (w0 & 0x0100) != 0;
}

bool CanInsertIntoStory(const PlaceSelection& s, std::int16_t kind)
{
    if (kind == kPlaceKindGraphic)
        // A graphic goes into the text as an in-line graphic at an insertion point.
        return (s.w0 & 0x0100) != 0 && (s.w0 & 0x0200) == 0;
    return kind == kPlaceKindText && (s.w0 & 0x0100) != 0;
}

std::uint16_t FinalPlaceMode(std::uint16_t asked, std::int16_t kind, const PlaceSelection& s,
                             bool* frame)
{
    *frame = asked == kPlaceReplace && (s.w2 & 0x20) != 0;
    if (*frame || asked == kPlaceNewItem || asked == kPlaceIntoFrame)
        return *frame ? kPlaceNewItem : asked;
    if (asked == kPlaceReplace && CanReplaceSelection(s, kind))
        return kPlaceReplace;
    if (asked == kPlaceInsert && CanInsertIntoStory(s, kind))
        return kPlaceInsert;
    return kPlaceNewItem;
}

PLACEREQ NewPlaceRequest(_FILESPEC* file, std::int16_t toolWord)
{
    PLACEREQ request{};
    request.toolWord = toolWord;
    request.file = file;
    request.optionsMode = 3;
    request.mode = kPlaceNewItem;
    request.keepSettings = 1;
    return request;
}

lc::ErrCode NewPlaceInfo(PUBCONTEXT* ctx, const PLACEREQ* request, PLACEINFO** out)
{
    *out = nullptr;
    auto* info = new (std::nothrow) PLACEINFO{};
    if (!info)
        return lc::Fail(lc::kErrNoMemory);
    info->ownContext = *ctx;
    info->context = &info->ownContext;
    info->handlerValue = request->handlerValue;
    info->managerValue = request->managerValue;
    info->askForFilter = request->askForFilter;
    info->optionsMode = request->optionsMode;
    info->mode = request->mode;
    info->linkOptions = request->linkOptions;
    for (int i = 0; i < 3; ++i)
        info->textOptions[i] = request->textOptions[i];
    const DEFAULTSREC& settings = CurrentPub().settings;
    std::memcpy(info->tabSpec, settings.tabSpec, sizeof info->tabSpec);
    std::memcpy(info->paraSpec, settings.paraSpec, sizeof info->paraSpec);
    std::memcpy(info->typeSpec, settings.typeSpec, sizeof info->typeSpec);
    info->newStory = -1;
    info->contextValue = request->contextValue;
    info->htmlStory = -1;
    *out = info;
    return lc::kNoErr;
}

void FreePlaceInfo(PLACEINFO** info, std::int32_t* storyId, std::uint16_t* cursorTool)
{
    if (!info || !*info)
        return;
    if (storyId)
        *storyId = (*info)->newStory;
    if (cursorTool)
        *cursorTool = (*info)->cursorTool;
    delete *info;
    *info = nullptr;
}

lc::ErrCode RunImport(const _FILESPEC* spec, std::uint16_t direction, PLACEINFO* info)
{
    const HFILTERMGR fm = FilterManagerHandle();
    HTRANSFER transfer = 0;
    if (lc::ErrCode err = FmBeginTransfer(fm, direction, &transfer); err != lc::kNoErr)
        return err;
    info->transfer = transfer;
    SetFilterTransferWord(1);
    // FIXME(filter choice): with ask-for-filter set, a file no filter chose would be offered
    // the import filters (dialog 126); every filter of this manager reads by content, so the
    // question has nothing to offer yet.
    const lc::ErrCode err = FmImportFile(fm, transfer, spec->path, info, info->managerValue);
    SetFilterTransferWord(0);
    lc::IgnoreCode(FmEndTransfer(transfer), "begun just above");
    info->transfer = 0;
    return err;
}

lc::ErrCode ReplaceOrInsertStory(std::int16_t* toolWord, PUBCONTEXT* importCtx,
                                 std::int32_t importedStory, std::int32_t selectionStory,
                                 bool replace)
{
    if (!toolWord || !importCtx)
        return lc::Fail(lc::kErrRefused);
    const bool pointer = *toolWord == kToolPointer || *toolWord == kToolPointerSelection;
    const bool editing = *toolWord >= kToolTextCaret && *toolWord <= kToolTextRange;
    if (!(editing || (pointer && replace && selectionStory != -1)))
        return lc::Fail(lc::kErrRefused);
    StoryStorage* source = nullptr;
    if (lc::ErrCode err = OpenStoryStorage(importCtx, importedStory, 0, &source); err != lc::kNoErr)
        return err;
    std::int16_t state = *toolWord;
    lc::ErrCode err = lc::kNoErr;
    if (pointer) {
        // The selected block's whole story is what the text replaces.
        TextEdit().selStoryId = selectionStory;
        state = kToolTextIdle;
        err = SelectAllText(&state, false);
    }
    if (err == lc::kNoErr) {
        TextEditChange change{};
        err = BeginTextChange(&change, true, &state);
        if (err == lc::kNoErr) {
            err = InsertTextOfStory(&change, source, false);
            err = FirstFailure(err, EndTextChange(&change, &state));
        }
    }
    err = FirstFailure(err, CloseStoryStorage(source));
    if (pointer)
        LeaveTextEdit(&state);
    else
        *toolWord = state;
    return err;
}

std::int32_t SelectedEmptyFrameKey()
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (ctx.store == 0 || ctx.pageObjects == 0)
        return -1;
    SEGITER it;
    InitSegIter(&it, ctx.store);
    SegWalkEnder scope(&it);
    for (SEGMENT* seg = FirstSegment(&it, &ctx, kWalkObjects, 0, 1); seg; seg = NextSegment(&it, 1))
        if ((seg->flags & kSegDeleted) == 0 && IsSegmentSelected(*seg) && IsFrame(seg) &&
            seg->contentKey == -1)
            return seg->key;
    return -1;
}

lc::ErrCode PlaceFileIntoPub(PLACEREQ* request)
{
    if (!request || !request->file)
        return lc::Fail(lc::kErrRefused);
    PlaceSelection selection = CurrentSelection();
    std::int16_t kind = GetPlaceFileKind(request->file);
    if (IsHtmlExtension(request->file->path))
        // FIXME(HTML Addition): the HTML handler; until it is built an HTML file is refused
        // before anything changes.
        return lc::Fail(kErrImportHandlerNotBuilt);
    bool frame = false;
    const std::uint16_t mode = FinalPlaceMode(request->mode, kind, selection, &frame);
    request->mode = mode;
    const std::int32_t frameKey = frame && !selection.storyEditor ? SelectedEmptyFrameKey() : -1;
    const bool intoStory = kind == kPlaceKindText && (mode == kPlaceReplace || mode == kPlaceInsert);
    // A graphic replacing or inserted at the insertion point of the text being edited goes
    // into the story in line: its handler runs in the insert mode.
    const bool inlineGraphic = kind == kPlaceKindGraphic && !selection.storyEditor &&
                               (mode == kPlaceReplace || mode == kPlaceInsert) &&
                               request->toolWord >= kToolTextIdle &&
                               request->toolWord <= kToolTextRange &&
                               CanInsertIntoStory(selection, kind);
    if (inlineGraphic)
        request->mode = kPlaceInsert;

    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (!ctx.store)
        return lc::Fail(lc::kErrRefused);
    // A pending item is given up first.
    std::int16_t tool = request->toolWord;
    // A graphic replacing the selected object finds it by the selection, which the
    // replacement leaves on that object alone.
    const bool replacesObject = kind == kPlaceKindGraphic && mode == kPlaceReplace &&
                                !inlineGraphic && !selection.storyEditor;
    if (!selection.storyEditor) {
        if (tool == kToolTextPlace || tool == kToolTextPlace + 1) {
            lc::IgnoreCode(FreeUnplacedStory(), "its alert has been shown");
            tool = kToolPointer;
        } else if (tool >= kToolGraphicPlace && tool <= kToolGraphicPlace + 3) {
            ClearPendingPlace();
            tool = kToolPointer;
        }
        if ((tool < 2 || tool > 5) && !frame && !replacesObject)
            lc::IgnoreCode(DeselectSegments(&tool, 1, -1), "nothing selected stays so");
        else if (mode == kPlaceNewItem && tool >= kToolTextIdle && tool <= kToolTextRange)
            LeaveTextEdit(&tool);
    }
    LINKOPTIONS options{};
    if (!request->linkOptions && intoStory) {
        request->linkOptions = StoryLinkOptions(&ctx, mode, selection.storyId, &options);
    } else if (!request->linkOptions) {
        GraphicLinkOptions(&ctx, kind, mode, selection, &options);
        request->linkOptions = &options;
    }
    PLACEINFO* info = nullptr;
    if (lc::ErrCode err = NewPlaceInfo(&ctx, request, &info); err != lc::kNoErr)
        return err;
    if (mode != kPlaceNewItem)
        TakeSelectionSpecs(selection, request->toolWord, info);
    const std::int32_t fontsBefore = CountFontRecords();
    lc::ErrCode err = RunImport(request->file, 1, info);
    if (err == lc::kNoErr && CountFontRecords() > fontsBefore)
        AfterFontsAdded();
    request->mode = frame ? kPlaceIntoFrame : info->mode;
    std::int32_t storyId = -1;
    std::uint16_t cursorTool = 0;
    FreePlaceInfo(&info, &storyId, &cursorTool);
    if (request->linkOptions == &options)
        request->linkOptions = nullptr;
    if (err == lc::kNoErr && storyId != -1) {
        if (request->mode == kPlaceNewItem && !selection.storyEditor) {
            PendingPlace& pending = ThePendingPlace();
            pending = PendingPlace{};
            pending.store = CurrentPub().store;
            pending.storyId = storyId;
            pending.direction = PlaceDirectionOfPub();
            tool = static_cast<std::int16_t>(cursorTool);
            if (tool == kToolTextPlace && AutoflowWord() == 1)
                tool = kToolTextPlace + 1;
        } else if (request->mode == kPlaceIntoFrame && !selection.storyEditor &&
                   frameKey != -1) {
            PendingPlace& pending = ThePendingPlace();
            pending = PendingPlace{};
            pending.store = CurrentPub().store;
            pending.storyId = storyId;
            err = FlowPendingStoryIntoFrame(frameKey);
            if (err != lc::kNoErr)
                lc::IgnoreCode(FreeUnplacedStory(), "the flow's own code is answered");
            InvalPubView();
        } else if (intoStory && !selection.storyEditor) {
            PUBCONTEXT now{};
            GetPubContext(&now);
            err = ReplaceOrInsertStory(&tool, &now, storyId, selection.storyId,
                                       request->mode == kPlaceReplace);
            if (err == lc::kNoErr)
                err = HandStoryLinkOver(&now, storyId, selection.storyId);
            lc::IgnoreCode(DeleteStory(&now, storyId), "its text went into the selection");
        } else if (intoStory) {
            // The story editor: the text goes in at the window's selection, or over its story.
            PUBCONTEXT now{};
            GetPubContext(&now);
            err = InsertStoryAtStoryEdSelection(&now, storyId, request->mode == kPlaceReplace);
            if (err == lc::kNoErr)
                err = HandStoryLinkOver(&now, storyId, selection.storyId);
            lc::IgnoreCode(DeleteStory(&now, storyId), "its text went into the window's story");
        } else if (selection.storyEditor) {
            // A new story opens in a story editor window of its own, the caret at its start.
            PUBCONTEXT now{};
            GetPubContext(&now);
            err = OpenStoryEditorAt(now.store, storyId, 0, 0);
            if (err != lc::kNoErr)
                lc::IgnoreCode(DeleteStory(&now, storyId), "the window's own code is answered");
        } else {
            PUBCONTEXT now{};
            GetPubContext(&now);
            lc::IgnoreCode(DeleteStory(&now, storyId), "the mode's own code is answered");
            err = lc::Fail(kErrPlaceModeNotBuilt);
        }
    }
    if (err == lc::kNoErr && replacesObject)
        tool = CurrentToolState();   // as the replacement's selection left it
    // The pointer with the placed object selected is the pointer acting on a selection, so
    // the commands on selected objects (Export, the Element menu) take it at once.
    if (err == lc::kNoErr && tool == kToolPointer && !selection.storyEditor && AnySegmentSelected())
        tool = kToolPointerSelection;
    if (!selection.storyEditor)
        CurrentToolState() = tool;
    request->toolWord = tool;
    return err;
}

lc::ErrCode RunPlaceDialog(PLACEREQ* request)
{
    OpenDialogRecord record;
    InitOpenDialogRecord(&record);
    OpenDialogExtras extras{};
    LoadOpenDialogExtras(&record, &extras);
    for (int i = 0; i < 3; ++i)
        extras.placeChecks[i] = request->textOptions[i];
    extras.placeMode = kPlaceNewItem;
    // The dialog offers replace and insert only for a file kind the selection takes them for.
    const PlaceSelection selection = CurrentSelection();
    for (const std::int16_t kind : {kPlaceKindText, kPlaceKindGraphic})
        extras.placeModes[kind] = static_cast<std::uint16_t>(
            (CanReplaceSelection(selection, kind) ? kPlaceModeReplace : 0) |
            (CanInsertIntoStory(selection, kind) ? kPlaceModeInsert : 0));
    StoreOpenDialogExtras(&record, extras);
    const std::int32_t chosen = RunPlaceFileDialog(&record);
    LoadOpenDialogExtras(&record, &extras);
    if (chosen == 0)
        return extras.result == kPlaceUrlButton ? kPlaceUrlChosen : lc::Fail(kErrPlaceCancelled);
    *request->file = record.spec;
    request->mode = extras.placeMode >= kPlaceNewItem && extras.placeMode <= kPlaceInsert
                        ? extras.placeMode
                        : kPlaceNewItem;
    for (int i = 0; i < 3; ++i)
        request->textOptions[i] = extras.placeChecks[i];
    request->optionsMode = extras.shiftHeld != 0 || request->showOptions != 0 ? 1 : 3;
    request->contextValue = 0;
    // A plug-in may refuse the file.
    std::string pathText = request->file->path;
    if (LCSetupAndDispatchEvent(kEventPlace, pathText.data()) != 0)
        return lc::Fail(kErrPlaceCancelled);
    return lc::kNoErr;
}

void PlaceCommand(std::int16_t* toolState)
{
    auto spec = std::make_unique<_FILESPEC>();
    PLACEREQ request = NewPlaceRequest(spec.get(), *toolState);
    request.showOptions = Kept().showOptions;
    for (int i = 0; i < 3; ++i)
        request.textOptions[i] = Kept().textOptions[i];
    lc::ErrCode err = RunPlaceDialog(&request);
    if (err == kPlaceUrlChosen) {
        Kept().showOptions = request.showOptions;
        for (int i = 0; i < 3; ++i)
            Kept().textOptions[i] = request.textOptions[i];
        if (ThePlaceHooks().placeFromUrl)
            static_cast<void>(ThePlaceHooks().placeFromUrl(toolState));
        return;
    }
    if (err == lc::kNoErr) {
        request.handlerValue = 0;
        request.managerValue = 0;
        request.askForFilter = 1;
        request.linkOptions = nullptr;
        err = PlaceFileIntoPub(&request);
    }
    if (!Quiet(err))
        ErrorAlert(0, kAlertPlaceFailed, err);
    *toolState = request.toolWord;
    Kept().showOptions = request.showOptions;
    for (int i = 0; i < 3; ++i)
        Kept().textOptions[i] = request.textOptions[i];
}

lc::ErrCode PlaceFileByCommand(_FILESPEC* spec, std::int16_t kind, const std::int32_t* options,
                               std::uint8_t given, const char* /*pairs*/, std::int16_t* toolState)
{
    if (!spec || !toolState || (given != 0 && !options))
        return lc::Fail(lc::kErrRefused);
    // The file's type code from its name, as the Place dialog gives it.
    const std::string path = spec->path;
    static_cast<void>(MakeFileSpec(spec, path.c_str(), ExtensionTypeCode(path.c_str())));
    if (spec->path[0] == 0)
        return lc::Fail(lc::kErrRefused);
    PLACEREQ request = NewPlaceRequest(spec, *toolState);
    request.mode = kind == 1 ? kPlaceReplace : kind == 2 ? kPlaceInsert : kPlaceNewItem;
    request.keepSettings = 0;
    request.askForFilter = 0;
    for (int i = 0; i < 3; ++i)
        request.textOptions[i] = (given & (1u << i)) != 0 ? static_cast<std::uint32_t>(options[i])
                                                          : Kept().textOptions[i];
    // FIXME(placing): option 4 and the filter's option pairs have no field in the request the
    // import reads; the filters take no options from a script yet.
    const lc::ErrCode err = PlaceFileIntoPub(&request);
    if (!Quiet(err)) {
        ErrorAlert(0, kAlertPlaceFailed, err);
        return err;
    }
    *toolState = request.toolWord;
    return lc::kNoErr;
}

namespace {

// A tag's graphic imported as a new item and handed back unstored: a named file with the
// object link defaults and no link prompts, a file written for the tag's bytes with the
// plain link defaults. A text file is no graphic.
lc::ErrCode PlaceTagGraphic(PLACEINFO* import, const char* path, bool storedBytes, SEGMENT* out)
{
    if (!import || !import->context || !path)
        return lc::Fail(lc::kErrRefused);
    _FILESPEC spec{};
    std::strncpy(spec.path, path, sizeof spec.path - 1);
    LINKOPTIONS options{};
    if (storedBytes)
        InitLinkOptions(&options, nullptr);
    else
        GetLinkOptions(kLinkSourceObject, nullptr, CurrentPub().settings.options916, nullptr,
                       &options);
    PLACEREQ request = NewPlaceRequest(&spec, CurrentToolState());
    request.optionsMode = import->optionsMode;
    request.linkOptions = &options;
    PLACEINFO* info = nullptr;
    if (lc::ErrCode err = NewPlaceInfo(import->context, &request, &info); err != lc::kNoErr)
        return err;
    SEGMENT seg{};
    info->handBack = &seg;
    const bool prompts = AreLinkPromptsEnabled();
    EnableLinkPrompts(false);
    lc::ErrCode err = RunImport(&spec, 1, info);
    EnableLinkPrompts(prompts);
    SetFilterTransferWord(1);   // the text import goes on
    std::int32_t storyId = -1;
    FreePlaceInfo(&info, &storyId, nullptr);
    if (storyId != -1) {
        lc::IgnoreCode(DeleteStory(import->context, storyId), "a text is no in-line graphic");
        return err != lc::kNoErr ? err : lc::Fail(lc::kErrRefused);
    }
    if (err == lc::kNoErr && (seg.flags & kSegKindMask) == 0)
        err = lc::Fail(lc::kErrRefused);   // no handler made a graphic
    if (err == lc::kNoErr)
        *out = seg;
    return err;
}

// The tag's graphic into the story; one that does not go in loses its link and stored copy.
lc::ErrCode InsertTagGraphic(const SEGMENT& object, PUBCONTEXT* ctx, StoryStorage* story,
                             std::int32_t position, const std::uint8_t* typeSpec,
                             const std::uint8_t* paraSpec, const std::uint8_t* tabSpec)
{
    const lc::ErrCode err =
        InsertInlineGraphic(object, ctx, story, position, typeSpec, paraSpec, tabSpec);
    if (err != lc::kNoErr) {
        if (object.graphic.linkId != -1)
            lc::IgnoreCode(DeleteLink(ctx, object.graphic.linkId), "the insertion's code is answered");
        DeleteListIfAny(ctx->store, object.graphic.dataListId);
    }
    return err;
}

}  // namespace

void InstallInlineGraphicHooks()
{
    TheInlineGraphicHooks().place = &PlaceTagGraphic;
    TheInlineGraphicHooks().insert = &InsertTagGraphic;
}

lc::ErrCode RegisterPlaceServices()
{
    InstallInlineGraphicHooks();
    const ExchangeServices* registered = nullptr;
    if (lc::ErrCode err = GetServices(&registered); err != lc::kNoErr)
        return err;
    ExchangeServices table = *registered;
    table.placeFileByCommand = &PlaceFileByCommand;
    table.fetchUrlByCommand = [](const char* url, char* path, std::size_t size) {
        return ThePlaceHooks().fetchUrl ? ThePlaceHooks().fetchUrl(url, path, size)
                                        : lc::Fail(kErrServiceMissing);
    };
    return RegisterServices(table);
}
