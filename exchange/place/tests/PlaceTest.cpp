// Placing text: the place modes, HTML by extension, a file's kind, the text import into a new
// story with its link, typographic quotes, and what bad files leave behind.
#include "exchange/filters/FilterCallbacks.h"
#include "exchange/filters/FilterSetup.h"
#include "exchange/filters/ImageImport.h"
#include "exchange/filters/Quotes.h"
#include "exchange/links/LinkRecords.h"
#include "exchange/place/LoadedCursor.h"
#include "exchange/place/PlaceCommand.h"
#include "exchange/place/tests/PlaceTestHelpers.h"

#include "app/framework/DialogRunner.h"
#include "compose/FontList.h"
#include "dialogs/FileDialogBase.h"

#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/CodePage.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/image/ImageFile.h"
#include "platform/plugmgr/EventDispatch.h"
#include "platform/win/CommonDialogs.h"
#include "platform/win/ModalResponder.h"
#include "platform/win/GlobalMemory.h"
#include "platform/win/Settings.h"
#include "platform/win/Window.h"
#include "store/ObjectRecords.h"
#include "store/PageRecords.h"
#include "store/tests/PubFixture.h"
#include "text/Story.h"
#include "tools/ToolState.h"
#include "view/TargetDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The rows that must fail are near misses: a dot in a folder name (/x/site.htm/pic.tif), HTML
// before the last extension (a.html.txt), a name with no dot (/x/htm) and one letter too many
// (htmx). None of these paths exist on disk, so the answer has to come from the name alone.
TEST(PlaceModes, HtmlIsTheExtensionInAnyCase)
{
    const struct {
        const char* path;
        bool html;
    } cases[] = {
        {"a.Htm", true},         {"/x/page.SHTML", true}, {"/x/b.sht", true},
        {"/x/site.htm/pic.tif", false},                  {"/x/a.html.txt", false},
        {"/x/htm", false},       {"/x/a.htmx", false},    {"index.HTML", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsHtmlExtension(c.path), c.html) << c.path;
}

// Placing weighs three things: the mode asked for, the kind of the file and the selection words. A
// mode that does not suit the selection falls back to a new item. An insert with w0 0x0100 stays
// an insert for a graphic, but with 0x0300 the same request becomes kPlaceNewItem. A replace with
// w0 0x0800 and 0x20 in w2 also becomes a new item, and is the one row that sets the frame flag.
TEST(PlaceModes, TheSelectionDecidesTheMode)
{
    const struct {
        const char* what;
        std::uint16_t asked;
        std::int16_t kind;
        std::uint16_t w0, w2;
        std::uint16_t mode;
        bool frame;
    } cases[] = {
        {"a new item stays", kPlaceNewItem, kPlaceKindText, 0x0100, 0, kPlaceNewItem, false},
        {"replace with a frame selected goes into the frame", kPlaceReplace, kPlaceKindText,
         0x0800, 0x20, kPlaceNewItem, true},
        {"replace with a mixed selection", kPlaceReplace, kPlaceKindText, 0x0011, 0,
         kPlaceNewItem, false},
        {"replace a text block with text", kPlaceReplace, kPlaceKindText, 0x0801, 0,
         kPlaceReplace, false},
        {"insert text at an insertion point", kPlaceInsert, kPlaceKindText, 0x0100, 0,
         kPlaceInsert, false},
        {"insert a graphic at an insertion point", kPlaceInsert, kPlaceKindGraphic, 0x0100, 0,
         kPlaceInsert, false},
        {"insert a graphic over a text range", kPlaceInsert, kPlaceKindGraphic, 0x0300, 0,
         kPlaceNewItem, false},
        {"a graphic's replace at an insertion point", kPlaceReplace, kPlaceKindGraphic, 0x0100,
         0, kPlaceReplace, false},
        {"a graphic into a group", kPlaceReplace, kPlaceKindGraphic, 0x0800, 0x0200,
         kPlaceNewItem, false},
        {"replace with a program file", kPlaceReplace, kPlaceKindOther, 0x0001, 0,
         kPlaceNewItem, false},
    };
    for (const auto& c : cases) {
        PlaceSelection s;
        s.w0 = c.w0;
        s.w2 = c.w2;
        // Reset for each row, so a true left by the frame row cannot show up in the rows after it.
        bool frame = false;
        EXPECT_EQ(FinalPlaceMode(c.asked, c.kind, s, &frame), c.mode) << c.what;
        EXPECT_EQ(frame, c.frame) << c.what;
    }
}

// The kind comes from the high word of the data kind, and an error code overrides it: 0x10000
// gives text with kNoErr, but the same value with a nonzero code gives kPlaceKindOther. Bits that
// match no single known kind, as in 0xFFFF0000, are also of the other kind.
TEST(PlaceModes, KindsOfTheDataKind)
{
    EXPECT_EQ(PlaceKindOfDataKind(lc::kNoErr, 0x10000), kPlaceKindText);
    EXPECT_EQ(PlaceKindOfDataKind(lc::kNoErr, 0x40000), kPlaceKindGraphic);
    EXPECT_EQ(PlaceKindOfDataKind(lc::kNoErr, 0x80000), kPlaceKindGraphic);
    EXPECT_EQ(PlaceKindOfDataKind(lc::kNoErr, 0xFFFF0000), kPlaceKindOther);
    EXPECT_EQ(PlaceKindOfDataKind(28964, 0x10000), kPlaceKindOther);
}

// Quotes of code page 1252 (the default characters 145-148 and the dash 151).
std::string Converted(const std::string& in, std::uint32_t codePage)
{
    QuoteState state;
    // The state is new for each call, so the first character counts as the start of the text. That
    // is what the "'tis so" row needs.
    InitQuoteState(&state, 0, codePage);
    std::string text = in;
    // The length goes in and comes out: the text is converted in place and can only be cut to size
    // afterwards. "a---b" goes in with 5 bytes and comes back with 3, and without the resize the
    // old tail would stay in the string.
    auto length = static_cast<std::uint32_t>(text.size());
    ConvertQuotes(&state, text.data(), &length, 0);
    text.resize(length);
    return text;
}

// Each row gives one rule of the conversion in code page 1252, where the replacements are single
// bytes. Pairs collapse: two backquotes become one 0x93, two apostrophes one 0x94, and both two
// and three hyphens become one 0x97.
TEST(Quotes, TypographicInASingleByteCodePage)
{
    const struct {
        const char* what;
        std::string in;
        // Some expected strings are written as two adjoining literals because a hex escape takes
        // in every hex digit that follows it. "\x92" "95" would otherwise be read as one escape,
        // and so would "\x97" "b", since b is a hex digit.
        std::string out;
    } cases[] = {
        {"'tis at the start", "'tis so", "\x92tis so"},
        {"a year after a blank", "in '95 it", "in \x92" "95 it"},
        {"a quotation", "say \"hi\" now", "say \x93hi\x94 now"},
        {"a double quote after a digit stays", "5\" long", "5\" long"},
        {"backquotes open, apostrophes close", "``so''", "\x93so\x94"},
        {"three hyphens between words", "a---b", "a\x97" "b"},
        {"two hyphens", "a--b", "a\x97" "b"},
        {"an apostrophe in a word", "don't", "don\x92t"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Converted(c.in, 1252), c.out) << c.what;
}

// The danger is in the byte that follows: 0x92 put before the t of "'tis" would pair with it as
// one double-byte character. So the expected text is the input itself, for hyphens as well as for
// quotes.
TEST(Quotes, NoLeadByteInADoubleByteCodePage)
{
    // Every replacement of the defaults is a lead byte of code page 949: the text stays as it
    // is, Hangul included, and no "'tis" turns into a syllable.
    for (const std::string& in : {std::string("'tis \"a\" -- b"), std::string("``x'' 'y'"),
                                 std::string("\xB0\xA1 '\xB3\xAA' a---b")})
        EXPECT_EQ(Converted(in, 949), in) << in;
}

// A publication with the filter manager open as the program opens it.
class PlaceTest : public testing::Test {
protected:
    // The order matters. The resource library is loaded before the filter manager opens, because
    // the built-in file types are registered from its strings and a missing string ends the
    // registration. The process id and the test's name in the folder keep runs side by side from
    // sharing files.
    void SetUp() override
    {
        // The imported text ends up in the system code page, so this decides the bytes that the
        // stories are compared with. A test that wants other bytes sets its own page and puts 949
        // back.
        lc::SetSystemCodePage(949);
        m_folder = testing::TempDir() + "/place_" + std::to_string(::getpid()) + "_" +
                   testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(m_folder);
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        ASSERT_EQ(m_pub.BuildOnFile(m_folder + "/a.g65"), lc::kNoErr);
        ASSERT_EQ(InitFilterManager(), lc::kNoErr);
    }
    void TearDown() override
    {
        // The pending place is global and outlives the fixture. Left loaded, it would hand the
        // next test a story id of a publication that is gone.
        ThePendingPlace() = PendingPlace{};
        CloseFilterManager();
        fs::remove_all(m_folder);
    }
    std::string File(const std::string& name, const std::string& bytes)
    {
        const std::string path = m_folder + "/" + name;
        // The stream is a temporary and is closed at the end of this statement, so the bytes are
        // on disk before the path is returned. Zero bytes are written too, provided the caller
        // built the string with an explicit length.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static _FILESPEC Spec(const std::string& path)
    {
        _FILESPEC spec{};
        // The structure starts zeroed and the copy stops one byte short of the field, so the path
        // always ends in a zero. A longer path is cut there.
        std::strncpy(spec.path, path.c_str(), sizeof spec.path - 1);
        return spec;
    }
    // Places the file as a new item (text option 2 as given): the code, and the pending story.
    lc::ErrCode Place(const std::string& path, bool quotes = false)
    {
        // The request refers to this local rather than holding a path of its own, so the spec has
        // to live until the place returns. An imported story is not returned: callers find its id
        // in ThePendingPlace().
        _FILESPEC spec = Spec(path);
        PLACEREQ request = NewPlaceRequest(&spec, CurrentToolState());
        // The text options count from 1 in the comments and from 0 in the array, so option 2 is
        // element 1.
        request.textOptions[1] = quotes ? 1 : 0;
        return PlaceFileIntoPub(&request);
    }
    std::string StoryText(std::int32_t storyId)
    {
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        StoryStorage* story = nullptr;
        // EXPECT is used here because the ASSERT macros return without a value and do not compile
        // in a function that returns one. The explicit check below takes over their part and stops
        // the reading when no story was opened.
        EXPECT_EQ(OpenStoryStorage(&ctx, storyId, 0, &story), lc::kNoErr);
        if (!story)
            return {};
        // The count is in bytes of the code page, so a Hangul syllable counts as two. An empty
        // story skips the read altogether.
        std::string text(StoryCharCount(story), '\0');
        if (!text.empty()) {
            EXPECT_EQ(FSReadBytes(story->lists[kSlotChars], 0,
                                  static_cast<std::uint32_t>(text.size()), text.data()),
                      lc::kNoErr);
        }
        EXPECT_EQ(CloseStoryStorage(story), lc::kNoErr);
        return text;
    }
    // Counts the entries of the publication's story list, whether or not a story is pending. This
    // is how a story left behind by a failed or repeated place is noticed.
    std::int32_t StoryCount()
    {
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        HSTORELIST list = 0;
        EXPECT_EQ(FSOpenList(ctx.store, ctx.storyListId, 0, &list), lc::kNoErr);
        const auto count = static_cast<std::int32_t>(FSGetListElementCount(list));
        EXPECT_EQ(FSCloseList(list), lc::kNoErr);
        return count;
    }

    // Members are destroyed in reverse order, so the publication goes before the resource library
    // declared ahead of it. Both outlive TearDown.
    lc::testres::ScopedResourceModule m_resources;
    PubFixture m_pub;
    std::string m_folder;
};

TEST_F(PlaceTest, TheFilterManagerKnowsTheBuiltInHandlersAndTypes)
{
    std::vector<lc::filtermgr::RegisteredHandler> handlers;
    ASSERT_EQ(FmRegisteredHandlers(FilterManagerHandle(), &handlers), lc::kNoErr);
    ASSERT_EQ(handlers.size(), 5u);
    EXPECT_EQ(handlers[0].id, kTextImportHandlerId);
    // The high word of a handler's id is the tool state that its place leaves behind. The same 30
    // is expected of CurrentToolState() after a text file has been placed.
    EXPECT_EQ(handlers[0].id >> 16, 30u);   // the loaded text cursor
    std::vector<lc::filtermgr::RegisteredFileType> types;
    ASSERT_EQ(FmRegisteredFileTypes(FilterManagerHandle(), &types), lc::kNoErr);
    // Seven types, two with two extensions and HTML with five.
    ASSERT_EQ(types.size(), 13u);
    // The extensions are compared in the order of their registration. SHT comes last, and the case
    // of the missing string relies on that.
    std::vector<std::string> html;
    for (const auto& t : types)
        if (t.handlerKind == lc::filtermgr::kKindHtml)
            html.push_back(t.extension);
    EXPECT_EQ(html, (std::vector<std::string>{"HTML", "HTM", "SHTML", "SHTM", "SHT"}));
    // The code is compared as four bytes, so it needs no terminating zero.
    EXPECT_EQ(std::memcmp(types[0].type.code, "TIFF", 4), 0);
    EXPECT_EQ(types[0].flags, 0x0121);
    const auto* signature = lc::filtermgr::FmComponents(FilterManagerHandle(), lc::filtermgr::kListSignature);
    ASSERT_NE(signature, nullptr);
    EXPECT_EQ(signature->at(0).name, "Velmo Leafcraft");
    const auto* compatible = lc::filtermgr::FmComponents(FilterManagerHandle(), lc::filtermgr::kListCompatible);
    ASSERT_NE(compatible, nullptr);
    EXPECT_EQ(compatible->size(), 33u);
    std::uint16_t count = 0;
    EXPECT_NE(ImportFilterList(&count), nullptr);
    EXPECT_EQ(count, 4);   // three plain-text encodings and tagged text
}

// Strings of the resource library, but none for 11121.
std::int32_t WithoutSht(std::uint16_t group, std::uint32_t id, char* buffer, std::int32_t size)
{
    // Answers 0, the length of a string that is not there, for the one id and passes every other
    // request on. The registration therefore runs normally up to that string.
    return id == 11121 ? 0 : lc::GetResString(group, id, buffer, size);
}

TEST(FileTypes, AMissingStringEndsTheRegistration)
{
    lc::testres::ScopedResourceModule resources;
    ASSERT_EQ(resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
    lc::filtermgr::HFILTERMGR fm = 0;
    ASSERT_EQ(lc::filtermgr::FmOpen(lc::filtermgr::kFmVersion, 0, 1, nullptr, nullptr, &fm),
              lc::kNoErr);
    // The registration reports the refusal but does not take back what it has done: of the 13
    // entries the first 12 stay registered.
    EXPECT_EQ(RegisterBuiltInFileTypes(fm, &WithoutSht), lc::kErrRefused);
    std::vector<lc::filtermgr::RegisteredFileType> types;
    ASSERT_EQ(FmRegisteredFileTypes(fm, &types), lc::kNoErr);
    EXPECT_EQ(types.size(), 12u);   // the first four HTML extensions
    // There is no fixture here, so the manager opened above has to be closed by hand.
    EXPECT_EQ(lc::filtermgr::FmClose(fm), lc::kNoErr);
}

TEST(FilterCallbacks, AnswerTheQueriesTheyKnow)
{
    // kInfoSupports takes another query's number as its input and says whether that one is
    // answered. Of 1 to 53 the numbers 5, 11, 20 to 39 and 50 to 53 are not supported.
    for (std::uint16_t query = 1; query <= 53; ++query) {
        const lc::ErrCode err = ORRInfoProc(0, kInfoSupports, &query, nullptr);
        const bool answered = (query >= 1 && query <= 4) || (query >= 6 && query <= 10) ||
                              (query >= 12 && query <= 19) || (query >= 40 && query <= 49);
        EXPECT_EQ(err, answered ? lc::kNoErr : kInfoNotSupported) << query;
    }
    // The same gaps asked directly give kInfoUnknownQuery, which is a different code from the
    // kInfoNotSupported of the question above. 54 lies outside the range the loop covers.
    for (const std::uint16_t query : {5, 11, 20, 39, 54})
        EXPECT_EQ(ORRInfoProc(0, query, nullptr, nullptr), kInfoUnknownQuery) << query;
    // These two have refusals of their own: 49 is supported but has nothing to give, and 53 asks
    // for its input before anything else.
    EXPECT_EQ(ORRInfoProc(0, 49, nullptr, nullptr), kInfoNoHyperContent);
    EXPECT_EQ(ORRInfoProc(0, 53, nullptr, nullptr), kInfoMissingInput);
    const std::uint16_t six = 8;
    // Here the returned code is itself the answer, 1 for an input of 8. The input parameter is not
    // const, hence the cast. As the variable is const, the query may only read it.
    EXPECT_EQ(ORRInfoProc(0, 6, const_cast<std::uint16_t*>(&six), nullptr), 1);
    EXPECT_EQ(BindImportedLinkData(0, -1, 0), lc::kNoErr);
    EXPECT_EQ(BindImportedLinkData(6, 12, 0), kInfoNoHyperContent);
    void* block = nullptr;
    // The allocation has to succeed before the next call can work on the same block, so it is
    // asserted while the others are only expected. An operation that is not known, 9, gives an
    // error code of its own.
    ASSERT_EQ(AppMemAllocFunc(1, 0, 16, &block), lc::kNoErr);
    EXPECT_EQ(AppMemAllocFunc(2, 0, 0, &block), lc::kNoErr);
    EXPECT_EQ(AppMemAllocFunc(9, 0, 16, &block), 28932);
}

// The main window (9) and the filter folder (42) with its filter subfolder (43), each path in a
// block the filter frees: a word 1, then the path.
TEST_F(PlaceTest, CallbacksAnswerTheMainWindowAndTheFilterFolders)
{
    // The handle is only compared, never used as a window, so any nonzero value will do. The owner
    // window is global, and it is set to 0 again before the next query.
    const HWND main = 0x1234;
    SetDialogOwnerWindow(main);
    HWND answered = 0;
    EXPECT_EQ(ORRInfoProc(0, 9, nullptr, &answered), lc::kNoErr);
    EXPECT_EQ(answered, main);
    SetDialogOwnerWindow(0);
    EXPECT_EQ(ORRInfoProc(0, 9, nullptr, nullptr), kInfoUnknownQuery);

    // The settings file is moved into the test's folder, so the profile string written next goes
    // there and disappears with the folder.
    lc::win::SetSettingsPath(m_folder + "/settings");
    ASSERT_TRUE(WriteProfileStringA("SharedFilters", "LC65DBCSLangDir", "/opt/shared"));
    const struct {
        std::uint16_t query;
        const char* path;
    } cases[] = {{42, "/opt/shared"}, {43, "/opt/shared/Filters"}};
    for (const auto& c : cases) {
        HGLOBAL block = 0;
        ASSERT_EQ(ORRInfoProc(0, c.query, nullptr, &block), lc::kNoErr) << c.query;
        ASSERT_NE(block, HGLOBAL{0});
        // The block has a fixed size whatever the path's length: 2 bytes for the word and 260 for
        // the path with its terminating zero.
        EXPECT_EQ(GlobalSize(block), 262u);
        const auto* bytes = static_cast<const char*>(GlobalLock(block));
        ASSERT_NE(bytes, nullptr);
        std::uint16_t word = 0;
        std::memcpy(&word, bytes, sizeof word);
        EXPECT_EQ(word, 1);
        EXPECT_STREQ(bytes + 2, c.path);
        // Each query allocates a new block that belongs to the caller, so it is unlocked and freed
        // inside the loop.
        GlobalUnlock(block);
        GlobalFree(block);
        // Without a place for the answer, a query that is otherwise known gets the same code as an
        // unknown one.
        EXPECT_EQ(ORRInfoProc(0, c.query, nullptr, nullptr), kInfoUnknownQuery);
    }
    lc::win::SetSettingsPath("");
}

// The target printer's context (7), the program's instance (8) and the filter folder's name as
// the settings keep it (41; "RSRC" when they keep none).
TEST_F(PlaceTest, CallbacksAnswerTheTargetTheInstanceAndTheFolderName)
{
    // The outputs start at 1, a value that is not expected back, so a query that returned kNoErr
    // without writing its answer would be noticed. The instance has to become 0 as long as no
    // source is set.
    HDC target = 1;
    EXPECT_EQ(ORRInfoProc(0, 7, nullptr, &target), lc::kNoErr);
    EXPECT_EQ(target, GetTargetIC());
    HINSTANCE instance = 1;
    EXPECT_EQ(ORRInfoProc(0, 8, nullptr, &instance), lc::kNoErr);
    EXPECT_EQ(instance, HINSTANCE{0});
    SetFilterInstanceSource([] { return HINSTANCE{0x4567}; });
    EXPECT_EQ(ORRInfoProc(0, 8, nullptr, &instance), lc::kNoErr);
    // The source is global, so it is taken away as soon as the answer is in hand.
    SetFilterInstanceSource(nullptr);
    EXPECT_EQ(instance, HINSTANCE{0x4567});
    for (const std::uint16_t query : {7, 8, 12, 41}) {
        EXPECT_NE(ORRInfoProc(0, query, nullptr, nullptr), lc::kNoErr) << query;
    }

    lc::win::SetSettingsPath(m_folder + "/settings");
    // The order of the two passes counts: the first has to find the settings without an entry to
    // get "RSRC", and the second then writes one. The other way round, the entry would still be
    // there.
    for (const char* kept : {"", "/opt/shared"}) {
        if (*kept) {
            ASSERT_TRUE(WriteProfileStringA("SharedFilters", "LC65DBCSLangDir", kept));
        }
        HGLOBAL block = 0;
        ASSERT_EQ(ORRInfoProc(0, 41, nullptr, &block), lc::kNoErr) << kept;
        ASSERT_NE(block, HGLOBAL{0});
        EXPECT_EQ(GlobalSize(block), 262u);
        const auto* bytes = static_cast<const char*>(GlobalLock(block));
        ASSERT_NE(bytes, nullptr);
        // Checks only the low byte of the leading word, which comes first in memory on a
        // little-endian machine.
        EXPECT_EQ(bytes[0], 1);
        EXPECT_STREQ(bytes + 2, *kept ? kept : "RSRC");
        GlobalUnlock(block);
        GlobalFree(block);
    }
    lc::win::SetSettingsPath("");
}

// Font names (12): a face the publication has installed answers with its record's name and
// character set and pitch; one it lacks is answered as an earlier answer knew it, else as the
// font mapping gives it, else as it came (names match in their letter case); a count the
// block cannot hold reads what it holds.
TEST_F(PlaceTest, CallbacksAnswerFontNamesAsThePublicationKnowsThem)
{
    const TestFontList fontList;
    const HSTORELIST fonts = fontList.List();
    ASSERT_NE(fonts, HSTORELIST{0});
    FontRecord alpha{};
    std::strncpy(alpha.faceName, "Alpha", sizeof alpha.faceName - 1);
    // Character set and pitch come back packed in one word, the character set in the low byte: 129
    // | 2 << 8 is 641.
    alpha.charSet = 129;
    alpha.pitchAndFamily = 2;
    alpha.fontFlags = kFontInstalled;
    alpha.otherIndex = kNoOtherFont;
    ASSERT_GE(AddOrUpdateFontRecord(fonts, alpha), 0);
    // Beta is in the list but lacks the installed flag, so having a record is not enough to be
    // answered from it.
    FontRecord beta = alpha;
    std::strncpy(beta.faceName, "Beta", sizeof beta.faceName - 1);
    beta.fontFlags = 0;
    ASSERT_GE(AddOrUpdateFontRecord(fonts, beta), 0);

    // Builds a block of a 2-byte count followed by the entries without a gap. The count is passed
    // separately from the names so that it can claim more than the block holds. Entries start at
    // offset 2, so they are copied as bytes rather than reached through a typed pointer.
    const auto block = [](std::uint16_t count, std::initializer_list<const char*> names) {
        const HGLOBAL handle =
            GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 2 + names.size() * sizeof(InfoFontEntry));
        auto* bytes = static_cast<std::uint8_t*>(GlobalLock(handle));
        std::memcpy(bytes, &count, sizeof count);
        std::size_t i = 0;
        for (const char* name : names) {
            InfoFontEntry entry{};
            // A marker: an entry that comes back with 7 was passed through, while one answered
            // from a font record carries 641.
            entry.word = 7;
            std::strncpy(entry.name, name, sizeof entry.name - 1);
            std::memcpy(bytes + 2 + i++ * sizeof entry, &entry, sizeof entry);
        }
        GlobalUnlock(handle);
        return handle;
    };
    const auto entryOf = [](HGLOBAL handle, std::size_t i) {
        InfoFontEntry entry{};
        const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(handle));
        std::memcpy(&entry, bytes + 2 + i * sizeof entry, sizeof entry);
        GlobalUnlock(handle);
        return entry;
    };
    // The count says 99: the three entries the block holds are answered.
    HGLOBAL asked = block(99, {"Alpha", "Beta", "Beta"});
    // Entries of the two blocks belong together by position. Entry 0 is Alpha, which is installed
    // and answers for itself. Entry 1 asks for Beta, and the earlier answer Alpha is installed, so
    // Alpha comes back with 641. Entry 2 asks for Beta too, but the earlier "alpha" differs in
    // case from the record, so Beta returns as it came with 7.
    HGLOBAL earlier = block(3, {"", "Alpha", "alpha"});
    // This goes in as the earlier answer and comes out as the new one. The new answer is a
    // separate block, so the earlier one keeps its owner and both are freed below.
    HGLOBAL answer = earlier;
    ASSERT_EQ(ORRInfoProc(0, 12, &asked, &answer), lc::kNoErr);
    ASSERT_NE(answer, earlier);
    EXPECT_EQ(GlobalSize(answer), GlobalSize(asked));
    const struct {
        const char* name;
        std::uint16_t word;
    } want[] = {{"Alpha", 129 | 2 << 8}, {"Alpha", 129 | 2 << 8}, {"Beta", 7}};
    for (std::size_t i = 0; i < std::size(want); ++i) {
        const InfoFontEntry entry = entryOf(answer, i);
        EXPECT_STREQ(entry.name, want[i].name) << i;
        EXPECT_EQ(entry.word, want[i].word) << i;
    }
    GlobalFree(answer);
    GlobalFree(earlier);

    // A block that cannot be locked.
    lc::win::GlobalLockFaults().Arm(1, lc::FaultRepeat::Once);
    // Starts at 0, so this call has no earlier answer to lock, and the check below shows that the
    // failure left no block behind.
    answer = 0;
    EXPECT_EQ(ORRInfoProc(0, 12, &asked, &answer), kInfoCannotLock);
    EXPECT_EQ(answer, HGLOBAL{0});
    GlobalFree(asked);
}

TEST_F(PlaceTest, AUtf8FileBecomesAStoryWithItsLink)
{
    // The sample mixes three cases: a three-byte UTF-8 sequence that becomes two bytes in code
    // page 949, a doubled line feed that makes one paragraph mark, and a CR LF pair that also
    // makes just one. The last line has no line end and gets no mark.
    const std::string path = File("a.txt", "\xEA\xB0\x80 one\n\ntwo\r\nthree");
    ASSERT_EQ(Place(path), lc::kNoErr);
    const std::int32_t storyId = ThePendingPlace().storyId;
    ASSERT_NE(storyId, -1);
    // The place leaves the text cursor loaded and puts nothing on a page. Only the pending story's
    // id leads to the text.
    EXPECT_EQ(CurrentToolState(), 30);
    // Two line ends in a row make one paragraph mark.
    EXPECT_EQ(StoryText(storyId), "\xB0\xA1 one\rtwo\rthree");
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    LINKINFO link{};
    ASSERT_EQ(GetStoryLink(&ctx, storyId, &link), lc::kNoErr);
    const std::int32_t linkId = link.rec.id;
    const std::uint16_t format = link.rec.format;
    ASSERT_NE(linkId, -1);
    EXPECT_STREQ(link.rec.spec.path, path.c_str());
    LINKFILTER filter{};
    // The link's format is kLinkFormatFilter plus the filter's index, so the base is subtracted
    // before the lookup. The name shows that the encoding was recognised from the bytes.
    ASSERT_EQ(GetLinkFilter(&ctx, format - kLinkFormatFilter, &filter), lc::kNoErr);
    EXPECT_STREQ(filter.name, "Plain text (UTF-8)");
    // A second place frees the story that was never put down.
    ASSERT_EQ(Place(path), lc::kNoErr);
    // Both checks are needed: the new id shows that the file was imported again, and the count of
    // 1 shows that the first story is gone and not merely forgotten.
    EXPECT_NE(ThePendingPlace().storyId, storyId);
    EXPECT_EQ(StoryCount(), 1);
}

TEST_F(PlaceTest, BrokenSequencesBecomeQuestionMarks)
{
    // 0xC3 opens a two-byte sequence, but the bracket after it cannot continue one. Only the
    // broken byte turns into a question mark and the bracket is kept.
    ASSERT_EQ(Place(File("u.txt", "\xEA\xB0\x80\xEA\xB0\x80 a\xC3(b")), lc::kNoErr);
    EXPECT_EQ(StoryText(ThePendingPlace().storyId), "\xB0\xA1\xB0\xA1 a?(b");
    // These bytes are not valid UTF-8, so they are read in the code page although the extension is
    // the same. 0xB0 is a lead byte there and a blank cannot follow it, so it becomes a question
    // mark and the blank survives.
    ASSERT_EQ(Place(File("k.txt", "\xB0\xA1 a\xB0 b")), lc::kNoErr);
    EXPECT_EQ(StoryText(ThePendingPlace().storyId), "\xB0\xA1 a? b");
}

TEST_F(PlaceTest, BadFilesLeaveNoStory)
{
    // The path is named but no file is ever written to it. The other files are all created while
    // the table below is built, before the first place runs.
    const std::string gone = m_folder + "/gone.txt";
    // Two rows give their length explicitly because the bytes contain zeros: 12 for the program
    // file, and 16 for the PNG, which is its 8-byte signature, a 4-byte length and the chunk's
    // name. Each failure has its own code, and the page, the stories and the pending place have to
    // look untouched after every one.
    const struct {
        const char* what;
        std::string path;
        lc::ErrCode code;
    } cases[] = {
        {"a program file", File("prog", std::string("\x7F" "ELF\x02\x01\x01\0\0\0\0\0", 12)),
         lc::filtermgr::kErrNoFilter},
        {"an empty file", File("empty.txt", ""), lc::filtermgr::kErrSourceEmpty},
        {"a removed file", gone, lc::filtermgr::kErrSourceUnreadable},
        {"a GIF, not read yet", File("p.gif", "GIF89a\x01\x00\x01\x00"),
         lc::image::kErrImageFormat},
        {"a PNG cut short", File("cut.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16)),
         lc::image::kErrImageDamaged},
        {"HTML, not built yet", File("p.Htm", "<html>text</html>\n"), kErrImportHandlerNotBuilt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Place(c.path), c.code) << c.what;
        EXPECT_EQ(ThePendingPlace().storyId, -1) << c.what;
        EXPECT_EQ(StoryCount(), 0) << c.what;
        EXPECT_EQ(FSGetListElementCount(CurrentPub().pageObjects), 0u) << c.what;
    }
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    // Counted once after all the rows: a link left behind by any one of them would still be in the
    // list.
    EXPECT_EQ(GetLinkCount(&ctx), 0);
}

TEST_F(PlaceTest, QuotesFollowTheOption)
{
    // Code page 949 from SetUp would leave the quotes alone, since the replacement characters are
    // lead bytes there. The option can only be seen to work in a single-byte code page.
    lc::SetSystemCodePage(1252);
    ASSERT_EQ(Place(File("q.txt", "say \"so\" -- 'tis\n"), true), lc::kNoErr);
    EXPECT_EQ(StoryText(ThePendingPlace().storyId), "say \x93so\x94 \x97 \x92tis\r");
    ASSERT_EQ(Place(File("q2.txt", "say \"so\"\n"), false), lc::kNoErr);
    EXPECT_EQ(StoryText(ThePendingPlace().storyId), "say \"so\"\r");
    lc::SetSystemCodePage(949);
}

// Returns what the command writes to its standard output, and an empty string when it cannot be
// started. The exit status is not passed on. Callers use "command -v", which prints nothing for a
// missing tool, so empty means not installed.
std::string Shell(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer{};
        std::size_t n = 0;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
            out.append(buffer.data(), n);
        ::pclose(pipe);
    }
    return out;
}

TEST_F(PlaceTest, KoreanDictionaryInCp949PlacesAsItIs)
{
    const std::string dic = "/usr/share/hunspell/ko.dic";
    if (!fs::exists(dic) || Shell("command -v iconv").empty())
        GTEST_SKIP() << "hunspell-ko's ko.dic or iconv is not installed";
    // What iconv makes of the dictionary in code page 949 (dropping what 949 lacks).
    const std::string path = m_folder + "/ko949.dic";
    // This only establishes that a shell could be started. What iconv itself returned is not
    // looked at, and the size check below catches an empty or missing result.
    ASSERT_EQ(std::system(("iconv -c -f UTF-8 -t CP949 " + dic + " > " + path).c_str()) == -1,
              false);
    std::ifstream in(path, std::ios::binary);
    // The extra brackets around the first iterator keep this from being read as the declaration of
    // a function.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 100000u);
    // Quotes are switched on although the expected text has none converted: in code page 949 the
    // option must not change a byte.
    ASSERT_EQ(Place(path, true), lc::kNoErr);
    // Byte for byte, each line end a paragraph mark; a line end right after another makes no
    // empty paragraph (the import's rule).
    std::string expected;
    // Builds the expected text by the import's rule. A line feed adds a mark unless the text
    // already ends in one, so "a\n\nb" becomes "a\rb", while a line feed at the very start still
    // makes a mark.
    for (const char c : bytes)
        if (c != '\n')
            expected.push_back(c);
        else if (expected.empty() || expected.back() != '\r')
            expected.push_back('\r');
    const std::string placed = StoryText(ThePendingPlace().storyId);
    EXPECT_EQ(placed.size(), expected.size());
    // Reports the first differing byte instead of printing two large strings. Both ends have to be
    // reached, or a story that is merely a beginning of the file, or longer than it, would pass.
    const auto differ = std::mismatch(placed.begin(), placed.end(), expected.begin(), expected.end());
    EXPECT_TRUE(differ.first == placed.end() && differ.second == expected.end())
        << "the story differs from the file at byte " << (differ.first - placed.begin());
}

TEST_F(PlaceTest, TheKindOfAFileAgreesWithFile)
{
    if (Shell("command -v file").empty())
        GTEST_SKIP() << "file is not installed";
    std::vector<std::string> paths;
    // Only the files directly in each folder are taken, and symbolic links are left out so that no
    // file is compared twice under another name.
    for (const std::string folder : {"/usr/share/common-licenses", "/usr/share/tcltk/tk8.6/images",
                                     "/usr/share/tcltk/tk8.6"})
        if (fs::is_directory(folder))
            for (const auto& entry : fs::directory_iterator(folder))
                if (entry.is_regular_file() && !entry.is_symlink())
                    paths.push_back(entry.path().string());
    if (fs::exists("/usr/lib/x86_64-linux-gnu/libtk8.6.so"))
        paths.push_back("/usr/lib/x86_64-linux-gnu/libtk8.6.so");
    if (paths.empty())
        GTEST_SKIP() << "no base-files licences nor libtk8.6 files";
    int compared = 0;
    for (const std::string& path : paths) {
        // The output ends in a line feed, so the type is matched by its beginning: rfind with
        // position 0 looks only at the start of the string. PostScript is reported under
        // application/ but counts as a graphic.
        const std::string mime = Shell("file -b -L --mime-type '" + path + "'");
        std::int16_t expected = kPlaceKindOther;
        if (mime.rfind("text/", 0) == 0)
            expected = kPlaceKindText;
        else if (mime.rfind("image/", 0) == 0 || mime.rfind("application/postscript", 0) == 0)
            expected = kPlaceKindGraphic;
        const _FILESPEC spec = Spec(path);
        EXPECT_EQ(GetPlaceFileKind(&spec), expected) << path << " is " << mime;
        ++compared;
    }
    // Keeps a machine with only a few of these files from passing without a real comparison.
    EXPECT_GT(compared, 10);
}

}  // namespace

namespace {

// A picture of w x h pixels: red left half, blue right half.
lc::image::Image Halves(std::int32_t w, std::int32_t h)
{
    lc::image::Image image;
    image.width = w;
    image.height = h;
    image.planes = 3;
    image.mode = lc::image::PixelMode::Rgb;
    // The new bytes are zero, so the loop only has to set one byte a pixel. The size is computed
    // in size_t so that the product does not overflow 32 bits.
    image.pixels.resize(std::size_t(w) * h * 3);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            std::uint8_t* p = image.pixels.data() + (std::size_t(y) * w + x) * 3;
            // The middle is w / 2 rounded down: at a width of 5 the columns 0 and 1 are red and 2
            // to 4 blue, and a picture one pixel wide is all blue.
            p[x < w / 2 ? 0 : 2] = 255;
        }
    return image;
}

// The blue, green and red bytes of DIB pixel (x, y) counted from the top, in a stored copy.
std::array<std::uint8_t, 3> DibPixel(const std::vector<std::uint8_t>& wmf, std::int32_t x,
                                     std::int32_t y)
{
    // Offset of the DIB in the metafile: the 18-byte header, then in the StretchDIB record 6 bytes
    // of size and function, 4 of raster operation, 2 of colour usage and 16 for eight coordinates,
    // 46 in all.
    constexpr std::size_t kDibAt = 18 + 6 + 4 + 2 + 16;
    std::int32_t w = 0, h = 0;
    std::memcpy(&w, wmf.data() + kDibAt + 4, 4);
    std::memcpy(&h, wmf.data() + kDibAt + 8, 4);
    // DIB rows are padded to a multiple of 4 bytes: a width of 5 takes 15 bytes and is stored in
    // 16, while a width of 40 takes 120 and needs no padding.
    const std::size_t stride = (std::size_t(w) * 3 + 3) & ~std::size_t{3};
    // The rows are stored from the bottom up, so row y from the top is row h - 1 - y in memory:
    // with 20 rows, y = 3 is stored row 16. The 40 skips the bitmap header, as 24-bit pixels have
    // no colour table.
    const std::uint8_t* p = wmf.data() + kDibAt + 40 + std::size_t(h - 1 - y) * stride + x * 3;
    return {p[0], p[1], p[2]};
}

TEST(ImageImport, TheScreenCopyKeepsWithinItsSide)
{
    // The picture shrinks by a whole number, the smallest that brings the longer side within the
    // limit. 3000 against 1024 needs 3, so the copy is 1000 x 3 and not 1024 wide. 4000 needs 4,
    // which turns a width of 5 into 1. A picture that fits keeps its size.
    const struct {
        std::int32_t w, h, maxSide, copyW, copyH;
    } cases[] = {
        {8, 4, 1024, 8, 4},      {2048, 1024, 1024, 1024, 512}, {3000, 10, 1024, 1000, 3},
        {5, 4000, 1024, 1, 1000}, {1, 1, 1, 1, 1},
    };
    for (const auto& c : cases) {
        lc::image::Image copy;
        ASSERT_EQ(MakeScreenCopy(Halves(c.w, c.h), c.maxSide, &copy), lc::kNoErr) << c.w;
        EXPECT_EQ(copy.width, c.copyW) << c.w;
        EXPECT_EQ(copy.height, c.copyH) << c.w;
        EXPECT_EQ(copy.pixels.size(), std::size_t(c.copyW) * c.copyH * 3) << c.w;
    }
    // Grey and CMYK come back RGB; the boxes are averaged.
    lc::image::Image grey;
    grey.width = 2;
    grey.height = 1;
    grey.planes = 1;
    // Two pixels shrunk into one average to (0 + 200) / 2 = 100, and the grey value is repeated in
    // all three channels.
    grey.pixels = {0, 200};
    lc::image::Image copy;
    ASSERT_EQ(MakeScreenCopy(grey, 1, &copy), lc::kNoErr);
    EXPECT_EQ(copy.pixels, (std::vector<std::uint8_t>{100, 100, 100}));
    lc::image::Image cmyk;
    cmyk.width = cmyk.height = 1;
    cmyk.planes = 4;
    cmyk.mode = lc::image::PixelMode::Cmyk;
    // 255 means full ink: all cyan and nothing else takes away the red and leaves green and blue
    // at 255.
    cmyk.pixels = {255, 0, 0, 0};
    ASSERT_EQ(MakeScreenCopy(cmyk, 8, &copy), lc::kNoErr);
    EXPECT_EQ(copy.pixels, (std::vector<std::uint8_t>{0, 255, 255}));
}

// The three bad pictures break different rules: one has no size, one has 10 bytes where 4 x 4 x 3
// = 48 are due, and one says 1 plane in Rgb mode. Both functions have to check this before they
// read a pixel.
TEST(ImageImport, InconsistentPicturesAreRefused)
{
    lc::image::Image empty;
    lc::image::Image shortPixels = Halves(4, 4);
    shortPixels.pixels.resize(10);
    lc::image::Image wrongPlanes = Halves(4, 4);
    wrongPlanes.planes = 1;
    // The outputs are filled beforehand, because a refusal has to leave them as they were. The
    // checks after the loop compare them with these values.
    lc::image::Image kept = Halves(2, 2);
    std::vector<std::uint8_t> bytes = {1, 2, 3};
    for (const lc::image::Image* bad : {&empty, &shortPixels, &wrongPlanes}) {
        EXPECT_EQ(MakeScreenCopy(*bad, 16, &kept), kErrImageNotPlaceable);
        EXPECT_EQ(MakeImageMetafile(*bad, 100, 100, &bytes), kErrImageNotPlaceable);
    }
    EXPECT_EQ(kept.width, 2);
    // A consistent picture is refused as well when the size it is to be placed at is 0.
    EXPECT_EQ(MakeImageMetafile(Halves(2, 2), 0, 100, &bytes), kErrImageNotPlaceable);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(ImageImport, ExtentsFollowTheResolutionWithinTheLimit)
{
    // One pixel is 20 units. 4000 x 3000 would be 80000 x 60000, so with a limit of 20000 both
    // sides are divided by 4 and the proportions stay. 70000 x 1 scales its height down to less
    // than half a unit, but a side never falls below 1. A size of 0 is taken as one pixel, 20
    // units.
    const struct {
        std::int32_t w, h, limit;
        std::int16_t width, height;
    } cases[] = {
        {100, 50, 32767, 2000, 1000}, {4000, 3000, 20000, 20000, 15000},
        {70000, 1, 32767, 32767, 1},  {0, 0, 32767, 20, 20},
    };
    for (const auto& c : cases) {
        std::int16_t width = 0, height = 0;
        PlacedExtent(c.w, c.h, c.limit, &width, &height);
        EXPECT_EQ(width, c.width) << c.w;
        EXPECT_EQ(height, c.height) << c.w;
    }
}

TEST_F(PlaceTest, AnImageBecomesAPlacedPictureWithItsScreenCopy)
{
    const std::string path = m_folder + "/halves.png";
    ASSERT_EQ(lc::image::WriteImageFile(path, Halves(40, 20)), lc::kNoErr);
    // Unlike a text place, this one puts an object on the page at once, so the publication gets
    // these lists before the file is placed.
    ASSERT_EQ(m_pub.AddLayerAndTransformLists(), lc::kNoErr);
    ASSERT_EQ(Place(path), lc::kNoErr);
    const HSTORELIST list = CurrentPub().pageObjects;
    ASSERT_EQ(FSGetListElementCount(list), 1u);
    SEGMENT seg{};
    ASSERT_EQ(FSReadBytes(list, 0, 1, &seg), lc::kNoErr);
    EXPECT_EQ(GetSegKind(seg), 10);
    const ShortRect bounds = seg.bounds;
    EXPECT_EQ(bounds.right - bounds.left, 800);   // 40 pixels at 72 per inch
    EXPECT_EQ(bounds.bottom - bounds.top, 400);
    const ShortRect frame = seg.graphic.rect32;
    EXPECT_EQ(frame.right, 800);
    EXPECT_EQ(seg.graphic.createdKind, 10);

    HSTORELIST copy = 0;
    ASSERT_EQ(FSOpenList(CurrentPub().store, seg.graphic.dataListId, 0, &copy), lc::kNoErr);
    // The list holds the metafile one byte an element, so its element count is the size in bytes.
    std::vector<std::uint8_t> wmf(FSGetListElementCount(copy));
    ASSERT_EQ(FSReadBytes(copy, 0, static_cast<std::uint32_t>(wmf.size()), wmf.data()),
              lc::kNoErr);
    ASSERT_EQ(FSCloseList(copy), lc::kNoErr);
    // The header, one StretchDIB record of a 40 x 20 24-bit DIB, the end record; the sizes
    // in words that the header and the record give.
    ASSERT_EQ(wmf.size(), 18u + 28u + 40u + 40u * 20u * 3u + 6u);
    // Both sizes are counted in 16-bit words. The file has 2492 bytes, so the header says 1246.
    // The record is the file without the 18-byte header and the 6-byte end record, 2468 bytes or
    // 1234 words.
    std::uint32_t words = 0, record = 0;
    std::memcpy(&words, wmf.data() + 6, 4);
    std::memcpy(&record, wmf.data() + 18, 4);
    EXPECT_EQ(words * 2, wmf.size());
    EXPECT_EQ(record * 2, wmf.size() - 18u - 6u);
    // The two points lie in different halves and different rows, and DIB pixels are stored blue
    // first, so a swapped channel or a shifted offset would show.
    EXPECT_EQ(DibPixel(wmf, 5, 3), (std::array<std::uint8_t, 3>{0, 0, 255}));    // red
    EXPECT_EQ(DibPixel(wmf, 35, 17), (std::array<std::uint8_t, 3>{255, 0, 0}));  // blue
}

TEST_F(PlaceTest, TiffAndJpegFilesArePlacedToo)
{
    ASSERT_EQ(m_pub.AddLayerAndTransformLists(), lc::kNoErr);
    const HSTORELIST list = CurrentPub().pageObjects;
    std::uint32_t placed = 0;
    for (const char* name : {"halves.tif", "halves.jpg"}) {
        const std::string path = m_folder + "/" + name;
        ASSERT_EQ(lc::image::WriteImageFile(path, Halves(64, 32)), lc::kNoErr) << name;
        ASSERT_EQ(Place(path), lc::kNoErr) << name;
        // Each place has to add exactly one object, at the end of the list, which is why the new
        // one is read at placed - 1 below.
        ASSERT_EQ(FSGetListElementCount(list), ++placed) << name;
        SEGMENT seg{};
        ASSERT_EQ(FSReadBytes(list, static_cast<std::int32_t>(placed - 1), 1, &seg), lc::kNoErr);
        EXPECT_EQ(GetSegKind(seg), 10) << name;
        const ShortRect bounds = seg.bounds;
        // 64 pixels at 20 units each make 1280. Only the extents are compared here, since JPEG
        // does not keep pixel values exactly.
        EXPECT_EQ(bounds.right - bounds.left, 1280) << name;
        EXPECT_EQ(bounds.bottom - bounds.top, 640) << name;
    }
}

// The place dialog's mode buttons: replace (115) and insert (116) are offered only where the
// selection takes them for the kind of the named file, and a chosen mode that goes falls back
// to a new item (114).
PlaceSelection g_dialogSelection;

TEST_F(PlaceTest, TheDialogOffersReplaceAndInsertOnlyWhereTheyApply)
{
    // The contents do not fit the names on purpose: g.png holds plain text and must still be
    // treated as a graphic, so the dialog has to go by the name. The file of neither kind is
    // offered the same modes as text in every row.
    File("t.txt", "text");
    File("g.png", "not read by the dialog");
    File("x.bin", "of neither kind");
    struct Seen {
        bool replace, insert;
    };
    const struct {
        const char* what;
        std::uint16_t w0;
        Seen text, graphic, neither;
    } cases[] = {
        {"nothing selected", 0, {false, false}, {false, false}, {false, false}},
        {"an insertion point", 0x0100, {true, true}, {true, true}, {true, true}},
        {"a text range", 0x0300, {true, true}, {false, false}, {true, true}},
        {"a text block", 0x0801, {true, false}, {false, false}, {true, false}},
    };
    lc::win::ResetWindowManager();
    // The hook captures nothing, so each row's selection reaches it through the global.
    ThePlaceHooks().selection = [](PlaceSelection* out) { *out = g_dialogSelection; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_dialogSelection = PlaceSelection{};
        g_dialogSelection.w0 = c.w0;
        std::vector<Seen> seen;
        int checkedAfterGraphic = 0;
        // The responder is queued before the dialog runs and is called while RunPlaceDialog is
        // still inside it. It fills locals of this pass by reference, which is fine because the
        // dialog returns before they go out of scope.
        lc::win::PushModalResponder(lc::win::ModalKind::FileChooser, [&](const lc::win::ModalCall& call) {
            const HWND hook = CurrentFileDialog()->HookDialog();
            const auto state = [&] {
                return Seen{IsWindowEnabled(GetDlgItem(hook, 115)) != FALSE,
                            IsWindowEnabled(GetDlgItem(hook, 116)) != FALSE};
            };
            for (const char* name : {"t.txt", "g.png", "x.bin"}) {
                SetDlgItemTextA(call.owner, lc::win::kFileNameField, (m_folder + "/" + name).c_str());
                MSG msg;
                // The messages that the new name causes are handled before the buttons are read.
                // The count of 1000 stops the loop if messages keep producing new ones.
                for (int n = 0; n < 1000 && PeekMessageA(&msg, 0, 0, 0, PM_REMOVE); ++n)
                    DispatchMessageA(&msg);
                seen.push_back(state());
                if (std::string(name) == "t.txt" && seen.back().insert) {
                    // Insert is chosen while it is still on offer, so that naming the graphic next
                    // has a choice to take back.
                    CheckRadioButton(hook, 114, 116, 116);
                } else if (std::string(name) == "g.png") {
                    for (int mode = 114; mode <= 116; ++mode)
                        if (IsDlgButtonChecked(hook, mode) == BST_CHECKED)
                            checkedAfterGraphic = mode;
                }
            }
            SendMessageA(call.owner, WM_COMMAND, IDCANCEL, 0);
            return LRESULT{0};
        });
        _FILESPEC spec = Spec(m_folder + "/x");
        PLACEREQ request = NewPlaceRequest(&spec, CurrentToolState());
        EXPECT_EQ(RunPlaceDialog(&request), kErrPlaceCancelled);
        // Asserted before the comparison, because the loop indexes expected, which has three
        // entries, by the size of seen.
        ASSERT_EQ(seen.size(), 3u);
        const Seen* expected[] = {&c.text, &c.graphic, &c.neither};
        for (std::size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].replace, expected[i]->replace) << i;
            EXPECT_EQ(seen[i].insert, expected[i]->insert) << i;
        }
        // Insert chosen for the text file is not offered for the graphic: a new item is.
        if (c.text.insert && !c.graphic.insert) {
            // Only the text range row gets here: there insert is offered for text but not for a
            // graphic.
            EXPECT_EQ(checkedAfterGraphic, 114);
        }
    }
    ThePlaceHooks().selection = nullptr;
    lc::win::ResetModalResponders();
    lc::win::ResetWindowManager();
}

// The chosen file goes to the plug-ins as event 15 with its path: a listener's nonzero answer
// refuses it as a cancel; a zero answer lets it through.
TEST_F(PlaceTest, APlugInMayRefuseTheChosenFile)
{
    const std::string chosen = File("t.txt", "text\r\n");
    // The temporary folder's path may end in a slash and another is added to it, so the path is
    // normalised before it is compared with the one the dialog returns.
    const std::string normal = fs::path(chosen).lexically_normal().string();
    lc::win::ResetWindowManager();
    struct Heard {
        std::string path;
        std::int32_t answer = 0;
    } heard;
    std::uint32_t listener = 0;
    ASSERT_EQ(LCAddEventListenerFor(kEventPlace,
                                    [](std::int32_t, void* data, void* context) {
                                        // The listener gets the address given at registration, so
                                        // heard has to stay the same object through both passes.
                                        // Its fields are reset in place and it is not replaced.
                                        auto* h = static_cast<Heard*>(context);
                                        h->path = static_cast<const char*>(data);
                                        return h->answer;
                                    },
                                    &heard, &listener),
              lc::kNoErr);
    for (const std::int32_t answer : {1, 0}) {
        // Clears the path of the refused pass, so the second pass has to hear the event again to
        // succeed.
        heard = Heard{};
        heard.answer = answer;
        lc::win::PushModalResponder(lc::win::ModalKind::FileChooser, [&](const lc::win::ModalCall& call) {
            SetDlgItemTextA(call.owner, lc::win::kFileNameField, chosen.c_str());
            SendMessageA(call.owner, WM_COMMAND, IDOK, 0);
            return LRESULT{0};
        });
        _FILESPEC spec = Spec(m_folder + "/x");
        PLACEREQ request = NewPlaceRequest(&spec, CurrentToolState());
        EXPECT_EQ(RunPlaceDialog(&request), answer ? kErrPlaceCancelled : lc::kNoErr) << answer;
        EXPECT_EQ(heard.path, normal) << answer;
        // The spec holds the chosen path even when the plug-in refused it, so only the returned
        // code tells whether the file may be placed.
        EXPECT_EQ(std::string(spec.path), normal) << answer;
    }
    // The registration holds the address of a local, so it has to end before the function does.
    EXPECT_EQ(LCRemoveEventListener(listener), lc::kNoErr);
    lc::win::ResetModalResponders();
    lc::win::ResetWindowManager();
}

}  // namespace
