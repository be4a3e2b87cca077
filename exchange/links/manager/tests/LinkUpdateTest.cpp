// The links manager on a publication with placed text: the Links dialog's rows, a changed
// text file read again into its story, a missing file, and Update all going on past a link
// that cannot be updated.
#include "app/framework/Alerts.h"
#include "dialogs/FileDialogBase.h"
#include "exchange/filters/FilterSetup.h"
#include "exchange/links/LinkRecords.h"
#include "exchange/links/LinkStatus.h"
#include "exchange/links/manager/LinkCheck.h"
#include "exchange/links/manager/LinkInfo.h"
#include "exchange/links/manager/LinkOptions.h"
#include "exchange/links/manager/LinkUpdate.h"
#include "exchange/links/manager/LinksDialog.h"
#include "exchange/place/LoadedCursor.h"
#include "exchange/place/PlaceCommand.h"

#include "foundation/ResourceStrings.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/CodePage.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/plugmgr/EventDispatch.h"
#include "platform/win/Dialog.h"
#include "platform/win/ListControls.h"
#include "platform/win/MessageBox.h"
#include "platform/win/ModalResponder.h"
#include "platform/win/Window.h"
#include "store/tests/PubFixture.h"
#include "text/Story.h"
#include "tools/ToolState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sys/wait.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace {

namespace fs = std::filesystem;

// Checks the order of the dialog's rows on their text alone, without a publication. The comparison
// reads the name, kind and page columns back out of the tabbed text, so a change to the column
// layout has to be made there too.
TEST(LinkRows, SortByNameAndKindThenPageAsANumber)
{
    // Builds a row with the columns a real one has: mark, name, kind, page and an empty last one,
    // each ended by a tab. For page 9 of a.txt this gives "-", "a.txt", "T", "9" and "".
    auto row = [](const char* name, const char* kind, const char* page) {
        return std::string("-\t") + name + "\t" + kind + "\t" + page + "\t";
    };
    // Compared as text, "10" would come before "9", so the first two cases fail unless pages are
    // read as numbers. In the third and fourth, a later name or kind outweighs a smaller page.
    const struct {
        std::string a, b;
        int order;
    } cases[] = {
        {row("a.txt", "T", "9"), row("a.txt", "T", "10"), -1},
        {row("a.txt", "T", "10"), row("a.txt", "T", "9"), 1},
        {row("a.txt", "T", "3"), row("b.txt", "T", "1"), -1},
        {row("a.txt", "T", "3"), row("a.txt", "U", "1"), -1},
        {row("a.txt", "T", "5"), row("a.txt", "T", "5"), 0},
    };
    for (const auto& c : cases) {
        const int order = CompareLinkRows(c.a, c.b);
        // Reduces the result to -1, 0 or 1, since the comparison promises a sign and not a size. A
        // result of 7 becomes 1 - 0 = 1, and -3 becomes 0 - 1 = -1.
        EXPECT_EQ((order > 0) - (order < 0), c.order) << c.a << " | " << c.b;
    }
    // A new row goes before the first row that sorts after it, after its equals.
    std::vector<LinkRow> rows = {{row("a.txt", "T", "2"), 1}, {row("a.txt", "T", "10"), 2},
                                 {row("b.txt", "T", "1"), 3}};
    // Page 9 falls between 2 and 10, so its place is 1. Page 10 equals the row at 1 and goes
    // behind it, at 2. A name after the last row gives 3, the size of the list, which is a valid
    // place to insert.
    EXPECT_EQ(LinkRowPlace(rows, row("a.txt", "T", "9")), 1u);
    EXPECT_EQ(LinkRowPlace(rows, row("a.txt", "T", "10")), 2u);
    EXPECT_EQ(LinkRowPlace(rows, row("c.txt", "T", "1")), 3u);
}

// Dialog 52's boxes: which options a link of each kind can change, and how the boxes follow
// the store option.
TEST(LinkOptionsDialog, BoxesFollowTheLinkAndTheStoreOption)
{
    // Builds a link from the three things the boxes depend on: the record's flags, the kind in the
    // top bits of the kind word, and whether the file was found.
    const auto info = [](std::uint16_t flags, std::uint16_t kindWord, bool found) {
        LINKINFO i{};
        i.rec.flags = flags;
        i.rec.kindWord = kindWord;
        i.status.flags = found ? kStatusFileFound : 0;
        return i;
    };
    const std::uint16_t linkedObject = kLinkSourceObject | kLinkHasSpec | kLinkStateLinked;
    const std::uint16_t linkedText = kLinkSourceStory | kLinkHasSpec | kLinkStateLinked;
    // The expected values are store, update and alert, then whether each of the three can be
    // changed. A missing file takes away the store box of a graphic that is not stored, as there
    // is nothing to copy from, but a graphic already stored may still give its copy up.
    const struct {
        const char* what;
        LINKINFO link;
        LinkOptionChoice expected;
    } cases[] = {
        {"stored text, updated automatically",
         info(linkedText | kLinkStoreCopy | kLinkAutoUpdate, 0, true),
         {true, true, false, false, true, true}},
        {"graphic not stored", info(linkedObject, 0, true), {false, false, false, true, true, true}},
        {"graphic stored, file missing", info(linkedObject | kLinkStoreCopy | kLinkAlert, 0, false),
         {true, false, true, true, true, true}},
        {"graphic not stored, file missing", info(linkedObject, 0, false),
         {false, false, false, false, true, true}},
        {"not linked: nothing changes", info(kLinkSourceObject | kLinkStoreCopy | kLinkAutoUpdate, 0, true),
         {true, false, false, false, false, false}},
        {"linked OLE object: always stored", info(linkedObject, kLinkKindLinkedObject << 12, true),
         {true, false, false, false, true, true}},
        {"embedded OLE object", info(linkedObject | kLinkStoreCopy, kLinkKindEmbeddedObject << 12, true),
         {true, false, false, true, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const LinkOptionChoice got = LinkOptionChoiceOf(c.link);
        EXPECT_EQ(got.store, c.expected.store);
        EXPECT_EQ(got.update, c.expected.update);
        EXPECT_EQ(got.alert, c.expected.alert);
        EXPECT_EQ(got.storeEnabled, c.expected.storeEnabled);
        EXPECT_EQ(got.updateEnabled, c.expected.updateEnabled);
        EXPECT_EQ(got.alertEnabled, c.expected.alertEnabled);
    }

    // A stored graphic that updates with an alert: unchecking store checks update and disables
    // update and alert; OK then keeps neither.
    LinkOptionChoice choice = LinkOptionChoiceOf(info(linkedObject | kLinkStoreCopy | kLinkAutoUpdate | kLinkAlert, 0, true));
    // The choice holds the raw settings, and LinkOptionBoxOf derives from them what a box shows.
    // The two differ as soon as one box depends on another, so what the user sees must be asked of
    // the function and not read from the fields.
    EXPECT_TRUE(LinkOptionBoxOf(choice, kLinkOptionsItemAlert).checked);
    EXPECT_TRUE(LinkOptionBoxOf(choice, kLinkOptionsItemAlert).enabled);
    // Alert depends on update: with update off its box is disabled. Update is then switched on
    // again, so that the next toggle tests the effect of store by itself.
    ToggleLinkOption(&choice, kLinkOptionsItemUpdate);
    EXPECT_FALSE(LinkOptionBoxOf(choice, kLinkOptionsItemAlert).enabled);
    ToggleLinkOption(&choice, kLinkOptionsItemUpdate);
    ToggleLinkOption(&choice, kLinkOptionsItemStore);
    const LinkOptionBox update = LinkOptionBoxOf(choice, kLinkOptionsItemUpdate);
    EXPECT_TRUE(update.checked);
    EXPECT_FALSE(update.enabled);
    EXPECT_FALSE(LinkOptionBoxOf(choice, kLinkOptionsItemAlert).checked);
    EXPECT_FALSE(LinkOptionBoxOf(choice, kLinkOptionsItemAlert).enabled);
    // A disabled box does not toggle.
    ToggleLinkOption(&choice, kLinkOptionsItemAlert);
    // The click left the raw alert setting at true, although its box shows unchecked. The user can
    // therefore check store again and get the earlier alert back.
    EXPECT_TRUE(choice.alert);
    // Settles the dependencies for good: store is off, so update is dropped, and alert with it. A
    // choice must pass through here before it is applied, or the hidden raw settings would reach
    // the record.
    const LinkOptionChoice kept = FinishLinkOptions(choice);
    EXPECT_FALSE(kept.store);
    EXPECT_FALSE(kept.update);
    EXPECT_FALSE(kept.alert);
}

// The holder's state of an object link (status bits 9-12) by where its data is kept, and how
// the Links dialog's row and information line show it.
TEST(HolderState, FollowsWhereTheDataIsKeptAndShowsInTheRow)
{
    lc::testres::ScopedResourceModule resources;
    ASSERT_EQ(resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
    lc::SetSystemCodePage(949);
    // A publication is needed here because stored copies are lists in its store, and the state of
    // a stored link can depend on the bytes in such a list.
    PubFixture pub;
    ASSERT_EQ(pub.Build(), lc::kNoErr);
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    // A stored copy that is picture data of the second version, and one that is not.
    constexpr std::uint8_t kBytes = 14;   // a list of bytes, as stored copies are
    // Writes the bytes into a new list and answers its id, which a record can then name as its
    // stored copy. The checks inside are EXPECT and not ASSERT, because ASSERT returns without a
    // value and cannot be used in a function that answers one.
    const auto storedList = [&ctx](std::vector<std::uint8_t> bytes) {
        std::int16_t id = -1;
        EXPECT_EQ(FSNewList(ctx.store, kBytes, &id), lc::kNoErr);
        HSTORELIST list = 0;
        EXPECT_EQ(FSOpenList(ctx.store, id, 1, &list), lc::kNoErr);
        EXPECT_EQ(FSInsertBytes(list, -2, static_cast<std::uint32_t>(bytes.size()), 0, bytes.data()),
                  lc::kNoErr);
        EXPECT_EQ(FSCloseList(list), lc::kNoErr);
        return id;
    };
    // In PICT data a two-byte size and an eight-byte frame come first, so the version opcode
    // 0x0011 and its 0x02FF stand at bytes 10 to 13. The other bytes can stay zero for this test.
    std::vector<std::uint8_t> pict(32, 0);
    pict[10] = 0x00;
    pict[11] = 0x11;
    pict[12] = 0x02;
    pict[13] = 0xFF;
    const std::int16_t pictList = storedList(pict);
    // Filled with 0x11 throughout, so byte 11 matches the opcode but byte 10 does not. A test that
    // looked at one byte alone would take this list for a picture.
    const std::int16_t otherList = storedList(std::vector<std::uint8_t>(32, 0x11));

    const std::uint16_t linked = kLinkSourceObject | kLinkHasSpec | kLinkStateLinked;
    // For stored copies the recorded kind is asked before the bytes. Kind 10 gives state 0 even
    // over picture bytes, and kind 9 gives the PICT state even over other bytes. With kind 0 the
    // bytes decide, so the two lists give different answers. A holder of kind 6 skips this test,
    // whatever the kind and the bytes say.
    const struct {
        const char* what;
        std::uint8_t holderKind;
        std::uint8_t dataKind;    // byte 50
        std::uint8_t storedKind;  // byte 63
        std::uint16_t flags;
        std::uint16_t format;
        std::int16_t dataList;
        bool found;
        std::uint8_t state;
        bool heldOk;
    } cases[] = {
        {"not stored, found", 10, 0, 0, linked, 3, -1, true, 0, false},
        {"not stored, missing", 10, 0, 0, linked, 3, -1, false, kHolderStateFileMissing, false},
        {"not stored, not linked", 6, 0, 0, kLinkSourceObject | kLinkHasSpec, 3, -1, true,
         kHolderStateNotLinked, false},
        {"not stored, no source", 6, 0, 0, kLinkSourceObject | kLinkStateLinked, 3, -1, true,
         kHolderStateNothingToCheck, false},
        {"not stored, picture of format 2", 9, 0, 0, linked, 2, -1, false,
         kHolderStateNotChecked, false},
        {"not stored, filter kind 1", 15, 0, 0, linked | (1 << kLinkFilterKindShift), 3, -1, true,
         kHolderStateNotChecked, false},
        {"format 2 on an image is checked", 6, 0, 0, linked, 2, -1, false,
         kHolderStateFileMissing, false},
        {"held, PICT", 10, 9, 0, linked | kLinkStoreCopy | kLinkHeldByObject, 3, -1, true,
         kHolderStateHeldPict, false},
        {"held, metafile", 10, 10, 0, linked | kLinkStoreCopy | kLinkHeldByObject, 3, -1, true, 0,
         true},
        {"held, image", 6, 6, 0, linked | kLinkStoreCopy | kLinkHeldByObject, 3, -1, true, 0, true},
        {"held, other data", 10, 8, 0, linked | kLinkStoreCopy | kLinkHeldByObject, 3, -1, true,
         kHolderStateNothingToCheck, false},
        {"stored, list gone", 10, 0, 0, linked | kLinkStoreCopy, 3, -1, true,
         kHolderStateNothingToCheck, false},
        {"stored as metafile", 10, 0, 10, linked | kLinkStoreCopy, 3, pictList, true, 0, false},
        {"stored, kind 9", 10, 0, 9, linked | kLinkStoreCopy, 3, otherList, true,
         kHolderStateStoredPict, false},
        {"stored, PICT opcode", 15, 0, 0, linked | kLinkStoreCopy, 3, pictList, true,
         kHolderStateStoredPict, false},
        {"stored, no opcode", 15, 0, 0, linked | kLinkStoreCopy, 3, otherList, true, 0, false},
        {"stored image: no PICT test", 6, 0, 9, linked | kLinkStoreCopy, 3, pictList, true, 0,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The state depends on the holder as well as on the record, so each case gets a fresh
        // segment. Its kind, its data kind and its stored kind are set apart from each other.
        SEGMENT holder = NewSegment(c.holderKind);
        holder.graphic.createdKind = c.dataKind;
        holder.graphic.byte63 = c.storedKind;
        LINKINFO info{};
        info.rec.flags = c.flags;
        info.rec.format = c.format;
        info.rec.dataListId = c.dataList;
        info.status.flags = c.found ? kStatusFileFound : 0;
        // Starts as the opposite of what is expected, so the check fails if the call leaves the
        // flag unwritten.
        bool heldOk = !c.heldOk;
        EXPECT_EQ(ComputeHolderState(&ctx, holder, info.rec, info.status, &heldOk), c.state);
        EXPECT_EQ(heldOk, c.heldOk);
        // The same state is now stored into the link's status bits and read back from there. Any
        // state other than 0 must also switch the update mark from text 50074 to 50075.
        UpdateLinkState(&ctx, &holder, &info);
        EXPECT_EQ(LinkHolderState(info.status), c.state);
        EXPECT_EQ(LinkUpdateMark(info), lc::ResText(c.state != 0 ? 50075 : 50074));
    }

    // A text link keeps no holder state; a fresh state replaces the old one.
    LINKINFO text{};
    text.rec.flags = kLinkSourceStory | kLinkHasSpec | kLinkStateLinked;
    // The status starts with an old holder state. Going over the link as a text link must clear
    // those bits and not just leave them alone, or a state from earlier would still show in the
    // row.
    text.status.flags = kStatusFileFound | (kHolderStateStoredPict << kStatusHolderShift);
    SEGMENT any = NewSegment(10);
    UpdateLinkState(&ctx, &any, &text);
    EXPECT_EQ(LinkHolderState(text.status), 0);

    // The row and the line: an unchanged picture kept as PICT data, one not checked.
    const auto withState = [](std::uint8_t state) {
        LINKINFO i{};
        i.rec.flags = linked | kLinkStoreCopy;
        std::strcpy(i.rec.spec.path, "/pics/a.pct");
        i.rec.fileTime = 100;
        i.status.flags = static_cast<std::uint16_t>(kStatusFileFound | (state << kStatusHolderShift));
        i.status.fileTime = 100;
        return i;
    };
    const LINKINFO pictKept = withState(kHolderStateStoredPict);
    EXPECT_EQ(LinkStatusMark(pictKept), lc::ResText(50066));
    EXPECT_EQ(LinkInfoLine(pictKept), lc::ResText(50067) + lc::ResText(50069));
    const LINKINFO unchecked = withState(kHolderStateNotChecked);
    EXPECT_EQ(LinkStatusMark(unchecked), lc::ResText(50073));
    EXPECT_EQ(LinkInfoLine(unchecked), lc::ResText(50068)) << "no update asked of it";
    EXPECT_EQ(LinkStatusMark(withState(0)), lc::ResText(50019));
    // State 0 is the ordinary case: the plain up-to-date mark and an empty information line.
    EXPECT_EQ(LinkInfoLine(withState(0)), "");
}

// The kind column: a text link's kind, the built-in formats by their code, a filter's own
// name, a record that carries its holder's kind as its code (as placing writes them) by its
// file, an image's colour details, the filter-missing mark, and the 32-character cut.
TEST(LinkRows, KindColumnNamesTheFormatOfEachLink)
{
    lc::testres::ScopedResourceModule resources;
    ASSERT_EQ(resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
    lc::SetSystemCodePage(949);
    // A short name for the resource lookup. Names are compared with the loaded resources and not
    // with literal text, so the test does not depend on the wording of the library.
    const auto T = [](std::uint32_t id) { return lc::ResText(id); };
    // Codes from 500 up stand for import filters, and the name then comes from the filter. The
    // first case has such a code and a filter name as well but still shows the text kind, so the
    // source is asked before the format. Code 4 covers several image types told apart by the
    // file's extension, in any case of letters.
    const struct {
        const char* what;
        std::uint16_t source;
        std::uint16_t format;
        const char* path;
        std::uint8_t holderKind;
        std::uint8_t imageType;
        std::uint16_t word82;
        std::uint16_t status;
        const char* filter;
        std::uint16_t oleKind;
        std::string expected;
    } cases[] = {
        {"text", kLinkSourceStory, 500 + 1, "/x/a.txt", 0, 0, 0, 0, "RTF", 0, T(50001)},
        {"picture", kLinkSourceObject, 2, "/x/a.pct", 10, 0, 0, 0, "", 0, T(50002)},
        {"metafile", kLinkSourceObject, 3, "/x/a.wmf", 10, 0, 0, 0, "", 0, T(50003)},
        {"bmp", kLinkSourceObject, 4, "/x/a.BMP", 10, 0, 0, 0, "", 0, T(50045)},
        {"pntg", kLinkSourceObject, 4, "/x/a.mac", 10, 0, 0, 0, "", 0, T(50046)},
        {"image", kLinkSourceObject, 4, "/x/a.tif", 10, 0, 0, 0, "", 0, T(50004)},
        {"eps", kLinkSourceObject, 5, "/x/a.eps", 11, 0, 0, 0, "", 0, T(50005)},
        {"emf", kLinkSourceObject, 6, "/x/a.emf", 15, 0, 0, 0, "", 0, T(50091)},
        {"ps", kLinkSourceObject, 7, "/x/a.ps", 11, 0, 0, 0, "", 0, T(50097)},
        {"pdf", kLinkSourceObject, 8, "/x/a.pdf", 11, 0, 0, 0, "", 0, T(50104)},
        {"filter", kLinkSourceObject, 500 + 3, "/x/a.cdr", 10, 0, 0, 0, "Drawing", 0, "Drawing"},
        {"unnamed filter", kLinkSourceObject, 500 + 3, "/x/a.cdr", 10, 0, 0, 0, "", 0, T(50006)},
        {"TIFF filter", kLinkSourceObject, 500 + 2, "/x/a.tif", 10, 0x40 | 2, 0, 0, "TIFF", 0,
         "TIFF: " + T(50083)},
        // Placed files record their holder's kind as the code.
        {"placed png", kLinkSourceObject, 10, "/x/a.png", 10, 0, 0, 0, "", 0, T(50004)},
        {"placed wmf", kLinkSourceObject, 10, "/x/a.wmf", 10, 0, 0, 0, "", 0, T(50003)},
        {"placed emf", kLinkSourceObject, 15, "/x/a.emf", 15, 0, 0, 0, "", 0, T(50091)},
        {"placed eps", kLinkSourceObject, 11, "/x/a.epsf", 11, 0, 0, 0, "", 0, T(50005)},
        {"no format", kLinkSourceObject, 1, "/x/a", 0, 0, 0, 0, "", 0, T(50001)},
        // The image's details.
        {"bilevel", kLinkSourceObject, 4, "/x/a.tif", 6, 0xC0, 0, 0, "", 0, T(50004) + ": " + T(50081)},
        {"grey", kLinkSourceObject, 4, "/x/a.tif", 6, 0x80, 0, 0, "", 0, T(50004) + ": " + T(50082)},
        {"lab", kLinkSourceObject, 4, "/x/a.tif", 6, 0x48, 0, 0, "", 0, T(50004) + ": " + T(50086)},
        {"cmyk", kLinkSourceObject, 4, "/x/a.tif", 6, 0x45, 0, 0, "", 0, T(50004) + ": " + T(50084)},
        {"inks", kLinkSourceObject, 4, "/x/a.tif", 6, 0x45, 2, 0, "", 0, T(50004) + ": " + T(50085)},
        {"palette managed", kLinkSourceObject, 4, "/x/a.tif", 6, 0x40 | 0x10 | 0x20 | 2, 0, 0, "", 0,
         T(50004) + ": " + T(50083) + ": " + T(50087) + T(50088)},
        {"eps has no details", kLinkSourceObject, 5, "/x/a.eps", 11, 0xC0, 0, 0, "", 0, T(50005)},
        // OLE objects: their user type, else unknown.
        {"ole", kLinkSourceObject, 0, "/x/a.doc", 2, 0, 0, 0, "", kLinkKindEmbeddedObject, T(50006)},
        {"filter gone", kLinkSourceObject, 5, "/x/a.eps", 11, 0, 0, kStatusFilterMissing, "", 0,
         T(50005) + " " + T(50022)},
    };
    for (const auto& c : cases) {
        LINKINFO info{};
        std::strcpy(info.rec.spec.path, c.path);
        info.rec.flags = static_cast<std::uint16_t>(c.source | kLinkHasSpec | kLinkStateLinked);
        info.rec.format = c.format;
        info.rec.holderKind = c.holderKind;
        info.rec.kindWord = static_cast<std::uint16_t>(c.oleKind << 12);
        info.status.flags = c.status;
        // Carries what the name needs beyond the link itself: the filter's name and the details of
        // the holder. In the application these have to be collected from elsewhere; here each case
        // supplies them.
        LinkKindFacts facts;
        facts.filterName = c.filter;
        facts.holderKind = c.holderKind;
        facts.imageType = c.imageType;
        facts.holderWord82 = c.word82;
        EXPECT_EQ(LinkKindName(info, facts), c.expected) << c.what;
        // The name must fill a column of the row by itself. The tabs on both sides keep a longer
        // name that contains the expected one from passing.
        EXPECT_NE(LinkRowText(info, 3, false, facts).find("\t" + c.expected + "\t"),
                  std::string::npos)
            << c.what;
    }
    // An OLE object's user type; a long filter name cut at 32 bytes, never inside a character.
    LINKINFO ole{};
    ole.rec.flags = kLinkSourceObject | kLinkStateLinked;
    ole.rec.kindWord = static_cast<std::uint16_t>(kLinkKindLinkedObject << 12);
    LinkKindFacts oleFacts;
    // The kind of an OLE object comes from its user type when there is one. The "ole" case above
    // has none and falls back to the unknown text, 50006.
    oleFacts.oleUserType = "Package";
    EXPECT_EQ(LinkKindName(ole, oleFacts), "Package");
    LINKINFO filtered{};
    filtered.rec.flags = kLinkSourceObject | kLinkStateLinked;
    filtered.rec.format = 501;
    LinkKindFacts longName;
    // The name is 31 + 2 + 2 = 35 bytes long, and a plain cut at 32 would keep the first half of
    // the two-byte character. The whole character is dropped, which leaves 31 bytes. The code page
    // set at the start is what tells the cut where characters begin.
    longName.filterName = std::string(31, 'a') + "\xB0\xA1" + "zz";   // a Hangul at 31-32
    EXPECT_EQ(LinkKindName(filtered, longName), std::string(31, 'a'));
    // With single-byte characters the cut falls exactly at the limit, 40 to 32. The shorter result
    // before it therefore comes from the character and not from a smaller limit.
    longName.filterName = std::string(40, 'b');
    EXPECT_EQ(LinkKindName(filtered, longName), std::string(32, 'b'));
}

// The page column: a number, a master page's or a pseudo-page's name, the unknown mark.
TEST(LinkRows, PageColumnNamesPagesAndPseudoPages)
{
    lc::testres::ScopedResourceModule resources;
    ASSERT_EQ(resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
    lc::SetSystemCodePage(949);
    LINKINFO info{};
    std::strcpy(info.rec.spec.path, "/x/story.txt");
    info.rec.flags = kLinkSourceStory | kLinkHasSpec | kLinkStateLinked;
    // Ordinary pages show their number, while the values from 0x7FF0 up stand for names. If they
    // were printed as numbers, 0x7FF0 would show as page 32752.
    const struct {
        std::int32_t page;
        bool master;
        std::string column;
    } cases[] = {
        {12, false, "12"},
        {0x7FF0, true, lc::ResText(50023)},
        {0x7FF1, true, lc::ResText(50024)},
        {0x7FF2, false, lc::ResText(50025)},
        {0x7FF4, false, lc::ResText(50026)},
        {kLinkPageUnknown, false, lc::ResText(50029)},
    };
    for (const auto& c : cases) {
        const std::string row = LinkRowText(info, c.page, c.master);
        // Looks for the page between two tabs, so "12" cannot be matched inside a longer number or
        // in the path.
        EXPECT_NE(row.find("\t" + c.column + "\t"), std::string::npos) << c.page << ": " << row;
    }
}

// Gives each test a publication kept in a file, a folder for its linked files, and helpers to
// place, change and read them. The helpers answer ids and read the store again on each call, so
// what a test checks is the state after the operation and not a copy taken before it.
class LinkUpdateTest : public testing::Test {
protected:
    void SetUp() override
    {
        lc::SetSystemCodePage(949);
        m_folder = testing::TempDir() + "/linkupdate_" + std::to_string(::getpid()) + "_" +
                   testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(m_folder);
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        ASSERT_EQ(m_pub.BuildOnFile(m_folder + "/a.g65"), lc::kNoErr);
        ASSERT_EQ(InitFilterManager(), lc::kNoErr);
    }
    void TearDown() override
    {
        // A test that places a file and fails halfway may leave it pending. Clearing it here keeps
        // the next test from starting with a foreign story.
        ThePendingPlace() = PendingPlace{};
        CloseFilterManager();
        fs::remove_all(m_folder);
    }
    std::string File(const std::string& name, const std::string& bytes)
    {
        const std::string path = m_folder + "/" + name;
        // Binary mode writes the bytes as given, and truncation replaces the old content, so the
        // same call both creates a file and changes it.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path;
    }
    // Rewrites the file with a time `later` seconds after the one the link records.
    void Rewrite(const std::string& path, const std::string& bytes, std::int32_t linkId,
                 long later = 10)
    {
        // The recorded time is the base for the new one, so it is read first. With a recorded time
        // of 1000 the file gets 1010. Without a set time, a rewrite within the same second could
        // leave the time as it was, and the link would not count as changed.
        const std::uint32_t recorded = Link(linkId).rec.fileTime;
        // Passes on just the file name, which File puts into the test's folder again. The path
        // must therefore be one that File made; a path in a subfolder would lead to a write in one
        // place and a time set in another.
        File(fs::path(path).filename().string(), bytes);
        const utimbuf times{static_cast<time_t>(recorded + later),
                            static_cast<time_t>(recorded + later)};
        ASSERT_EQ(::utime(path.c_str(), &times), 0);
    }
    // Places the file as a new item: the new story.
    std::int32_t Place(const std::string& path)
    {
        _FILESPEC spec{};
        std::strncpy(spec.path, path.c_str(), sizeof spec.path - 1);
        PLACEREQ request = NewPlaceRequest(&spec, CurrentToolState());
        EXPECT_EQ(PlaceFileIntoPub(&request), lc::kNoErr);
        // Placing leaves the story loaded and waiting to be put on a page. Its id is taken from
        // there, and the pending place is cleared because no test here puts the story down.
        const std::int32_t story = ThePendingPlace().storyId;
        ThePendingPlace() = PendingPlace{};
        return story;
    }
    static PUBCONTEXT Ctx()
    {
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        return ctx;
    }
    // The link is reached through the story, since placing answers no link id of its own. Tests
    // keep both ids: the story to read the text, the link for the update calls.
    std::int32_t LinkOf(std::int32_t storyId)
    {
        const PUBCONTEXT ctx = Ctx();
        LINKINFO info{};
        EXPECT_EQ(GetStoryLink(&ctx, storyId, &info), lc::kNoErr);
        return info.rec.id;
    }
    LINKINFO Link(std::int32_t linkId)
    {
        const PUBCONTEXT ctx = Ctx();
        LINKINFO info{};
        EXPECT_EQ(GetLinkSpec(&ctx, linkId, &info), lc::kNoErr);
        return info;
    }
    // Reads the characters straight from the story's storage. Line ends are kept there as carriage
    // returns, so a file with "old one\n" is expected as "old one\r".
    std::string StoryText(std::int32_t storyId)
    {
        const PUBCONTEXT ctx = Ctx();
        StoryStorage* story = nullptr;
        EXPECT_EQ(OpenStoryStorage(&ctx, storyId, 0, &story), lc::kNoErr);
        if (!story)
            return {};
        std::string text(StoryCharCount(story), '\0');
        // An empty story has nothing to read, so the read is left out and the empty text is
        // answered.
        if (!text.empty()) {
            EXPECT_EQ(FSReadBytes(story->lists[kSlotChars], 0,
                                  static_cast<std::uint32_t>(text.size()), text.data()),
                      lc::kNoErr);
        }
        EXPECT_EQ(CloseStoryStorage(story), lc::kNoErr);
        return text;
    }
    // Counts the entries in the publication's story list. An update reads the file into a story of
    // its own first, and a count that has not grown shows that this one was removed again.
    std::int32_t StoryCount()
    {
        const PUBCONTEXT ctx = Ctx();
        HSTORELIST list = 0;
        EXPECT_EQ(FSOpenList(ctx.store, ctx.storyListId, 0, &list), lc::kNoErr);
        const auto count = static_cast<std::int32_t>(FSGetListElementCount(list));
        EXPECT_EQ(FSCloseList(list), lc::kNoErr);
        return count;
    }
    void SetFlags(std::int32_t linkId, std::uint16_t set)
    {
        const PUBCONTEXT ctx = Ctx();
        LINKREC rec = Link(linkId).rec;
        // Adds flags and clears none. A test that passes 0 therefore leaves the link with the
        // flags that placing gave it.
        rec.flags = static_cast<std::uint16_t>(rec.flags | set);
        ASSERT_EQ(WriteLinkRecord(&ctx, linkId, rec), lc::kNoErr);
    }

    lc::testres::ScopedResourceModule m_resources;
    PubFixture m_pub;
    std::string m_folder;
};

TEST_F(LinkUpdateTest, AChangedTextFileIsReadAgainIntoItsStory)
{
    const std::string path = File("a.txt", "old one\n");
    const std::int32_t story = Place(path);
    ASSERT_NE(story, -1);
    const std::int32_t link = LinkOf(story);
    ASSERT_NE(link, -1);
    {
        // The way back from the link to its story must agree with LinkOf, because an update starts
        // from the link and has to find the story to fill.
        const PUBCONTEXT ctx = Ctx();
        std::int32_t found = -1;
        ASSERT_EQ(FindStoryOfLink(&ctx, link, &found), lc::kNoErr);
        EXPECT_EQ(found, story);
    }
    EXPECT_FALSE(IsLinkFileChanged(Link(link)));
    const std::int32_t stories = StoryCount();

    Rewrite(path, "the new text\nand more\n", link);
    const LINKINFO changed = Link(link);
    EXPECT_TRUE(IsLinkFileChanged(changed));
    // A text link keeps its story as a stored copy: changed, listed as such, not counted as
    // modified unless it is updated automatically.
    std::vector<LinkRow> rows;
    // Starts at -1, which is no possible count, so a 0 further down must have been written by the
    // call.
    std::int32_t modified = -1;
    ASSERT_EQ(CollectLinkRows(&rows, &modified), lc::kNoErr);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, link);
    // The text up to the first tab is the status mark. Text 50020 marks a changed stored copy, and
    // 50019 is expected in its place after the update.
    EXPECT_EQ(rows[0].text.substr(0, rows[0].text.find('\t')), lc::ResText(50020));
    EXPECT_NE(rows[0].text.find("\ta.txt\t"), std::string::npos) << rows[0].text;
    EXPECT_EQ(modified, 0);
    // Not yet put down on a page: the page column names the story as never composed.
    EXPECT_NE(rows[0].text.find("\t" + lc::ResText(50026) + "\t"), std::string::npos) << rows[0].text;

    PUBCONTEXT ctx = Ctx();
    bool touched = false;
    // The update is asked for directly, so it runs although the link has no automatic flag. That
    // flag matters to Update all and to the check at open.
    ASSERT_EQ(UpdateLink(&ctx, link, &touched), lc::kNoErr);
    EXPECT_TRUE(touched);
    EXPECT_EQ(StoryText(story), "the new text\rand more\r");
    // The same story and link; the import's own story is gone.
    EXPECT_EQ(LinkOf(story), link);
    EXPECT_EQ(StoryCount(), stories);
    const LINKINFO after = Link(link);
    EXPECT_FALSE(IsLinkFileChanged(after));
    const std::uint32_t recorded = after.rec.fileTime;
    const std::uint32_t onDisk = after.status.fileTime;
    // The update must also record the time of the file it read. If the old time stayed, the link
    // would count as changed again at once and be read at each check.
    EXPECT_EQ(recorded, onDisk);
    ASSERT_EQ(CollectLinkRows(&rows, &modified), lc::kNoErr);
    EXPECT_EQ(rows[0].text.substr(0, rows[0].text.find('\t')), lc::ResText(50019));
}

// A linked file another program holds locked asks dialog 61: giving up leaves the story as
// it was (6805); trying again once the file is free reads it.
TEST_F(LinkUpdateTest, AFileInUseAsksUntilItIsFreeOrTheUserGivesUp)
{
    InstallLinkUpdateQuestions();
    const std::string path = File("busy.txt", "old one\n");
    const std::int32_t story = Place(path);
    const std::int32_t link = LinkOf(story);
    ASSERT_NE(link, -1);
    Rewrite(path, "the new text\n", link);
    // Checked before anything holds the file, so the later true comes from the other process and
    // not from this test's own use of the file.
    EXPECT_FALSE(IsFileLockedByOther(path));

    // Another process takes a write lock on the file and keeps it until told.
    int ready[2], release[2];
    // One pipe tells the parent that the lock is held, the other keeps the child waiting until the
    // parent lets it go. Waiting on pipes and not on a timer keeps the steps in order on a slow
    // machine too.
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    // A real second process is needed: record locks taken with fcntl belong to a process, and one
    // process never conflicts with its own.
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const int fd = ::open(path.c_str(), O_RDWR);
        // Zeroed start and length mean the whole file.
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        char c = fd >= 0 && ::fcntl(fd, F_SETLKW, &lock) == 0 ? 'y' : 'n';
        (void)!::write(ready[1], &c, 1);
        (void)!::read(release[0], &c, 1);
        ::_exit(0);
    }
    char locked = 0;
    ASSERT_EQ(::read(ready[0], &locked, 1), 1);
    ASSERT_EQ(locked, 'y');
    EXPECT_TRUE(IsFileLockedByOther(path));

    std::vector<std::string> asked;
    // Queues one answer to the question. While the dialog is up, the responder notes the file it
    // names, runs the given step and clicks the button. Its return value is the same for both
    // buttons, so the outcome must come from the click.
    const auto answer = [&asked](int button, std::function<void()> before) {
        lc::win::PushModalResponder(lc::win::ModalKind::Dialog,
                                    [&asked, button, before](const lc::win::ModalCall& call) -> LRESULT {
            lc::win::PumpDialogMessages();
            char name[300] = {};
            GetDlgItemTextA(call.owner, kDiscardEditsItemName, name, sizeof name);
            asked.emplace_back(name);
            if (before)
                before();
            // The step before this has finished when the button is clicked. If the lock were
            // released after the click, the retry could still find the file locked and ask once
            // more.
            SendMessageA(GetDlgItem(call.owner, button), BM_CLICK, 0, 0);
            lc::win::PumpDialogMessages();
            return IDCANCEL;
        });
    };
    answer(2, nullptr);
    PUBCONTEXT ctx = Ctx();
    bool changed = false;
    EXPECT_EQ(UpdateLink(&ctx, link, &changed), kErrLinkFileInUse);
    EXPECT_FALSE(changed);
    // The story is compared as well as the code: giving up must come before any of the old text is
    // replaced.
    EXPECT_EQ(StoryText(story), "old one\r");
    EXPECT_EQ(asked, std::vector<std::string>{"busy.txt"});
    // The check an open runs asks the same question of a link it updates, and giving up is
    // not told.
    ctx = Ctx();
    LINKREC automatic{};
    ASSERT_EQ(GetLinkRecord(&ctx, -1, link, &automatic), lc::kNoErr);
    // The check at open updates links with this flag, so without it the question would not come up
    // a second time.
    automatic.flags = static_cast<std::uint16_t>(automatic.flags | kLinkAutoUpdate);
    ASSERT_EQ(WriteLinkRecord(&ctx, link, automatic), lc::kNoErr);
    answer(2, nullptr);
    const LinkCheckResult atOpen = CheckPubLinks(&ctx, kLinkCheckAtOpen);
    // Giving up is the user's answer and not a failure, so the check reports no error, though it
    // updated nothing.
    EXPECT_EQ(atOpen.first, lc::kNoErr);
    EXPECT_EQ(atOpen.updated, 0);
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(StoryText(story), "old one\r");

    // Asked again; the other program lets go before the user tries again.
    const auto letGo = [&] {
        // One byte ends the child's wait. Waiting for the process to end matters, because the
        // system releases the lock at its exit; going on after the write alone would leave the
        // retry to chance.
        char c = 'x';
        EXPECT_EQ(::write(release[1], &c, 1), 1);
        int status = 0;
        EXPECT_EQ(::waitpid(holder, &status, 0), holder);
    };
    answer(1, letGo);
    ctx = Ctx();
    ASSERT_EQ(UpdateLink(&ctx, link, &changed), lc::kNoErr);
    EXPECT_TRUE(changed);
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_EQ(StoryText(story), "the new text\r");
    // No answer is left over, so together with the three recorded names each question was asked
    // exactly once.
    EXPECT_EQ(lc::win::PendingModalResponders(lc::win::ModalKind::Dialog), 0u);
    for (int fd : {ready[0], ready[1], release[0], release[1]})
        ::close(fd);
}

TEST_F(LinkUpdateTest, AMissingFileLeavesTheStoryAsItWas)
{
    const std::string path = File("b.txt", "kept\n");
    const std::int32_t story = Place(path);
    const std::int32_t link = LinkOf(story);
    // The file goes after it was placed, so the record still names it and the story holds its
    // text. The update has to notice this before it touches the story.
    fs::remove(path);
    PUBCONTEXT ctx = Ctx();
    bool touched = false;
    EXPECT_EQ(UpdateLink(&ctx, link, &touched), kErrLinkFileMissing);
    EXPECT_FALSE(touched);
    EXPECT_EQ(StoryText(story), "kept\r");
    std::vector<LinkRow> rows;
    std::int32_t modified = -1;
    ASSERT_EQ(CollectLinkRows(&rows, &modified), lc::kNoErr);
    ASSERT_EQ(rows.size(), 1u);
    // The row's mark for a missing file is text 50015, which differs from the changed and the
    // up-to-date marks.
    EXPECT_EQ(rows[0].text.substr(0, rows[0].text.find('\t')), lc::ResText(50015));
}

TEST_F(LinkUpdateTest, UpdateAllGoesOnPastALinkThatCannotBeUpdated)
{
    // A text link that no story names comes first in the list: its update fails, and the
    // walk ends after updating the next link (never reading the failed one again).
    const std::string orphanPath = File("orphan.txt", "x\n");
    {
        PUBCONTEXT ctx = Ctx();
        _FILESPEC spec{};
        std::strncpy(spec.path, orphanPath.c_str(), sizeof spec.path - 1);
        LINKOPTIONS options{};
        InitLinkOptions(&options, nullptr);
        ImportRecord import;
        std::int32_t id = -1;
        // Makes the link record directly and not by placing, so no story refers to it. An update
        // can find the file but not the story to put it in, which is the failure this test needs.
        ASSERT_EQ(CreateLink(&ctx, kLinkSourceStory, kLinkFormatNone, -1, &spec, &options, &import,
                             1, &id),
                  lc::kNoErr);
        SetFlags(id, kLinkAutoUpdate);
        // The link has to be flagged and changed, or Update all would pass it by and its failure
        // would never happen.
        Rewrite(orphanPath, "y\n", id);
    }
    const std::string path = File("c.txt", "first\n");
    const std::int32_t story = Place(path);
    const std::int32_t link = LinkOf(story);
    SetFlags(link, kLinkAutoUpdate);
    Rewrite(path, "second\n", link);
    std::vector<LinkRow> rows;
    std::int32_t modified = -1;
    ASSERT_EQ(CollectLinkRows(&rows, &modified), lc::kNoErr);
    // Both links are flagged and changed, so both count. In the first test of this fixture the
    // changed link had no automatic flag and counted 0.
    EXPECT_EQ(modified, 2);

    bool touched = false;
    bool shown = false;
    std::vector<std::string> alerts;
    // Stands in for the error alert: it keeps the numbers the alert shows and confirms it. The
    // text is read while the dialog is still open, because its controls are gone afterwards.
    lc::win::PushModalResponder(lc::win::ModalKind::Dialog,
                                [&alerts](const lc::win::ModalCall& call) -> LRESULT {
                                    lc::win::PumpDialogMessages();
                                    char numbers[64] = {};
                                    GetDlgItemTextA(call.owner, kErrorAlertNumbersItem, numbers,
                                                    sizeof numbers);
                                    alerts.push_back(numbers);
                                    return IDOK;
                                });
    // Two results have to be told apart: the code is the orphan's failure, while the touched flag
    // is true because the second link was updated. A caller that looked at the code alone would
    // miss that the publication changed.
    EXPECT_EQ(UpdateAllLinks(&touched, &shown), kErrStoreNoId);
    EXPECT_TRUE(touched);
    // The failed text link is told by its own alert, during the walk.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].rfind("8905:", 0), 0u) << alerts[0];
    EXPECT_TRUE(shown);
    EXPECT_EQ(StoryText(story), "second\r");
    ASSERT_EQ(CollectLinkRows(&rows, &modified), lc::kNoErr);
    // The updated link no longer counts, and the failed one still does. Its file was not marked as
    // read, so a later update will try it again.
    EXPECT_EQ(modified, 1);
}

// The check at open reads again the changed text files that update without a question, and
// leaves alone those whose update must ask: the alert flag, or edits of the publication's copy.
TEST_F(LinkUpdateTest, TheCheckAtOpenUpdatesOnlyTheLinksThatNeedNoQuestion)
{
    // Each case needs a different decision: update at once, ask because of the alert flag, ask
    // because the copy was edited, or leave alone for lack of the automatic flag.
    const struct {
        const char* name;
        std::uint16_t flags;
        bool edited;
        bool updated;
    } cases[] = {
        {"auto.txt", kLinkAutoUpdate, false, true},
        {"alert.txt", kLinkAutoUpdate | kLinkAlert, false, false},
        {"edited.txt", kLinkAutoUpdate, true, false},
        {"stored.txt", 0, false, false},  // a stored copy that is not updated automatically
    };
    std::vector<std::int32_t> stories;
    std::vector<std::int32_t> links;
    for (const auto& c : cases) {
        const std::string path = File(c.name, std::string("old ") + c.name + "\n");
        stories.push_back(Place(path));
        links.push_back(LinkOf(stories.back()));
        SetFlags(links.back(), c.flags);
        if (c.edited) {
            const PUBCONTEXT ctx = Ctx();
            // An edited time on the link says that the publication's copy was changed. Updating
            // would lose those edits, and that is why the check must not do it silently.
            ASSERT_EQ(SetLinkEditedTime(&ctx, links.back()), lc::kNoErr);
        }
        // Rewritten last, so that the link is seen as changed with its final flags and edited
        // time.
        Rewrite(path, std::string("new ") + c.name + "\n", links.back());
    }
    PUBCONTEXT ctx = Ctx();
    // Without the update bit the walk only looks.
    const LinkCheckResult looked = CheckPubLinks(&ctx, kLinkCheckFind);
    EXPECT_FALSE(looked.changed);
    EXPECT_EQ(looked.updated, 0);
    EXPECT_EQ(StoryText(stories[0]), "old auto.txt\r");

    const LinkCheckResult result = CheckPubLinks(&ctx, kLinkCheckAtOpen);
    EXPECT_TRUE(result.changed);
    EXPECT_EQ(result.first, lc::kNoErr);
    EXPECT_EQ(result.updated, 1);
    // Skipped counts the two links whose update needed a question. The fourth link is neither
    // updated nor skipped, as it never asked for an automatic update.
    EXPECT_EQ(result.skipped, 2);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const std::string prefix = cases[i].updated ? "new " : "old ";
        EXPECT_EQ(StoryText(stories[i]), prefix + cases[i].name + "\r");
        // A link left alone must still count as changed, so that the next check meets it again.
        EXPECT_EQ(IsLinkFileChanged(Link(links[i])), !cases[i].updated);
    }
}

// The questions at open: dialog 47 for links with the alert flag (its button 4 answers for
// every further link, its button 2 stops the walk), dialog 49 before the edits of a copy go.
TEST_F(LinkUpdateTest, TheCheckAtOpenAsksAboutLinksWithAnAlertOrEditedCopies)
{
    InstallLinksDialog();
    // Places a file, sets the link up and then changes the file, and answers the story and link
    // ids. Each file's text holds its own name, so a later check shows which file a story was read
    // from.
    const auto place = [&](const std::string& name, std::uint16_t flags, bool edited) {
        const std::string path = File(name, "old " + name + "\n");
        const std::int32_t story = Place(path);
        const std::int32_t link = LinkOf(story);
        SetFlags(link, flags);
        if (edited) {
            const PUBCONTEXT ctx = Ctx();
            EXPECT_EQ(SetLinkEditedTime(&ctx, link), lc::kNoErr);
        }
        Rewrite(path, "new " + name + "\n", link);
        return std::make_pair(story, link);
    };
    // Links a and b need the alert question alone. Link c needs the alert question and the one
    // about its edits, and d has no alert flag and needs the second alone.
    const auto [a, linkA] = place("a.txt", kLinkAutoUpdate | kLinkAlert, false);
    const auto [b, linkB] = place("b.txt", kLinkAutoUpdate | kLinkAlert, false);
    const auto [c, linkC] = place("c.txt", kLinkAutoUpdate | kLinkAlert, true);
    const auto [d, linkD] = place("d.txt", kLinkAutoUpdate, true);
    struct Seen {
        std::vector<int> dialogs;
        std::vector<std::string> names;
        std::vector<bool> severalShown;
    } seen;
    // Answers the next dialog by `button`, noting which dialog asked about which file.
    const auto answer = [&seen](int button) {
        lc::win::PushModalResponder(lc::win::ModalKind::Dialog, [&seen, button](const lc::win::ModalCall& call) -> LRESULT {
            lc::win::PumpDialogMessages();
            // Tells the two dialogs apart by their controls: the update dialog has its name item
            // and buttons 3 and 4. The name is then read from the item that belongs to the dialog
            // found.
            const bool update = GetDlgItem(call.owner, kUpdateLinkItemName) != 0 &&
                                GetDlgItem(call.owner, 4) != 0 && GetDlgItem(call.owner, 3) != 0;
            char name[300] = {};
            GetDlgItemTextA(call.owner, update ? kUpdateLinkItemName : kDiscardEditsItemName, name,
                            sizeof name);
            seen.dialogs.push_back(update ? kUpdateLinkDialog : kDiscardEditsDialog);
            seen.names.push_back(fs::path(name).filename().string());
            // Notes whether the button that answers for all further links can be used, which
            // should be so when more than one link will ask.
            if (update)
                seen.severalShown.push_back(IsWindowEnabled(GetDlgItem(call.owner, 4)) != FALSE);
            SendMessageA(GetDlgItem(call.owner, button), BM_CLICK, 0, 0);
            lc::win::PumpDialogMessages();
            return IDCANCEL;
        });
    };
    // Update all at the first: b is not asked; c's edits are asked about (kept), d's (lost).
    answer(4);
    // Button 2 keeps the edits of c, and the next answer, button 1, lets those of d go. The
    // answers are used in the order they were queued, so they must follow the order of the links.
    answer(2);
    answer(1);
    PUBCONTEXT ctx = Ctx();
    LinkCheckResult result = CheckPubLinks(&ctx, kLinkCheckAtOpen);
    EXPECT_EQ(lc::win::PendingModalResponders(lc::win::ModalKind::Dialog), 0u);
    // Three dialogs serve four links. "Update all" at a covers b completely and also c's alert
    // question, but it does not cover edits: c and d are each still asked about theirs.
    EXPECT_EQ(seen.dialogs, (std::vector<int>{kUpdateLinkDialog, kDiscardEditsDialog, kDiscardEditsDialog}));
    EXPECT_EQ(seen.names, (std::vector<std::string>{"a.txt", "c.txt", "d.txt"}));
    EXPECT_EQ(seen.severalShown, std::vector<bool>{true});
    // a, b and d were read again, and c was skipped because its edits were kept.
    EXPECT_EQ(result.updated, 3);
    EXPECT_EQ(result.skipped, 1);
    EXPECT_EQ(StoryText(a), "new a.txt\r");
    EXPECT_EQ(StoryText(b), "new b.txt\r");
    EXPECT_EQ(StoryText(c), "old c.txt\r");
    EXPECT_EQ(StoryText(d), "new d.txt\r");

    // c is still modified, alone asking: 47 without buttons 2 and 4; skipped, then stopped.
    seen = Seen{};
    answer(1);
    ctx = Ctx();
    result = CheckPubLinks(&ctx, kLinkCheckAtOpen);
    EXPECT_EQ(seen.dialogs, std::vector<int>{kUpdateLinkDialog});
    // With c as the one link left to ask about, there is no further link to answer for, so button
    // 4 is disabled.
    EXPECT_EQ(seen.severalShown, std::vector<bool>{false});
    EXPECT_EQ(result.skipped, 1);
    EXPECT_EQ(StoryText(c), "old c.txt\r");

    // Two asking: Stop at the first leaves both, the second not asked.
    Rewrite(File("a.txt", "newer a.txt\n"), "newer a.txt\n", linkA);
    seen = Seen{};
    answer(2);
    ctx = Ctx();
    result = CheckPubLinks(&ctx, kLinkCheckAtOpen);
    EXPECT_EQ(seen.dialogs, std::vector<int>{kUpdateLinkDialog});
    EXPECT_EQ(result.updated, 0);
    // Both count as skipped: the one at which the walk was stopped, and the one that was never
    // asked about.
    EXPECT_EQ(result.skipped, 2);
    EXPECT_EQ(StoryText(a), "new a.txt\r");
    EXPECT_EQ(lc::win::PendingModalResponders(lc::win::ModalKind::Dialog), 0u);
    (void)linkB;
    (void)linkC;
    (void)linkD;
}

// A link that cannot be updated before anything changed does not stop the check; its code is
// the one shown.
TEST_F(LinkUpdateTest, TheCheckAtOpenGoesOnPastAFailureBeforeAnyChange)
{
    const std::string orphanPath = File("orphan.txt", "x\n");
    {
        PUBCONTEXT ctx = Ctx();
        _FILESPEC spec{};
        std::strncpy(spec.path, orphanPath.c_str(), sizeof spec.path - 1);
        LINKOPTIONS options{};
        InitLinkOptions(&options, nullptr);
        ImportRecord import;
        std::int32_t id = -1;
        // Again a link without a story, so that its update fails before any text is replaced. It
        // is made first and so comes before the good link in the walk.
        ASSERT_EQ(CreateLink(&ctx, kLinkSourceStory, kLinkFormatNone, -1, &spec, &options, &import,
                             1, &id),
                  lc::kNoErr);
        SetFlags(id, kLinkAutoUpdate);
        Rewrite(orphanPath, "y\n", id);
    }
    const std::string path = File("d.txt", "before\n");
    const std::int32_t story = Place(path);
    const std::int32_t link = LinkOf(story);
    SetFlags(link, kLinkAutoUpdate);
    Rewrite(path, "after\n", link);

    PUBCONTEXT ctx = Ctx();
    const LinkCheckResult result = CheckPubLinks(&ctx, kLinkCheckAtOpen);
    // The error and the change are reported side by side. The first failure is kept as the code,
    // while the good link after it is still updated and counted.
    EXPECT_EQ(result.first, kErrStoreNoId);
    EXPECT_TRUE(result.changed);
    EXPECT_EQ(result.updated, 1);
    EXPECT_EQ(StoryText(story), "after\r");
}

// Link options switch a text link to automatic update: the record keeps the new flags, and
// the next check reads the changed file without a question.
TEST_F(LinkUpdateTest, LinkOptionsMakeATextLinkUpdateAtTheNextCheck)
{
    const std::string path = File("opt.txt", "first\n");
    const std::int32_t story = Place(path);
    const std::int32_t link = LinkOf(story);
    Rewrite(path, "second\n", link);
    PUBCONTEXT ctx = Ctx();
    // The file is changed, but the link has no automatic flag yet, so the check passes it by. This
    // is the state the options are about to alter.
    EXPECT_FALSE(CheckPubLinks(&ctx, kLinkCheckAtOpen).changed);

    LinkOptionChoice choice = LinkOptionChoiceOf(Link(link));
    // The toggle below flips the setting, so it must start from off; otherwise the test would
    // switch automatic update off.
    ASSERT_FALSE(choice.update);
    ToggleLinkOption(&choice, kLinkOptionsItemUpdate);
    bool changed = false;
    ASSERT_EQ(ApplyLinkOptions(&ctx, Link(link), FinishLinkOptions(choice), &changed), lc::kNoErr);
    EXPECT_TRUE(changed);
    const std::uint16_t flags = Link(link).rec.flags;
    // Compares three flags at once: store and automatic update must be set and alert must be
    // clear. Other bits of the record are masked out.
    EXPECT_EQ(flags & (kLinkStoreCopy | kLinkAutoUpdate | kLinkAlert), kLinkStoreCopy | kLinkAutoUpdate);
    // The same options again change nothing.
    ASSERT_EQ(ApplyLinkOptions(&ctx, Link(link), FinishLinkOptions(choice), &changed), lc::kNoErr);
    // An unchanged set of flags is reported as no change, so a caller need not treat the
    // publication as modified after an OK that altered nothing.
    EXPECT_FALSE(changed);

    EXPECT_TRUE(CheckPubLinks(&ctx, kLinkCheckAtOpen).changed);
    EXPECT_EQ(StoryText(story), "second\r");
}

// What the unlink events carried, and the answer to give to event 18.
struct UnlinkEvents {
    std::vector<std::pair<std::int32_t, std::string>> seen;
    std::int32_t veto = 0;
};

std::int32_t OnUnlinkEvent(std::int32_t event, void* data, void* context)
{
    auto* events = static_cast<UnlinkEvents*>(context);
    // The event's data is the path of the linked file as text. It is copied here because it
    // belongs to the sender, and a missing one is noted as empty.
    events->seen.emplace_back(event, data ? static_cast<const char*>(data) : "");
    // An answer other than 0 to the event before the unlink keeps the link. The event afterwards
    // has nothing left to prevent, so it gets 0.
    return event == kEventBeforeUnlink ? events->veto : 0;
}

TEST_F(LinkUpdateTest, UnlinkKeepsTheStoryAndForgetsTheFile)
{
    UnlinkEvents events;
    std::vector<std::uint32_t> listeners;
    for (std::int32_t event : {kEventBeforeUnlink, kEventAfterUnlink}) {
        std::uint32_t id = 0;
        // Both events go to one function with the same context, so their order can be read from a
        // single list. That object must stay alive until the listeners are removed at the end of
        // the test.
        ASSERT_EQ(LCAddEventListenerFor(event, &OnUnlinkEvent, &events, &id), lc::kNoErr);
        listeners.push_back(id);
    }
    const std::string path = File("d.txt", "kept text\n");
    const std::int32_t story = Place(path);
    const std::int32_t link = LinkOf(story);
    PUBCONTEXT ctx = Ctx();
    EXPECT_TRUE(CanUnlinkFromDialog(Link(link)));

    // A plug-in that vetoes event 18 keeps the link; no event 19 follows.
    events.veto = 1;
    EXPECT_EQ(UnlinkLink(&ctx, link, nullptr), kErrLinkKept);
    EXPECT_TRUE(HasLinkSource(Link(link).rec));
    ASSERT_EQ(events.seen.size(), 1u);
    // The path sent is the full one, taken while the link still has it.
    EXPECT_EQ(events.seen[0], std::make_pair(kEventBeforeUnlink, path));

    // A text link needs no question: the story keeps its text, the file is forgotten and
    // the link leaves the dialog's rows.
    events = UnlinkEvents{};
    // No question is passed in. That works for a text link, because its text is kept in the story
    // and nothing is lost by forgetting the file.
    ASSERT_EQ(UnlinkLink(&ctx, link, nullptr), lc::kNoErr);
    const std::vector<std::pair<std::int32_t, std::string>> both = {
        {kEventBeforeUnlink, path}, {kEventAfterUnlink, path}};
    // The second event still carries the path, although the record has forgotten it by then, so
    // the path has to be kept aside before the record is cleared.
    EXPECT_EQ(events.seen, both);
    const LINKINFO after = Link(link);
    // The record itself stays readable after the unlink; what goes is its source and its path. An
    // id held elsewhere therefore still leads to a record, and HasLinkSource tells whether it
    // follows a file.
    EXPECT_FALSE(HasLinkSource(after.rec));
    EXPECT_EQ(after.rec.spec.path[0], '\0');
    EXPECT_FALSE(CanUnlinkFromDialog(after));
    EXPECT_EQ(StoryText(story), "kept text\r");
    std::vector<LinkRow> rows;
    std::int32_t modified = -1;
    ASSERT_EQ(CollectLinkRows(&rows, &modified), lc::kNoErr);
    EXPECT_TRUE(rows.empty());
    // Nothing left to unlink.
    EXPECT_EQ(UnlinkLink(&ctx, link, nullptr), kErrNoLink);
    for (std::uint32_t id : listeners)
        EXPECT_EQ(LCRemoveEventListener(id), lc::kNoErr);
}

// An object link whose copy is not kept is unlinked only when the question agrees; OLE
// objects are never unlinked here.
TEST_F(LinkUpdateTest, UnlinkingAnUnkeptObjectLinkAsks)
{
    const std::string path = File("e.eps", "%!PS\n");
    PUBCONTEXT ctx = Ctx();
    _FILESPEC spec{};
    std::strncpy(spec.path, path.c_str(), sizeof spec.path - 1);
    LINKOPTIONS options{};
    InitLinkOptions(&options, nullptr);
    // Without a stored copy the file holds the sole full data of the object, so forgetting the
    // file loses something. This is what makes the question necessary.
    options.store = 0;
    ImportRecord import;
    std::int32_t id = -1;
    ASSERT_EQ(CreateLink(&ctx, kLinkSourceObject, kLinkFormatNone, -1, &spec, &options, &import,
                         1, &id),
              lc::kNoErr);
    int asked = 0;
    const auto answer = [&asked](bool yes) {
        return [&asked, yes](const LINKINFO&) {
            ++asked;
            return yes;
        };
    };
    EXPECT_EQ(UnlinkLink(&ctx, id, answer(false)), kErrLinkKept);
    EXPECT_TRUE(HasLinkSource(Link(id).rec));
    // With no question to ask, the answer counts as a refusal, so a caller that forgets to pass
    // one cannot lose the link.
    EXPECT_EQ(UnlinkLink(&ctx, id, nullptr), kErrLinkKept);
    EXPECT_EQ(UnlinkLink(&ctx, id, answer(true)), lc::kNoErr);
    // Two of the three calls had a question, and each asked it once.
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(HasLinkSource(Link(id).rec));

    std::int32_t ole = -1;
    ASSERT_EQ(CreateLink(&ctx, kLinkSourceObject, kLinkFormatNone, -1, &spec, &options, &import,
                         1, &ole),
              lc::kNoErr);
    LINKREC rec = Link(ole).rec;
    rec.kindWord = static_cast<std::uint16_t>(kLinkKindLinkedObject << 12);
    ASSERT_EQ(WriteLinkRecord(&ctx, ole, rec), lc::kNoErr);
    EXPECT_FALSE(CanUnlinkFromDialog(Link(ole)));
    // The kind is tested before the question: the answer would have been yes, yet nothing is asked
    // and the link keeps its source. The code is the one for no link and not the one for a link
    // that was kept.
    EXPECT_EQ(UnlinkLink(&ctx, ole, answer(true)), kErrNoLink);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(HasLinkSource(Link(ole).rec));
}

struct RelinkEvents {
    std::vector<std::pair<std::int32_t, std::string>> seen;   // the event and the new path
    std::int32_t veto = 0;
};

std::int32_t OnRelinkEvent(std::int32_t event, void* data, void* context)
{
    auto* events = static_cast<RelinkEvents*>(context);
    const auto* paths = static_cast<const RelinkPaths*>(data);
    // Keeps the name of the new file without its folder, which is enough to tell the files of the
    // test apart.
    events->seen.emplace_back(event, paths ? fs::path(paths->newPath).filename().string() : "");
    return event == kEventBeforeRelink ? events->veto : 0;
}

// Link information: another file chosen is read into the story; a veto, a cancel or a file
// that cannot be read leave the link and the story as they were.
TEST_F(LinkUpdateTest, RelinkReadsTheChosenFileOrLeavesTheLinkAsItWas)
{
    RelinkEvents events;
    std::vector<std::uint32_t> listeners;
    for (std::int32_t event : {kEventBeforeRelink, kEventAfterRelink}) {
        std::uint32_t id = 0;
        ASSERT_EQ(LCAddEventListenerFor(event, &OnRelinkEvent, &events, &id), lc::kNoErr);
        listeners.push_back(id);
    }
    const std::string first = File("first.txt", "first text\n");
    const std::string second = File("second.txt", "second text\n");
    const std::int32_t story = Place(first);
    const std::int32_t link = LinkOf(story);
    const auto choose = [](std::string path, bool force = false) {
        return [path, force](const LINKINFO&, RelinkChoice* choice) {
            choice->path = path;
            choice->force = force;
            return true;
        };
    };
    const auto linkedPath = [&] { return std::string(Link(link).rec.spec.path); };
    PUBCONTEXT ctx = Ctx();
    // Starts as true, so the cancelled call must clear it itself.
    bool changed = true;

    // Cancelled: nothing asked of plug-ins, nothing changed.
    EXPECT_EQ(RelinkLink(&ctx, link, [](const LINKINFO&, RelinkChoice*) { return false; }, &changed),
              lc::kNoErr);
    EXPECT_FALSE(changed);
    EXPECT_TRUE(events.seen.empty());
    // A plug-in keeps the old file.
    events.veto = 1;
    // The veto comes before the file is read, so the path and the text are both still the old
    // ones, and the code tells a kept link from a failed read.
    EXPECT_EQ(RelinkLink(&ctx, link, choose(second), &changed), kErrLinkKept);
    EXPECT_EQ(linkedPath(), first);
    EXPECT_EQ(StoryText(story), "first text\r");
    // A folder does not read: the link keeps its file.
    events = RelinkEvents{};
    ctx = Ctx();
    // The choice passes the plug-ins this time and fails later, when the folder is read. The link
    // must then have its earlier path back, which the next check compares.
    EXPECT_NE(RelinkLink(&ctx, link, choose(m_folder), &changed), lc::kNoErr);
    EXPECT_EQ(linkedPath(), first);
    EXPECT_EQ(StoryText(story), "first text\r");
    // Another file: read into the story, the link names it; events 20 and 21 tell both.
    events = RelinkEvents{};
    ctx = Ctx();
    ASSERT_EQ(RelinkLink(&ctx, link, choose(second), &changed), lc::kNoErr);
    EXPECT_TRUE(changed);
    EXPECT_EQ(linkedPath(), second);
    EXPECT_EQ(StoryText(story), "second text\r");
    const std::vector<std::pair<std::int32_t, std::string>> both = {
        {kEventBeforeRelink, "second.txt"}, {kEventAfterRelink, "second.txt"}};
    EXPECT_EQ(events.seen, both);
    // The same file, unchanged: not read again unless forced (Shift at OK).
    File("second.txt", "changed in place\n");
    // Sets the file's time back to the recorded one, so its content differs while its time does
    // not. A link compares times, so the file counts as unchanged.
    const utimbuf same{static_cast<time_t>(Link(link).rec.fileTime),
                       static_cast<time_t>(Link(link).rec.fileTime)};
    ASSERT_EQ(::utime(second.c_str(), &same), 0);
    ctx = Ctx();
    ASSERT_EQ(RelinkLink(&ctx, link, choose(second), &changed), lc::kNoErr);
    // Relinking to the same, seemingly unchanged file succeeds without reading it. The forced call
    // after this reads it whatever its time says.
    EXPECT_EQ(StoryText(story), "second text\r");
    ctx = Ctx();
    ASSERT_EQ(RelinkLink(&ctx, link, choose(second, true), &changed), lc::kNoErr);
    EXPECT_EQ(StoryText(story), "changed in place\r");
    for (std::uint32_t id : listeners)
        EXPECT_EQ(LCRemoveEventListener(id), lc::kNoErr);
}

// In the Links dialog a double click on a row is Link information: the file chosen relinks it
// and the dialog closes.
TEST_F(LinkUpdateTest, ADoubleClickOnARowRelinksItsLink)
{
    InstallLinksDialog();
    const std::string first = File("one.txt", "one\n");
    const std::string second = File("two.txt", "two\n");
    const std::int32_t story = Place(first);
    const std::int32_t link = LinkOf(story);
    lc::win::PushModalResponder(lc::win::ModalKind::Dialog, [](const lc::win::ModalCall& call) -> LRESULT {
        lc::win::PumpDialogMessages();
        const HWND list = GetDlgItem(call.owner, kLinksItemList);
        // Setting the selection by message sends no notification in Windows, so the selection
        // change is sent by hand before the double click. The dialog then sees the two in the
        // order a real click gives.
        SendMessageA(list, LB_SETCURSEL, 0, 0);
        SendMessageA(call.owner, WM_COMMAND, MAKEWPARAM(kLinksItemList, LBN_SELCHANGE),
                     static_cast<LPARAM>(list));
        SendMessageA(call.owner, WM_COMMAND, MAKEWPARAM(kLinksItemList, LBN_DBLCLK),
                     static_cast<LPARAM>(list));
        lc::win::PumpDialogMessages();
        return IDCANCEL;
    });
    lc::win::PushModalResponder(lc::win::ModalKind::FileChooser,
                                [&second](const lc::win::ModalCall&) {
                                    // The chooser's answer is a pointer to text that is read after
                                    // this function has returned. A static string keeps that text
                                    // alive; a local one would be gone by then.
                                    static std::string path;
                                    path = second;
                                    return reinterpret_cast<LRESULT>(path.c_str());
                                });
    // Runs the whole dialog and returns when it has closed, with the chooser's answer used on the
    // way. The checks after it see the finished relink.
    LinksCommand();
    EXPECT_EQ(lc::win::PendingModalResponders(lc::win::ModalKind::FileChooser), 0u);
    // Compares the files and not the spelling of their paths, since the path kept by the link may
    // be written differently from the one built here.
    EXPECT_TRUE(fs::equivalent(Link(link).rec.spec.path, second)) << Link(link).rec.spec.path;
    EXPECT_EQ(StoryText(story), "two\r");
}

// Another file for a link whose copy was edited in the publication asks first: dialog 49 for
// a file of the same name (in any case), 63 for another name; its answer decides. A copy never
// edited, or a link that follows no file, takes the file without a question.
TEST_F(LinkUpdateTest, RelinkingOverAnEditedCopyAsksWhetherTheEditsMayGo)
{
    InstallLinksDialog();
    const std::string first = File("one.txt", "one\n");
    const std::int32_t link = LinkOf(Place(first));
    // Neither of the two chosen files is created. The check looks at the name and at the link's
    // state, so the file need not exist yet.
    const std::string sameName = m_folder + "/sub/ONE.TXT";
    const std::string otherName = m_folder + "/two.txt";
    LINKREC rec = Link(link).rec;
    static std::vector<std::string> asked;
    const auto answer = [](int button) {
        lc::win::PushModalResponder(lc::win::ModalKind::Dialog,
                                    [button](const lc::win::ModalCall& call) -> LRESULT {
            lc::win::PumpDialogMessages();
            char caption[100] = {};
            GetWindowTextA(call.owner, caption, sizeof caption);
            char file[300] = {};
            GetDlgItemTextA(call.owner, kDiscardEditsItemName, file, sizeof file);
            // The caption comes from the dialog in code page 949, while the expected captions here
            // are UTF-8. It is converted before the two are compared.
            std::string utf8;
            EXPECT_EQ(lc::CodePageToUtf8(caption, 949, &utf8), lc::kNoErr);
            // Joins the caption and the file's name, so one comparison shows both which question
            // was asked and about which file.
            asked.push_back(utf8 + "|" + fs::path(file).filename().string());
            SendMessageA(GetDlgItem(call.owner, button), BM_CLICK, 0, 0);
            lc::win::PumpDialogMessages();
            return IDCANCEL;
        });
    };
    const std::string asUpdate = "링크 업데이트";   // dialog 49's caption
    const std::string asInfo = "링크 정보";          // dialog 63's
    struct Case {
        bool edited;
        bool linked;
        std::string chosen;
        int button;   // 0: no question
        bool accepted;
        std::string question;
    } const cases[] = {
        {false, true, otherName, 0, true, ""},
        {true, false, otherName, 0, true, ""},
        {true, true, sameName, 1, true, asUpdate + "|ONE.TXT"},
        {true, true, sameName, 2, false, asUpdate + "|ONE.TXT"},
        {true, true, otherName, 1, true, asInfo + "|two.txt"},
        {true, true, otherName, 2, false, asInfo + "|two.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen + (c.edited ? " edited" : "") + (c.linked ? " linked" : ""));
        asked.clear();
        // An edited time of 0xFFFFFFFF means that the copy was never edited; any real time means
        // that it was. The other value used, 1000, has no meaning beyond that.
        rec.editedTime = c.edited ? 1000u : 0xFFFFFFFFu;
        // The same record serves all the cases, so the linked state is set or cleared each time.
        // Setting it alone would let the unlinked second case reach into those after it.
        rec.flags = static_cast<std::uint16_t>(c.linked ? rec.flags | kLinkStateLinked
                                                        : rec.flags & ~kLinkStateMask);
        if (c.button != 0)
            answer(c.button);
        // The record is passed in directly and never written back, so the cases leave the
        // publication as it is.
        EXPECT_EQ(CheckRelinkTarget(rec, c.chosen), c.accepted);
        EXPECT_EQ(asked, c.question.empty() ? std::vector<std::string>{}
                                            : std::vector<std::string>{c.question});
        EXPECT_EQ(lc::win::PendingModalResponders(lc::win::ModalKind::Dialog), 0u);
    }
}

// The update-link dialog of Link information shows the link: a linked file's path, size and
// dates; once unlinked, the file's name under the other label and no size.
TEST_F(LinkUpdateTest, TheRelinkDialogShowsTheLinksInformation)
{
    InstallLinksDialog();
    // 3000 characters and the line end make 3001 bytes, which the dialog is expected to show as 3
    // with its unit.
    const std::string path = File("info.txt", std::string(3000, 'x') + "\n");
    const std::int32_t link = LinkOf(Place(path));
    struct Shown {
        std::string path, size, created, fileDate, edited;
        bool pathLabel = false, nameLabel = false;
    };
    // Opens the relink dialog for the link and copies what its controls show while it is up;
    // afterwards they cannot be read. The responder's 0 stands for no file chosen, so the call
    // answers false and the link stays as it was.
    const auto show = [&](Shown* shown) {
        lc::win::PushModalResponder(lc::win::ModalKind::FileChooser, [shown](const lc::win::ModalCall&) {
            // The information stands in the extra part hooked into the file dialog, so its
            // controls are looked up there and not in the dialog itself.
            const HWND hook = CurrentFileDialog() ? CurrentFileDialog()->HookDialog() : HWND{};
            const auto item = [hook](int id) {
                char text[300] = {};
                GetDlgItemTextA(hook, id, text, sizeof text);
                return std::string(text);
            };
            shown->path = item(kLinkInfoPath);
            shown->size = item(kLinkInfoSize);
            shown->created = item(kLinkInfoCreated);
            shown->fileDate = item(kLinkInfoFileDate);
            shown->edited = item(kLinkInfoEdited);
            shown->pathLabel = IsWindowVisible(GetDlgItem(hook, kLinkInfoPathLabel)) != FALSE;
            shown->nameLabel = IsWindowVisible(GetDlgItem(hook, kLinkInfoShortNameLabel)) != FALSE;
            return LRESULT{0};
        });
        RelinkChoice choice;
        EXPECT_FALSE(ChooseRelinkFile(Link(link), &choice));
    };
    const std::string unknown = lc::ResText(50036);
    Shown linked;
    show(&linked);
    EXPECT_EQ(linked.path, path);
    EXPECT_EQ(linked.size, "3" + lc::ResText(50038)) << "3001 bytes";
    EXPECT_EQ(linked.created, LinkDateText(Link(link).rec.createdTime));
    EXPECT_NE(linked.created, unknown);
    // The file's date comes from its present state on disk, while the created date above it comes
    // from the record.
    EXPECT_EQ(linked.fileDate, LinkDateText(Link(link).status.fileTime));
    EXPECT_EQ(linked.edited, lc::ResText(50037));
    EXPECT_TRUE(linked.pathLabel);
    EXPECT_FALSE(linked.nameLabel);

    const PUBCONTEXT ctx = Ctx();
    LINKREC rec = Link(link).rec;
    // Clears the link's state and leaves the path in the record. The dialog must therefore go by
    // the state, and not by an empty path, when it chooses to show the name alone.
    rec.flags = static_cast<std::uint16_t>(rec.flags & ~kLinkStateMask);
    ASSERT_EQ(WriteLinkRecord(&ctx, link, rec), lc::kNoErr);
    Shown unlinked;
    show(&unlinked);
    EXPECT_EQ(unlinked.path, "info.txt");
    EXPECT_EQ(unlinked.size, unknown);
    EXPECT_EQ(unlinked.fileDate, unknown);
    // For a linked file that was never edited this field showed text 50037; without the link it
    // shows the unknown text, like the size and the file's date.
    EXPECT_EQ(unlinked.edited, unknown);
    EXPECT_FALSE(unlinked.pathLabel);
    EXPECT_TRUE(unlinked.nameLabel);
}

std::int32_t CountEvent(std::int32_t, void*, void* context)
{
    // The context is the caller's counter, so the listener must be removed before that variable
    // goes out of scope. The answer 0 raises no objection to the event.
    ++*static_cast<int*>(context);
    return 0;
}

// Link options with no tool acting on a selection edit the options new links take (dialog 46):
// OK writes the five bits, keeps the word's other bits, marks the publication changed and
// sends event 68; a box that is disabled does not toggle; Cancel changes nothing.
TEST_F(LinkUpdateTest, LinkOptionsWithoutASelectionEditTheDefaults)
{
    InstallLinksDialog();
    int events = 0;
    std::uint32_t listener = 0;
    ASSERT_EQ(LCAddEventListenerFor(kEventLinkOptionsChanged, &CountEvent, &events, &listener),
              lc::kNoErr);
    {
        // The inner block ends the change object's life before the store is saved, so the save
        // comes after the change is finished.
        CurrentPubChange change;
        change->settings.options916 = 0x0104 | 0x08;   // graphics stored and updated
    }
    // Saving first makes the store report no changes, so a later report can come from nothing but
    // the options.
    ASSERT_EQ(FSSaveStore(CurrentPub().store, 1, 0), lc::kNoErr);
    ASSERT_EQ(FSHasChanges(CurrentPub().store), 0);
    const auto answer = [](std::vector<int> clicks, int button) {
        lc::win::PushModalResponder(lc::win::ModalKind::Dialog,
                                    [clicks, button](const lc::win::ModalCall& call) -> LRESULT {
            lc::win::PumpDialogMessages();
            for (int item : clicks) {
                // The click is sent to the dialog as a command and not to the box. It therefore
                // arrives even when the box is disabled, and the dialog's own handling has to
                // ignore it.
                SendMessageA(call.owner, WM_COMMAND, MAKEWPARAM(item, BN_CLICKED),
                             static_cast<LPARAM>(GetDlgItem(call.owner, item)));
                lc::win::PumpDialogMessages();
            }
            SendMessageA(call.owner, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                         static_cast<LPARAM>(GetDlgItem(call.owner, button)));
            lc::win::PumpDialogMessages();
            return button;
        });
    };
    // Cancel: nothing.
    answer({4}, 2);
    LinkOptionsCommand(kToolPointer);
    // The box was clicked before Cancel, so the edits must be held apart from the publication's
    // settings until OK.
    EXPECT_EQ(CurrentPub().settings.options916, 0x0104 | 0x08);
    EXPECT_EQ(events, 0);
    // Text update on; graphics store off, which disables update and alert: the alert click
    // does nothing and OK drops update.
    answer({4, 6, 8}, 1);
    // The word starts as 0x010C. Item 4 sets text update, 0x01, and item 6 takes away graphics
    // store, 0x04. The click on item 8 is ignored, and OK drops graphics update, 0x08, because it
    // needs a stored copy. The 0x0100 bit belongs to none of the boxes and stays, which gives
    // 0x0101.
    LinkOptionsCommand(kToolPointer);
    EXPECT_EQ(lc::win::PendingModalResponders(lc::win::ModalKind::Dialog), 0u);
    EXPECT_EQ(CurrentPub().settings.options916, 0x0100 | 0x01);
    // One event is sent for the OK, however many boxes were changed, and none came from the Cancel
    // before it.
    EXPECT_EQ(events, 1);
    EXPECT_NE(FSHasChanges(CurrentPub().store), 0);
    // A placed text file takes the new defaults: updated automatically.
    const std::int32_t link = LinkOf(Place(File("t.txt", "t\n")));
    // The new link got its flag from the defaults during placing, with no call to set it. This
    // shows that the word written by the dialog is the one that placing reads.
    EXPECT_NE(Link(link).rec.flags & kLinkAutoUpdate, 0);
    EXPECT_EQ(LCRemoveEventListener(listener), lc::kNoErr);
}

}  // namespace
