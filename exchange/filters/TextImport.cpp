#include "exchange/filters/TextImport.h"

#include "app/framework/Progress.h"
#include "exchange/filters/Quotes.h"
#include "exchange/links/LinkRecords.h"
#include "platform/base/CodePage.h"
#include "text/Story.h"
#include "text/StoryEdit.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

using namespace lc::filtermgr;

constexpr char kParagraphMark = 13;
// Text is handed to the story in pieces of at most this many bytes.
constexpr std::size_t kInsertChunk = 16000;
// The language byte of a ParaSpec.
constexpr std::size_t kParaLanguageByte = 5;
// Bit 0 of byte 15 of the TypeSpec never comes from a file.
constexpr std::size_t kTypeSpecByte15 = 15;

struct TextImportState {
    StoryStorage* story = nullptr;
    PLACEINFO* info = nullptr;
    std::uint32_t inserted = 0;
    std::uint32_t paragraphStart = 0;
    std::string pending;           // text not yet in the story
    bool convertQuotes = false;
    QuoteState quotes{};
    std::uint32_t total = 0;       // progress: 1.5 x the file's size
    std::uint32_t done = 0;
    bool progress = false;
};

lc::ErrCode Flush(TextImportState* s)
{
    if (s->pending.empty())
        return lc::kNoErr;
    const lc::ErrCode err =
        InsertStoryText(s->story, -2, static_cast<std::uint16_t>(s->pending.size()),
                        s->pending.data(), s->info->typeSpec, s->info->paraSpec,
                        s->info->tabSpec, nullptr, nullptr, nullptr, nullptr);
    if (err != lc::kNoErr)
        return err;
    s->done = std::min(s->total, s->done + static_cast<std::uint32_t>(s->pending.size()));
    s->pending.clear();
    if (s->progress && StepProgress(s->done) == 0)
        return lc::Fail(kErrImportCancelled);
    return lc::kNoErr;
}

lc::ErrCode Append(TextImportState* s, const char* text, std::size_t size)
{
    if (s->pending.size() + size > kInsertChunk)
        if (lc::ErrCode err = Flush(s); err != lc::kNoErr)
            return err;
    s->pending.append(text, size);
    s->inserted += static_cast<std::uint32_t>(size);
    return lc::kNoErr;
}

std::uint32_t FileSize(const char* path)
{
    struct stat info {};
    if (!path || ::stat(path, &info) != 0)
        return 0;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(
        static_cast<std::uint64_t>(info.st_size), 0x7FFFFFFF));
}

// The import as a link record sees it: the filter that read the file and the three settings.
ImportRecord ImportOf(HTRANSFER transfer, const PLACEINFO& info)
{
    ImportRecord import;
    import.settings[0] = info.textOptions[0] ? 0 : 1;
    import.settings[1] = info.textOptions[2] ? 1 : 0;
    import.settings[2] = info.textOptions[1] ? 1 : 0;
    std::string name;
    if (FmTransferText(transfer, kAttrSourceName, &name) == lc::kNoErr) {
        import.filterName = name;
        import.filterKind = 1;
    }
    return import;
}

}  // namespace

lc::ErrCode LCTokenProcessor(void* state, const FmToken& token)
{
    auto* s = static_cast<TextImportState*>(state);
    switch (token.code) {
    case kTokenStop:
        return static_cast<lc::ErrCode>(token.value);
    case kTokenParagraphEnd:
        if (s->inserted == 0 || s->inserted != s->paragraphStart) {
            if (lc::ErrCode err = Append(s, &kParagraphMark, 1); err != lc::kNoErr)
                return err;
            s->paragraphStart = s->inserted;
            if (s->convertQuotes)
                InitQuoteState(&s->quotes, s->info->paraSpec[kParaLanguageByte],
                               lc::GetSystemCodePage());
        }
        return lc::kNoErr;
    case kTokenText: {
        if (!token.data || token.size == 0)
            return lc::kNoErr;
        if (!s->convertQuotes)
            return Append(s, reinterpret_cast<const char*>(token.data), token.size);
        std::string text(reinterpret_cast<const char*>(token.data), token.size);
        std::uint32_t length = token.size;
        ConvertQuotes(&s->quotes, text.data(), &length, s->info->paraSpec[kParaLanguageByte]);
        return Append(s, text.data(), length);
    }
    default:
        return lc::kNoErr;
    }
}

lc::ErrCode LCTextImportDH(HTRANSFER transfer, const char* path, std::uint32_t registration,
                           void* client)
{
    auto* info = static_cast<PLACEINFO*>(client);
    if (!info || !info->context)
        return lc::Fail(lc::kErrRefused);
    info->cursorTool = static_cast<std::uint16_t>(registration >> 16);
    info->handlerWord = static_cast<std::uint16_t>(registration & 0xFFFF);
    info->newStory = -1;
    info->typeSpec[kTypeSpecByte15] &= 0xFE;
    if (info->mode != kPlaceNewItem && info->mode != kPlaceIntoFrame)
        // FIXME(clipboard slots): replacing or inserting makes the story in an internal
        // clipboard slot of the editing code, which is not reachable from here yet.
        return lc::Fail(kErrPlaceModeNotBuilt);

    TextImportState state;
    state.info = info;
    state.convertQuotes = info->textOptions[1] != 0;
    if (state.convertQuotes)
        InitQuoteState(&state.quotes, info->paraSpec[kParaLanguageByte], lc::GetSystemCodePage());
    if (lc::ErrCode err = CreateStory(info->context, &state.story); err != lc::kNoErr)
        return err;
    const std::int32_t storyId = state.story->storyId;

    state.total = FileSize(path) / 2 * 3;
    if (state.total > 0 && BeginProgress(0, 0, state.total) == lc::kNoErr)
        state.progress = true;
    lc::ErrCode err = FmRunTextImport(transfer, path, info->optionsMode, &state, &LCTokenProcessor);
    if (err == lc::kNoErr)
        err = Flush(&state);
    const lc::ErrCode closed = CloseStoryStorage(state.story);
    state.story = nullptr;
    if (err == lc::kNoErr)
        err = closed;
    if (state.progress) {
        if (err == lc::kNoErr)
            lc::IgnoreCode(static_cast<lc::ErrCode>(StepProgress(state.total)), "the end follows");
        if (EndProgress() == 0 && err == lc::kNoErr)
            err = lc::Fail(kErrImportCancelled);
    }
    if (err == lc::kNoErr && CheckStoryAfterImport(info->context, storyId) == 0)
        err = lc::Fail(kErrImportedStoryUnsound);
    if (err == lc::kNoErr && info->linkOptions) {
        _FILESPEC spec{};
        std::strncpy(spec.path, path, sizeof spec.path - 1);
        const ImportRecord import = ImportOf(transfer, *info);
        std::int32_t linkId = -1;
        err = CreateStoryLink(info->context, storyId, &spec, info->linkOptions, &import, &linkId);
    }
    if (err != lc::kNoErr) {
        lc::IgnoreCode(DeleteStory(info->context, storyId), "the import's own error is answered");
        return err;
    }
    info->newStory = storyId;
    return lc::kNoErr;
}
