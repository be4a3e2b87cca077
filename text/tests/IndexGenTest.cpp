// Index generation on publication files: the nested and run-in index of a publication and of a
// three-file book dumped as text and compared with what the layout rules make of the entries;
// section headings, groups and empty sections; the options in the publication state and
// through the options dialog; the cross-reference words by script; the format preview; and a
// run that fails at any step leaving the publication as it was committed.
#include "text/IndexGen.h"

#include "text/BookList.h"
#include "text/GenStory.h"
#include "text/IndexRefs.h"
#include "text/IndexTopics.h"
#include "text/OpenStoryList.h"
#include "text/Paragraphs.h"
#include "text/Story.h"
#include "text/StoryEdit.h"
#include "text/TextServices.h"
#include "text/TextSpecs.h"
#include "text/tests/BookFixture.h"
#include "text/tests/GenStoryDoubles.h"

#include "foundation/PageNumbers.h"
#include "foundation/ResourceStrings.h"
#include "foundation/Scripts.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/ByteOrder.h"
#include "platform/base/CodePage.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/memory/FileSpecOps.h"
#include "platform/memory/Memory.h"
#include "platform/resources/Resources.h"
#include "platform/store/Store.h"
#include "store/BookNumbering.h"
#include "store/BuiltInStyles.h"
#include "store/DefaultsRecord.h"
#include "store/NeutralServices.h"
#include "store/NewOpen.h"
#include "store/ObjectRecords.h"
#include "store/OpenPubList.h"
#include "store/PageRecords.h"
#include "store/PageSwitching.h"
#include "store/Progress.h"
#include "store/PubContext.h"
#include "store/SaveClose.h"
#include "store/StoreLists.h"
#include "store/StyleRecord.h"
#include "store/services/ShellServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Byte = std::uint8_t;

std::vector<std::pair<std::int16_t, std::int16_t>>* g_alerts = nullptr;
std::function<std::int16_t(INDEXOPTIONS*)> g_dialog;

std::string ToCodePage(const std::string& utf8)
{
    std::string out;
    EXPECT_EQ(lc::Utf8ToCodePage(utf8, 949, &out), lc::kNoErr);
    return out;
}
std::string ToUtf8(const std::string& bytes)
{
    std::string out;
    EXPECT_EQ(lc::CodePageToUtf8(bytes, 949, &out), lc::kNoErr);
    return out;
}
// Program string `id`, in UTF-8.
std::string Res(std::uint32_t id)
{
    char text[256] = {};
    lc::GetResString(0, id, text, sizeof text);
    return ToUtf8(text);
}

void RegisterGeneratorServices()
{
    ASSERT_EQ(RegisterTextServices(), lc::kNoErr);
    ASSERT_EQ(RegisterServices(genstorytest::ComposeWithStyles()), lc::kNoErr);
    ASSERT_EQ(RegisterServices(NeutralTools()), lc::kNoErr);
    NeutralToolState() = kToolStatePubOpen;
    ShellServices shell = servicetest::QuietShell();
    shell.errorAlertWithReason = [](std::int16_t alert, std::int16_t reason) {
        if (g_alerts)
            g_alerts->emplace_back(alert, reason);
    };
    shell.runIndexOptionsDialog = [](void* options) {
        return g_dialog ? g_dialog(static_cast<INDEXOPTIONS*>(options)) : std::int16_t{0};
    };
    ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
    ASSERT_EQ(RegisterServices(NeutralStoryEditor()), lc::kNoErr);
}

// ---- Building the entries -----------------------------------------------------------------------

INDEXMARKER Marker(std::int32_t topic, std::int16_t kind = kRefCurrentPage, std::uint8_t paras = 1,
                   std::uint16_t styleBits = 0)
{
    INDEXMARKER m{};
    m.kind = kMarkerKindPresent;
    m.subtype = kMarkerIndexRef;
    m.paraCount = paras;
    m.flags = styleBits;
    m.topicId = topic;
    m.styleKey = -1;
    EXPECT_TRUE(SetMarkerKind(&m, kind));
    return m;
}

// A placed story of the current publication: the text of page i in one text block on page i,
// each '#' standing for the next marker.
void MakePagedStory(const std::vector<std::string>& pages, const std::vector<INDEXMARKER>& markers,
                    const std::vector<std::int32_t>& pageIds)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    StoryStorage* story = nullptr;
    ASSERT_EQ(CreateStory(&ctx, &story), lc::kNoErr);
    std::size_t next = 0;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        for (const char c : pages[p]) {
            if (c == '#') {
                ASSERT_LT(next, markers.size());
                ASSERT_EQ(InsertIndexMarker(story, -2, &markers[next++], nullptr, nullptr, nullptr),
                          lc::kNoErr);
            } else {
                ASSERT_EQ(InsertStoryText(story, -2, 1, &c, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr),
                          lc::kNoErr);
            }
        }
        BlockEntry entry{};
        entry.charCount = static_cast<std::uint16_t>(pages[p].size());
        entry.pageId = pageIds[p];
        ASSERT_EQ(FSInsertBytes(story->lists[kSlotBlocks], -2, 1, 0, &entry), lc::kNoErr);
    }
    EXPECT_EQ(next, markers.size());
    ASSERT_EQ(SetStoryStateBits(story, 1, 0, 0), lc::kNoErr);
    ASSERT_EQ(CloseStoryStorage(story), lc::kNoErr);
}

// The topic and cross-reference lists of the current publication, named by its state.
struct IndexLists {
    HSTORELIST topics = 0;
    HSTORELIST xrefs = 0;
    IndexLists()
    {
        std::int16_t topicId = CurrentPub().settings.indexTopicListId;
        std::int16_t xrefId = CurrentPub().settings.indexXrefListId;
        EXPECT_EQ(OpenTopicList(CurrentPub().store, &topicId, &topics), lc::kNoErr);
        EXPECT_EQ(OpenXrefList(CurrentPub().store, &xrefId, &xrefs), lc::kNoErr);
        CurrentPubChange change;
        change->settings.indexTopicListId = topicId;
        change->settings.indexXrefListId = xrefId;
    }
    ~IndexLists()
    {
        EXPECT_EQ(CloseStoreList(&topics), lc::kNoErr);
        EXPECT_EQ(CloseStoreList(&xrefs), lc::kNoErr);
    }
    // Levels as "a/b/c" in UTF-8; `sort` the level-1 sort string.
    std::int32_t Topic(const std::string& path, const std::string& sort = "")
    {
        std::string level[3];
        std::size_t at = 0;
        for (int l = 0; l < 3 && at <= path.size(); ++l) {
            const std::size_t slash = std::min(path.find('/', at), path.size());
            level[l] = ToCodePage(path.substr(at, slash - at));
            at = slash + 1;
        }
        for (std::string& text : level)
            text.resize(kTopicTextSize);
        std::string sort1 = sort;
        sort1.resize(kTopicTextSize);
        std::int32_t id = -1;
        EXPECT_EQ(AddTopic(topics, level[0].data(), level[1].data(), level[2].data(), sort1.data(),
                           nullptr, nullptr, nullptr, &id),
                  lc::kNoErr)
            << path;
        return id;
    }
    void Xref(std::int32_t from, std::int32_t to, std::int16_t kind, std::int16_t bold = 0)
    {
        EXPECT_EQ(AddXref(xrefs, from, to, bold, 0, 0, kind, nullptr), lc::kNoErr);
    }
};

// ---- Reading the index story --------------------------------------------------------------------

// The story's paragraphs as "<style name>|<text>" in UTF-8: the marker character as '#', text
// whose type style differs from its paragraph style's in bold as *...* and in italic as _..._.
std::vector<std::string> DumpStory(std::int32_t storyId)
{
    std::vector<std::string> lines;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    StoryStorage* story = nullptr;
    if (OpenStoryStorage(&ctx, storyId, 0, &story) != lc::kNoErr)
        return {"(no story)"};
    HSTORELIST styles = 0;
    EXPECT_EQ(OpenStoreList(ctx.store, ctx.styleListId, 0, &styles), lc::kNoErr);
    const std::uint32_t total = StoryCharCount(story);
    std::string text(total, '\0');
    EXPECT_EQ(FSReadBytes(story->lists[kSlotChars], 0, total, text.data()), lc::kNoErr);
    std::string line;
    std::string styleName;
    std::uint16_t styleBits = 0;
    std::uint16_t shown = 0;
    bool started = false;
    const auto close = [&] {
        if (shown & lc::kStyleItalic)
            line += '_';
        if (shown & lc::kStyleBold)
            line += '*';
        shown = 0;
    };
    for (std::uint32_t pos = 0; pos < total;) {
        StoryRunRecords records{};
        std::uint32_t length = 0;
        if (GetRunSpecsAt(story, static_cast<std::int32_t>(pos), total - pos, &records, &length) !=
                lc::kNoErr ||
            length == 0)
            break;
        if (!started) {
            const auto key = static_cast<std::int32_t>(
                lc::LoadLE32(records.paraSpec + offsetof(lc::ParaSpec, styleKey)));
            const std::int32_t at = FSIndexOfId(styles, key);
            const Byte* r = at >= 0 ? FSLockElement(styles, at, 0) : nullptr;
            styleName = r ? reinterpret_cast<const char*>(r + kStyleNameAt) : "?";
            styleBits =
                r ? lc::LoadLE16(r + kStyleTypeSpecAt + offsetof(lc::TypeSpec, styleBits)) : 0;
            if (r)
                lc::IgnoreCode(FSReleaseElement(styles), "read");
            started = true;
        }
        const auto toggles = static_cast<std::uint16_t>(
            (lc::LoadLE16(records.typeSpec + offsetof(lc::TypeSpec, styleBits)) ^ styleBits) &
            (lc::kStyleBold | lc::kStyleItalic));
        for (std::uint32_t i = pos; i < pos + length; ++i) {
            const char c = text[i];
            if (c == '\r') {
                close();
                lines.push_back(ToUtf8(styleName) + "|" + ToUtf8(line));
                line.clear();
                continue;
            }
            if (toggles != shown) {
                close();
                if (toggles & lc::kStyleBold)
                    line += '*';
                if (toggles & lc::kStyleItalic)
                    line += '_';
                shown = toggles;
            }
            line += c == static_cast<char>(kMarkerChar) ? '#' : c;
        }
        pos += length;
        if (text[pos - 1] == '\r')
            started = false;
    }
    if (!line.empty())
        lines.push_back(ToUtf8(styleName) + "|" + ToUtf8(line) + " (no paragraph mark)");
    EXPECT_EQ(CloseStoreList(&styles), lc::kNoErr);
    EXPECT_EQ(CloseStoryStorage(story), lc::kNoErr);
    return lines;
}

// ---- What the rules make ------------------------------------------------------------------------

// The paragraphs of an index story, written as the layout rules say: built by the test from the
// separators, the program's words and the section names, never from the generator's output.
class Expected {
public:
    Expected(std::vector<std::string> separators, std::int16_t layout)
        : m_separators(std::move(separators)), m_layout(layout)
    {
    }
    std::string S(int n) const { return m_separators[static_cast<std::size_t>(n - 1)]; }
    static std::string Page(const std::string& first, const std::string& sep4 = "",
                            const std::string& last = "")
    {
        return "#" + first + (last.empty() ? "" : sep4 + last);
    }
    static std::string Italic(const std::string& text) { return "_" + text + "_"; }
    static std::string Bold(const std::string& text) { return "*" + text + "*"; }

    void Title(const std::string& title) { Add(kIndexTitleStyleString, "#" + title); }
    void Heading(const std::string& name, bool shown = true)
    {
        Add(kIndexSectionStyleString, shown ? "#" + name : "");
    }
    void Empty() { Add(Level1(), Italic(Res(kIndexEmptySectionString))); }
    // A nested entry: the levels from `first` (1-based) written, then the references.
    void Nested(const std::vector<std::string>& levels, int first, const std::string& refs)
    {
        for (int l = first; l <= static_cast<int>(levels.size()); ++l) {
            const std::uint32_t style = l == 1   ? kIndexLevel1StyleString
                                        : l == 2 ? kIndexLevel2StyleString
                                                 : kIndexLevel3StyleString;
            const bool last = l == static_cast<int>(levels.size());
            Add(style, "#" + levels[static_cast<std::size_t>(l - 1)] +
                           (last ? refs + S(6) : Res(kIndexLevelCloserString)));
        }
    }
    // A run-in paragraph.
    void RunIn(const std::string& text) { Add(kIndexRunInStyleString, text + S(6)); }
    std::string Joiner() const { return Res(kIndexLevelJoinerString); }
    std::uint32_t Level1() const
    {
        return m_layout == kIndexRunIn ? kIndexRunInStyleString : kIndexLevel1StyleString;
    }
    const std::vector<std::string>& Lines() const { return m_lines; }

private:
    void Add(std::uint32_t style, const std::string& text)
    {
        m_lines.push_back(Res(style) + "|" + text);
    }

    std::vector<std::string> m_separators;
    std::int16_t m_layout;
    std::vector<std::string> m_lines;
};

// The section of a Hangul syllable, from its initial consonant: the 19 initials of the Unicode
// syllable block fall into the 14 consonant sections (a doubled consonant under its single one).
std::int16_t HangulSection(const std::string& utf8)
{
    const auto b = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<Byte>(utf8[i]));
    };
    const std::uint32_t cp = ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    EXPECT_TRUE(cp >= 0xAC00 && cp <= 0xD7A3) << utf8;
    constexpr std::int16_t kOfInitial[19] = {0, 0, 1, 2, 2, 3,  4,  5,  5, 6,
                                             6, 7, 8, 8, 9, 10, 11, 12, 13};
    return static_cast<std::int16_t>(kFirstHangulSection + kOfInitial[(cp - 0xAC00) / 588]);
}
std::string SectionName(std::int16_t section)
{
    return Res(kFirstSectionNameString + static_cast<std::uint32_t>(section) - 1);
}
std::string LatinSection(char letter)
{
    return SectionName(static_cast<std::int16_t>(2 + (letter - 'A')));
}

// Script options with separators of their own, so that every separator is told apart.
INDEXOPTIONS Options(std::int16_t layout, const char* title = "Index")
{
    INDEXOPTIONS o{};
    o.removeUnreferenced = 0;
    std::strcpy(o.title, title);
    o.format.layout = layout;
    o.format.sectionHeadings = 1;
    const char* separators[6] = {" :", ", ", "; ", "-", ". ", "."};
    for (int n = 0; n < 6; ++n)
        std::strcpy(o.format.separators[n], separators[n]);
    return o;
}
std::vector<std::string> SeparatorsOf(const INDEXOPTIONS& o)
{
    std::vector<std::string> out;
    for (const auto& s : o.format.separators)
        out.push_back(ToUtf8(s));
    return out;
}

// ---- The publication ----------------------------------------------------------------------------

// A publication file a.g65 of three pages, current and open as the program has it, with the
// services the generator needs; optionally after two more files b.g65 (4 pages) and c.g65
// (2 pages) that its book list names with it.
class IndexGenTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_folder.Open(std::string("index_gen_") +
                                testing::UnitTest::GetInstance()->current_test_info()->name()),
                  lc::kNoErr);
        ASSERT_EQ(ResLoadModuleFile(lc::testpaths::KoResourceLibrary().c_str(), &m_library),
                  lc::kNoErr);
        g_alerts = &m_alerts;
    }

    void TearDown() override
    {
        delete m_list;
        const HSTORE now = CurrentPub().store;
        if (m_pub && now != 0 && now != m_pub->Store() && now != CurrentPub().defaultsStore) {
            // A reopen left the publication on a store the fixture does not know.
            ReleasePageLists();
            lc::IgnoreCode(ClosePubEntry(now), "teardown");
            lc::IgnoreCode(FSCloseStore(now, 1), "teardown");
            CurrentPubChange()->store = m_pub->Store();
        }
        if (m_pub) {
            DestroyOpenPubList();
            ReleaseTempPubLists();
        }
        m_pub.reset();
        m_folder.Close();
        lc::SetResourceModules(kNullHandle, kNullHandle);
        EXPECT_EQ(ResFreeModule(m_library), lc::kNoErr);
        g_alerts = nullptr;
        g_dialog = nullptr;
    }

    // A publication file of `pages` pages, current, its first page entered; `fill` makes its
    // entries.
    void BuildPub(PubFixture& pub, const std::string& name, int pages,
                  const std::function<void(IndexLists&, const std::vector<std::int32_t>&)>& fill)
    {
        ASSERT_EQ(m_folder.BuildPub(pub, name, pages), lc::kNoErr);
        {
            CurrentPubChange change;
            change->settings.firstPageNumber = 1;
            change->settings.bookIndexOptions = kBookNextPage;
        }
        lc::SetResourceModules(m_library, kNullHandle);
        ASSERT_NO_FATAL_FAILURE(RegisterGeneratorServices());
        ASSERT_EQ(OpenPageLists(1, 0, 0, 0, 0), lc::kNoErr);
        ASSERT_EQ(+CurrentPub().settings.pageCount, pages);
        if (fill) {
            IndexLists lists;
            fill(lists, pub.PageIds());
        }
    }

    // The current publication a.g65, made ready for the generator and committed.
    void
    BuildCurrent(const std::function<void(IndexLists&, const std::vector<std::int32_t>&)>& fill,
                 const std::vector<std::string>& bookNames = {})
    {
        m_pub = std::make_unique<PubFixture>();
        ASSERT_NO_FATAL_FAILURE(BuildPub(*m_pub, "a.g65", 3, fill));
        std::int16_t styles = -1;
        ASSERT_EQ(NewStoreList(m_pub->Store(), kStyleRecordType, &styles), lc::kNoErr);
        CurrentPubChange()->settings.styleListId = styles;
        if (!bookNames.empty()) {
            std::vector<std::string> paths;
            for (const std::string& name : bookNames)
                paths.push_back(m_folder.PathOf(name));
            ASSERT_EQ(booktest::MakeBookList(paths), lc::kNoErr);
        }
        ASSERT_EQ(OpenPageLists(1, 0, 0, 0, 0), lc::kNoErr);
        ASSERT_NE(OpenPubEntryForStore(m_pub->Store(), true), nullptr);
        ASSERT_EQ(PreparePubForUse(0), lc::kNoErr);
        m_list = new OpenStoryList;
        ASSERT_TRUE(m_list->IsConstructed());
        Commit();
    }

    // Another publication of the book, saved into its file and closed again.
    void
    BuildBookPub(const std::string& name, int pages, std::uint16_t numberStyle,
                 const std::function<void(IndexLists&, const std::vector<std::int32_t>&)>& fill)
    {
        PubFixture pub;
        ASSERT_NO_FATAL_FAILURE(BuildPub(pub, name, pages, fill));
        CurrentPubChange()->settings.pageNumberStyle = numberStyle;
        ASSERT_EQ(pub.SaveToFile(), lc::kNoErr);
        std::int16_t state = kToolStatePubOpen;
        ASSERT_EQ(SavePageRecord(&state), lc::kNoErr);
    }

    void Commit()
    {
        ASSERT_EQ(CommitPub(&m_toolState), lc::kNoErr);
        ASSERT_EQ(OpenPageLists(1, 0, 0, 0, 0), lc::kNoErr);
    }

    // Runs the command on script options; the index story's paragraphs.
    std::vector<std::string> Generate(const INDEXOPTIONS& options)
    {
        m_alerts.clear();
        const lc::ErrCode err = CreateIndexCommand(&m_toolState, &options);
        EXPECT_EQ(err, lc::kNoErr);
        EXPECT_TRUE(m_alerts.empty());
        return DumpStory(CurrentPub().settings.indexStoryId);
    }

    booktest::BookFolder m_folder;
    HMODULE m_library = kNullHandle;
    std::unique_ptr<PubFixture> m_pub;
    OpenStoryList* m_list = nullptr;
    std::int16_t m_toolState = kToolStatePubOpen;
    std::vector<std::pair<std::int16_t, std::int16_t>> m_alerts;
};

// The entries of the small publication: Latin topics of one, two and three levels, page
// ranges, a reference without a page number, two topics of equal texts that sort apart,
// cross-references of several kinds, and Korean topics in three consonant sections.
void FillSmallPub(IndexLists& l, const std::vector<std::int32_t>& pages)
{
    const std::int32_t apple = l.Topic("apple");
    const std::int32_t green = l.Topic("apple/green");
    const std::int32_t sour = l.Topic("apple/green/sour");
    const std::int32_t fig = l.Topic("fig/leaf/dry");
    const std::int32_t figs = l.Topic("fig", "figs");   // sorts after fig/leaf/dry
    const std::int32_t pear = l.Topic("pear");
    const std::int32_t plum = l.Topic("plum");
    const std::int32_t quince = l.Topic("quince");
    const std::int32_t zeta1 = l.Topic("Zeta", "zeta");
    const std::int32_t zeta2 = l.Topic("Zeta", "zz");
    const std::int32_t furniture = l.Topic("가구");
    const std::int32_t bag = l.Topic("가방");
    const std::int32_t tree = l.Topic("나무");
    const std::int32_t sky = l.Topic("하늘");
    const std::int32_t melon = l.Topic("melon/seed/one");
    const std::int32_t mint = l.Topic("mint/seed/two");
    MakePagedStory({"#a\r#b\r#c\r#d\r#e\r#n\r", "#f\r#o\r#p\r#g\r#h\r", "#i\r#j\r#k\r#l\r#m\r"},
                   {Marker(apple), Marker(apple), Marker(zeta1), Marker(furniture), Marker(fig),
                    Marker(melon), Marker(green), Marker(mint), Marker(figs),
                    Marker(tree, kRefNextParas, 1),
                    Marker(apple, kRefNextParas, 2), Marker(sour),
                    Marker(pear, kRefCurrentPage, 1, kMarkerBold), Marker(zeta2),
                    Marker(quince, kRefNoPageNumber), Marker(sky)},
                   pages);
    l.Xref(pear, apple, 9);
    l.Xref(pear, plum, 9);
    l.Xref(plum, pear, 14);
    l.Xref(plum, green, 17);
    l.Xref(furniture, bag, 8);
    l.Xref(sky, tree, 13, 1);
}

// ---- Layouts ------------------------------------------------------------------------------------

TEST_F(IndexGenTest, NestedAndRunInIndexesFollowTheLayoutRules)
{
    ASSERT_NO_FATAL_FAILURE(BuildCurrent(&FillSmallPub));
    const std::string furniture = "가구", bag = "가방", tree = "나무", sky = "하늘";
    for (const std::int16_t layout : {kIndexNested, kIndexRunIn}) {
        SCOPED_TRACE(layout == kIndexNested ? "nested" : "run-in");
        const INDEXOPTIONS options = Options(layout);
        Expected e(SeparatorsOf(options), layout);
        using X = Expected;
        const std::string see = X::Italic(Res(kIndexSeeString));
        const std::string seeAlso = X::Italic(Res(kIndexSeeAlsoString));
        // Korean words that follow their target take a blank before them.
        const std::string refer = X::Italic(" " + Res(kIndexReferWordString));
        const std::string seeAfter = X::Italic(" " + Res(kIndexSeeAfterWordString));
        const std::string arrow = X::Italic(Res(kIndexArrowWordString));
        const std::string apple = e.S(1) + X::Page("1") + e.S(2) + X::Page("2", e.S(4), "3");
        e.Title("Index");
        e.Heading(LatinSection('A'));
        if (layout == kIndexNested) {
            e.Nested({"apple"}, 1, apple);
            e.Nested({"apple", "green"}, 2, e.S(1) + X::Page("2"));
            e.Nested({"apple", "green", "sour"}, 3, e.S(1) + X::Page("3"));
        } else {
            e.RunIn("#apple" + apple + e.S(3) + "#green" + e.S(1) + X::Page("2") + e.S(3) +
                    "#sour" + e.S(1) + X::Page("3"));
        }
        // A topic whose levels all equal the first levels of the topic before it writes its
        // own entry again.
        e.Heading(LatinSection('F'));
        if (layout == kIndexNested) {
            e.Nested({"fig", "leaf", "dry"}, 1, e.S(1) + X::Page("1"));
            e.Nested({"fig"}, 1, e.S(1) + X::Page("2"));
        } else {
            e.RunIn("#fig" + e.Joiner() + "#leaf" + e.Joiner() + "#dry" + e.S(1) + X::Page("1"));
            e.RunIn("#fig" + e.S(1) + X::Page("2"));
        }
        // A new main topic whose second level equals the one before it starts its own
        // paragraph with all its levels joined.
        e.Heading(LatinSection('M'));
        if (layout == kIndexNested) {
            e.Nested({"melon", "seed", "one"}, 1, e.S(1) + X::Page("1"));
            e.Nested({"mint", "seed", "two"}, 1, e.S(1) + X::Page("2"));
        } else {
            e.RunIn("#melon" + e.Joiner() + "#seed" + e.Joiner() + "#one" + e.S(1) + X::Page("1"));
            e.RunIn("#mint" + e.Joiner() + "#seed" + e.Joiner() + "#two" + e.S(1) + X::Page("2"));
        }
        e.Heading(LatinSection('P'));
        const std::string pear =
            e.S(1) + "#" + X::Bold("3") + e.S(5) + see + "apple" + e.S(3) + "plum";
        const std::string plum =
            e.S(5) + "pear" + refer + e.S(5) + "apple" + e.Joiner() + "green" + seeAfter;
        if (layout == kIndexNested) {
            e.Nested({"pear"}, 1, pear);
            e.Nested({"plum"}, 1, plum);
        } else {
            e.RunIn("#pear" + pear);
            e.RunIn("#plum" + plum);
        }
        // The two Zeta topics make one entry; quince appears without a page number.
        const std::vector<std::pair<std::string, std::string>> singles = {
            {"quince", ""}, {"Zeta", e.S(1) + X::Page("1") + e.S(2) + X::Page("3")}};
        for (const auto& [topic, refs] : singles) {
            e.Heading(LatinSection(static_cast<char>(std::toupper(topic[0]))));
            if (layout == kIndexNested)
                e.Nested({topic}, 1, refs);
            else
                e.RunIn("#" + topic + refs);
        }
        // Korean sections in consonant order; the cross-reference of kind 8 follows a page
        // reference of its topic and takes "see also".
        const std::vector<std::pair<std::string, std::string>> korean = {
            {furniture, e.S(1) + X::Page("1") + e.S(5) + seeAlso + bag},
            {tree, e.S(1) + X::Page("2")},
            {sky, e.S(1) + X::Page("3") + e.S(5) + X::Bold(tree) + arrow}};
        std::int16_t previous = 0;
        for (const auto& [topic, refs] : korean) {
            const std::int16_t section = HangulSection(topic);
            EXPECT_GT(section, previous) << topic;
            previous = section;
            e.Heading(SectionName(section));
            if (layout == kIndexNested)
                e.Nested({topic}, 1, refs);
            else
                e.RunIn("#" + topic + refs);
        }
        EXPECT_EQ(Generate(options), e.Lines());
        EXPECT_EQ(m_toolState, kToolLoadingText1);
        // The next run places its own story: the cursor lets go of this one first.
    }
}

// The markers of an entry: a topic level's names its level (5 in a run-in index), and its page
// when the level is the topic's last and the item a page reference; a page number's names the
// reference's page, story and marker.
TEST_F(IndexGenTest, MarkersLeadFromTheIndexBackToTheEntries)
{
    std::int32_t story = -1;
    ASSERT_NO_FATAL_FAILURE(
        BuildCurrent([&](IndexLists& l, const std::vector<std::int32_t>& pages) {
            const std::int32_t green = l.Topic("apple/green");
            MakePagedStory({"x\r", "#g\r"}, {Marker(green)}, pages);
        }));
    HSTORELIST stories = 0;
    ASSERT_EQ(OpenStoreList(CurrentPub().store, CurrentPub().settings.storyListId, 0, &stories),
              lc::kNoErr);
    StoryRecord record{};
    ASSERT_EQ(FSReadBytes(stories, 0, 1, &record), lc::kNoErr);
    story = record.id;
    ASSERT_EQ(CloseStoreList(&stories), lc::kNoErr);
    for (const std::int16_t layout : {kIndexNested, kIndexRunIn}) {
        SCOPED_TRACE(layout);
        Generate(Options(layout));
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        StoryStorage* s = nullptr;
        ASSERT_EQ(OpenStoryStorage(&ctx, CurrentPub().settings.indexStoryId, 0, &s), lc::kNoErr);
        struct Seen {
            int subtype, page, level, pub, story;
            bool operator==(const Seen&) const = default;
        };
        std::vector<Seen> seen;
        for (std::uint32_t i = 0; i < FSGetListElementCount(s->lists[kSlotLinkMarkers]); ++i) {
            Byte run[28];
            ASSERT_EQ(FSReadBytes(s->lists[kSlotLinkMarkers], static_cast<std::int32_t>(i), 1, run),
                      lc::kNoErr);
            if (run[2] != 1)
                continue;
            seen.push_back({run[3], lc::LoadLE16(run + kGenMarkerPageAt),
                            lc::LoadLE16(run + kGenMarkerLevelAt),
                            static_cast<std::int32_t>(lc::LoadLE32(run + kGenMarkerPubAt)),
                            static_cast<std::int32_t>(lc::LoadLE32(run + kGenMarkerStoryAt))});
        }
        ASSERT_EQ(CloseStoryStorage(s), lc::kNoErr);
        const int l1 = layout == kIndexNested ? 1 : 5;
        const int l2 = layout == kIndexNested ? 2 : 5;
        EXPECT_EQ(seen, (std::vector<Seen>{{kMarkerIndexTitle, 0xFFFF, 0, -1, 0},
                                           {kMarkerIndexTopic, 0xFFFF, 4, -1, 0},
                                           {kMarkerIndexTopic, 0xFFFF, l1, -1, 0},
                                           {kMarkerIndexTopic, 2, l2, -1, 0},
                                           {kMarkerIndexPage, 2, 6, -1, story}}));
    }
}

// Headings, groups and empty sections. Without headings every group keeps an empty paragraph
// in the heading style; grouped, the Latin sections share one heading; with empty sections
// every group without entries shows its heading and the note. A publication without a topic
// list gives the title alone, or every group's heading and note.
TEST_F(IndexGenTest, HeadingsGroupsAndEmptySections)
{
    ASSERT_NO_FATAL_FAILURE(BuildCurrent([](IndexLists& l, const std::vector<std::int32_t>& pages) {
        const std::int32_t apple = l.Topic("apple");
        const std::int32_t pear = l.Topic("pear");
        const std::int32_t tree = l.Topic("나무");
        MakePagedStory({"#a\r#b\r", "#c\r"}, {Marker(apple), Marker(pear), Marker(tree)}, pages);
    }));
    std::int16_t sections = 0;
    ASSERT_EQ(CountIndexSections(&sections), lc::kNoErr);
    struct Case {
        const char* what;
        bool headings, grouped, empty;
    };
    const Case cases[] = {{"plain", true, false, false},
                          {"no headings", false, false, false},
                          {"grouped", true, true, false},
                          {"empty sections", true, false, true},
                          {"grouped, empty sections", true, true, true}};
    for (const bool entries : {true, false}) {
        if (!entries) {
            // The topic list goes: the publication has no index entries any more.
            std::int16_t id = CurrentPub().settings.indexTopicListId;
            ASSERT_EQ(DeleteStoreList(CurrentPub().store, &id), lc::kNoErr);
            CurrentPubChange()->settings.indexTopicListId = -1;
            Commit();
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (entries ? "" : ", no topic list"));
            INDEXOPTIONS options = Options(kIndexNested);
            options.format.sectionHeadings = c.headings;
            options.format.groupSections = c.grouped;
            options.format.emptySections = c.empty;
            Expected e(SeparatorsOf(options), kIndexNested);
            e.Title("Index");
            // The groups in section order: grouped, the Latin letters (2-27) stand under the
            // group section after the topic sections.
            std::vector<std::pair<std::int16_t, std::vector<std::int16_t>>> groups;
            for (std::int16_t s = 1; s <= sections; ++s) {
                const auto g =
                    static_cast<std::int16_t>(c.grouped && s >= 2 && s <= 27 ? sections + 1 : s);
                if (groups.empty() || groups.back().first != g)
                    groups.push_back({g, {}});
                groups.back().second.push_back(s);
            }
            const std::map<std::int16_t, std::pair<std::string, std::string>> entriesOf = {
                {2, {"apple", "1"}}, {17, {"pear", "1"}}, {HangulSection("나무"), {"나무", "2"}}};
            for (const auto& [g, members] : groups) {
                bool wrote = false;
                for (const std::int16_t s : members) {
                    const auto entry = entriesOf.find(s);
                    if (!entries || entry == entriesOf.end())
                        continue;
                    if (!wrote)
                        e.Heading(SectionName(g), c.headings);
                    wrote = true;
                    e.Nested({entry->second.first}, 1,
                             e.S(1) + Expected::Page(entry->second.second));
                }
                if (!wrote && c.empty) {
                    e.Heading(SectionName(g), c.headings);
                    e.Empty();
                }
            }
            EXPECT_EQ(Generate(options), e.Lines());
        }
    }
}

// ---- A book -------------------------------------------------------------------------------------

// The index of a three-file book: the page numbers continue from one publication to the next,
// each in its publication's numbering style; the topics of all three are merged.
TEST_F(IndexGenTest, ABookIndexNumbersThePagesAcrossItsPublications)
{
    ASSERT_NO_FATAL_FAILURE(BuildBookPub(
        "b.g65", 4, lc::kPageStyleUpperRoman,
        [](IndexLists& l, const std::vector<std::int32_t>& pages) {
            const std::int32_t apple = l.Topic("apple");
            const std::int32_t cherry = l.Topic("cherry");
            MakePagedStory({"#b\r", "#c\r#d\r", "x\r", "y\r"},
                           {Marker(cherry), Marker(apple), Marker(apple, kRefNextParas, 2)}, pages);
            l.Xref(cherry, apple, 9);
        }));
    ASSERT_NO_FATAL_FAILURE(
        BuildBookPub("c.g65", 2, lc::kPageStyleArabic,
                     [](IndexLists& l, const std::vector<std::int32_t>& pages) {
                         const std::int32_t tree = l.Topic("나무");
                         const std::int32_t banana = l.Topic("banana");
                         MakePagedStory({"#t\r#u\r", "v\r"},
                                        {Marker(tree), Marker(banana, kRefNextParas, 2)}, pages);
                     }));
    ASSERT_NO_FATAL_FAILURE(BuildCurrent(
        [](IndexLists& l, const std::vector<std::int32_t>& pages) {
            const std::int32_t apple = l.Topic("apple");
            const std::int32_t banana = l.Topic("banana");
            MakePagedStory({"#a\r", "y\r", "#z\r"}, {Marker(apple), Marker(banana)}, pages);
        },
        {"a.g65", "b.g65", "c.g65"}));
    INDEXOPTIONS options = Options(kIndexNested);
    options.includeBook = 1;
    Expected e(SeparatorsOf(options), kIndexNested);
    using X = Expected;
    // a is pages 1-3, b 4-7 (in upper-case roman numerals) and c 8-9.
    e.Title("Index");
    e.Heading(LatinSection('A'));
    e.Nested({"apple"}, 1,
             e.S(1) + X::Page("1") + e.S(2) + X::Page("V") + e.S(2) + X::Page("V", e.S(4), "VI"));
    e.Heading(LatinSection('B'));
    e.Nested({"banana"}, 1, e.S(1) + X::Page("3") + e.S(2) + X::Page("8", e.S(4), "9"));
    e.Heading(LatinSection('C'));
    e.Nested({"cherry"}, 1,
             e.S(1) + X::Page("IV") + e.S(5) + X::Italic(Res(kIndexSeeString)) + "apple");
    e.Heading(SectionName(HangulSection("나무")));
    e.Nested({"나무"}, 1, e.S(1) + X::Page("8"));
    const HSTORE start = CurrentPub().store;
    EXPECT_EQ(Generate(options), e.Lines());
    EXPECT_EQ(CurrentPub().store, start);
}

// ---- Failures -----------------------------------------------------------------------------------

// Whichever store call or allocation of a run fails, the publication is left exactly as it was
// committed: the abort of the builder reopens it, the alert names the failure, and the tool is
// the pointer. A run that meets no failure makes its index story. A run makes thousands of
// store calls (the commit and the reopen among them): past the first ones, every 23rd fails in
// turn, which still meets every stage of the run.
TEST_F(IndexGenTest, AFailedGenerationLeavesThePublicationAsCommitted)
{
    ASSERT_NO_FATAL_FAILURE(BuildCurrent([](IndexLists& l, const std::vector<std::int32_t>& pages) {
        const std::int32_t apple = l.Topic("apple/green");
        const std::int32_t tree = l.Topic("나무");
        MakePagedStory({"#a\r", "#b\r"}, {Marker(apple), Marker(tree, kRefNextParas, 1)}, pages);
        l.Xref(tree, apple, 14);
    }));
    INDEXOPTIONS options = Options(kIndexRunIn);
    options.removeUnreferenced = 1;
    PutIndexOptions(options);
    Commit();
    struct Injector {
        const char* what;
        lc::FaultInjector& faults;
    };
    for (const Injector& injector :
         {Injector{"store", FSFaults()}, Injector{"allocation", VMAllocationFaults()},
          Injector{"lock", VMLockFaults()}}) {
        int failures = 0;
        for (int n = 1;; n += n < 64 ? 1 : 23) {
            SCOPED_TRACE(testing::Message() << injector.what << " call " << n);
            m_alerts.clear();
            m_toolState = kToolStatePubOpen;
            NeutralToolState() = kToolStatePubOpen;
            CurrentPubChange()->flow.pendingStoryId = -1;
            const genstorytest::PubImage before = genstorytest::ImageOfPub();
            injector.faults.Arm(n, lc::FaultRepeat::Once);
            const lc::ErrCode err = CreateIndexCommand(&m_toolState, &options);
            const int injected = injector.faults.Disarm();
            if (err != lc::kNoErr) {
                ++failures;
                EXPECT_TRUE(genstorytest::ImageOfPub() == before);
                ASSERT_EQ(m_alerts.size(), 1u);
                EXPECT_EQ(m_alerts[0],
                          (std::pair<std::int16_t, std::int16_t>{kIndexFailedAlert, err}));
                EXPECT_EQ(m_toolState, kToolStatePubOpen);
            } else {
                EXPECT_TRUE(m_alerts.empty());
                // The title, two headings and two entries.
                EXPECT_EQ(DumpStory(CurrentPub().settings.indexStoryId).size(), 5u);
            }
            if (injected == 0)
                break;
            Commit();   // the next try starts from what this one left
        }
        EXPECT_GT(failures, 0);
    }
}

// A rebuild of the topic list (OK with Ctrl) that fails is alerted and the publication reopened.
TEST_F(IndexGenTest, AFailedTopicRebuildReopensThePublication)
{
    ASSERT_NO_FATAL_FAILURE(BuildCurrent([](IndexLists& l, const std::vector<std::int32_t>& pages) {
        MakePagedStory({"#a\r"}, {Marker(l.Topic("apple"))}, pages);
    }));
    g_dialog = [](INDEXOPTIONS* o) {
        o->rebuildTopics = 1;
        return std::int16_t{1};
    };
    const genstorytest::PubImage before = genstorytest::ImageOfPub();
    FSFaults().Arm(1, lc::FaultRepeat::FromThenOn);
    const lc::ErrCode err = CreateIndexCommand(&m_toolState, nullptr);
    FSFaults().Disarm();
    EXPECT_NE(err, lc::kNoErr);
    ASSERT_FALSE(m_alerts.empty());
    EXPECT_EQ(m_alerts[0].first, kAlertRenumberTopics);
    // Without the failure the rebuild runs and the index follows.
    m_alerts.clear();
    ASSERT_EQ(ReopenPubStore(&m_toolState), lc::kNoErr);
    EXPECT_TRUE(genstorytest::ImageOfPub() == before);
    ASSERT_EQ(CreateIndexCommand(&m_toolState, nullptr), lc::kNoErr);
    EXPECT_TRUE(m_alerts.empty());
    // The fixture's state holds no title, no separators and no section headings.
    EXPECT_EQ(DumpStory(CurrentPub().settings.indexStoryId),
              (std::vector<std::string>{Res(kIndexSectionStyleString) + "|",
                                        Res(kIndexLevel1StyleString) + "|#apple#1"}));
}

// ---- Runs after runs ----------------------------------------------------------------------------

// Replacing pours the new index into the story of the last run, which keeps its id; a story the
// loaded-text cursor still holds is dropped first; a deleted index story is not offered for
// replacing, and the next run makes a new one.
TEST_F(IndexGenTest, RegeneratingReplacesTheIndexStory)
{
    ASSERT_NO_FATAL_FAILURE(BuildCurrent([](IndexLists& l, const std::vector<std::int32_t>& pages) {
        MakePagedStory({"#a\r"}, {Marker(l.Topic("apple"))}, pages);
    }));
    INDEXOPTIONS options = Options(kIndexNested, "First");
    options.replace = 1;
    Generate(options);
    const std::int32_t first = CurrentPub().settings.indexStoryId;
    ASSERT_NE(first, -1);
    ASSERT_EQ(m_toolState, kToolLoadingText1);
    // Still in the cursor: the run drops it and makes a new story.
    std::strcpy(options.title, "Second");
    std::vector<std::string> lines = Generate(options);
    const std::int32_t second = CurrentPub().settings.indexStoryId;
    EXPECT_NE(second, first);
    EXPECT_EQ(DumpStory(first), std::vector<std::string>{"(no story)"});
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], Res(kIndexTitleStyleString) + "|#Second");
    // Placed (as far as the cursor knows), it is replaced in place.
    m_toolState = kToolStatePubOpen;
    NeutralToolState() = kToolStatePubOpen;
    CurrentPubChange()->flow.pendingStoryId = -1;
    std::strcpy(options.title, "Third");
    lines = Generate(options);
    EXPECT_EQ(CurrentPub().settings.indexStoryId, second);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], Res(kIndexTitleStyleString) + "|#Third");
    INDEXOPTIONS shown{};
    ASSERT_EQ(GetIndexOptions(1, &shown), lc::kNoErr);
    EXPECT_EQ(shown.hasIndex, 1);
    // Deleted, it is neither offered nor replaced.
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    ASSERT_EQ(DeleteStory(&ctx, second), lc::kNoErr);
    ASSERT_EQ(GetIndexOptions(1, &shown), lc::kNoErr);
    EXPECT_EQ(shown.hasIndex, 0);
    Generate(options);
    EXPECT_NE(CurrentPub().settings.indexStoryId, second);
    EXPECT_EQ(m_toolState, kToolLoadingText1);
}

// ---- Options ------------------------------------------------------------------------------------

// The options go into the state record at their places and come back; the dialogs see the
// title and separators in caret notation and the inverse of byte 2228; after OK the typed
// codes are decoded, and replace and include-book are forced off without an index story or a
// book list. Cancel changes nothing.
TEST_F(IndexGenTest, OptionsLiveInThePublicationState)
{
    ASSERT_NO_FATAL_FAILURE(BuildCurrent(nullptr));
    INDEXOPTIONS stored = Options(kIndexRunIn, "Ti\ttle");
    stored.replace = 1;
    stored.includeBook = 0;
    stored.removeUnreferenced = 1;
    stored.optionD = 1;
    stored.format.groupSections = 1;
    stored.format.emptySections = 1;
    std::strcpy(stored.format.separators[0], "\t\t\t\t\t\t\t");   // seven tabs
    PutIndexOptions(stored);
    const DEFAULTSREC& s = CurrentPub().settings;
    EXPECT_EQ(+s.indexOption1330, 1);
    EXPECT_EQ(+s.indexOption1332, 0);
    EXPECT_EQ(+s.indexOption1334, 1);
    EXPECT_EQ(+s.indexOption1336, 1);
    EXPECT_EQ(+s.indexOption1370, kIndexRunIn);
    EXPECT_EQ(+s.indexOption2226, 1);
    EXPECT_EQ(+s.indexOption2228, 0);   // 0: remove
    EXPECT_EQ(s.options1422 & kIndexOptionDBit, kIndexOptionDBit);
    EXPECT_STREQ(s.indexTitle, "Ti\ttle");
    EXPECT_STREQ(s.indexSeparators[3], "-");

    INDEXOPTIONS shown{};
    ASSERT_EQ(GetIndexOptions(1, &shown), lc::kNoErr);
    EXPECT_STREQ(shown.title, "Ti^ttle");
    EXPECT_STREQ(shown.format.separators[0], "^t^t^t^t^t^t^t");
    EXPECT_EQ(shown.removeUnreferenced, 1);
    EXPECT_EQ(shown.optionD, 1);
    EXPECT_EQ(shown.format.layout, kIndexRunIn);
    EXPECT_EQ(shown.hasIndex, 0);
    EXPECT_EQ(shown.hasBook, 0);
    EXPECT_EQ(std::string(shown.format.sampleWord),
              std::string(ToCodePage(Res(kIndexSeeAlsoString))));

    // Cancel: nothing changes.
    const std::vector<Byte> before(reinterpret_cast<const Byte*>(&s),
                                   reinterpret_cast<const Byte*>(&s) + sizeof s);
    g_dialog = [](INDEXOPTIONS* o) {
        o->format.layout = kIndexNested;
        return std::int16_t{0};
    };
    INDEXOPTIONS run{};
    EXPECT_EQ(RunIndexOptions(nullptr, 1, &run), kErrUserCancelled);
    EXPECT_EQ(std::vector<Byte>(reinterpret_cast<const Byte*>(&s),
                                reinterpret_cast<const Byte*>(&s) + sizeof s),
              before);
    // OK with the texts confirmed as shown (the seven tabs stay whole) and one typed.
    g_dialog = [](INDEXOPTIONS* o) {
        EXPECT_STREQ(o->format.separators[0], "^t^t^t^t^t^t^t");
        std::strcpy(o->format.separators[5], "^t.");
        o->includeBook = 1;
        o->removeUnreferenced = 0;
        return std::int16_t{1};
    };
    ASSERT_EQ(RunIndexOptions(nullptr, 1, &run), lc::kNoErr);
    EXPECT_STREQ(s.indexSeparators[0], "\t\t\t\t\t\t\t");
    EXPECT_STREQ(s.indexSeparators[5], "\t.");
    EXPECT_STREQ(s.indexTitle, "Ti\ttle");
    EXPECT_STREQ(run.format.separators[5], "\t.");
    EXPECT_EQ(+s.indexOption1330, 0);   // no index story
    EXPECT_EQ(+s.indexOption1332, 0);   // no book list
    EXPECT_EQ(+s.indexOption2228, 1);
    EXPECT_EQ(run.rebuildTopics, 0);
}

// The word of each cross-reference kind and where it stands, by script.
TEST(IndexXrefWords, EachKindHasItsWordAndPlaceByScript)
{
    struct Case {
        std::int16_t kind;
        bool sameTopic;
        std::uint32_t roman, japanese, chinese, korean;   // the string in each script
        bool afterRoman, afterChinese, afterKorean;
    };
    const std::uint32_t see = kIndexSeeString, also = kIndexSeeAlsoString;
    const std::uint32_t refer = kIndexReferWordString, referAlso = kIndexReferAlsoWordString;
    const std::uint32_t arrow = kIndexArrowWordString;
    const Case cases[] = {
        {8, false, see, see, see, see, false, false, false},
        {8, true, also, also, also, also, false, false, false},
        {9, true, see, see, see, see, false, false, false},
        {10, false, also, also, also, also, false, false, false},
        {11, false, see + 2, see + 2, see + 2, see + 2, false, false, false},
        {12, false, see + 3, see + 3, see + 3, see + 3, false, false, false},
        {13, false, refer, refer, arrow, arrow, true, false, true},
        {13, true, referAlso, referAlso, arrow, arrow, true, false, true},
        {14, true, refer, refer, refer, refer, true, false, true},
        {15, false, referAlso, referAlso, referAlso, referAlso, true, false, true},
        {16, false, kIndexPointerWordString, kIndexPointerWordString, kIndexPointerWordString,
         kIndexPointerWordString, false, false, false},
        {17, false, kIndexSeeAfterWordString, kIndexSeeAfterWordString, kIndexSeeAfterWordString,
         kIndexSeeAfterWordString, false, false, true},
        {7, false, 0, 0, 0, 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "kind " << c.kind << (c.sameTopic ? " after another" : ""));
        const IndexXrefWord roman = GetIndexXrefWord(c.kind, lc::kScriptRoman, c.sameTopic);
        const IndexXrefWord japanese = GetIndexXrefWord(c.kind, lc::kScriptJapanese, c.sameTopic);
        const IndexXrefWord korean = GetIndexXrefWord(c.kind, lc::kScriptKorean, c.sameTopic);
        EXPECT_EQ(roman.stringId, c.roman);
        EXPECT_EQ(japanese.stringId, c.japanese);
        EXPECT_EQ(korean.stringId, c.korean);
        EXPECT_EQ(roman.after, c.afterRoman);
        EXPECT_EQ(japanese.after, c.afterRoman);
        EXPECT_EQ(korean.after, c.afterKorean);
        for (const std::int16_t script :
             {lc::kScriptTraditionalChinese, lc::kScriptSimplifiedChinese}) {
            const IndexXrefWord chinese = GetIndexXrefWord(c.kind, script, c.sameTopic);
            EXPECT_EQ(chinese.stringId, c.chinese);
            EXPECT_EQ(chinese.after, c.afterChinese);
        }
    }
}

// The three preview lines of the format dialog, with separators typed in caret notation.
TEST(IndexPreview, LinesFollowTheLayoutAndTheSeparators)
{
    lc::testres::ScopedResourceModule library;
    ASSERT_EQ(library.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
    INDEXFORMAT f{};
    const char* separators[6] = {"^t", "/", ";", "~", ">", "$"};
    for (int n = 0; n < 6; ++n)
        std::strcpy(f.separators[n], separators[n]);
    const char* topics[5] = {"T1", "T2", "T3", "T4", "T5"};
    for (int n = 0; n < 5; ++n)
        std::strcpy(f.sampleTopics[n], topics[n]);
    for (int n = 0; n < 4; ++n)
        f.samplePages[n][0] = static_cast<char>('1' + n);
    std::strcpy(f.sampleWord, "W");
    struct Case {
        std::int16_t layout;
        const char* lines[3];
    };
    const Case cases[] = {
        {kIndexNested, {"T1\t1~4$", "T2\t1/3>WT5$", "T3\t2~4$"}},
        {kIndexRunIn, {"T1\t1~4;T2\t1/3>", "WT5;T3\t2~4;", "T4\t1/3~4$"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        f.layout = c.layout;
        char lines[3][kIndexPreviewSize] = {};
        GetIndexPreviewLines(f, lines);
        for (int i = 0; i < 3; ++i)
            EXPECT_STREQ(lines[i], c.lines[i]);
    }
    EXPECT_EQ(library.Release(), lc::kNoErr);
}

}   // namespace
