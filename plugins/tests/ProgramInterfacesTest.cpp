// The small program interfaces (PostScript output, product texts) and the object information
// interface: the PostScript slots' event windows and comment check over a job's channel, the
// product texts' doubled ampersands, the object walk's filters and its end when the page
// changes, and a link's data payload bound by its block.
#include "plugins/interfaces/ObjectInfoInterface.h"
#include "plugins/interfaces/OpaqueInterfaces.h"
#include "plugins/interfaces/ProgramInterfaces.h"

#include "plugins/InterfaceManager.h"
#include "plugins/commands/HandlerFrame.h"

#include "store/PageRecords.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/tests/TestPaths.h"
#include "store/tests/FrameTestSupport.h"
#include "tools/ToolState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A channel that keeps everything in one string, in the order of the calls, so that raw data and
// save-level marks can be checked with a single comparison.
class RecordingChannel final : public PostScriptChannel {
public:
    lc::ErrCode WriteRaw(const char* data, std::size_t length) override
    {
        written.append(data, length);
        return lc::kNoErr;
    }
    std::int32_t FreePrinterMemory() override { return free; }
    // Subtracts without a check, so the code under test has to ask FreePrinterMemory first; a
    // wrong reservation shows up in the number left.
    void ReservePrinterMemory(std::int32_t bytes) override { free -= bytes; }
    // Opening writes "<" and the mark, closing the mark and ">". A bracketed write under mark 777
    // thus reads "<777", the data, "777>", which proves both the order and that the two marks
    // agree. The first argument is not recorded.
    lc::ErrCode OpenSaveLevel(std::int32_t, std::int16_t mark) override
    {
        written += "<" + std::to_string(mark);
        return lc::kNoErr;
    }
    lc::ErrCode CloseSaveLevel(std::int16_t mark) override
    {
        written += std::to_string(mark) + ">";
        return lc::kNoErr;
    }

    std::string written;
    std::int32_t free = 300000;
};

TEST(PostScriptOutput, EachSlotWritesOnlyInItsEventsAndCommentsAreChecked)
{
    PostScriptOutputIface* out = MakePostScriptOutputInterface();
    ASSERT_NE(out, nullptr);
    // Three lines that must all pass as comments: a plain one, one of nothing but white space, and
    // one with a tab before its percent sign and a carriage return at its end.
    const std::string comments = "%%Title: x\n  \t\n\t% note\r\n";
    // The first line is a comment and the second is not, so a check that stopped after the first
    // line would let this through.
    const std::string code = "%ok\n/x 1 def\n";
    struct Case {
        std::int32_t event;   // 0: no section
        int slot;             // 2 WriteBracketed, 5 Write, 7 WriteComments
        const std::string* data;
        lc::ErrCode want;
        const char* written;
    };
    // The event decides per slot: 106 takes both comments and plain writes, 103 takes comments,
    // 110 takes a bracketed write. Each refused row expects an empty channel, so a refusal must
    // come before the first byte is written. The pointers in the rows lead to the two strings
    // above, which outlive the table.
    const Case cases[] = {
        {0, 7, &comments, kErrPsOutsideSections, ""},
        {0, 5, &comments, kErrPsOutsideWrites, ""},
        {106, 7, &comments, lc::kNoErr, comments.c_str()},
        {106, 7, &code, kErrPsNotComment, ""},
        {103, 7, &comments, lc::kNoErr, comments.c_str()},
        {119, 7, &comments, kErrPsOutsideSections, ""},
        {108, 5, &code, kErrPsOutsideWrites, ""},
        {106, 5, &code, lc::kNoErr, code.c_str()},
        {118, 2, &code, kErrPsOutsideSections, ""},
        {110, 2, &code, lc::kNoErr, "<777%ok\n/x 1 def\n777>"},
    };
    for (const Case& c : cases) {
        // A new channel for each row, so that text from an earlier row cannot show up in a later
        // one.
        RecordingChannel channel;
        lc::ErrCode err = lc::kNoErr;
        {
            // The section lasts as long as this object. The inner braces end it before the results
            // are checked and before the next row opens its own. Event 0 goes with a null channel
            // to stand for no job section at all.
            PostScriptSectionScope section(c.event, c.event ? &channel : nullptr);
            const auto* data = c.data->data();
            const auto length = static_cast<std::int32_t>(c.data->size());
            err = c.slot == 2 ? out->WriteBracketed(data, length)
                  : c.slot == 5 ? out->Write(data, length)
                                : out->WriteComments(data, length);
        }
        EXPECT_EQ(err, c.want) << c.event << " slot " << c.slot;
        EXPECT_EQ(channel.written, c.written) << c.event << " slot " << c.slot;
    }
    RecordingChannel channel;
    {
        PostScriptSectionScope section(106, &channel);
        // Event 106 would accept both slots, so these two refusals come from the arguments alone:
        // null data with a length of 4, and a negative length.
        EXPECT_EQ(out->Write(nullptr, 4), kErrBadValue);
        EXPECT_EQ(out->WriteComments(code.data(), -1), kErrBadValue);
        // Same data and same event as the kErrPsNotComment row above; with the check off it is
        // written. The channel must then hold exactly this text, which also shows that the two bad
        // calls wrote nothing.
        out->SetCommentCheck(0);
        EXPECT_EQ(out->WriteComments(code.data(), static_cast<std::int32_t>(code.size())),
                  lc::kNoErr);
    }
    EXPECT_EQ(channel.written, code) << "written unchecked with the check off";
    out->Release(1);
}

TEST(PostScriptOutput, ResourcesAskForPrinterMemoryAndTheirNamesAreReadOnce)
{
    PostScriptOutputIface* out = MakePostScriptOutputInterface();
    ASSERT_NE(out, nullptr);
    RecordingChannel channel;
    // One byte less than the default. A size of -1 makes the resource ask for
    // kPsDefaultResourceBytes, so FontA just fails to fit.
    channel.free = kPsDefaultResourceBytes - 1;
    {
        PostScriptSectionScope section(104, &channel);
        EXPECT_EQ(out->WriteResource(-1, "a", 1, "FontA"), kErrPsPrinterMemory);
        // Ten bytes more than the default, so FontB fits and exactly 10 are left after the
        // reservation. The channel holds "b" alone, as the refused "a" was not written.
        channel.free = kPsDefaultResourceBytes + 10;
        EXPECT_EQ(out->WriteResource(-1, "b", 1, "FontB"), lc::kNoErr);
        EXPECT_EQ(channel.free, 10);
        EXPECT_EQ(channel.written, "b");
    }
    {
        PostScriptSectionScope section(106, &channel);
        // Event 106 accepts plain writes, as the test above shows, but no resources. The refusal
        // depends on the event: 10 bytes are asked for, and 10 are free.
        EXPECT_EQ(out->WriteResource(10, "c", 1, "FontC"), kErrPsOutsideResources);
    }
    std::vector<std::string> names;
    // The names are read after both sections have ended, so they outlast them. Each call gives the
    // next name and null ends the list; FontC is missing for the same reason as FontA, since it
    // was refused.
    while (const char* name = NextPostScriptResourceName())
        names.emplace_back(name);
    // A resource refused for want of memory is not in the job, so the job does not name it.
    EXPECT_EQ(names, (std::vector<std::string>{"FontB"}));
    EXPECT_EQ(NextPostScriptResourceName(), nullptr) << "forgotten after the last read";
    out->Release(1);
}

TEST(ProductTexts, AmpersandsAreDoubledWhileTheBufferHoldsThem)
{
    struct Case {
        std::string block;
        std::string want;   // the three texts with their zeros, the buffer's last zero left off
    };
    using namespace std::string_literals;
    // The s suffix keeps the zeros inside the texts; a plain literal would be cut at the first
    // one. In the second row the block has 8 bytes and the buffer 9, so one ampersand can be
    // doubled. In the third row the first ampersand uses up that one spare byte and the second
    // stays single.
    const Case cases[] = {
        {"Name\0Six\0Maker\0"s, "Name\0Six\0Maker\0"s},
        {"A&B\0C\0D\0"s, "A&&B\0C\0D\0"s},
        {"A&B\0C&\0D\0"s, "A&&B\0C&\0D\0"s},   // room for one only
        {"A&B"s, "A&B"s},                       // no zero after it: no room
        {""s, ""s},
    };
    for (const Case& c : cases) {
        const std::vector<char> texts = ProductTextsOf(c.block.data(), c.block.size());
        ASSERT_EQ(texts.size(), c.block.size() + 1);
        EXPECT_EQ(texts.back(), '\0');
        // Compared by length and not as a C string, because the zeros between the texts are part
        // of what is checked.
        EXPECT_EQ(std::string(texts.data(), c.want.size()), c.want) << c.block;
    }
}

// The about box's version text: the three product texts of the resource library, one a line,
// refused whole when the caller's room cannot hold them.
TEST(ProductTexts, TheVersionTextHoldsTheThreeTextsALine)
{
    lc::testres::ScopedResourceModule resources;
    // The resource library must be loaded before the interface is made, as its three texts come
    // from there.
    ASSERT_EQ(resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
    ProductInfoIface* info = nullptr;
    ASSERT_EQ(MakeProductInfoInterface(&info), lc::kNoErr);
    // The texts are copied into a string here because info is released on the next step and its
    // pointers are not to be used after that.
    const std::string want = std::string(info->FirstText()) + "\n" + info->SecondText() + "\n" +
                             info->ThirdText() + "\n";
    info->Release(1);
    EXPECT_EQ(want.substr(0, want.find('\n')), "Leafcraft");

    char text[150];
    // Filled with x so that the zero expected right after the text must have been written by the
    // call.
    std::memset(text, 'x', sizeof text);
    // The length works both ways: it goes in as the room in bytes and comes back as the length of
    // the text, or as 0 after a refusal.
    std::size_t length = sizeof text;
    ASSERT_EQ(BuildProductInfoText(text, &length), lc::kNoErr);
    EXPECT_EQ(std::string(text, length), want);
    EXPECT_EQ(text[length], '\0') << "the rest of the room is cleared";

    // One byte less than the text needs. The refusal must empty the buffer as well, since it still
    // holds the text of the call before.
    length = want.size() - 1;
    EXPECT_EQ(BuildProductInfoText(text, &length), lc::kErrRefused);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(text[0], '\0');
    EXPECT_EQ(BuildProductInfoText(nullptr, &length), lc::kErrRefused);
}

// A link data block: two header words, the platform text, the layout, then its words.
std::vector<std::uint8_t> Block(const char* platform, std::uint16_t layout,
                                std::initializer_list<std::uint16_t> words, std::size_t size)
{
    // Layout of the bytes: 0 and 1 stay zero, the platform text with its terminator starts at 2,
    // the layout word is at 6 and the other words start at 8, each with its low byte first. "MAC"
    // with its terminator fills bytes 2 to 5 exactly, so a longer platform text would run into the
    // layout word.
    std::vector<std::uint8_t> b(size, 0);
    std::memcpy(b.data() + 2, platform, std::strlen(platform) + 1);
    b[6] = static_cast<std::uint8_t>(layout);
    b[7] = static_cast<std::uint8_t>(layout >> 8);
    std::size_t at = 8;
    // Nothing is checked here: 8 plus two bytes a word must not exceed the size. The truncated
    // block of 12 bytes with two words just fits.
    for (const std::uint16_t w : words) {
        b[at] = static_cast<std::uint8_t>(w);
        b[at + 1] = static_cast<std::uint8_t>(w >> 8);
        at += 2;
    }
    // From byte 16 on each byte holds its own index, so a payload at 20 begins with the value 20
    // and a copy from a wrong place is noticed. Four words end at byte 16, which means that the
    // fill does not overwrite them.
    for (std::size_t i = 16; i < size; ++i)
        b[i] = static_cast<std::uint8_t>(i);
    return b;
}

// Exchanges the two bytes of a word: 0x0102 becomes 0x0201. Block writes the low byte first, so a
// swapped word ends up in the block with its high byte first. The cast drops the bits that the
// shift moved above 16.
std::uint16_t Swapped(std::uint16_t w) { return static_cast<std::uint16_t>((w << 8) | (w >> 8)); }

TEST(LinkDataPayload, ThePayloadLiesInsideTheBlockOrIsRefused)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> block;
        lc::ErrCode want;
        std::size_t offset;
        std::size_t length;
    };
    // The blocks are 40 bytes long but for the truncated one. In the offset layout the third word
    // is the offset and the fourth the length: 32 + 8 = 40 still fits, while 32 + 9 = 41 is
    // refused. The short layout starts its payload at 4, so 37 bytes would end at 41 and are
    // refused too. An empty payload is refused even though its offset lies inside the block.
    const Case cases[] = {
        {"short layout", Block("PC", 0x0100, {10}, 40), lc::kNoErr, 4, 10},
        {"offset layout", Block("PC", 0x0102, {0, 0, 20, 8}, 40), lc::kNoErr, 20, 8},
        {"placed layout", Block("PC", 0x0101, {20, 0, 24, 16}, 40), lc::kNoErr, 24, 16},
        {"payload to the last byte", Block("PC", 0x0102, {0, 0, 32, 8}, 40), lc::kNoErr, 32, 8},
        {"payload past the end", Block("PC", 0x0102, {0, 0, 32, 9}, 40), kErrCmdFailed, 0, 0},
        {"offset past the end", Block("PC", 0x0102, {0, 0, 0xFFF0, 4}, 40), kErrCmdFailed, 0, 0},
        {"short length past the end", Block("PC", 0x0100, {37}, 40), kErrCmdFailed, 0, 0},
        {"empty payload", Block("PC", 0x0102, {0, 0, 20, 0}, 40), kErrCmdFailed, 0, 0},
        {"unknown layout", Block("PC", 0x0200, {0, 0, 20, 4}, 40), kErrCmdFailed, 0, 0},
        {"truncated header", Block("PC", 0x0102, {0, 0}, 12), kErrCmdFailed, 0, 0},
        {"other platform, offset layout", Block("MAC", Swapped(0x0102), {0, 0, Swapped(20), Swapped(8)}, 40),
         lc::kNoErr, 20, 8},
        {"other platform, placed layout", Block("MAC", Swapped(0x0101), {0, Swapped(3), 0, Swapped(6)}, 40),
         lc::kNoErr, 24, 6},
        {"other platform, short layout", Block("MAC", Swapped(0x0100), {Swapped(12)}, 40), lc::kNoErr, 4,
         12},
        {"other platform past the end", Block("MAC", Swapped(0x0102), {0, 0, Swapped(36), Swapped(8)}, 40),
         kErrCmdFailed, 0, 0},
    };
    // Each case is taken by value because LinkDataPayload changes a block of the other platform in
    // place, and the table is const.
    for (Case c : cases) {
        // Starts at 99, which no case expects, so the zeros wanted after a refusal must have been
        // written by the call.
        std::size_t offset = 99, length = 99;
        EXPECT_EQ(LinkDataPayload(c.block.data(), c.block.size(), &offset, &length), c.want) << c.what;
        EXPECT_EQ(offset, c.offset) << c.what;
        EXPECT_EQ(length, c.length) << c.what;
        if (c.want != lc::kNoErr)
            continue;
        EXPECT_STREQ(reinterpret_cast<const char*>(c.block.data() + 2), "PC") << c.what;
        std::size_t again = 0, againLength = 0;
        // The second call gets the block the first one converted, and must see by its platform
        // text that nothing is left to swap. Swapped once more, an offset of 20 would become 5120
        // and fall outside the block.
        EXPECT_EQ(LinkDataPayload(c.block.data(), c.block.size(), &again, &againLength), lc::kNoErr);
        EXPECT_EQ(again, c.offset) << c.what << ": converted once";
        EXPECT_EQ(againLength, c.length) << c.what << ": converted once";
    }
}

// The object walk over the page shown: a plain box, a selected box, a selected group with its
// member, an object on the pasteboard.
class ObjectInfoWalk : public frametest::FrameTest {
protected:
    // The base fixture comes first, as the objects are appended to its page. The order of the
    // Append calls is the order in which the walk is expected to give the objects.
    void SetUp() override
    {
        FrameTest::SetUp();
        // The tool state is shared with code outside this fixture, so the old value is kept before
        // it is changed and TearDown puts it back.
        m_wasTool = CurrentToolState();
        CurrentToolState() = kToolPointerSelection;
        m_plain = Append(Page(), kSegKindBox, MakeRect(100, 100, 200, 200));
        m_selected = Append(Page(), kSegKindBox, MakeRect(300, 100, 400, 200),
                            [](SEGMENT& s) { s.flags |= kSegSelected; });
        m_group = Append(Page(), kSegKindGroup, MakeRect(500, 100, 700, 200),
                         [](SEGMENT& s) { s.flags |= kSegSelected; });
        // The member carries its selection in flags2 and does not have kSegSelected, while the
        // group has kSegSelected. The flag tests below depend on that difference.
        m_member = Append(Page(), kSegKindBox, MakeRect(500, 100, 600, 200), [](SEGMENT& s) {
            s.flags2 |= kSeg2GroupMember | kSeg2GroupSelected;
        });
        m_graphic = Append(Page(), kSegKindBox, MakeRect(800, 100, 900, 200));
        m_info = MakeObjectInfoInterface();
        ASSERT_NE(m_info, nullptr);
    }
    void TearDown() override
    {
        // m_info is still null when SetUp stopped before making it, and TearDown runs even then.
        if (m_info)
            m_info->Release(1);
        // Takes out the source that the link data test installs, so that later tests do not get
        // its blocks.
        SetLinkDataSource(nullptr);
        CurrentToolState() = m_wasTool;
        FrameTest::TearDown();
    }
    // Collects the keys from the first object to the end. The walk keeps its place inside m_info,
    // so two walks on the same interface cannot be interleaved. Any code but kErrWalkOver is
    // reported here, and the keys gathered so far are still returned.
    std::vector<std::int32_t> Walk(std::uint32_t flags)
    {
        std::vector<std::int32_t> keys;
        SEGREF ref{};
        lc::ErrCode err = m_info->FirstObject(flags, &ref, -1, nullptr);
        for (; err == lc::kNoErr; err = m_info->NextObject(&ref))
            keys.push_back(ref.key);
        EXPECT_EQ(err, kErrWalkOver);
        EXPECT_EQ(ref.key, 0) << "cleared when no object comes";
        return keys;
    }

    ObjectInfoIface* m_info = nullptr;
    std::int16_t m_wasTool = 0;
    std::int32_t m_plain = -1, m_selected = -1, m_group = -1, m_member = -1, m_graphic = -1;
};

TEST_F(ObjectInfoWalk, TheFlagsChooseTheObjects)
{
    using Keys = std::vector<std::int32_t>;
    // The keys are compared in order as well as by number. With 0x20 alone the member comes and
    // its group does not; adding 0x08 or 0x10 turns this round. 0x10 without 0x20 drops the member
    // and keeps the objects that are not selected.
    EXPECT_EQ(Walk(0), (Keys{m_plain, m_selected, m_group, m_member, m_graphic}));
    EXPECT_EQ(Walk(0x20), (Keys{m_selected, m_member})) << "selection only: no group";
    EXPECT_EQ(Walk(0x28), (Keys{m_selected, m_group})) << "every selected object: the group";
    EXPECT_EQ(Walk(0x30), (Keys{m_selected, m_group})) << "selected, members left out";
    EXPECT_EQ(Walk(0x10), (Keys{m_plain, m_selected, m_group, m_graphic})) << "groups alone";
}

TEST_F(ObjectInfoWalk, OtherPagesAndAPageChangeEndTheWalk)
{
    const std::int16_t shown = CurrentPub().settings.currentPage;
    SEGREF ref{};
    // The number is valid in itself but is not the page shown. The next call passes -1 and gets
    // the first object of the shown page.
    EXPECT_EQ(m_info->FirstObject(0, &ref, static_cast<std::int16_t>(shown + 5), nullptr),
              kErrBadWalkPage);
    ASSERT_EQ(m_info->FirstObject(0, &ref, -1, nullptr), lc::kNoErr);
    EXPECT_EQ(ref.key, m_plain);
    {
        // The change sits in a block of its own so that the guard is gone before the walk goes on.
        CurrentPubChange g;
        g->settings.currentPage = static_cast<std::int16_t>(shown + 1);
    }
    // The page change is reported once. It also ends the walk, so the next call gives the ordinary
    // end code and not the same error again.
    EXPECT_EQ(m_info->NextObject(&ref), kErrPageChanged);
    EXPECT_EQ(m_info->NextObject(&ref), kErrWalkOver);
    {
        // The shown page is put back before the look-ups by key. These need no open walk: the
        // member is found although the walk has ended.
        CurrentPubChange g;
        g->settings.currentPage = shown;
    }
    EXPECT_EQ(m_info->FindObjectByKey(m_member, &ref), lc::kNoErr);
    EXPECT_EQ(ref.key, m_member);
    EXPECT_EQ(m_info->FindObjectByKey(4242, &ref), kErrNoObjectOfKey);
    EXPECT_EQ(ref.key, 0) << "cleared";
    EXPECT_EQ(m_info->IsValidRef(&kClearedSegRef), 0);
}

// The geometry of untransformed objects: a box's base is its rectangle with the reference point
// at its top left, a line's runs from its start to its end (turned by its direction, its
// corners not mapped), a group's is its rectangle; points come relative to the ruler zero point.
TEST_F(ObjectInfoWalk, GeometryGivesTheBaseRectangleAndItsCorners)
{
    // From (100,300) to (400,500) the line goes 300 across and 200 down. Its angle is
    // atan(200/300) = 33.690 degrees, expected as -33690: thousandths of a degree, negative for a
    // line that falls to the right.
    const std::int32_t line = Append(Page(), kSegKindLine, MakeRect(100, 300, 400, 500),
                                     [](SEGMENT& s) {
                                         s.line.start = ShortPoint(100, 300);
                                         s.line.end = ShortPoint(400, 500);
                                     });
    // Expected corners are page coordinates less this point, so the test holds wherever the zero
    // point lies.
    const ShortPoint zero = ScriptZeroPoint();
    const auto rel = [&](int h, int v) { return std::to_string(h - zero.h) + "," + std::to_string(v - zero.v); };
    // Writes rotation, skew, flip, width and height, then the corners clockwise from the reference
    // point. Each number is followed by a comma, the last one too, which is why the expected
    // strings end in one.
    const auto text = [](const ObjGeomRec& g) {
        std::string out;
        for (const std::int32_t v : {g.rotation, g.skew, g.flip, g.width, g.height})
            out += std::to_string(v) + ",";
        for (const std::int32_t v : {g.refX, g.refY, g.topRightX, g.topRightY, g.bottomRightX,
                                     g.bottomRightY, g.bottomLeftX, g.bottomLeftY})
            out += std::to_string(v) + ",";
        return out;
    };
    struct Case {
        const char* what;
        std::int32_t key;
        std::string want;
    };
    const Case cases[] = {
        {"box", m_plain,
         "0,0,0,100,100," + rel(100, 100) + "," + rel(200, 100) + "," + rel(200, 200) + "," + rel(100, 200) + ","},
        {"line", line,
         "-33690,0,0,300,200," + rel(100, 300) + "," + rel(400, 300) + "," + rel(400, 500) + "," + rel(100, 500) + ","},
        {"group", m_group,
         "0,0,0,200,100," + rel(500, 100) + "," + rel(700, 100) + "," + rel(700, 200) + "," + rel(500, 200) + ","},
    };
    for (const Case& c : cases) {
        SEGREF ref{};
        ASSERT_EQ(m_info->FindObjectByKey(c.key, &ref), lc::kNoErr) << c.what;
        ObjGeomRec g{};
        ASSERT_EQ(m_info->GetObjectGeometry(&ref, &g), lc::kNoErr) << c.what;
        EXPECT_EQ(text(g), c.want) << c.what;
    }
    SEGREF ref{};
    ASSERT_EQ(m_info->FindObjectByKey(m_plain, &ref), lc::kNoErr);
    EXPECT_EQ(m_info->GetObjectGeometry(&ref, nullptr), kErrBadValue);
    SEGREF gone = ref;
    // Everything in the reference but the key stays good, so the failure shows that the object is
    // looked up by its key.
    gone.key = 4242;
    ObjGeomRec g{};
    EXPECT_EQ(m_info->GetObjectGeometry(&gone, &g), kErrNoObjectOfKey);
}

// The fill and line of a box, a line and a group: what a kind does not have is -2; a fill
// pattern above 2 is moved on by 6; the weight is in points; a line's colour is the object's
// colour word, a shape's line colour its own word; a tint of 0xEEEE is none.
TEST_F(ObjectInfoWalk, StyleGivesFillAndLineByKind)
{
    // Takes offsets counted from the start of the record, where kindBytes begins at 32. An offset
    // below 32 would wrap around in the unsigned subtraction, so callers must stay at 32 or above.
    const auto set = [](SEGMENT& s, std::size_t at, std::uint16_t v) {
        std::memcpy(s.kindBytes + (at - 32), &v, sizeof v);
    };
    const std::int32_t box = Append(Page(), kSegKindBox, MakeRect(100, 300, 200, 400), [&](SEGMENT& s) {
        s.kindBytes[38 - 32] = 4;        // a pattern
        s.kindBytes[32 - 32] = 0;        // solid: the line menu's entry of 5 points
        s.kindBytes[33 - 32] = 7;
        set(s, 34, 640);                 // 10 units of 1/64 point: 5 points
        set(s, 42, 0xFFFF);              // line overprint, sign-extended
        set(s, 44, 0xEEEE);              // no line tint
        s.attr224 = 55;
        s.flags2 |= 0x0003;
    });
    const std::int32_t line = Append(Page(), kSegKindLine, MakeRect(100, 500, 400, 600), [&](SEGMENT& s) {
        s.kindBytes[32 - 32] = 3;
        set(s, 34, 192);
        s.attr224 = 100;
    });
    struct Case {
        const char* what;
        std::int32_t key;
        std::vector<std::int32_t> want;   // fill style, overprint, line style, option, weight,
                                          // flag, line overprint, fill tint, line tint
    };
    // The box's fill byte 4 becomes 10 by the step of 6, and its tint 55 becomes 550, as tints
    // come back tenfold. For the line the same word, 100, arrives as the line tint 1000. With the
    // box's 640 giving 5 points, the line's 192 is one and a half and comes back as 2. The group
    // has neither fill nor line, so all nine values are -2.
    const Case cases[] = {
        {"box", box, {10, 1, 2, 7, 5, 1, -1, 550, -2}},
        {"line", line, {-2, -2, 11, 0, 2, 0, 0, -2, 1000}},
        {"group", m_group, {-2, -2, -2, -2, -2, -2, -2, -2, -2}},
    };
    for (const Case& c : cases) {
        SEGREF ref{};
        ASSERT_EQ(m_info->FindObjectByKey(c.key, &ref), lc::kNoErr) << c.what;
        ObjStyleRec r{};
        // Filled with a pattern so that a field the call leaves alone shows up as a wrong number
        // and not as a plausible 0. It also leaves no zero in the colour names, so the length
        // checks below demand that the call ends both names inside their arrays.
        std::memset(&r, 0x5A, sizeof r);
        ASSERT_EQ(m_info->GetObjectStyle(&ref, &r), lc::kNoErr) << c.what;
        const std::vector<std::int32_t> got = {r.fillStyle, r.fillOverprint, r.lineStyle,
                                               r.lineOption, r.lineWeight, r.lineFlag,
                                               r.lineOverprint, r.fillTint, r.lineTint};
        EXPECT_EQ(got, c.want) << c.what;
        EXPECT_LT(std::strlen(r.fillColor), sizeof r.fillColor) << c.what;
        EXPECT_LT(std::strlen(r.lineColor), sizeof r.lineColor) << c.what;
    }
    SEGREF gone{};
    gone.key = 4242;
    ObjStyleRec r{};
    EXPECT_EQ(m_info->GetObjectStyle(&gone, &r), kErrNoObjectOfKey);
    // The key is unknown here too, yet the missing record is what gets reported: the output
    // pointer is checked before the object is looked up.
    EXPECT_EQ(m_info->GetObjectStyle(&gone, nullptr), kErrBadValue);
}

// Blocks handed out by link id for the test: 7 a good one, 8 one whose payload runs past it.
std::vector<std::uint8_t>& TestBlock(std::int32_t id)
{
    // Static, because the source hands out bare pointers into these vectors and captures nothing
    // from the test. Any id but 7 gets the bad block, so the source must sort out unknown ids
    // first.
    static std::vector<std::uint8_t> good, bad;
    return id == 7 ? good : bad;
}

TEST_F(ObjectInfoWalk, LinkDataIsACopyOfTheBoundedPayload)
{
    // Four bytes from 20 end exactly at the block's 24. The second block asks for five, which
    // would end at 25.
    TestBlock(7) = Block("MAC", Swapped(0x0102), {0, 0, Swapped(20), Swapped(4)}, 24);
    TestBlock(8) = Block("PC", 0x0102, {0, 0, 20, 5}, 24);
    // False means that there is no data for the id. That is what link 9 gets, and the interface
    // must treat it as a link without data and not as an error.
    SetLinkDataSource([](std::int32_t id, std::uint8_t** block, std::size_t* size) {
        if (id != 7 && id != 8)
            return false;
        *block = TestBlock(id).data();
        *size = TestBlock(id).size();
        return true;
    });
    // Makes an object whose link id lies at offset 52 of the record. The id is copied as bytes, so
    // the place need not be aligned for a 32-bit value.
    const auto linked = [&](std::int32_t linkId) {
        return Append(Page(), 2, MakeRect(100, 300, 200, 400), [&](SEGMENT& s) {
            std::memcpy(s.kindBytes + (52 - 32), &linkId, sizeof linkId);
        });
    };
    const std::int32_t good = linked(7), bad = linked(8), none = linked(9);
    const void* data = nullptr;
    std::uint32_t length = 0;
    EXPECT_EQ(m_info->FreeLinkData(), kErrCmdFailed) << "no copy yet";
    SEGREF ref{{-1, -1, 0}, good};
    ASSERT_EQ(m_info->GetLinkData(&ref, &data, &length), lc::kNoErr);
    ASSERT_EQ(length, 4u);
    // Bytes 20 to 23 of the block hold their own index, so the copy must begin at the right offset
    // to match.
    EXPECT_EQ(std::memcmp(data, TestBlock(7).data() + 20, 4), 0);
    EXPECT_EQ(TestBlock(7)[2], 'P') << "converted in place";
    ref.key = bad;
    // data and length still hold the results of the good call, so the null and 0 expected next
    // must have been written by the failing one.
    EXPECT_EQ(m_info->GetLinkData(&ref, &data, &length), kErrCmdFailed);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(length, 0u);
    ref.key = none;
    EXPECT_EQ(m_info->GetLinkData(&ref, &data, &length), lc::kNoErr) << "a link without data";
    EXPECT_EQ(data, nullptr);
    ref.key = m_plain;
    EXPECT_EQ(m_info->GetLinkData(&ref, &data, &length), kErrNoLink);
    // The three calls in between gave no data, yet there is still a copy to free. The first free
    // succeeds and the second finds nothing, so a caller can tell whether a copy was held.
    EXPECT_EQ(m_info->FreeLinkData(), lc::kNoErr);
    EXPECT_EQ(m_info->FreeLinkData(), kErrCmdFailed);
}

TEST(InterfaceManagerIds, TheSmallInterfacesAreMadeAndGivenBack)
{
    ProgInterfaceManager manager;
    for (const std::uint32_t id :
         {kIfaceCommandQuery, kIfacePostScriptOutput, kIfaceLayoutRules, kIfaceBrowserChooser,
          kIfaceWebPrefs, kIfaceColorData, kIfaceWinStyle, kIfaceWindow, kIfaceObjectInfo}) {
        // Reset to null in every round, so that a call that succeeds without giving an object is
        // caught by the ASSERT. The object goes back under the id it was asked for with.
        void* object = nullptr;
        EXPECT_EQ(manager.GetInterface(id, &object), lc::kNoErr) << id;
        ASSERT_NE(object, nullptr) << id;
        EXPECT_EQ(manager.ReleaseInterface(id, object), lc::kNoErr) << id;
    }
    for (const std::uint32_t id : {99u, 112u, 999u, 1002u, 1999u, 2005u}) {
        // A marker value that is compared and not followed. A refused id must leave the caller's
        // pointer as it was, unlike GetLinkData, which clears its outputs on failure.
        void* object = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(manager.GetInterface(id, &object), kErrUnknownInterface) << id;
        EXPECT_EQ(object, reinterpret_cast<void*>(0x1)) << id << ": left untouched";
    }
}

}  // namespace
