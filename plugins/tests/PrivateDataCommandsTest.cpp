// The private-data commands over a publication with page objects: store, read, list and
// delete by code, target and item.
#include "plugins/privatedata/PrivateDataCommands.h"

#include "plugins/commands/HandlerFrame.h"
#include "plugins/tests/ScriptProgramSupport.h"

#include "platform/memory/Memory.h"
#include "platform/plugmgr/ParamBlock.h"
#include "store/PrivateData.h"
#include "store/Segment.h"
#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace {

using Arg = std::variant<std::int16_t, std::int32_t, std::string>;

// A publication on file, its state record in its root list, with one object on its page.
class PrivateDataCommands : public testing::Test {
protected:
    // Each step needs the one before it, and a failed ASSERT here skips the test body: the
    // directory must exist before the publication is built in it, and the publication before it
    // can take an object. The save comes last, so that it follows the added object.
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/lcpdcmd-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        ASSERT_EQ(m_pub.BuildOnFile(m_dir + "/p.G65"), lc::kNoErr);
        m_object = m_pub.AddObject(m_pub.PageObjects(), kSegKindBox, nullptr);
        ASSERT_GT(m_object, 0);
        ASSERT_EQ(m_pub.SaveToFile(), lc::kNoErr);
    }
    // This runs even when SetUp stopped early. m_dir may then still be empty, and remove_all with
    // an error code reports that quietly instead of throwing.
    void TearDown() override
    {
        DeletePDataManager();
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    // Runs one command with fresh parameter and reply blocks, so nothing carries over between
    // calls. The type of each Arg picks the parameter's tag: std::int16_t goes as kXShort,
    // std::int32_t as kXLong, a string as kXString. Callers must therefore spell out the width, as
    // a bare int literal would not say which is meant.
    lc::ErrCode Run(std::int16_t id, const std::vector<Arg>& args, std::string* reply = nullptr)
    {
        XLCData params;
        XLCData answers;
        for (const Arg& arg : args) {
            if (const auto* s = std::get_if<std::int16_t>(&arg))
                EXPECT_EQ(params.PutNextParm(kXShort, s, 0), lc::kNoErr);
            else if (const auto* l = std::get_if<std::int32_t>(&arg))
                EXPECT_EQ(params.PutNextParm(kXLong, l, 0), lc::kNoErr);
            else
                EXPECT_EQ(params.PutNextParm(kXString, std::get<std::string>(arg).c_str(), 0),
                          lc::kNoErr);
        }
        // Value-initialised, so every field the test does not set reaches the handler as zero or
        // null.
        CMDCONTEXT c{};
        c.row.id = id;
        c.params = &params;
        c.reply = &answers;
        const lc::ErrCode err = CmdPrivateData(&c);
        // The reply is described whatever the command returned, so a caller has to look at the
        // code before it relies on the text.
        if (reply)
            *reply = answers.Describe();
        return err;
    }
    // Stores `text` as item `item` of the object under the two codes.
    lc::ErrCode StoreText(const std::string& creator, const std::string& type, std::int32_t object,
                          std::int16_t item, const std::string& text)
    {
        // Eight arguments, told apart by place and width: two codes, the kind, a long 0, a short
        // 1, the object, the item and the text. The bad-argument cases below change or drop one of
        // them.
        return Run(kIdStorePrivateText, {creator, type, std::int16_t{kPDataPageObject},
                                         std::int32_t{0}, std::int16_t{1}, object, item, text});
    }
    // Returns the reply as one comma-separated text that begins with the number of records, so "0"
    // is an empty list. A failed command is reported here and does not stop the calling test.
    std::string List(const std::string& creator, const std::string& type, std::int32_t object)
    {
        std::string reply;
        EXPECT_EQ(Run(kIdListPrivateData,
                      {creator, type, std::int16_t{kPDataPageObject}, object}, &reply),
                  lc::kNoErr);
        return reply;
    }
    // The key is known at run time only, so expected replies are pieced together around this text.
    std::string Id() const { return std::to_string(m_object); }
    PubFixture m_pub;
    std::string m_dir;
    std::int32_t m_object = 0;
};

TEST(PrivateDataCode, OnlyTheWholeWordOrNothingLeavesACodeOpen)
{
    // A code has at most four letters. "dont" has four and is a code although "dontcare" begins
    // with it; "dontc" has five and is neither a code nor the whole word, so it is refused.
    struct Case {
        const char* text;
        bool ok;
        std::uint32_t code;
    };
    const Case cases[] = {
        {"dontcare", true, 0},
        {"", true, 0},
        {"d", true, 'd'},
        {"dont", true, lc::CharCodeLE("dont")},
        {"PLUG", true, lc::CharCodeLE("PLUG")},
        {"dontc", false, 0},
        {"PLUGS", false, 0},
    };
    for (const Case& c : cases) {
        // Starts with all bits set, so a call that succeeds without writing the code cannot pass
        // for one that wrote 0. After a refusal the value is not looked at.
        std::uint32_t code = 0xFFFFFFFF;
        EXPECT_EQ(PrivateDataCode(c.text, &code), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(code, c.code) << c.text;
        }
    }
}

TEST_F(PrivateDataCommands, StoredTextReadsBackAndIsListed)
{
    ASSERT_EQ(StoreText("PLUG", "NOTE", m_object, 3, "hello"), lc::kNoErr);
    std::string reply;
    ASSERT_EQ(Run(kIdReadPrivateText,
                  {std::string("PLUG"), std::string("NOTE"), std::int16_t{kPDataPageObject},
                   m_object},
                  &reply),
              lc::kNoErr);
    EXPECT_EQ(reply, "3,hello");

    // Read as a handle: the length with the terminator, the item, the bytes.
    XLCData params;
    // The blocks are built by hand because Run hands back just the described text, while the
    // handle has to be taken out of the reply itself.
    XLCData answers;
    const std::int16_t kind = kPDataPageObject;
    ASSERT_EQ(params.PutNextParm(kXString, "PLUG", 0), lc::kNoErr);
    ASSERT_EQ(params.PutNextParm(kXString, "NOTE", 0), lc::kNoErr);
    ASSERT_EQ(params.PutNextParm(kXShort, &kind, 0), lc::kNoErr);
    ASSERT_EQ(params.PutNextParm(kXLong, &m_object, 0), lc::kNoErr);
    CMDCONTEXT c{};
    c.row.id = kIdReadPrivateData;
    c.params = &params;
    c.reply = &answers;
    ASSERT_EQ(CmdPrivateData(&c), lc::kNoErr);
    std::int32_t length = 0;
    std::int32_t handle = 0;
    // Place 0 of the reply is the length and place 2 the handle; the item lies between them at
    // place 1. The length is 6 for "hello": five letters and the terminator.
    ASSERT_EQ(answers.GetParm(0, kXLong, &length, sizeof length), lc::kNoErr);
    ASSERT_EQ(answers.GetParm(2, kXHandle, &handle, sizeof handle), lc::kNoErr);
    EXPECT_EQ(length, 6);
    void* bytes = nullptr;
    // The handle travels as a 32-bit value and is cast back for the memory calls. The bytes are
    // read between lock and unlock, and the test then disposes of the handle, so the pointer is of
    // no use after that.
    ASSERT_EQ(VMLockHandle(static_cast<HGLOBAL>(handle), &bytes), lc::kNoErr);
    EXPECT_STREQ(static_cast<const char*>(bytes), "hello");
    lc::IgnoreCode(VMUnlockHandle(static_cast<HGLOBAL>(handle)), "locked above");
    lc::IgnoreCode(VMDisposeHandle(static_cast<HGLOBAL>(handle)), "read in the test");

    // Storing the same item again is refused and keeps the first data.
    EXPECT_EQ(StoreText("PLUG", "NOTE", m_object, 3, "other"), kErrPDataExists);
    // One record: item 3, the object, length 6, kind 25, offset 0. A second record from the
    // refused store would make the count 2.
    EXPECT_EQ(List("PLUG", "NOTE", m_object),
              "1,PLUG,NOTE,3," + Id() + ",6,25,0");
}

// Data stored from a handle: the length given, not the handle's size; a length of 0 or past the
// handle refused at its argument.
TEST_F(PrivateDataCommands, DataByHandleStoresTheGivenLength)
{
    HGLOBAL block = 0;
    ASSERT_EQ(VMNewHandle(8, &block), lc::kNoErr);
    void* bytes = nullptr;
    ASSERT_EQ(VMLockHandle(block, &bytes), lc::kNoErr);
    // Fills all 8 bytes and leaves no terminator, so a store or read that looked for one would run
    // past the block.
    std::memcpy(bytes, "abcdefgh", 8);
    lc::IgnoreCode(VMUnlockHandle(block), "filled");
    // Builds the nine parameters anew for each length. The first seven match those of a text
    // store; the handle and the length take the place of the text. Arg has no alternative for a
    // handle, so Run cannot be used.
    const auto store = [&](std::int32_t length) {
        XLCData params;
        const std::int16_t kind = kPDataPageObject;
        const std::int16_t one = 1;
        const std::int32_t zero = 0;
        const std::int32_t handle = static_cast<std::int32_t>(block);
        EXPECT_EQ(params.PutNextParm(kXString, "PLUG", 0), lc::kNoErr);
        EXPECT_EQ(params.PutNextParm(kXString, "BIN", 0), lc::kNoErr);
        EXPECT_EQ(params.PutNextParm(kXShort, &kind, 0), lc::kNoErr);
        EXPECT_EQ(params.PutNextParm(kXLong, &zero, 0), lc::kNoErr);
        EXPECT_EQ(params.PutNextParm(kXShort, &one, 0), lc::kNoErr);
        EXPECT_EQ(params.PutNextParm(kXLong, &m_object, 0), lc::kNoErr);
        EXPECT_EQ(params.PutNextParm(kXShort, &one, 0), lc::kNoErr);
        EXPECT_EQ(params.PutNextParm(kXHandle, &handle, 0), lc::kNoErr);
        EXPECT_EQ(params.PutNextParm(kXLong, &length, 0), lc::kNoErr);
        CMDCONTEXT c{};
        c.row.id = kIdStorePrivateData;
        c.params = &params;
        return CmdPrivateData(&c);
    };
    // The block holds 8 bytes, so 0 and 9 lie just outside the accepted range of 1 to 8. The list
    // that follows shows that neither refusal left a record behind.
    EXPECT_EQ(store(0), kErrOutOfRange);
    EXPECT_EQ(store(9), kErrOutOfRange);
    EXPECT_EQ(List("PLUG", "BIN", m_object), "0");
    EXPECT_EQ(store(3), lc::kNoErr);
    // The block goes before the data is listed and read, so "abc" can come back only if the store
    // took its own copy.
    lc::IgnoreCode(VMDisposeHandle(block), "stored");
    // The length is 3, exactly as given: data stored by handle gets no terminator counted in,
    // while a text does.
    EXPECT_EQ(List("PLUG", "BIN", m_object), "1,PLUG,BIN,1," + Id() + ",3,25,0");
    std::string reply;
    ASSERT_EQ(Run(kIdReadPrivateText,
                  {std::string("PLUG"), std::string("BIN"), std::int16_t{kPDataPageObject},
                   m_object},
                  &reply),
              lc::kNoErr);
    EXPECT_EQ(reply, "1,abc");
}

TEST_F(PrivateDataCommands, OpenCodesListEveryRecordOfThePublication)
{
    // The texts have one, two and three letters, which makes the listed lengths 2, 3 and 4 with
    // their terminators. The expected string also fixes the order of the records, which is the
    // order of storing.
    ASSERT_EQ(StoreText("PLUG", "NOTE", m_object, 1, "a"), lc::kNoErr);
    ASSERT_EQ(StoreText("d", "TAGS", m_object, 2, "bb"), lc::kNoErr);
    ASSERT_EQ(StoreText("OTHR", "NOTE", m_object, 1, "ccc"), lc::kNoErr);
    const std::string all = List("dontcare", "dontcare", kPDataAnyObject);
    // Per record: creator, type, item, object, length, kind, offset in its data list.
    EXPECT_EQ(all, "3,PLUG,NOTE,1," + Id() + ",2,25,0,d,TAGS,2," + Id() + ",3,25,0,OTHR,NOTE,1," +
                       Id() + ",4,25,0");
    EXPECT_EQ(List("", "", kPDataAnyObject), all);
    // Here "d" must be matched as a full code. Were it taken as a short form of "dontcare", all
    // three records would be listed.
    EXPECT_EQ(List("d", "dontcare", kPDataAnyObject), "1,d,TAGS,2," + Id() + ",3,25,0");
    // Compares the count alone: the NOTE records of PLUG and OTHR match and the TAGS record does
    // not. The comma is included so that a count such as 20 would not pass.
    EXPECT_EQ(List("dontcare", "NOTE", m_object).substr(0, 2), "2,");
}

// A one-letter creator is a code of its own: deleting its data leaves the other creators'.
TEST_F(PrivateDataCommands, DeletingUnderAShortCodeKeepsOtherCreatorsData)
{
    ASSERT_EQ(StoreText("PLUG", "NOTE", m_object, 1, "keep"), lc::kNoErr);
    ASSERT_EQ(StoreText("d", "NOTE", m_object, 1, "drop"), lc::kNoErr);
    // A delete takes the first six arguments of a store and no item. Both records share type, kind
    // and object here, so the creator alone decides which one goes.
    ASSERT_EQ(Run(kIdDeletePrivateData, {std::string("d"), std::string("NOTE"),
                                         std::int16_t{kPDataPageObject}, std::int32_t{0},
                                         std::int16_t{1}, m_object}),
              lc::kNoErr);
    const std::string left = List("dontcare", "dontcare", kPDataAnyObject);
    EXPECT_EQ(left, "1,PLUG,NOTE,1," + Id() + ",5,25,0");
    // Nothing left under the code: not found.
    EXPECT_EQ(Run(kIdDeletePrivateData, {std::string("d"), std::string("NOTE"),
                                         std::int16_t{kPDataPageObject}, std::int32_t{0},
                                         std::int16_t{1}, m_object}),
              kErrPDataNotFound);
}

TEST_F(PrivateDataCommands, BadArgumentsAreNamedAndChangeNothing)
{
    struct Case {
        std::int16_t id;
        std::vector<Arg> args;
        lc::ErrCode err;
    };
    const std::int16_t kind = kPDataPageObject;
    // In order: a creator of five letters, a type of seven, a list with three arguments missing, a
    // store with the open object value in its fourth place, a store without its text, a read of
    // data that was not stored, and an id the handler does not know.
    const Case cases[] = {
        {kIdListPrivateData, {std::string("PLUGS"), std::string("NOTE"), kind, m_object},
         kErrOutOfRange},
        {kIdListPrivateData, {std::string("PLUG"), std::string("toolong"), kind, m_object},
         kErrOutOfRange},
        {kIdListPrivateData, {std::string("PLUG")}, kErrOutOfRange},
        {kIdStorePrivateText,
         {std::string("PLUG"), std::string("NOTE"), kind, std::int32_t{kPDataAnyObject},
          std::int16_t{1}, m_object, std::int16_t{1}, std::string("x")},
         kErrOutOfRange},
        {kIdStorePrivateText,
         {std::string("PLUG"), std::string("NOTE"), kind, std::int32_t{0}, std::int16_t{1},
          m_object, std::int16_t{1}},
         kErrOutOfRange},
        {kIdReadPrivateText, {std::string("PLUG"), std::string("NOTE"), kind, m_object},
         kErrPDataNotFound},
        {999, {std::string("PLUG"), std::string("NOTE"), kind, m_object}, kErrCmdFailed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.id, c.args), c.err) << c.id;
    // Has to follow the loop: an empty list shows that none of the refused stores left a record.
    EXPECT_EQ(List("dontcare", "dontcare", kPDataAnyObject), "0");

    // Run passes a parameter block each time, so the context without one is made here and given to
    // the handler directly.
    CMDCONTEXT none{};
    none.row.id = kIdListPrivateData;
    EXPECT_EQ(CmdPrivateData(&none), kErrNoParamBlock);
}

// The same commands from a script: the data goes into the file with the publication and comes
// back with it; a delete of data that is not there stops the script.
class PrivateDataScript : public pluginstest::ScriptProgram {};

TEST_F(PrivateDataScript, DataSavedWithThePublicationComesBackWithIt)
{
    const pluginstest::Outcome run = Script("new 1\n"
                                            "privatedata3 \"PLUG\" \"NOTE\" 24 0 1 0 1 \"hello\"\n"
                                            "privatedata2? \"PLUG\" \"NOTE\" 24 0\n"
                                            "saveas \"p.G65\"\n"
                                            "close\n"
                                            "open \"p.G65\"\n"
                                            "privatedata3? \"dontcare\" \"dontcare\" 24 -2\n"
                                            "privatedata \"PLUG\" \"NOTE\" 24 0 1 0\n"
                                            "privatedata3? \"\" \"\" 24 -2\n"
                                            "privatedata \"PLUG\" \"NOTE\" 24 0 1 0\n");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "1,hello\n1,PLUG,NOTE,1,0,6,24,0\n0\n");
    EXPECT_EQ(run.err, "line 10: 7235\n");
}

}  // namespace
