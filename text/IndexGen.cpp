// The index generator.
//
// A run of the Create index command, in order:
//   1. a loaded-text cursor still holding the index story of the last run lets it go;
//   2. the options: the script's, or the publication's through dialog 38 (and 39 inside it),
//      stored back into the publication state; Ctrl+OK renumbers the topic list first;
//   3. the generated-story builder starts (and commits the publication: from here every
//      failure goes back to that commit through AbortGeneratedStory) and writes the title;
//   4. BuildIndexBody collects the index into the scratch work list and writes it section by
//      section;
//   5. the builder finishes: the story goes to the loaded-text cursor or the story editor, or
//      is poured into the story of the previous run.
// In the story editor the command goes on like in the layout view: a story editor is always
// there to take the new story.
//
// Writing keeps one entry open at a time. An entry is one topic's paragraphs (nested: one a
// level; run-in: the main topic and all its subtopics in one paragraph) followed by its
// references, and it is closed (a cross-reference word still due, separator 6, the paragraph
// mark) when the next topic's texts differ, or at the end of the section. Two topics whose
// three texts are equal form one entry. In a run-in entry a subtopic follows separator 3; the
// levels one topic writes are joined by the level joiner, so a new main topic reads the same
// whatever topic came before it. The text goes out through a small writer that joins
// the pieces of equal formatting into one insertion, so that an index of thousands of entries
// costs a few insertions per entry rather than one per separator.
#include "text/IndexGen.h"

#include "text/BookList.h"
#include "text/GenStory.h"
#include "text/IndexRefs.h"
#include "text/IndexTopics.h"
#include "text/Story.h"
#include "text/StoryEdit.h"
#include "text/TextSpecs.h"

#include "foundation/CaretCodes.h"
#include "foundation/DoubleByte.h"
#include "foundation/PageNumbers.h"
#include "foundation/ResourceStrings.h"
#include "foundation/Scripts.h"
#include "platform/base/ByteOrder.h"
#include "platform/memory/Memory.h"
#include "store/BuiltInStyles.h"
#include "store/DefaultsRecord.h"
#include "store/NewOpen.h"
#include "store/ObjectRecords.h"
#include "store/PageRecords.h"
#include "store/Progress.h"
#include "store/PubContext.h"
#include "store/SaveClose.h"
#include "store/Scopes.h"
#include "store/StoreLists.h"
#include "store/StyleRecord.h"
#include "store/TextSpecSizes.h"
#include "store/services/PluginServices.h"
#include "store/services/ShellServices.h"
#include "store/services/StoryEditorServices.h"
#include "store/services/ToolsServices.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>

namespace {

using Byte = std::uint8_t;

constexpr std::size_t kStoredTitleSize = sizeof(DEFAULTSREC::indexTitle);
constexpr std::size_t kStoredSeparatorSize = sizeof(DEFAULTSREC::indexSeparators[0]);
constexpr std::size_t kWordSize = 32;
constexpr std::size_t kJoinerSize = 8;
constexpr std::size_t kNoteSize = 24;
constexpr std::size_t kTypeStyleBitsAt = offsetof(lc::TypeSpec, styleBits);
constexpr std::uint16_t kNoPageField = 0xFFFF;
constexpr std::uint16_t kHeadingLevelField = 4;
constexpr std::uint16_t kRunInLevelField = 5;
constexpr std::uint16_t kPageLevelField = 6;
// The progress of a section's references runs over these units of its minor step.
constexpr std::int32_t kSectionFirstUnit = 6;
// Pending text is written out once it reaches this length.
constexpr std::size_t kWriterChunk = 16384;
// The alert of a story the loaded-text cursor held that could not be deleted.
constexpr std::int16_t kFreeStoryFailedAlert = 8202;

// The text of a fixed-size field, which need not end in a NUL.
template <std::size_t N>
std::string FieldText(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

// Copies the NUL-terminated `from` into to[0 .. size), cut on a character boundary of the
// current script.
void CopyCut(char* to, std::size_t size, const char* from)
{
    if (size == 0)
        return;
    const std::int16_t script = lc::CurrentScript();
    std::size_t at = 0;
    while (from[at] != '\0') {
        const bool lead = from[at + 1] != '\0' &&
                          lc::IsLeadByteOfScript(script, static_cast<std::uint8_t>(from[at]));
        const std::size_t width = lead ? 2 : 1;
        if (at + width > size - 1)
            break;
        at += width;
    }
    std::memmove(to, from, at);
    to[at] = '\0';
}

// A stored text as the dialogs show it: in caret notation with `shown`, else as it is.
void ShowStoredText(const char* stored, std::size_t storedSize, char* out, std::size_t outSize,
                    std::int16_t shown)
{
    std::string text(stored, strnlen(stored, storedSize));
    CopyCut(out, outSize, text.c_str());
    if (shown)
        lc::IgnoreCode(lc::EncodeCaretCodes(text.c_str(), out, static_cast<std::int32_t>(outSize)),
                       "without the code table the text is shown as it is");
}

void GetString(std::uint32_t id, char* out, std::size_t size)
{
    out[0] = '\0';
    lc::GetResString(0, id, out, static_cast<std::int32_t>(size));
}

void FillSamples(INDEXFORMAT* format)
{
    for (std::uint32_t i = 0; i < 5; ++i)
        GetString(kIndexSampleTopicString + i, format->sampleTopics[i],
                  sizeof format->sampleTopics[i]);
    for (std::uint32_t i = 0; i < 4; ++i)
        GetString(kIndexSamplePageString + i, format->samplePages[i],
                  sizeof format->samplePages[i]);
    GetString(kIndexSeeAlsoString, format->sampleWord, sizeof format->sampleWord);
}

// Whether the story the state names as the index story is still in its stories list.
bool IndexStoryExists()
{
    const DocumentState& pub = CurrentPub();
    const std::int32_t id = pub.settings.indexStoryId;
    if (id == -1 || pub.store == 0)
        return false;
    HSTORELIST stories = 0;
    if (OpenStoreList(pub.store, pub.settings.storyListId, 0, &stories) != lc::kNoErr)
        return false;
    ListCloser closer(stories);
    return FSIndexOfId(stories, id) >= 0;
}

bool HasBookList(const DEFAULTSREC& s)
{
    return s.bookListId != -1 && s.bookListId != 0;
}

// Decodes the caret notation of a text the user typed in place, cut to a stored text of
// `size` bytes.
lc::ErrCode DecodeTyped(char* text, std::size_t shownSize, std::size_t size)
{
    std::string typed(text, strnlen(text, shownSize));
    std::string decoded(size, '\0');
    if (lc::ErrCode err = lc::DecodeCaretCodes(typed.c_str(), decoded.data(),
                                               static_cast<std::int32_t>(size));
        err != lc::kNoErr)
        return err;
    CopyCut(text, shownSize, decoded.c_str());
    return lc::kNoErr;
}

// ---- Writing the story ----------------------------------------------------------------------

// The formats of a named style, copied out of its record.
struct StyleSpecs {
    Byte type[kTypeSpecSize];
    Byte para[kParaSpecSize];
    Byte tab[kTabSpecSize];
    bool found;
};

lc::ErrCode FindStyleSpecs(HSTORELIST styles, std::uint32_t styleString, StyleSpecs* out)
{
    Byte* record = nullptr;
    if (lc::ErrCode err =
            FindOrAddNamedRecord(styles, kGeneratedStyleStrings, styleString, &record);
        err != lc::kNoErr)
        return err;
    std::memcpy(out->type, record + kStyleTypeSpecAt, sizeof out->type);
    std::memcpy(out->para, record + kStyleParaSpecAt, sizeof out->para);
    std::memcpy(out->tab, record + kStyleTabSpecAt, sizeof out->tab);
    out->found = true;
    return FSReleaseElement(styles);
}

// Appends text and markers to the end of the story, joining texts of equal formatting.
class StoryWriter {
public:
    explicit StoryWriter(StoryStorage* storage) : m_storage(storage) {}

    // `text` in `style` with `toggles` flipping bits of its type style (bold 1, italic 2,
    // underline 4).
    lc::ErrCode Text(const StyleSpecs& style, std::uint16_t toggles, const char* text)
    {
        if (!text || text[0] == '\0')
            return lc::kNoErr;
        Byte type[kTypeSpecSize];
        std::memcpy(type, style.type, sizeof type);
        lc::StoreLE16(type + kTypeStyleBitsAt,
                      static_cast<std::uint16_t>(lc::LoadLE16(type + kTypeStyleBitsAt) ^ toggles));
        if (!m_text.empty() &&
            (m_style != &style || std::memcmp(type, m_type, sizeof type) != 0))
            if (lc::ErrCode err = Flush(); err != lc::kNoErr)
                return err;
        m_style = &style;
        std::memcpy(m_type, type, sizeof type);
        m_text += text;
        return m_text.size() >= kWriterChunk ? Flush() : lc::kNoErr;
    }

    // A link marker in `style` (its own formats), with the fields of a generated marker.
    lc::ErrCode Marker(const StyleSpecs& style, std::uint8_t subtype, std::uint16_t page,
                       std::uint16_t level, std::int32_t pub, std::int32_t storyId = 0,
                       std::int32_t markerKey = 0)
    {
        if (lc::ErrCode err = Flush(); err != lc::kNoErr)
            return err;
        return InsertLinkSourceMarker(m_storage, style.type, style.para, style.tab, -2, page, pub,
                                      markerKey, storyId, 0, level, subtype);
    }

    lc::ErrCode Flush()
    {
        for (std::size_t at = 0; at < m_text.size();) {
            const auto count = static_cast<std::uint16_t>(
                std::min<std::size_t>(m_text.size() - at, kMaxInsertCount));
            if (lc::ErrCode err = InsertTextWithRuns(m_storage, -2, count, m_text.data() + at,
                                                     m_type, m_style->para, m_style->tab,
                                                     nullptr, nullptr);
                err != lc::kNoErr)
                return err;
            at += count;
        }
        m_text.clear();
        return lc::kNoErr;
    }

private:
    StoryStorage* m_storage;
    std::string m_text;
    const StyleSpecs* m_style = nullptr;
    Byte m_type[kTypeSpecSize] = {};
};

// The generation context: what the writing of one body reads and keeps (memory only, one
// block of global memory for the length of a body, zero-filled when made).
struct INDEXGEN {
    // Section heading, levels 1-3: found by name, levels 2 and 3 on first use.
    StyleSpecs styles[4];
    HSTORELIST topics;                  // the topic list the work list's items name
    HSTORELIST work;
    HSTORELIST pubs;                    // the INDEXPUB records of a book
    std::int16_t pageNumberStyle;       // of the publication, or of the reference's INDEXPUB
    char prefix[16];
    std::int32_t prefixPub;             // the INDEXPUB the two fields above are from; -1 own
    std::int32_t topicId;               // of the reference being written
    char levels[3][kTopicTextSize];     // the texts of its topic
    std::int16_t lastWasXref;
    std::int16_t lastXrefKind;
    std::int32_t lastTopicId;           // the topic written last, and its texts
    char lastLevels[3][kTopicTextSize];
    char paraMark[2];
    char xrefWords[4][kWordSize];       // strings 10571-10574
    char joiner[kJoinerSize];           // 10575
    char closer[kJoinerSize];           // 10576
    char emptyNote[kNoteSize + 2];      // 10586 and "\r"
    char laterWords[5][kWordSize];      // 10603, 10605, 10607, 10609, 10600
    std::int16_t afterPending;
    char afterWord[kWordSize];
    std::uint32_t groupHandle;
    const std::uint8_t* groupTable;
    // The format of the run, and the state of the entry being written.
    std::int16_t layout;
    std::int16_t headings;
    std::int16_t grouped;
    std::int16_t empty;
    char separators[kIndexSeparatorCount][kStoredSeparatorSize];
    std::int16_t script;
    std::int16_t entryOpen;             // an entry of this section is being written
    std::int16_t topicHasRef;           // the topic of the entry has a reference written
    std::int32_t progressUnits;
};
static_assert(std::is_trivially_copyable_v<INDEXGEN>, "made in zero-filled global memory");

const char* WordText(const INDEXGEN& gen, std::uint32_t stringId)
{
    switch (stringId) {
    case kIndexReferWordString: return gen.laterWords[0];
    case kIndexReferAlsoWordString: return gen.laterWords[1];
    case kIndexPointerWordString: return gen.laterWords[2];
    case kIndexSeeAfterWordString: return gen.laterWords[3];
    case kIndexArrowWordString: return gen.laterWords[4];
    default:
        if (stringId >= kIndexSeeString && stringId < kIndexSeeString + 4)
            return gen.xrefWords[stringId - kIndexSeeString];
        return "";
    }
}

// Strings and words: the Korean script takes its words without leading periods (10600) and
// with a blank before the words placed after their target (10603, 10605, 10609).
void LoadStrings(INDEXGEN* gen)
{
    std::memcpy(gen->paraMark, "\r", 2);
    for (std::uint32_t i = 0; i < 4; ++i)
        GetString(kIndexSeeString + i, gen->xrefWords[i], kWordSize);
    GetString(kIndexLevelJoinerString, gen->joiner, kJoinerSize);
    GetString(kIndexLevelCloserString, gen->closer, kJoinerSize);
    GetString(kIndexEmptySectionString, gen->emptyNote, kNoteSize);
    std::strcat(gen->emptyNote, "\r");
    const std::uint32_t later[5] = {kIndexReferWordString, kIndexReferAlsoWordString,
                                    kIndexPointerWordString, kIndexSeeAfterWordString,
                                    kIndexArrowWordString};
    for (int i = 0; i < 5; ++i)
        GetString(later[i], gen->laterWords[i], kWordSize);
    if (gen->script != lc::kScriptKorean)
        return;
    char* arrow = gen->laterWords[4];
    const std::size_t periods = std::strspn(arrow, ".");
    std::memmove(arrow, arrow + periods, std::strlen(arrow + periods) + 1);
    for (const int i : {0, 1, 3}) {
        char blank[kWordSize + 1] = " ";
        std::strcat(blank, gen->laterWords[i]);
        CopyCut(gen->laterWords[i], kWordSize, blank);
    }
}

std::uint16_t ItemToggles(std::uint16_t flags)
{
    return static_cast<std::uint16_t>(((flags & kItemBold) ? lc::kStyleBold : 0) |
                                      ((flags & kItemItalic) ? lc::kStyleItalic : 0) |
                                      ((flags & kItemUnderline) ? lc::kStyleUnderline : 0));
}

std::int32_t ItemTopic(const INDEXITEM& item)
{
    return (item.flags & kItemXref) ? item.xref.topicId : item.page.topicId;
}

// Writes the sections of the collected work list.
class IndexBody {
public:
    IndexBody(INDEXGEN& gen, HSTORELIST styles, StoryWriter& out, PROGRESSREC* progress)
        : m_gen(gen), m_styles(styles), m_out(out), m_progress(progress)
    {
    }

    lc::ErrCode FindStyles()
    {
        const std::uint32_t level1 =
            m_gen.layout == kIndexRunIn ? kIndexRunInStyleString : kIndexLevel1StyleString;
        if (lc::ErrCode err = FindStyleSpecs(m_styles, kIndexSectionStyleString, &m_gen.styles[0]);
            err != lc::kNoErr)
            return err;
        return FindStyleSpecs(m_styles, level1, &m_gen.styles[1]);
    }

    lc::ErrCode WriteSections()
    {
        std::int16_t topicSections = 0;
        std::int16_t allSections = 0;
        if (lc::ErrCode err = CountIndexSections(&topicSections); err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = CountItemSections(&allSections); err != lc::kNoErr)
            return err;
        std::int16_t group = 0;
        bool groupWrote = false;
        bool headingWritten = false;
        for (std::int16_t section = 1; section <= topicSections; ++section) {
            std::int16_t g = section;
            if (m_gen.grouped) {
                g = m_gen.groupTable[section];
                if (g < 1 || g > allSections)
                    return lc::Fail(lc::kErrRefused);
            }
            if (g != group) {
                if (group != 0 && !groupWrote && m_gen.empty)
                    if (lc::ErrCode err = EmptyGroup(group); err != lc::kNoErr)
                        return err;
                group = g;
                groupWrote = false;
                headingWritten = false;
            }
            std::int32_t first = 0;
            std::int32_t end = 0;
            if (lc::ErrCode err = ItemSectionRange(m_gen.work, section, &first, &end);
                err != lc::kNoErr)
                return err;
            if (first < end) {
                if (!headingWritten) {
                    if (lc::ErrCode err = Heading(group); err != lc::kNoErr)
                        return err;
                    headingWritten = true;
                }
                if (lc::ErrCode err = Items(first, end); err != lc::kNoErr)
                    return err;
                groupWrote = true;
            }
            if (lc::ErrCode err = m_out.Flush(); err != lc::kNoErr)
                return err;
            if (lc::ErrCode err = StepProgressRec(m_progress, 0, 1, 0); err != lc::kNoErr)
                return err;
        }
        if (group != 0 && !groupWrote && m_gen.empty)
            if (lc::ErrCode err = EmptyGroup(group); err != lc::kNoErr)
                return err;
        return m_out.Flush();
    }

private:
    const char* Separator(int n) const { return m_gen.separators[n - 1]; }

    // The style of level `level` (1-3) of the layout.
    lc::ErrCode LevelStyle(int level, const StyleSpecs** out)
    {
        if (m_gen.layout == kIndexRunIn)
            level = 1;
        StyleSpecs& style = m_gen.styles[level];
        if (!style.found) {
            const std::uint32_t id =
                level == 2 ? kIndexLevel2StyleString : kIndexLevel3StyleString;
            if (lc::ErrCode err = FindStyleSpecs(m_styles, id, &style); err != lc::kNoErr)
                return err;
        }
        *out = &style;
        return lc::kNoErr;
    }

    // The heading of section `group`: its marker and name when headings are on, and always
    // its paragraph mark.
    lc::ErrCode Heading(std::int16_t group)
    {
        const StyleSpecs& style = m_gen.styles[0];
        if (m_gen.headings) {
            std::int32_t header = -1;
            std::int32_t count = 0;
            if (lc::ErrCode err = ItemSectionHeader(m_gen.work, group, &header, &count);
                err != lc::kNoErr)
                return err;
            INDEXITEM item{};
            if (lc::ErrCode err = FSReadBytes(m_gen.work, header, 1, &item); err != lc::kNoErr)
                return err;
            char name[kSectionNameSize + 1] = {};
            std::memcpy(name, item.header.name, kSectionNameSize);
            if (lc::ErrCode err = m_out.Marker(style, kMarkerIndexTopic, kNoPageField,
                                               kHeadingLevelField, -1);
                err != lc::kNoErr)
                return err;
            if (lc::ErrCode err = m_out.Text(style, 0, name); err != lc::kNoErr)
                return err;
        }
        return m_out.Text(style, 0, m_gen.paraMark);
    }

    lc::ErrCode EmptyGroup(std::int16_t group)
    {
        if (lc::ErrCode err = Heading(group); err != lc::kNoErr)
            return err;
        return m_out.Text(m_gen.styles[1], lc::kStyleItalic, m_gen.emptyNote);
    }

    lc::ErrCode Items(std::int32_t first, std::int32_t end)
    {
        m_gen.entryOpen = 0;
        m_gen.lastTopicId = -1;
        std::memset(m_gen.lastLevels, 0, sizeof m_gen.lastLevels);
        m_gen.progressUnits = kSectionFirstUnit;
        if (lc::ErrCode err = StepProgressRec(m_progress, 0, 0, m_gen.progressUnits);
            err != lc::kNoErr)
            return err;
        for (std::int32_t i = first; i < end; ++i) {
            INDEXITEM item{};
            if (lc::ErrCode err = FSReadBytes(m_gen.work, i, 1, &item); err != lc::kNoErr)
                return err;
            if ((item.flags & (kItemPageRef | kItemXref)) == 0)
                return lc::Fail(kErrIndexListMalformed);
            if (lc::ErrCode err = Item(item); err != lc::kNoErr)
                return err;
        }
        return m_gen.entryOpen ? CloseEntry() : lc::kNoErr;
    }

    lc::ErrCode Item(const INDEXITEM& item)
    {
        const std::int32_t topicId = ItemTopic(item);
        if (topicId != m_gen.lastTopicId) {
            m_gen.topicId = topicId;
            if (lc::ErrCode err = ReadTopic(m_gen.topics, topicId, m_gen.levels[0],
                                            m_gen.levels[1], m_gen.levels[2], nullptr, nullptr,
                                            nullptr);
                err != lc::kNoErr)
                return err;
            int differs = 0;
            while (differs < 3 &&
                   std::strcmp(m_gen.levels[differs], m_gen.lastLevels[differs]) == 0)
                ++differs;
            // The section's first topic always opens an entry.
            if (differs < 3 || !m_gen.entryOpen)
                if (lc::ErrCode err = NewTopic(item, differs); err != lc::kNoErr)
                    return err;
            m_gen.lastTopicId = topicId;
        }
        return Reference(item);
    }

    // Writes the texts of the item's topic from level `from` (0-based, the first that differs
    // from the topic written last) down to its last level.
    lc::ErrCode NewTopic(const INDEXITEM& item, int from)
    {
        const int levels = m_gen.levels[2][0] ? 3 : m_gen.levels[1][0] ? 2 : 1;
        // A topic with fewer levels than the one before it, all of them equal, writes its
        // last level again rather than nothing.
        from = std::min(from, levels - 1);
        const bool pageRef = (item.flags & kItemPageRef) != 0;
        const std::int32_t pub = pageRef && item.page.bookFlag ? item.page.pubNumber : -1;
        const std::uint16_t lastPage = pageRef ? item.page.firstPage : kNoPageField;
        const bool runIn = m_gen.layout == kIndexRunIn;
        if (runIn) {
            if (lc::ErrCode err = FlushAfterWord(); err != lc::kNoErr)
                return err;
            if (m_gen.entryOpen) {
                const StyleSpecs* style = nullptr;
                if (lc::ErrCode err = LevelStyle(1, &style); err != lc::kNoErr)
                    return err;
                if (lc::ErrCode err = from == 0 ? EndParagraph(*style)
                                                : m_out.Text(*style, 0, Separator(3));
                    err != lc::kNoErr)
                    return err;
            }
        } else if (m_gen.entryOpen) {
            if (lc::ErrCode err = CloseEntry(); err != lc::kNoErr)
                return err;
        }
        for (int level = from; level < levels; ++level) {
            const StyleSpecs* style = nullptr;
            if (lc::ErrCode err = LevelStyle(level + 1, &style); err != lc::kNoErr)
                return err;
            const bool last = level == levels - 1;
            if (runIn && level > from)
                if (lc::ErrCode err = m_out.Text(*style, 0, m_gen.joiner); err != lc::kNoErr)
                    return err;
            const auto field =
                static_cast<std::uint16_t>(runIn ? kRunInLevelField : level + 1);
            if (lc::ErrCode err = m_out.Marker(*style, kMarkerIndexTopic,
                                               last ? lastPage : kNoPageField, field, pub);
                err != lc::kNoErr)
                return err;
            if (lc::ErrCode err = m_out.Text(*style, 0, m_gen.levels[level]); err != lc::kNoErr)
                return err;
            if (!runIn && !last) {
                if (lc::ErrCode err = m_out.Text(*style, 0, m_gen.closer); err != lc::kNoErr)
                    return err;
                if (lc::ErrCode err = m_out.Text(*style, 0, m_gen.paraMark); err != lc::kNoErr)
                    return err;
            }
            m_current = style;
        }
        std::memcpy(m_gen.lastLevels, m_gen.levels, sizeof m_gen.levels);
        m_gen.entryOpen = 1;
        m_gen.topicHasRef = 0;
        m_gen.lastWasXref = 0;
        return lc::kNoErr;
    }

    lc::ErrCode EndParagraph(const StyleSpecs& style)
    {
        if (lc::ErrCode err = m_out.Text(style, 0, Separator(6)); err != lc::kNoErr)
            return err;
        return m_out.Text(style, 0, m_gen.paraMark);
    }

    // The word due after the last cross-reference, in italic.
    lc::ErrCode FlushAfterWord()
    {
        if (!m_gen.afterPending)
            return lc::kNoErr;
        m_gen.afterPending = 0;
        return m_out.Text(*m_current, lc::kStyleItalic, m_gen.afterWord);
    }

    lc::ErrCode CloseEntry()
    {
        if (lc::ErrCode err = FlushAfterWord(); err != lc::kNoErr)
            return err;
        m_gen.entryOpen = 0;
        return EndParagraph(*m_current);
    }

    // The numbering style and prefix of a page reference: its publication's in a book.
    lc::ErrCode NumberingOf(const INDEXITEM& item)
    {
        const std::int32_t pub =
            item.page.bookFlag && m_gen.pubs != 0 &&
                    item.page.pubNumber < FSGetListElementCount(m_gen.pubs)
                ? item.page.pubNumber
                : -1;
        if (pub == m_gen.prefixPub)
            return lc::kNoErr;
        if (pub == -1) {
            const DEFAULTSREC& s = CurrentPub().settings;
            m_gen.pageNumberStyle = static_cast<std::int16_t>(s.pageNumberStyle);
            CopyCut(m_gen.prefix, sizeof m_gen.prefix,
                    FieldText(s.setupText).c_str());
        } else {
            INDEXPUB record{};
            if (lc::ErrCode err = FSReadBytes(m_gen.pubs, pub, 1, &record); err != lc::kNoErr)
                return err;
            m_gen.pageNumberStyle = record.pageNumberStyle;
            CopyCut(m_gen.prefix, sizeof m_gen.prefix,
                    FieldText(record.prefix).c_str());
        }
        m_gen.prefixPub = pub;
        return lc::kNoErr;
    }

    std::string PageText(std::uint16_t page) const
    {
        char text[sizeof m_gen.prefix + 2 * lc::kPageNumberTextSize] = {};
        lc::FormatPageNumber(page, m_gen.pageNumberStyle, m_gen.prefix, text,
                             static_cast<std::int32_t>(sizeof text), false);
        return text;
    }

    lc::ErrCode PageReference(const INDEXITEM& item)
    {
        if (ItemKind(item) == kRefNoPageNumber)
            return lc::kNoErr;
        if (lc::ErrCode err = NumberingOf(item); err != lc::kNoErr)
            return err;
        const StyleSpecs& style = *m_current;
        if (lc::ErrCode err = m_out.Text(style, 0, Separator(m_gen.topicHasRef ? 2 : 1));
            err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = m_out.Marker(style, kMarkerIndexPage, item.page.firstPage,
                                           kPageLevelField,
                                           item.page.bookFlag ? item.page.pubNumber : -1,
                                           item.page.storyId, item.page.markerKey);
            err != lc::kNoErr)
            return err;
        std::string text = PageText(item.page.firstPage);
        if (item.page.lastPage != item.page.firstPage)
            text += Separator(4) + PageText(item.page.lastPage);
        if (lc::ErrCode err = m_out.Text(style, ItemToggles(item.flags), text.c_str());
            err != lc::kNoErr)
            return err;
        m_gen.topicHasRef = 1;
        m_gen.lastWasXref = 0;
        return lc::kNoErr;
    }

    lc::ErrCode CrossReference(const INDEXITEM& item)
    {
        const StyleSpecs& style = *m_current;
        const auto kind = static_cast<std::int16_t>(item.xref.kind);
        if (m_gen.lastWasXref && m_gen.lastXrefKind == kind) {
            if (lc::ErrCode err = m_out.Text(style, 0, Separator(3)); err != lc::kNoErr)
                return err;
        } else {
            // The word of an earlier group that follows its targets ends that group.
            if (lc::ErrCode err = FlushAfterWord(); err != lc::kNoErr)
                return err;
            if (lc::ErrCode err = m_out.Text(style, 0, Separator(5)); err != lc::kNoErr)
                return err;
            const IndexXrefWord word = GetIndexXrefWord(kind, m_gen.script, m_gen.topicHasRef != 0);
            const char* text = WordText(m_gen, word.stringId);
            if (word.after) {
                CopyCut(m_gen.afterWord, sizeof m_gen.afterWord, text);
                m_gen.afterPending = m_gen.afterWord[0] != '\0';
            } else if (lc::ErrCode err = m_out.Text(style, lc::kStyleItalic, text);
                       err != lc::kNoErr) {
                return err;
            }
        }
        char l1[kTopicTextSize], l2[kTopicTextSize], l3[kTopicTextSize];
        if (lc::ErrCode err = ReadTopic(m_gen.topics, item.xref.targetId, l1, l2, l3, nullptr,
                                        nullptr, nullptr);
            err != lc::kNoErr)
            return err;
        std::string target = l1;
        for (const char* level : {l2, l3})
            if (level[0] != '\0')
                target += std::string(m_gen.joiner) + level;
        if (lc::ErrCode err = m_out.Text(style, ItemToggles(item.flags), target.c_str());
            err != lc::kNoErr)
            return err;
        m_gen.topicHasRef = 1;
        m_gen.lastWasXref = 1;
        m_gen.lastXrefKind = kind;
        return lc::kNoErr;
    }

    lc::ErrCode Reference(const INDEXITEM& item)
    {
        if (lc::ErrCode err = (item.flags & kItemXref) ? CrossReference(item) : PageReference(item);
            err != lc::kNoErr)
            return err;
        if (m_gen.progressUnits >= kProgressMinorUnits)
            return lc::kNoErr;
        ++m_gen.progressUnits;
        return StepProgressRec(m_progress, 0, 0, m_gen.progressUnits);
    }

    INDEXGEN& m_gen;
    HSTORELIST m_styles;
    StoryWriter& m_out;
    PROGRESSREC* m_progress;
    const StyleSpecs* m_current = nullptr;   // the style of the text being written
};

// The block that holds the context, released whatever happens.
class ContextBlock {
public:
    ~ContextBlock()
    {
        if (m_handle == 0)
            return;
        lc::IgnoreCode(VMUnlockHandle(m_handle), "locked by Make");
        lc::IgnoreCode(VMDisposeHandle(m_handle), "the context is not kept");
    }
    lc::ErrCode Make(INDEXGEN** gen)
    {
        if (lc::ErrCode err = VMNewHandle(sizeof(INDEXGEN), &m_handle); err != lc::kNoErr)
            return err;
        void* bytes = nullptr;
        if (lc::ErrCode err = VMLockHandle(m_handle, &bytes); err != lc::kNoErr) {
            lc::IgnoreCode(VMDisposeHandle(m_handle), "never used");
            m_handle = 0;
            return err;
        }
        *gen = static_cast<INDEXGEN*>(bytes);
        return lc::kNoErr;
    }

private:
    HGLOBAL m_handle = 0;
};

// Everything the body opens, released in reverse order.
struct BodyResources {
    INDEXCOLLECT collect{};
    bool collected = false;
    HSTORELIST ownTopics = 0;
    std::uint32_t groupHandle = 0;
    ~BodyResources()
    {
        if (groupHandle != 0)
            lc::IgnoreCode(lc::FreeResData(groupHandle), "always succeeds");
        lc::IgnoreCode(CloseStoreList(&ownTopics), "read only");
        if (collected)
            CloseCollectLists(&collect);
    }
};

lc::ErrCode Step(PROGRESSREC* progress)
{
    return StepProgressRec(progress, 0, 1, 0);
}

// A loaded-text cursor that still holds the index story of the last run lets it go: a story
// never placed is deleted, and the tool becomes the pointer.
lc::ErrCode DropPendingIndexStory(std::int16_t* toolState, const ToolsServices& tools,
                                  const ShellServices& shell)
{
    const std::int32_t pending = CurrentPub().flow.pendingStoryId;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    bool placed = true;
    HSTORELIST stories = 0;
    if (lc::ErrCode err = OpenStoreList(ctx.store, ctx.storyListId, 0, &stories); err != lc::kNoErr)
        return err;
    {
        ListCloser closer(stories);
        const std::int32_t at = FSIndexOfId(stories, pending);
        StoryRecord record{};
        if (at >= 0)
            if (lc::ErrCode err = FSReadBytes(stories, at, 1, &record); err != lc::kNoErr)
                return err;
        placed = at < 0 || (record.flags & kStoryPlaced) != 0;
    }
    if (!placed)
        if (lc::ErrCode err = DeleteStory(&ctx, pending); err != lc::kNoErr) {
            shell.errorAlertWithReason(kFreeStoryFailedAlert, static_cast<std::int16_t>(err));
            return err;
        }
    CurrentPubChange()->flow.pendingStoryId = -1;
    tools.setToolState(kToolStatePubOpen);
    *toolState = kToolStatePubOpen;
    return lc::kNoErr;
}

}  // namespace

// ---- Cross-reference words ------------------------------------------------------------------

IndexXrefWord GetIndexXrefWord(std::int16_t kind, std::int16_t script, bool sameTopicBefore)
{
    const bool chinese =
        script == lc::kScriptTraditionalChinese || script == lc::kScriptSimplifiedChinese;
    const bool korean = script == lc::kScriptKorean;
    switch (kind) {
    case 8:
        return {sameTopicBefore ? kIndexSeeAlsoString : kIndexSeeString, false};
    case 9:
    case 10:
    case 11:
    case 12:
        return {kIndexSeeString + static_cast<std::uint32_t>(kind - 9), false};
    case 13:
        if (chinese || korean)
            return {kIndexArrowWordString, !chinese};
        return {sameTopicBefore ? kIndexReferAlsoWordString : kIndexReferWordString, true};
    case 14:
        return {kIndexReferWordString, !chinese};
    case 15:
        return {kIndexReferAlsoWordString, !chinese};
    case 16:
        return {kIndexPointerWordString, false};
    case 17:
        return {kIndexSeeAfterWordString, korean};
    default:
        return {0, false};
    }
}

// ---- Options --------------------------------------------------------------------------------

void GetIndexPreviewLines(const INDEXFORMAT& format, char lines[3][kIndexPreviewSize])
{
    static constexpr const char* kLines[2][3] = {
        {"T1 S1 P1 S4 P4 S6", "T2 S1 P1 S2 P3 S5 W T5 S6", "T3 S1 P2 S4 P4 S6"},
        {"T1 S1 P1 S4 P4 S3 T2 S1 P1 S2 P3 S5", "W T5 S3 T3 S1 P2 S4 P4 S3",
         "T4 S1 P1 S2 P3 S4 P4 S6"},
    };
    char separators[kIndexSeparatorCount][kStoredSeparatorSize] = {};
    for (int n = 0; n < kIndexSeparatorCount; ++n) {
        const std::string shown = FieldText(format.separators[n]);
        constexpr auto kSize = static_cast<std::int32_t>(kStoredSeparatorSize);
        if (lc::DecodeCaretCodesIndex(shown.c_str(), separators[n], kSize) != lc::kNoErr)
            separators[n][0] = '\0';
    }
    const int layout = format.layout == kIndexRunIn ? 1 : 0;
    for (int line = 0; line < 3; ++line) {
        std::string text;
        for (const char* token = kLines[layout][line]; *token != '\0';) {
            const char kind = token[0];
            const int n = token[1] >= '1' && token[1] <= '9' ? token[1] - '1' : 0;
            if (kind == 'T')
                text += FieldText(format.sampleTopics[n]);
            else if (kind == 'P')
                text += FieldText(format.samplePages[n]);
            else if (kind == 'W')
                text += FieldText(format.sampleWord);
            else
                text += separators[n];
            token += kind == 'W' ? 1 : 2;
            while (*token == ' ')
                ++token;
        }
        CopyCut(lines[line], kIndexPreviewSize, text.c_str());
    }
}

lc::ErrCode GetIndexOptions(std::int16_t shown, INDEXOPTIONS* options)
{
    if (!options || CurrentPub().store == 0)
        return lc::Fail(lc::kErrRefused);
    const DEFAULTSREC& s = CurrentPub().settings;
    *options = INDEXOPTIONS{};
    options->hasIndex = IndexStoryExists() ? 1 : 0;
    options->hasBook = HasBookList(s) ? 1 : 0;
    options->replace = s.indexOption1330 != 0;
    options->includeBook = s.indexOption1332 != 0;
    options->removeUnreferenced = s.indexOption2228 == 0;
    options->optionD = (s.options1422 & kIndexOptionDBit) != 0;
    ShowStoredText(s.indexTitle, kStoredTitleSize, options->title, sizeof options->title, shown);
    INDEXFORMAT& f = options->format;
    f.layout = s.indexOption1370 == kIndexRunIn ? kIndexRunIn : kIndexNested;
    f.sectionHeadings = s.indexOption1334 != 0;
    f.groupSections = s.indexOption1336 != 0;
    f.emptySections = s.indexOption2226 != 0;
    for (int n = 0; n < kIndexSeparatorCount; ++n)
        ShowStoredText(s.indexSeparators[n], kStoredSeparatorSize, f.separators[n],
                       sizeof f.separators[n], shown);
    FillSamples(&f);
    return lc::kNoErr;
}

void PutIndexOptions(const INDEXOPTIONS& options)
{
    CurrentPubChange change;
    DEFAULTSREC& s = change->settings;
    s.indexOption1330 = options.replace ? 1 : 0;
    s.indexOption1332 = options.includeBook ? 1 : 0;
    s.indexOption2228 = options.removeUnreferenced ? 0 : 1;
    s.options1422 = static_cast<std::uint16_t>(options.optionD ? s.options1422 | kIndexOptionDBit
                                                               : s.options1422 & ~kIndexOptionDBit);
    std::memset(s.indexTitle, 0, kStoredTitleSize);
    CopyCut(s.indexTitle, kStoredTitleSize,
            FieldText(options.title).c_str());
    const INDEXFORMAT& f = options.format;
    s.indexOption1370 =
        static_cast<std::uint16_t>(f.layout == kIndexRunIn ? kIndexRunIn : kIndexNested);
    s.indexOption1334 = f.sectionHeadings ? 1 : 0;
    s.indexOption1336 = f.groupSections ? 1 : 0;
    s.indexOption2226 = f.emptySections ? 1 : 0;
    for (int n = 0; n < kIndexSeparatorCount; ++n) {
        std::memset(s.indexSeparators[n], 0, kStoredSeparatorSize);
        CopyCut(s.indexSeparators[n], kStoredSeparatorSize,
                FieldText(f.separators[n]).c_str());
    }
}

lc::ErrCode RunIndexOptions(const INDEXOPTIONS* script, std::int16_t interactive,
                            INDEXOPTIONS* out)
{
    if (!out)
        return lc::Fail(lc::kErrRefused);
    const ShellServices* shell = nullptr;
    if (lc::ErrCode err = GetServices(&shell); err != lc::kNoErr)
        return err;
    INDEXOPTIONS options{};
    if (script) {
        options = *script;
        options.hasIndex = 1;
        options.hasBook = 1;
        FillSamples(&options.format);
    } else if (lc::ErrCode err = GetIndexOptions(interactive, &options); err != lc::kNoErr) {
        return err;
    }
    if (interactive) {
        options.rebuildTopics = 0;
        if (shell->runIndexOptionsDialog(&options) != 1)
            return kErrUserCancelled;
        if (!script) {
            if (!IndexStoryExists())
                options.replace = 0;
            if (!HasBookList(CurrentPub().settings))
                options.includeBook = 0;
            if (lc::ErrCode err = DecodeTyped(options.title, sizeof options.title,
                                              kStoredTitleSize);
                err != lc::kNoErr)
                return err;
            for (auto& separator : options.format.separators)
                if (lc::ErrCode err =
                        DecodeTyped(separator, sizeof separator, kStoredSeparatorSize);
                    err != lc::kNoErr)
                    return err;
        }
    }
    PutIndexOptions(options);
    // The texts as they were stored, cut to their sizes.
    const DEFAULTSREC& s = CurrentPub().settings;
    ShowStoredText(s.indexTitle, kStoredTitleSize, options.title, sizeof options.title, 0);
    for (int n = 0; n < kIndexSeparatorCount; ++n)
        ShowStoredText(s.indexSeparators[n], kStoredSeparatorSize, options.format.separators[n],
                       sizeof options.format.separators[n], 0);
    *out = options;
    return lc::kNoErr;
}

lc::ErrCode CountIndexSteps(std::int16_t book, std::int16_t replace, std::int32_t* major,
                            std::int32_t* minor)
{
    if (!major || !minor)
        return lc::Fail(lc::kErrRefused);
    *major = 1;
    *minor = 0;
    const DocumentState& pub = CurrentPub();
    if (book && HasBookList(pub.settings)) {
        std::int16_t count = 0;
        if (lc::ErrCode err = VerifyBookList(pub.store, pub.settings.bookListId, &count, 0);
            err != lc::kNoErr)
            return err == kErrBookCancelled ? kErrUserCancelled : err;
        *major = std::max<std::int32_t>(count, 1);
    }
    std::int16_t sections = 0;
    if (lc::ErrCode err = CountIndexSections(&sections); err != lc::kNoErr)
        return err;
    *minor = (replace ? 11 : 10) + sections;
    return lc::kNoErr;
}

// ---- The body -------------------------------------------------------------------------------

lc::ErrCode BuildIndexBody(GENSTORY* builder, PROGRESSREC* progress, const INDEXOPTIONS& options)
{
    if (!builder || !builder->storage || builder->styles == 0)
        return lc::Fail(lc::kErrRefused);
    ContextBlock block;
    INDEXGEN* gen = nullptr;
    if (lc::ErrCode err = block.Make(&gen); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = Step(progress); err != lc::kNoErr)
        return err;

    BodyResources held;
    if (lc::ErrCode err = InitIndexCollect(options.removeUnreferenced ? 1 : 0,
                                           options.includeBook ? 1 : 0, 0, 0, &held.collect);
        err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = CollectIndex(progress, &held.collect); err != lc::kNoErr)
        return err;
    held.collected = true;
    if (lc::ErrCode err = Step(progress); err != lc::kNoErr)
        return err;

    for (StyleSpecs& style : gen->styles)
        style.found = false;
    gen->work = held.collect.workList;
    gen->pubs = held.collect.pubList;
    gen->topics = held.collect.mergedTopics;
    const DEFAULTSREC& s = CurrentPub().settings;
    if (gen->topics == 0 && s.indexTopicListId != -1) {
        if (lc::ErrCode err = OpenStoreList(CurrentPub().store, s.indexTopicListId, 0,
                                            &held.ownTopics);
            err != lc::kNoErr)
            return err;
        gen->topics = held.ownTopics;
    }
    gen->prefixPub = -2;   // nothing read yet
    gen->lastTopicId = -1;
    gen->script = lc::CurrentScript();
    LoadStrings(gen);
    gen->layout = options.format.layout == kIndexRunIn ? kIndexRunIn : kIndexNested;
    gen->headings = options.format.sectionHeadings ? 1 : 0;
    gen->grouped = options.format.groupSections ? 1 : 0;
    gen->empty = options.format.emptySections ? 1 : 0;
    for (int n = 0; n < kIndexSeparatorCount; ++n)
        CopyCut(gen->separators[n], kStoredSeparatorSize,
                FieldText(options.format.separators[n]).c_str());
    if (gen->grouped) {
        std::int16_t sections = 0;
        if (lc::ErrCode err = CountIndexSections(&sections); err != lc::kNoErr)
            return err;
        const void* table = nullptr;
        if (lc::ErrCode err =
                lc::LoadResData(kSectionTableType, kIndexGroupTable, &held.groupHandle, &table);
            err != lc::kNoErr)
            return err;
        if (lc::GetResDataSize(kSectionTableType, kIndexGroupTable) <=
            static_cast<DWORD>(sections))
            return lc::Fail(lc::kErrRefused);
        gen->groupHandle = held.groupHandle;
        gen->groupTable = static_cast<const std::uint8_t*>(table);
    }
    if (lc::ErrCode err = Step(progress); err != lc::kNoErr)
        return err;

    StoryWriter writer(builder->storage);
    IndexBody body(*gen, builder->styles, writer, progress);
    if (lc::ErrCode err = body.FindStyles(); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = Step(progress); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = body.WriteSections(); err != lc::kNoErr)
        return err;
    return Step(progress);
}

// ---- The command ----------------------------------------------------------------------------

lc::ErrCode CreateIndexCommand(std::int16_t* toolState, const INDEXOPTIONS* script)
{
    if (!toolState || CurrentPub().store == 0)
        return lc::Fail(lc::kErrRefused);
    const ToolsServices* tools = nullptr;
    const ShellServices* shell = nullptr;
    const StoryEditorServices* editor = nullptr;
    const PluginServices* plugins = nullptr;
    if (lc::ErrCode err = GetServices(&tools, &shell, &editor, &plugins); err != lc::kNoErr)
        return err;

    const std::int32_t indexStory = CurrentPub().settings.indexStoryId;
    if ((*toolState == kToolLoadingText1 || *toolState == kToolLoadingText2) &&
        indexStory != -1 && CurrentPub().flow.pendingStoryId == indexStory &&
        !editor->isStoryEditorActive())
        if (lc::ErrCode err = DropPendingIndexStory(toolState, *tools, *shell); err != lc::kNoErr)
            return err;

    INDEXOPTIONS options{};
    if (lc::ErrCode err = RunIndexOptions(script, script ? 0 : 1, &options); err != lc::kNoErr) {
        if (err != kErrUserCancelled)
            shell->errorAlertWithReason(kIndexFailedAlert, static_cast<std::int16_t>(err));
        return err;
    }
    if (options.rebuildTopics)
        if (lc::ErrCode err = RenumberTopicList(); err != lc::kNoErr) {
            shell->errorAlertWithReason(kAlertRenumberTopics, static_cast<std::int16_t>(err));
            lc::IgnoreCode(ReopenPubStore(toolState), "a failed reopen alerts by itself");
            return err;
        }

    std::int32_t major = 1;
    std::int32_t minor = 0;
    if (lc::ErrCode err = CountIndexSteps(options.includeBook, options.replace, &major, &minor);
        err != lc::kNoErr) {
        if (err != kErrUserCancelled)
            shell->errorAlertWithReason(kIndexFailedAlert, static_cast<std::int16_t>(err));
        return err;
    }
    GENSTORY builder;
    PROGRESSREC progress;
    plugins->suspendScriptRecording();
    lc::ErrCode err =
        StartGeneratedStory(&builder, &progress, toolState, major, minor, kIndexProgressString);
    plugins->resumeScriptRecording();
    if (err == lc::kNoErr)
        err = BeginGeneratedStory(&builder, &progress, kIndexTitleStyleString, options.title);
    if (err == lc::kNoErr)
        err = BuildIndexBody(&builder, &progress, options);
    if (err == lc::kNoErr) {
        const DEFAULTSREC& s = CurrentPub().settings;
        err = FinishGeneratedStory(&builder, &progress, toolState, options.replace, s.pageListId,
                                   s.masterListId, s.options1264, kIndexFinishString,
                                   GeneratedStorySlot::Index);
    }
    if (err != lc::kNoErr)
        return AbortGeneratedStory(&builder, &progress, toolState, err, kIndexFailedAlert);
    // FIXME: the hyperlinks palette is to be switched off around the run and plug-in event 33
    // sent after it once the hyperlinks and plug-in folders offer services for them.
    return lc::kNoErr;
}
