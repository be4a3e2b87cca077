#include "exchange/filters/TextImport.h"

#include "app/framework/Alerts.h"
#include "app/framework/Progress.h"
#include "color/ColorComponents.h"
#include "color/ColorConvert.h"
#include "color/ColorList.h"
#include "color/ColorRecords.h"
#include "color/Inks.h"
#include "compose/FontList.h"
#include "exchange/filters/Quotes.h"
#include "exchange/filters/TextTokens.h"
#include "exchange/links/LinkRecords.h"
#include "foundation/ResourceStrings.h"
#include "platform/base/CodePage.h"
#include "platform/win/MessageBox.h"
#include "store/BuiltInStyles.h"
#include "store/DefaultsRecord.h"
#include "store/PageRecords.h"
#include "store/Scopes.h"
#include "store/StyleRecord.h"
#include "store/services/ServiceRegistry.h"
#include "store/services/TextServices.h"
#include "store/services/StoryEditorServices.h"
#include "text/OpenStoryList.h"
#include "text/ScratchStory.h"
#include "text/Story.h"
#include "text/StyleList.h"
#include "text/Styles.h"
#include "text/StoryEdit.h"
#include "text/StoryObject.h"
#include "text/NameList.h"
#include "text/TextRange.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace lc::filtermgr;

constexpr char kParagraphMark = 13;
// Text is handed to the story in pieces of at most this many bytes.
constexpr std::size_t kInsertChunk = 16000;
// The language byte of a ParaSpec.
constexpr std::size_t kParaLanguageByte = 5;
// Bit 0 of byte 15 of the TypeSpec never comes from a file.
constexpr std::size_t kTypeSpecByte15 = 15;

// The in-line graphic a tag is describing (tokens 62 to 69).
enum class InlineState : std::uint8_t { Nothing, New, Spec, Path, Bytes };
struct InlineGraphic {
    InlineState state = InlineState::Nothing;
    std::string path;             // the file named (62, 63) or written for the bytes (64)
    std::string folder;           // the folder made for the bytes' file
    std::FILE* data = nullptr;    // the bytes' file while they come
    std::string extension;        // 67
    bool hasOffset = false;
    std::uint16_t offset = 0;
    bool hasSize = false;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool proportional = false;
};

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
    // The formatting new text takes (from the import context, then changed by tokens).
    std::uint8_t typeSpec[kTypeSpecSize] = {};
    std::uint8_t paraSpec[kParaSpecSize] = {};
    std::uint8_t tabSpec[kTabSpecSize] = {};
    // While a style definition (70 to 71) or a definition (97 to 104) is open its attribute
    // tokens go into these, never into the text's formatting.
    HSTORELIST styles = 0;         // the publication's styles, read only (token 58)
    bool paragraphTags = false;    // text option 3: "<name>" at a paragraph's start
    bool inStyleDefinition = false;
    bool inDefinition = false;
    std::uint8_t defTypeSpec[kTypeSpecSize] = {};
    std::uint8_t defParaSpec[kParaSpecSize] = {};
    std::uint8_t defTabSpec[kTabSpecSize] = {};
    // The file's font table (token 77): its entries' names and the two bytes after them, and
    // the publication font each maps to (kFontUnmapped until a font token first uses it).
    std::vector<FontRecord> fonts;
    std::vector<std::int16_t> fontMap;
    HSTORELIST colors = 0;         // the publication's colours, read only (token 15)
    // The style being defined (70 to 71) when the file's definitions go into the current
    // publication's styles; the styles it makes are flagged new until the import is done.
    bool storeStyles = false;
    StyleRecord defStyle{};
    bool defBasedOnCopied = false;
    std::string defNextName;
    bool defNextGiven = false;
    InlineGraphic graphic;
    bool placeholderAsked = false;
};

constexpr std::int16_t kFontUnmapped = -2;

// The ParaSpec flags that hold for one paragraph only: byte 2 bit 6 (token 44) and bits 10
// and 11 of the word at 40 (tokens 45 and 46); cleared when a paragraph begins.
constexpr std::size_t kParaFlagsByte = 2;
constexpr std::uint8_t kParaFlagBit6 = 0x40;
constexpr std::size_t kParaOptionsHigh = 41;
constexpr std::uint8_t kParaFlag45 = 0x04;
constexpr std::uint8_t kParaFlag46 = 0x08;
constexpr std::size_t kParaOptionsLow = 40;

lc::ErrCode Flush(TextImportState* s)
{
    if (s->pending.empty())
        return lc::kNoErr;
    const lc::ErrCode err =
        InsertStoryText(s->story, -2, static_cast<std::uint16_t>(s->pending.size()),
                        s->pending.data(), s->typeSpec, s->paraSpec, s->tabSpec, nullptr,
                        nullptr, nullptr, nullptr);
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

// After a paragraph mark: the next paragraph begins, without the flags of this one.
lc::ErrCode BeginParagraph(TextImportState* s)
{
    s->paragraphStart = s->inserted;
    if (s->convertQuotes)
        InitQuoteState(&s->quotes, s->paraSpec[kParaLanguageByte], lc::GetSystemCodePage());
    if ((s->paraSpec[kParaFlagsByte] & kParaFlagBit6) == 0 &&
        (s->paraSpec[kParaOptionsHigh] & (kParaFlag45 | kParaFlag46)) == 0)
        return lc::kNoErr;
    if (lc::ErrCode err = Flush(s); err != lc::kNoErr)
        return err;
    s->paraSpec[kParaFlagsByte] &= static_cast<std::uint8_t>(~kParaFlagBit6);
    s->paraSpec[kParaOptionsHigh] &= static_cast<std::uint8_t>(~(kParaFlag45 | kParaFlag46));
    return lc::kNoErr;
}

// A token that changes formatting: the text so far keeps the formatting it had.
lc::ErrCode BeforeFormatChange(TextImportState* s)
{
    return s->inStyleDefinition || s->inDefinition ? lc::kNoErr : Flush(s);
}

std::uint8_t* TypeSpecOf(TextImportState* s)
{
    return s->inStyleDefinition || s->inDefinition ? s->defTypeSpec : s->typeSpec;
}
std::uint8_t* ParaSpecOf(TextImportState* s)
{
    return s->inStyleDefinition || s->inDefinition ? s->defParaSpec : s->paraSpec;
}
std::uint8_t* TabSpecOf(TextImportState* s)
{
    return s->inStyleDefinition || s->inDefinition ? s->defTabSpec : s->tabSpec;
}

lc::ErrCode ImportStyleByName(TextImportState* s, const std::string& name, bool current,
                              std::int32_t* key);

// Text option 3: a paragraph that begins with "<" a name of at most 31 characters ">" (in
// this piece of text) takes the style of that name, made from the text's formatting when the
// publication lacks it, and the tag is not text; anything else stays text.
// FIXME(imported styles): a tag continued in the next piece of text reads as text.
lc::ErrCode TakeParagraphTag(TextImportState* s, const std::string& text, std::size_t kept,
                             std::size_t* from)
{
    constexpr std::size_t kMaxTag = 31;
    if (text[*from] != '<')
        return lc::kNoErr;
    const std::size_t limit = std::min(kept, *from + 1 + kMaxTag + 1);
    std::size_t close = *from + 1;
    while (close < limit && text[close] != '>' && text[close] != kParagraphMark)
        ++close;
    if (close >= limit || text[close] != '>')
        return lc::kNoErr;
    if (lc::ErrCode err = Flush(s); err != lc::kNoErr)
        return err;
    const std::string name = text.substr(*from + 1, close - *from - 1);
    std::int32_t key = kNoStyleKey;
    if (lc::ErrCode err = ImportStyleByName(s, name, true, &key); err != lc::kNoErr)
        return err;
    SetParaStyleKey(s->paraSpec, key);
    *from = close + 1;
    return lc::kNoErr;
}

// A name payload of at most 31 bytes, cut at a NUL.
std::string NameOf(const FmToken& token)
{
    if (!token.data)
        return {};
    std::string name(reinterpret_cast<const char*>(token.data), std::min<std::uint32_t>(token.size, 31));
    name.resize(std::strlen(name.c_str()));
    return name;
}

// A fresh style record named `name` with the import's default type and paragraph settings,
// flagged as imported and new.
StyleRecord NewImportedStyle(const TextImportState& s, const std::string& name)
{
    StyleRecord style{};
    style.flags = kStyleImported | kStyleNew;
    std::memcpy(style.tabSpec, s.info->tabSpec, kTabSpecSize);
    std::memcpy(style.paraSpec, s.info->paraSpec, kParaSpecSize);
    std::memcpy(style.typeSpec, s.info->typeSpec, kTypeSpecSize);
    std::memcpy(style.name, name.data(), std::min<std::size_t>(name.size(), kStyleNameSize - 1));
    style.basedOn = style.next = kNoStyleKey;
    style.word336 = -1;
    style.firstBackup = style.pendingBackup = style.replacement = -1;
    return style;
}

// Stores `style` under its name: a style this import made of that name takes it, a style the
// publication had keeps its own definition; else it is appended. *key its style's key.
lc::ErrCode StoreImportedStyle(TextImportState* s, StyleRecord style, std::int32_t* key)
{
    std::int32_t index = -1;
    if (lc::ErrCode err = FindStyleByName(s->styles, style.name, &index); err != lc::kNoErr)
        return err;
    std::uint8_t* record = nullptr;
    if (index >= 0) {
        record = FSLockElement(s->styles, index, 0);
        if (!record)
            return lc::Fail(FSIterStatus(s->styles));
        StyleRecord had{};
        ReadStyleRecord(record, &had);
        *key = had.key;
        if ((had.flags & kStyleNew) == 0) {
            lc::IgnoreCode(FSReleaseElement(s->styles), "read only");
            return lc::kNoErr;
        }
    } else {
        if (lc::ErrCode err = FSInsertElements(s->styles, -2, 1, 1, &record); err != lc::kNoErr)
            return err;
        StyleRecord fresh{};
        ReadStyleRecord(record, &fresh);
        *key = fresh.key;
    }
    style.key = *key;
    SetParaStyleKey(style.paraSpec, *key);
    WriteStyleRecord(style, record);
    FSSetListChanged(s->styles);
    const lc::ErrCode err = FSMarkModified(FSGetListCurrentBlock(s->styles));
    lc::IgnoreCode(FSReleaseElement(s->styles), "written");
    return err;
}

// Token 58 and a paragraph tag: *key the key of the style named `name` (-1 for an empty
// name). A name the publication lacks makes a style of that name, from the import's default
// type and paragraph settings or, with `current`, from the formatting the text has now; where
// the import stores no styles it reads as no style.
lc::ErrCode ImportStyleByName(TextImportState* s, const std::string& name, bool current,
                              std::int32_t* key)
{
    *key = StyleKeyOfName(s->styles, reinterpret_cast<const std::uint8_t*>(name.data()),
                          static_cast<std::uint32_t>(name.size()));
    if (*key != kNoStyleKey || name.empty() || !s->storeStyles)
        return lc::kNoErr;
    StyleRecord style = NewImportedStyle(*s, name);
    if (current) {
        std::memcpy(style.tabSpec, s->tabSpec, kTabSpecSize);
        std::memcpy(style.paraSpec, s->paraSpec, kParaSpecSize);
        std::memcpy(style.typeSpec, s->typeSpec, kTypeSpecSize);
    }
    return StoreImportedStyle(s, style, key);
}

// Token 72: the definition starts from the named style's settings (not its own name),
// without the one-paragraph flags and with the import's default rules.
void TakeBasedOn(TextImportState* s, const std::string& name)
{
    s->defStyle.basedOn = kNoStyleKey;
    std::int32_t index = -1;
    if (name.empty() || name == s->defStyle.name ||
        FindStyleByName(s->styles, name.c_str(), &index) != lc::kNoErr || index < 0)
        return;
    const std::uint8_t* record = FSLockElement(s->styles, index, 0);
    if (!record)
        return;
    StyleRecord base{};
    ReadStyleRecord(record, &base);
    lc::IgnoreCode(FSReleaseElement(s->styles), "read only");
    s->defStyle.basedOn = base.key;
    std::memcpy(s->defTabSpec, base.tabSpec, kTabSpecSize);
    std::memcpy(s->defParaSpec, base.paraSpec, kParaSpecSize);
    std::memcpy(s->defTypeSpec, base.typeSpec, kTypeSpecSize);
    s->defParaSpec[kParaFlagsByte] &= static_cast<std::uint8_t>(~kParaFlagBit6);
    s->defParaSpec[kParaOptionsLow] &= 0xFE;
    s->defParaSpec[kParaOptionsHigh] &= static_cast<std::uint8_t>(~(kParaFlag45 | kParaFlag46));
    constexpr std::size_t kRulesAt = 44;
    constexpr std::size_t kRulesSize = 36;
    std::memcpy(s->defParaSpec + kRulesAt, s->info->paraSpec + kRulesAt, kRulesSize);
    s->defParaSpec[kRulesAt] &= 0xFE;
    s->defParaSpec[kRulesAt + 18] &= 0xFE;
}

// Token 71: the definition stored; its next style by name (none: the record's flag), a name
// the publication lacks made from the import's defaults.
lc::ErrCode EndStyleDefinition(TextImportState* s)
{
    StyleRecord& style = s->defStyle;
    std::memcpy(style.tabSpec, s->defTabSpec, kTabSpecSize);
    std::memcpy(style.paraSpec, s->defParaSpec, kParaSpecSize);
    std::memcpy(style.typeSpec, s->defTypeSpec, kTypeSpecSize);
    std::int32_t key = kNoStyleKey;
    if (lc::ErrCode err = StoreImportedStyle(s, style, &key); err != lc::kNoErr)
        return err;
    if (!s->defNextGiven)
        return lc::kNoErr;
    std::int32_t next = kNoStyleKey;
    if (s->defNextName.empty()) {
        style.flags |= kStyleNextNone;
    } else if (s->defNextName == style.name) {
        next = key;
    } else {
        if (lc::ErrCode err = ImportStyleByName(s, s->defNextName, false, &next); err != lc::kNoErr)
            return err;
    }
    style.next = next;
    return StoreImportedStyle(s, style, &key);
}

// Token 77: the entries are the file's fonts with ids from 0 on, in the order they come.
void AddFontTable(TextImportState* s, const FmToken& token)
{
    const std::uint32_t count =
        TableEntryCount(token.value, token.data ? token.size : 0, kFontEntryBytes, 0x7FFF);
    for (std::uint32_t i = 0; i < count && s->fonts.size() < 0x7FFF; ++i) {
        const std::uint8_t* entry = token.data + i * kFontEntryBytes;
        FontRecord font{};
        std::memcpy(font.faceName, entry, kFontNameSize);
        font.faceName[kFontNameSize - 1] = '\0';
        font.charSet = entry[kFontNameSize];
        font.pitchAndFamily = entry[kFontNameSize + 1];
        font.otherIndex = kNoOtherFont;
        s->fonts.push_back(font);
        s->fontMap.push_back(kFontUnmapped);
    }
}

// Token 78: every colour of the file's table whose name the publication's colours lack joins
// them (no use counted: text holds no colour use); a colour of a name the publication has
// keeps its definition. Only the current publication's colours take them.
lc::ErrCode AddColorTable(TextImportState* s, const FmToken& token)
{
    const std::uint32_t count = TableEntryCount(token.value, token.data ? token.size : 0,
                                                kColorEntryBytes, kMaxColorEntries);
    if (count == 0 || s->info->context->store != CurrentPub().store)
        return lc::kNoErr;
    std::vector<ColorTableEntry> added;
    for (std::uint32_t i = 0; i < count; ++i) {
        ColorTableEntry entry;
        if (!ReadColorTableEntry(token.data, token.size, i, &entry))
            continue;
        if (ColorNameTaken(s->colors, entry.name))
            continue;
        if (entry.model == kColorModelCmyk || entry.model == kColorModelRgb)
            added.push_back(entry);
    }
    if (added.empty())
        return lc::kNoErr;
    lc::ErrCode err = lc::kNoErr;
    {
        WritablePubColorLists open;
        if ((err = open.Open()) != lc::kNoErr)
            return err;
        NameList names;
        names.list = open.names;
        for (const ColorTableEntry& entry : added) {
            ColorRecord r{};
            std::memcpy(r.name, entry.name, sizeof r.name);
            r.flags = static_cast<std::uint16_t>((kColorKindProcess << kColorKindShift) |
                                                 (kColorKindProcess << kColorKindCopyShift));
            r.model = entry.model;
            if (entry.model == kColorModelRgb) {
                r.flags2 = static_cast<std::uint16_t>(kColorOriginRgb << kColorOriginShift);
                RgbTo8Bit(r.components, entry.components[0], entry.components[1],
                          entry.components[2]);
            } else {
                r.flags2 = static_cast<std::uint16_t>(kColorOriginCmyk << kColorOriginShift);
                std::memcpy(r.components, entry.components, sizeof entry.components);
                std::memcpy(r.definitionCmyk, entry.components, sizeof r.definitionCmyk);
            }
            if ((err = ConvertNewColor(&r, open.inks)) != lc::kNoErr ||
                (err = AddNamedColor(open.colors, open.inks, &names, r, false)) != lc::kNoErr)
                break;
        }
    }
    // The names read by token 15 now include the new colours.
    if (s->colors)
        lc::IgnoreCode(FSCloseList(s->colors), "opened for reading");
    s->colors = 0;
    const PUBCONTEXT* ctx = s->info->context;
    if (ctx->colorListId == -1 || FSOpenList(ctx->store, ctx->colorListId, 0, &s->colors) != lc::kNoErr)
        s->colors = 0;
    return err;
}

// Token 8: the publication font of file font `id`, found by name or added to the publication's
// font list the first time the id is used. An id the table lacks, a font without a name, or
// a story made outside the current publication gets the import's default font.
lc::ErrCode MapFont(TextImportState* s, std::int32_t id, std::int16_t* font)
{
    std::memcpy(font, s->info->typeSpec + 2, sizeof *font);
    if (id < 0 || static_cast<std::size_t>(id) >= s->fonts.size() ||
        s->fonts[static_cast<std::size_t>(id)].faceName[0] == '\0' ||
        s->info->context->store != CurrentPub().store)
        return lc::kNoErr;
    std::int16_t& mapped = s->fontMap[static_cast<std::size_t>(id)];
    if (mapped == kFontUnmapped) {
        HSTORELIST list = 0;
        if (lc::ErrCode err = OpenFontList(&list); err != lc::kNoErr)
            return err;
        const FontRecord& wanted = s->fonts[static_cast<std::size_t>(id)];
        mapped = FindFontIndex(list, wanted.faceName, 1, 1);
        if (mapped == -1) {
            FontRecord add = wanted;
            add.fontFlags = kFontUsed;
            lc::ErrCode err = lc::kNoErr;
            mapped = AddOrUpdateFontRecord(list, add, &err);
            if (mapped < 0) {
                mapped = kFontUnmapped;
                return err != lc::kNoErr ? err : lc::Fail(lc::kErrRefused);
            }
        }
    }
    *font = mapped;
    return lc::kNoErr;
}

// The styles an import made: on success their names join the publication's style name list
// (or, without one open, they only lose their new flag); on failure they go again.
lc::ErrCode SettleImportedStyles(const PUBCONTEXT* ctx, lc::ErrCode err)
{
    if (err != lc::kNoErr) {
        lc::IgnoreCode(RemoveNewStyles(ctx->store, ctx->styleListId), "the import's own error is answered");
        return err;
    }
    const HSTORELIST names = CurrentPub().tempListHandles[kTempStyleNames];
    if (names != 0) {
        if (lc::ErrCode added = AddNewStylesOfList(ctx->store, ctx->styleListId, names);
            added != lc::kNoErr)
            return added;
        if (const TextServices* text = nullptr; GetServices(&text) == lc::kNoErr)
            text->rebindStyleNameList(names);
        return lc::kNoErr;
    }
    HSTORELIST styles = 0;
    if (lc::ErrCode opened = FSOpenList(ctx->store, ctx->styleListId, 1, &styles); opened != lc::kNoErr)
        return opened;
    ListCloser closer(styles);
    return ClearNewStyleFlags(styles);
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

// The bytes' file of an in-line graphic and its folder removed.
void DiscardInlineData(InlineGraphic* g)
{
    if (g->data)
        std::fclose(g->data);
    g->data = nullptr;
    if (!g->folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(g->folder, ignored);
    }
    g->folder.clear();
}

// Token 65 and the end of a graphic: nothing described.
void ResetInlineGraphic(InlineGraphic* g, InlineState state)
{
    DiscardInlineData(g);
    *g = InlineGraphic{};
    g->state = state;
}

// A path payload, cut at a NUL.
std::string PathOf(const FmToken& token)
{
    if (!token.data)
        return {};
    std::string path(reinterpret_cast<const char*>(token.data), std::min<std::uint32_t>(token.size, 259));
    path.resize(std::strlen(path.c_str()));
    return path;
}

std::uint32_t U32At(const FmToken& token, std::uint32_t at)
{
    std::uint32_t v = 0;
    if (token.data && token.size >= at + 4)
        std::memcpy(&v, token.data + at, 4);
    return v;
}

// Token 64: one chunk of a graphic's bytes, written to a file of its own named for its
// extension. A graphic that names a file keeps it; a failed write discards the bytes (the
// graphic then leaves its placeholder).
void StoreInlineGraphicData(TextImportState* s, const FmToken& token)
{
    InlineGraphic& g = s->graphic;
    if (g.state == InlineState::Spec || g.state == InlineState::Path)
        return;
    if (g.state != InlineState::Bytes) {
        DiscardInlineData(&g);
        std::string folder = (std::filesystem::temp_directory_path() / "lc65k-inline-XXXXXX").string();
        if (!::mkdtemp(folder.data())) {
            ResetInlineGraphic(&g, InlineState::Nothing);
            return;
        }
        g.folder = folder;
        g.path = folder + "/" + InlineDataFileName(g.extension);
        g.data = std::fopen(g.path.c_str(), "wb");
        if (!g.data) {
            ResetInlineGraphic(&g, InlineState::Nothing);
            return;
        }
        g.state = InlineState::Bytes;
    }
    if (token.size > 0 && token.data &&
        std::fwrite(token.data, 1, token.size, g.data) != token.size) {
        const bool hasOffset = g.hasOffset;
        ResetInlineGraphic(&g, InlineState::Nothing);
        g.hasOffset = hasOffset;
    }
}

// The placeholder of a graphic that could not be placed, as plain text; the first of the
// import asks whether to go on (Cancel ends the import).
lc::ErrCode InsertInlinePlaceholder(TextImportState* s, lc::ErrCode code, const std::string& name)
{
    const std::string shown = name.empty() ? std::string(kUnnamedInlineGraphic) : name;
    if (!s->placeholderAsked) {
        s->placeholderAsked = true;
        if (QueryAlert(0, kQueryInlinePlaceholder, {static_cast<std::int32_t>(code), shown.c_str()}) ==
            IDCANCEL)
            return lc::Fail(kErrImportCancelledByQuestion);
    }
    const std::string text = InlinePlaceholderText(code, shown);
    return Append(s, text.data(), text.size());
}

// Token 66: the graphic described placed as a new item and put into the story at the
// import's position as an in-line graphic character, else its placeholder.
lc::ErrCode PlaceInlineGraphicFromTag(TextImportState* s)
{
    InlineGraphic& g = s->graphic;
    const bool stored = g.state == InlineState::Bytes;
    const bool named = g.state == InlineState::Spec || g.state == InlineState::Path || stored;
    if (stored && g.data) {
        const bool closed = std::fclose(g.data) == 0;
        g.data = nullptr;
        if (!closed)
            return InsertInlinePlaceholder(s, -1, InlineDataFileName(g.extension));
    }
    lc::ErrCode err = lc::kNoErr;
    const std::string name =
        named ? std::filesystem::path(g.path).filename().string() : std::string();
    if (!named) {
        err = InsertInlinePlaceholder(s, -1, name);
        ResetInlineGraphic(&g, InlineState::Nothing);
        return err;
    }
    const InlineGraphicHooks& hooks = TheInlineGraphicHooks();
    SEGMENT seg{};
    err = hooks.place && hooks.insert ? hooks.place(s->info, g.path.c_str(), stored, &seg)
                                      : lc::Fail(kErrServiceMissing);
    if (err == lc::kNoErr) {
        if (s->info->context->store == CurrentPub().store) {
            const DEFAULTSREC& d = CurrentPub().settings;
            seg.wrapMode = d.textWrapOption;
            seg.wrapOption = d.textFlowOption;
            std::memcpy(seg.wrapStandoffs, d.wrapStandoffs, sizeof seg.wrapStandoffs);
        }
        seg.wrapListId = -1;
        seg.attr4 = 3;
        seg.attr224 = 100;
        seg.frameKey = -1;
        seg.contentKey = -1;
        if (g.hasSize)
            ScaleInlineGraphic(g.width, g.height, g.proportional, &seg.bounds);
        seg.reserved24 = g.hasOffset
                             ? g.offset
                             : static_cast<std::uint16_t>((std::int32_t{seg.bounds.bottom} - seg.bounds.top) / 3);
        err = Flush(s);
        if (err == lc::kNoErr)
            err = hooks.insert(seg, s->info->context, s->story, static_cast<std::int32_t>(s->inserted),
                               s->typeSpec, s->paraSpec, s->tabSpec);
        if (err == lc::kNoErr)
            ++s->inserted;
    }
    ResetInlineGraphic(&g, InlineState::Nothing);
    if (err == lc::kNoErr || err == kErrImportCancelled)
        return err;
    return InsertInlinePlaceholder(s, err, name);
}

}  // namespace

InlineGraphicHooks& TheInlineGraphicHooks()
{
    static InlineGraphicHooks hooks;
    return hooks;
}

std::string InlinePlaceholderText(lc::ErrCode code, const std::string& name)
{
    char message[kAlertTextSize] = {};
    if (!GetErrorMessageText(static_cast<std::uint16_t>(code), message, nullptr, true))
        message[0] = '\0';
    return "[* " + std::string(message) + " | " + (name.empty() ? kUnnamedInlineGraphic : name) +
           " *]";
}

std::string InlineDataFileName(const std::string& extension)
{
    std::string name = lc::ResText(kInlineDataNameString);
    if (name.empty())
        name = "InlineGraphic";
    if (!extension.empty())
        name += extension[0] == '.' ? extension.substr(0, 4) : "." + extension.substr(0, 3);
    return name;
}

void ScaleInlineGraphic(std::int32_t width, std::int32_t height, bool proportional,
                        ShortRect* bounds)
{
    if (width <= 0 || height <= 0)
        return;
    if (proportional) {
        const std::int64_t w = std::int32_t{bounds->right} - bounds->left;
        const std::int64_t h = std::int32_t{bounds->bottom} - bounds->top;
        if (w > 0 && h > 0) {
            // The side that needs the smaller scale decides both.
            if (width * h <= height * w)
                height = static_cast<std::int32_t>(std::max<std::int64_t>(1, width * h / w));
            else
                width = static_cast<std::int32_t>(std::max<std::int64_t>(1, height * w / h));
        }
    }
    width = std::min(width, 32767);
    height = std::min(height, 32767);
    bounds->left = static_cast<std::int16_t>(-(width / 2));
    bounds->top = static_cast<std::int16_t>(-(height / 2));
    bounds->right = static_cast<std::int16_t>(width - width / 2);
    bounds->bottom = static_cast<std::int16_t>(height - height / 2);
}

lc::ErrCode LCTokenProcessor(void* state, const FmToken& token)
{
    auto* s = static_cast<TextImportState*>(state);
    const bool defining = s->inStyleDefinition || s->inDefinition;
    switch (token.code) {
    case kTokenStop:
        return static_cast<lc::ErrCode>(token.value);
    case kTokenParagraphEnd:
        if (defining)
            return lc::kNoErr;
        if (s->inserted == 0 || s->inserted != s->paragraphStart) {
            if (lc::ErrCode err = Append(s, &kParagraphMark, 1); err != lc::kNoErr)
                return err;
            return BeginParagraph(s);
        }
        return lc::kNoErr;
    case kTokenText: {
        // value - 1 characters, never more than the payload holds.
        const std::uint32_t length = TextTokenLength(token.value, token.data ? token.size : 0);
        if (length == 0 || defining)
            return lc::kNoErr;
        std::string text(reinterpret_cast<const char*>(token.data), length);
        std::uint32_t kept = length;
        if (s->convertQuotes)
            ConvertQuotes(&s->quotes, text.data(), &kept, s->paraSpec[kParaLanguageByte]);
        // A paragraph mark inside the text begins the next paragraph after it.
        std::size_t from = 0;
        while (from < kept) {
            if (s->paragraphTags && s->inserted == s->paragraphStart)
                if (lc::ErrCode err = TakeParagraphTag(s, text, kept, &from); err != lc::kNoErr)
                    return err;
            if (from >= kept)
                break;
            const std::size_t mark = text.find(kParagraphMark, from);
            const std::size_t end = mark == std::string::npos || mark >= kept ? kept : mark + 1;
            if (lc::ErrCode err = Append(s, text.data() + from, end - from); err != lc::kNoErr)
                return err;
            if (end == mark + 1)
                if (lc::ErrCode err = BeginParagraph(s); err != lc::kNoErr)
                    return err;
            from = end;
        }
        return lc::kNoErr;
    }
    case kTokStyleBegin:
        s->inStyleDefinition = true;
        std::memcpy(s->defTypeSpec, s->info->typeSpec, kTypeSpecSize);
        std::memcpy(s->defParaSpec, s->info->paraSpec, kParaSpecSize);
        std::memcpy(s->defTabSpec, s->info->tabSpec, kTabSpecSize);
        s->defStyle = NewImportedStyle(*s, NameOf(token));
        s->defNextName.clear();
        s->defNextGiven = false;
        return lc::kNoErr;
    case kTokStyleEnd:
        if (!s->inStyleDefinition)
            return lc::kNoErr;
        s->inStyleDefinition = false;
        // With paragraph tags the file's definitions are read past; a style needs a name.
        if (!s->storeStyles || s->paragraphTags || s->defStyle.name[0] == '\0')
            return lc::kNoErr;
        return EndStyleDefinition(s);
    case kTokStyleBasedOn:
        if (s->inStyleDefinition && s->storeStyles && !s->paragraphTags)
            TakeBasedOn(s, NameOf(token));
        return lc::kNoErr;
    case kTokStyleNext:
        if (s->inStyleDefinition) {
            s->defNextName = NameOf(token);
            s->defNextGiven = true;
        }
        return lc::kNoErr;
    case 97:
    case 99:
    case 101:
    case 103:
        s->inDefinition = true;
        std::memcpy(s->defTypeSpec, s->typeSpec, kTypeSpecSize);
        std::memcpy(s->defParaSpec, s->paraSpec, kParaSpecSize);
        std::memcpy(s->defTabSpec, s->tabSpec, kTabSpecSize);
        return lc::kNoErr;
    case 98:
    case 102:
        s->inDefinition = false;
        return lc::kNoErr;
    case 100:
    case 104:
        s->inDefinition = false;
        return Append(s, "\x14", 1);
    case kTokInlineBegin:
        ResetInlineGraphic(&s->graphic, InlineState::New);
        return lc::kNoErr;
    case kTokInlineSpec:
    case kTokInlinePath: {
        if (defining)
            return lc::kNoErr;
        InlineGraphic& g = s->graphic;
        DiscardInlineData(&g);
        g.path = PathOf(token);
        struct stat info {};
        // A path must name a regular file that is there: opening a pipe or a device could
        // wait for ever.
        const bool usable = !g.path.empty() &&
                            (token.code == kTokInlineSpec ||
                             (::stat(g.path.c_str(), &info) == 0 && S_ISREG(info.st_mode)));
        g.state = !usable ? InlineState::Nothing
                  : token.code == kTokInlineSpec ? InlineState::Spec
                                                 : InlineState::Path;
        if (!usable)
            g.path.clear();
        return lc::kNoErr;
    }
    case kTokInlineData:
        if (!defining)
            StoreInlineGraphicData(s, token);
        return lc::kNoErr;
    case kTokInlineFormat:
        s->graphic.extension = NameOf(token).substr(0, 4);
        return lc::kNoErr;
    case kTokInlineSize:
        s->graphic.hasSize = true;
        s->graphic.width = static_cast<std::int32_t>(U32At(token, 0));
        s->graphic.height = static_cast<std::int32_t>(U32At(token, 4));
        s->graphic.proportional = U32At(token, 12) != 0;
        return lc::kNoErr;
    case kTokInlineOffset:
        s->graphic.hasOffset = true;
        s->graphic.offset = static_cast<std::uint16_t>(token.value);
        return lc::kNoErr;
    case kTokInlineEnd:
        return defining ? lc::kNoErr : PlaceInlineGraphicFromTag(s);
    case kTokFontTable:
        AddFontTable(s, token);
        return lc::kNoErr;
    case kTokColorTable:
        return AddColorTable(s, token);
    case kTokFont: {
        std::int16_t font = 0;
        if (lc::ErrCode err = MapFont(s, token.value, &font); err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = BeforeFormatChange(s); err != lc::kNoErr)
            return err;
        std::memcpy(TypeSpecOf(s) + 2, &font, sizeof font);
        return lc::kNoErr;
    }
    case kTokColorByName: {
        if (lc::ErrCode err = BeforeFormatChange(s); err != lc::kNoErr)
            return err;
        const std::int16_t color = ColorIndexOfName(s->colors, token.data, token.data ? token.size : 0);
        std::memcpy(TypeSpecOf(s) + 8, &color, sizeof color);
        return lc::kNoErr;
    }
    case kTokStyleByName:
        if (s->paragraphTags)
            return lc::kNoErr;   // the tags name the styles
        if (lc::ErrCode err = BeforeFormatChange(s); err != lc::kNoErr)
            return err;
        {
            std::int32_t key = kNoStyleKey;
            if (lc::ErrCode err = ImportStyleByName(s, NameOf(token), false, &key); err != lc::kNoErr)
                return err;
            SetParaStyleKey(ParaSpecOf(s), key);
        }
        return lc::kNoErr;
    case kTokTypeByte:
        if (lc::ErrCode err = BeforeFormatChange(s); err != lc::kNoErr)
            return err;
        // Only bytes 33 to 37 of the record: any other value is ignored.
        ApplyTypeByteToken(token.value, token.data, token.size, TypeSpecOf(s));
        return lc::kNoErr;
    case kTokTabs:
    case kTokTabsApplied:
        if (lc::ErrCode err = BeforeFormatChange(s); err != lc::kNoErr)
            return err;
        if (s->info->context->store == CurrentPub().store) {
            // A leader pair new to the publication takes a free code of its table.
            CurrentPubChange change;
            ApplyTabToken(token.value, token.data, token.size, TabSpecOf(s),
                          change->settings.tabLeaders);
        } else {
            ApplyTabToken(token.value, token.data, token.size, TabSpecOf(s));
        }
        return lc::kNoErr;
    case kTokParaFlagBit6:
    case kTokParaFlag45:
    case kTokParaFlag46:
    case kTokParaInvert47: {
        if (lc::ErrCode err = BeforeFormatChange(s); err != lc::kNoErr)
            return err;
        std::uint8_t* p = ParaSpecOf(s);
        if (token.code == kTokParaFlagBit6)
            p[kParaFlagsByte] |= kParaFlagBit6;
        else if (token.code == kTokParaFlag45)
            p[kParaOptionsHigh] |= kParaFlag45;
        else if (token.code == kTokParaFlag46)
            p[kParaOptionsHigh] |= kParaFlag46;
        else
            p[kParaOptionsLow] ^= 0x01;
        return lc::kNoErr;
    }
    default: {
        std::uint8_t typeSpec[kTypeSpecSize];
        std::uint8_t paraSpec[kParaSpecSize];
        std::memcpy(typeSpec, TypeSpecOf(s), kTypeSpecSize);
        std::memcpy(paraSpec, ParaSpecOf(s), kParaSpecSize);
        if (!ApplyAttributeToken(token.code, token.value, s->inStyleDefinition, typeSpec, paraSpec))
            return lc::kNoErr;   // a token without an effect here
        if (std::memcmp(typeSpec, TypeSpecOf(s), kTypeSpecSize) == 0 &&
            std::memcmp(paraSpec, ParaSpecOf(s), kParaSpecSize) == 0)
            return lc::kNoErr;
        if (lc::ErrCode err = BeforeFormatChange(s); err != lc::kNoErr)
            return err;
        std::memcpy(TypeSpecOf(s), typeSpec, kTypeSpecSize);
        std::memcpy(ParaSpecOf(s), paraSpec, kParaSpecSize);
        return lc::kNoErr;
    }
    }
}

lc::ErrCode InsertStoryAtStoryEdSelection(const PUBCONTEXT* ctx, std::int32_t storyId,
                                          bool replace)
{
    const HWND window = GetCurrentStoryWindowIfAny();
    const StoryEditorServices* editor = nullptr;
    if (window == 0 || GetServices(&editor) != lc::kNoErr)
        return lc::Fail(kErrNoStoryWindowForSelection);
    TextSelection* selection = editor->storyWindowSelection(window);
    Story* target = selection ? selection->RangeStory() : nullptr;
    if (!target)
        return lc::Fail(kErrNoStoryWindowForSelection);
    std::unique_ptr<ScratchStory> source;
    if (lc::ErrCode err = ScratchStory::Create(ctx, storyId, false, &source); err != lc::kNoErr)
        return err;
    if (replace)
        if (lc::ErrCode err = SetStoryEdSelection(0, static_cast<std::int32_t>(target->Length()), 0);
            err != lc::kNoErr)
            return err;
    // The editor's pending command was made over text the place changes.
    ForgetStoryUndo();
    selection->UpdateRange();
    const auto start = static_cast<std::int32_t>(TextPosOffset(selection->Start()));
    const auto length = static_cast<std::int32_t>(source->Length());
    lc::ErrCode err = selection->PasteIntoRange(source.get());
    source.reset();
    if (err == lc::kNoErr)
        err = SetStoryEdSelection(start + length, start + length, 0);
    editor->redrawStoryWindow(window);
    return err;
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
    if (info->mode != kPlaceNewItem && info->mode != kPlaceIntoFrame &&
        info->mode != kPlaceReplace && info->mode != kPlaceInsert)
        return lc::Fail(kErrPlaceModeNotBuilt);

    TextImportState state;
    state.info = info;
    std::memcpy(state.typeSpec, info->typeSpec, kTypeSpecSize);
    std::memcpy(state.paraSpec, info->paraSpec, kParaSpecSize);
    std::memcpy(state.tabSpec, info->tabSpec, kTabSpecSize);
    state.convertQuotes = info->textOptions[1] != 0;
    state.paragraphTags = info->textOptions[2] != 0;
    if (state.convertQuotes)
        InitQuoteState(&state.quotes, info->paraSpec[kParaLanguageByte], lc::GetSystemCodePage());
    if (lc::ErrCode err = CreateStory(info->context, &state.story); err != lc::kNoErr)
        return err;
    // The file's style definitions join the current publication's styles.
    state.storeStyles = info->context->store == CurrentPub().store && info->context->styleListId != -1;
    if (FSOpenList(info->context->store, info->context->styleListId, state.storeStyles ? 1 : 0,
                   &state.styles) != lc::kNoErr) {
        state.styles = 0;   // style names then read as no style
        state.storeStyles = false;
    }
    if (info->context->colorListId == -1 ||
        FSOpenList(info->context->store, info->context->colorListId, 0, &state.colors) != lc::kNoErr)
        state.colors = 0;   // colour names then read as the default colour
    const std::int32_t storyId = state.story->storyId;

    state.total = FileSize(path) / 2 * 3;
    if (state.total > 0 && BeginProgress(0, 0, state.total) == lc::kNoErr)
        state.progress = true;
    lc::ErrCode err = FmRunTextImport(transfer, path, info->optionsMode, &state, &LCTokenProcessor);
    ResetInlineGraphic(&state.graphic, InlineState::Nothing);
    if (err == lc::kNoErr)
        err = Flush(&state);
    if (state.styles)
        lc::IgnoreCode(FSCloseList(state.styles), "written as the definitions came");
    if (state.colors)
        lc::IgnoreCode(FSCloseList(state.colors), "opened for reading");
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
    if (state.storeStyles)
        err = SettleImportedStyles(info->context, err);
    if (err != lc::kNoErr) {
        lc::IgnoreCode(DeleteStory(info->context, storyId), "the import's own error is answered");
        return err;
    }
    info->newStory = storyId;
    return lc::kNoErr;
}
