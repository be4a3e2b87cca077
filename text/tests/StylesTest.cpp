/*
 * Runs the style commands against small lists built in a test store and checks the records left
 * there, rather than trusting the return codes alone. Tests plant styles with AddStyle, bend links
 * or flags with Rewrite where a command would not produce the wanted state, call the command, and
 * read the result back by key or in list order. The style, backup and name lists are shared by the
 * helpers through the fixture's members, and m_edit carries the same handles, so a test that swaps
 * a list has to swap it in both places. A based-on link needs the parent's key, so parents are
 * added first, and forward links and rings are patched in afterwards.
 */
#include "text/Styles.h"

#include "text/StyleList.h"

#include "foundation/ResourceStrings.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/ByteOrder.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/resources/Resources.h"
#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Reads the text from the resources SetUp loads, so the expected names follow the library instead
// of being spelled out here. The buffer starts zeroed: a lookup that writes nothing gives an empty
// string.
std::string Res(std::uint16_t id)
{
    char text[64] = {};
    lc::GetResString(0, id, text, sizeof text);
    return text;
}

// Owns one publication store with three lists in it. Commands get the lists as arguments, so each
// test starts from empty lists and nothing carries over from one test to the next.
class StylesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        m_library = m_resources.Module();
        // NewList creates its lists in m_pub's store, so the publication has to be built before
        // this point.
        m_styles = NewList(kStyleRecordType);
        m_scratch = NewList(kStyleBackupType);
        m_names.view = kNameViewNone;
        m_names.list = NewList(kNameEntryType);
        // m_edit is a template: tests copy it and change the copy, which keeps the three handles
        // right in each edit record.
        m_edit.styles = m_styles;
        m_edit.scratch = m_scratch;
        m_edit.names = m_names.list;
    }
    void TearDown() override
    {
        // Closes what NewList handed out, including lists a test has since replaced in m_styles,
        // m_scratch or m_names. This runs before m_pub is destroyed, while the store they belong
        // to still exists.
        for (HSTORELIST list : m_lists)
            lc::IgnoreCode(FSCloseList(list), "test");
        EXPECT_EQ(m_resources.Release(), lc::kNoErr);
    }

    // Returns a value, so it can't use ASSERT: a failed create or open is reported and the test
    // goes on with whatever handle resulted. Each handle is also noted in m_lists, which is what
    // gets it closed.
    HSTORELIST NewList(std::uint8_t type)
    {
        std::int16_t id = -1;
        HSTORELIST list = 0;
        EXPECT_EQ(FSNewList(m_pub.Store(), type, &id), lc::kNoErr);
        EXPECT_EQ(FSOpenList(m_pub.Store(), id, 1, &list), lc::kNoErr);
        m_lists.push_back(list);
        return list;
    }

    // The value-initialisation gives the fields that the three initialisers may leave alone a
    // fixed value, so two styles made here differ just where a test makes them differ.
    static lc::SpecTriple DefaultTriple()
    {
        lc::SpecTriple triple{};
        lc::InitDefaultTypeSpec(triple.type);
        lc::InitDefaultParaSpec(triple.para, 0, lc::MeasureSystem::Metric);
        lc::ClearTabSpec(triple.tab);
        return triple;
    }

    // Appends a style record (not through the name list); answers its key.
    std::int32_t AddStyle(const char* name, std::int32_t basedOn,
                          const std::function<void(lc::SpecTriple&)>& shape = {},
                          std::uint16_t flags = 0)
    {
        // The new element goes to the end of the list, which is why the finished record is written
        // at Count() - 1 further down.
        std::uint8_t* element = nullptr;
        EXPECT_EQ(FSInsertElements(m_styles, -2, 1, 1, &element), lc::kNoErr);
        StyleRecord record;
        InitStyleRecord(&record);
        // The inserted element already holds its key. It is picked up before the release, after
        // which the pointer must not be used, and put into the record; otherwise writing the whole
        // record would replace the key with the one InitStyleRecord set.
        record.key = static_cast<std::int32_t>(lc::LoadLE32(element + kStyleKeyAt));
        lc::IgnoreCode(FSReleaseElement(m_styles), "test");
        record.flags = flags;
        std::strncpy(record.name, name, kStyleNameSize - 1);
        record.basedOn = basedOn;
        lc::SpecTriple triple = DefaultTriple();
        if (shape)
            shape(triple);
        // Set after the callback, so no shape can leave a style whose paragraphs carry another
        // style's key.
        triple.para.styleKey = record.key;
        SetStyleTriple(record, triple);
        EXPECT_EQ(WriteStyleAt(m_styles, static_cast<std::int32_t>(Count() - 1), record),
                  lc::kNoErr);
        // Writing the record does not touch the name list, so the entry is added by hand with the
        // key as its value. The tests of deleting and renaming look names up there.
        EXPECT_EQ(InsertNameEntry(m_names.list, name, record.key, 0, nullptr), lc::kNoErr);
        return record.key;
    }
    // An unknown key is reported as a failure and gives a zeroed record, not a stop, so assertions
    // that follow may fail as well.
    StyleRecord Style(std::int32_t key)
    {
        std::int32_t index = -1;
        StyleRecord record{};
        EXPECT_EQ(ReadStyleByKey(m_styles, key, &index, &record), lc::kNoErr) << key;
        return record;
    }
    lc::SpecTriple Triple(std::int32_t key)
    {
        lc::SpecTriple triple;
        GetStyleTriple(Style(key), &triple);
        return triple;
    }
    // Changes a stored record behind the commands' back, which is how tests get forward links,
    // rings and flags. The name list is not updated, so a change of name here would leave the two
    // lists apart. ASSERT leaves just this helper; the calling test continues.
    void Rewrite(std::int32_t key, const std::function<void(StyleRecord&)>& change)
    {
        std::int32_t index = -1;
        StyleRecord record{};
        ASSERT_EQ(ReadStyleByKey(m_styles, key, &index, &record), lc::kNoErr);
        change(record);
        ASSERT_EQ(WriteStyleAt(m_styles, index, record), lc::kNoErr);
    }
    std::uint32_t Count() const { return FSGetListElementCount(m_styles); }
    // Reads by index, not by key, because the ordering tests are about positions.
    std::vector<std::string> Order()
    {
        std::vector<std::string> out;
        for (std::uint32_t i = 0; i < Count(); ++i) {
            StyleRecord record;
            EXPECT_EQ(FSReadBytes(m_styles, static_cast<std::int32_t>(i), 1, &record), lc::kNoErr);
            out.emplace_back(record.name);
        }
        return out;
    }
    // The edit record of an existing style, as the edit dialog fills it.
    StyleEditRecord EditOf(std::int32_t key)
    {
        const StyleRecord record = Style(key);
        StyleEditRecord edit = m_edit;
        edit.key = key;
        GetStyleTriple(record, &edit.triple);
        // With all mask bits set, the values a test then puts into edit.triple take effect;
        // without that the edits below could be passed over.
        std::memset(&edit.mask, 0xFF, sizeof edit.mask);
        // Copies the characters without a terminator. The bytes after them come from m_edit, whose
        // name no test fills in.
        std::memcpy(edit.name, record.name, strnlen(record.name, kStyleNameSize - 1));
        edit.basedOn = record.basedOn;
        edit.next = record.next;
        return edit;
    }

    // Declared first and so destroyed last, after the members whose handles refer to its store.
    PubFixture m_pub;
    lc::testres::ScopedResourceModule m_resources;
    HMODULE m_library = kNullHandle;
    std::vector<HSTORELIST> m_lists;
    HSTORELIST m_styles = 0;
    HSTORELIST m_scratch = 0;
    NameList m_names;
    StyleEditRecord m_edit;
};

using Strings = std::vector<std::string>;

TEST_F(StylesTest, ANameIsTrimmedAndMustFitAndMustNotBeOneTheListKeeps)
{
    const std::string none = Res(kStyleNameNoStyleString);
    const std::string selection = Res(kStyleNameSelectionString);
    // With an empty string the reserved-name cases would turn into cases of an empty name or bare
    // brackets, and would test something else.
    ASSERT_FALSE(none.empty());
    const struct {
        std::string typed;
        lc::ErrCode code;
        std::string kept;
    } cases[] = {
        {std::string(31, 'a'), lc::kNoErr, std::string(31, 'a')},
        {std::string(32, 'a'), kErrStyleNameTooLong, ""},
        {"  " + std::string(31, 'b') + " \t", lc::kNoErr, std::string(31, 'b')},
        {"  Body  ", lc::kNoErr, "Body"},
        {"-Body", kErrStyleNameDash, ""},
        {"   ", kErrStyleNameEmpty, ""},
        {none, kErrStyleNameReserved, ""},
        {"[" + none + "]", kErrStyleNameReserved, ""},
        {" " + selection, kErrStyleNameReserved, ""},
        {"[" + selection + "]", kErrStyleNameReserved, ""},
        {Res(kStyleNameSameString), kErrStyleNameReserved, ""},
        {"[" + none, lc::kNoErr, "[" + none},
    };
    // The name is checked and trimmed in place, so the buffer is both input and result. Two
    // blanks, 31 letters, a blank and a tab are 35 characters typed, yet the name fits, since
    // trimming comes before the length check. The kept text is compared on success alone. A
    // reserved word is refused bare or in a full pair of brackets, but passes with just the
    // opening one.
    for (const auto& c : cases) {
        char name[64] = {};
        std::memcpy(name, c.typed.data(), c.typed.size());
        EXPECT_EQ(ValidateStyleName(name), c.code) << c.typed;
        if (c.code == lc::kNoErr) {
            EXPECT_EQ(std::string(name), c.kept);
        }
    }
}

TEST_F(StylesTest, ATypedReferenceBecomesAKeyOrAMode)
{
    const std::int32_t body = AddStyle("Body", kNoStyleKey);
    StyleEditRecord edit = m_edit;
    // The last argument picks the field: false fills the next style, true the based-on style. The
    // no-style text gives key -1 with mode 1, while the same-style text is told apart by mode 0.
    ASSERT_EQ(ParseStyleRefName(Res(kStyleNameNoStyleString).c_str(), &edit, false), lc::kNoErr);
    EXPECT_EQ(edit.next, -1);
    EXPECT_EQ(edit.nextMode, 1);
    ASSERT_EQ(ParseStyleRefName(Res(kStyleNameSameString).c_str(), &edit, false), lc::kNoErr);
    EXPECT_EQ(edit.nextMode, 0);
    ASSERT_EQ(ParseStyleRefName(" Body ", &edit, true), lc::kNoErr);
    EXPECT_EQ(edit.basedOn, body);
    EXPECT_EQ(edit.savedBasedOn, body);
    // Names match by case, so "body" does not find "Body".
    EXPECT_EQ(ParseStyleRefName("body", &edit, true), kErrStyleNotFound);
    EXPECT_EQ(ParseStyleRefName(std::string(32, 'x').c_str(), &edit, true), kErrStyleNameTooLong);
}

TEST_F(StylesTest, OrderingPutsAncestorsFirstAndCutsTheLinkThatClosesACycle)
{
    // C is based on B, B on A, both standing after C.
    const std::int32_t c = AddStyle("C", kNoStyleKey);
    AddStyle("X", kNoStyleKey);
    const std::int32_t a = AddStyle("A", kNoStyleKey);
    const std::int32_t b = AddStyle("B", a);
    // B did not exist when C was added, so the link is patched in now. The list stands as C, X, A,
    // B.
    Rewrite(c, [&](StyleRecord& r) { r.basedOn = b; });
    // Starts as true so that the check proves the call wrote false.
    bool cut = true;
    // Index 0 is C. Its parent B and B's parent A are brought in front of it, giving A, B, C,
    // while X, which is no ancestor, ends up behind them.
    ASSERT_EQ(OrderStyleChain(m_styles, 0, &cut), lc::kNoErr);
    EXPECT_FALSE(cut);
    EXPECT_EQ(Order(), (Strings{"A", "B", "C", "X"}));

    // A parent already before the style ends the ordering at once.
    ASSERT_EQ(OrderStyleChain(m_styles, 2, &cut), lc::kNoErr);
    EXPECT_FALSE(cut);
    EXPECT_EQ(Order(), (Strings{"A", "B", "C", "X"}));

    // X is made based on P, which stands after it and whose chain leads back to X.
    const std::int32_t p = AddStyle("P", kNoStyleKey);
    // After the first ordering X stands at index 3, with P appended behind it at index 4.
    StyleRecord xr{};
    ASSERT_EQ(FSReadBytes(m_styles, 3, 1, &xr), lc::kNoErr);
    Rewrite(xr.key, [&](StyleRecord& r) { r.basedOn = p; });
    Rewrite(p, [&](StyleRecord& r) { r.basedOn = xr.key; });
    // X leads to P and P back to X. P is moved before X as its parent, then the chain returns to X
    // itself, so X's link goes to -1 and P keeps its own.
    ASSERT_EQ(OrderStyleChain(m_styles, 3, &cut), lc::kNoErr);
    EXPECT_TRUE(cut);
    EXPECT_EQ(Order(), (Strings{"A", "B", "C", "P", "X"}));
    // The unary plus makes a value of the field, because the EXPECT macros bind references and a
    // field of a packed record can't be bound.
    EXPECT_EQ(+Style(xr.key).basedOn, -1) << "the edited style's own link is cut";
    const std::int32_t xrKey = xr.key;
    EXPECT_EQ(+Style(p).basedOn, xrKey);
}

TEST_F(StylesTest, ACycleLeftInTheStoredRecordsHoldsNoWalk)
{
    // Three styles based on each other in a ring, and a fourth hanging off it.
    const std::int32_t a = AddStyle("A", kNoStyleKey);
    const std::int32_t b = AddStyle("B", a);
    const std::int32_t c = AddStyle("C", b);
    const std::int32_t d = AddStyle("D", c);
    // Closes the ring: A is based on C, C on B and B on A.
    Rewrite(a, [&](StyleRecord& r) { r.basedOn = c; });
    bool found = true;
    // Asks whether the second argument lies in the chain of the third. From A the walk meets C, B
    // and A again but never D, so it has to notice the ring to end at all.
    ASSERT_EQ(IsInBasedOnChain(m_styles, d, a, &found), lc::kNoErr);
    EXPECT_FALSE(found);
    ASSERT_EQ(IsInBasedOnChain(m_styles, c, a, &found), lc::kNoErr);
    EXPECT_TRUE(found);

    // A ring of removed styles has no survivor to hand its paragraphs to.
    for (std::int32_t key : {a, b, c})
        Rewrite(key, [](StyleRecord& r) { r.flags |= kStyleRemoved; });
    // All three ancestors in the ring are marked removed, so the search for a survivor has to give
    // up with -1 instead of circling. D is not marked.
    bool removed = false;
    ASSERT_EQ(SetReplacementKeys(m_styles, &removed), lc::kNoErr);
    EXPECT_TRUE(removed);
    for (std::int32_t key : {a, b, c})
        EXPECT_EQ(+Style(key).replacement, -1) << key;
    // The marks come off again so that the commit below works on ordinary styles.
    for (std::int32_t key : {a, b, c})
        Rewrite(key, [](StyleRecord& r) { r.flags &= ~kStyleRemoved; });

    // Editing a style of the ring reaches the others once each and ends.
    StyleEditRecord edit = EditOf(a);
    edit.triple.type.size = 200;
    ASSERT_EQ(CommitStyleEdit(m_styles, m_scratch, &m_names, &edit, nullptr), lc::kNoErr);
    std::int32_t ringLinks = 0;
    // The ring had three links. Two left over means one was cut, and a pendingBackup of -1 shows
    // that no style is still waiting in the middle of the edit.
    for (std::int32_t key : {a, b, c}) {
        const StyleRecord r = Style(key);
        ringLinks += r.basedOn != kNoStyleKey;
        EXPECT_EQ(+r.pendingBackup, -1);
    }
    EXPECT_EQ(ringLinks, 2) << "the ring is cut once";
    EXPECT_EQ(+Triple(b).type.size, 200);
    EXPECT_EQ(+Triple(d).type.size, 200);
}

// From C the search passes P, which is removed too, and settles on G. Child and Lone run out of
// ancestors, so they get -1. The flag argument may be null when the caller does not need it.
TEST_F(StylesTest, ARemovedStyleIsReplacedByItsNearestSurvivingAncestor)
{
    const std::int32_t g = AddStyle("G", kNoStyleKey);
    const std::int32_t p = AddStyle("P", g, {}, kStyleRemoved);
    const std::int32_t c = AddStyle("C", p, {}, kStyleRemoved);
    const std::int32_t lone = AddStyle("Lone", kNoStyleKey, {}, kStyleRemoved);
    const std::int32_t child = AddStyle("Child", lone, {}, kStyleRemoved);
    ASSERT_EQ(SetReplacementKeys(m_styles, nullptr), lc::kNoErr);
    EXPECT_EQ(+Style(c).replacement, g);
    EXPECT_EQ(+Style(p).replacement, g);
    EXPECT_EQ(+Style(child).replacement, -1);
    EXPECT_EQ(+Style(lone).replacement, -1);
    EXPECT_EQ(+Style(g).replacement, -1) << "a style kept has none";
}

// Deleting marks the record instead of taking it out, so P can still be read by its key
// afterwards. C moves up to P's own parent G, and so does the paragraph block passed in.
TEST_F(StylesTest, DeletingRebasesChildrenAndClearsNextLinks)
{
    const std::int32_t g = AddStyle("G", kNoStyleKey);
    const std::int32_t p = AddStyle("P", g);
    const std::int32_t c = AddStyle("C", p);
    const std::int32_t other = AddStyle("Other", kNoStyleKey);
    // Other names P as its next style and also has the no-style flag, so the test sees both being
    // cleared.
    Rewrite(other, [&](StyleRecord& r) {
        r.next = p;
        r.flags |= kStyleNextNone;
    });
    lc::ParaSpec block{};
    block.styleKey = p;
    ASSERT_EQ(DeleteStyle(m_styles, &m_names, p, reinterpret_cast<std::uint8_t*>(&block)),
              lc::kNoErr);
    EXPECT_NE(+Style(p).flags & kStyleRemoved, 0);
    EXPECT_EQ(+Style(c).basedOn, g);
    EXPECT_EQ(+Style(other).next, -1);
    EXPECT_EQ(+Style(other).flags & kStyleNextNone, 0) << "the next paragraph keeps its style";
    EXPECT_EQ(+block.styleKey, g);
    bool found = true;
    std::int32_t value = 0;
    ASSERT_EQ(FindNameValue(m_names.list, "P", &found, &value), lc::kNoErr);
    EXPECT_FALSE(found);
    EXPECT_EQ(SSRemoved(nullptr), 0);
}

TEST_F(StylesTest, EditingAParentReachesItsDependentsExceptTheirOwnFields)
{
    // A <- B <- C. B set its own leading, C its own font and left indent.
    const std::int32_t a = AddStyle("A", kNoStyleKey, [](lc::SpecTriple& t) {
        t.type.size = 120;
        t.type.leading = 140;
        t.type.font = 1;
    });
    // AddStyle starts from the defaults, not from the parent, so values meant to be inherited are
    // repeated here. A field that differs from the parent's counts as the style's own.
    const std::int32_t b = AddStyle("B", a, [](lc::SpecTriple& t) {
        t.type.size = 120;
        t.type.leading = 300;
        t.type.font = 1;
    });
    const std::int32_t c = AddStyle("C", b, [](lc::SpecTriple& t) {
        t.type.size = 120;
        t.type.leading = 300;
        t.type.font = 5;
        t.para.leftIndent = 720;
    });

    StyleEditRecord edit = EditOf(a);
    edit.triple.type.size = 180;
    edit.triple.type.leading = 200;
    edit.triple.type.font = 2;
    edit.triple.para.leftIndent = 360;
    // B's size equals A's 120, so it follows to 180; its leading of 300 differs from A's 140 and
    // stays. C's leading equals B's 300, and as B keeps that, C does too.
    ASSERT_EQ(CommitStyleEdit(m_styles, m_scratch, &m_names, &edit, nullptr), lc::kNoErr);

    const struct {
        std::int32_t key;
        std::uint16_t size;
        std::uint16_t leading;
        std::int16_t font;
        std::int16_t leftIndent;
    } want[] = {
        {a, 180, 200, 2, 360},
        {b, 180, 300, 2, 360},   // its leading stays
        {c, 180, 300, 5, 720},   // its font and indent stay
    };
    for (const auto& w : want) {
        const lc::SpecTriple t = Triple(w.key);
        EXPECT_EQ(+t.type.size, w.size) << w.key;
        EXPECT_EQ(+t.type.leading, w.leading) << w.key;
        EXPECT_EQ(+t.type.font, w.font) << w.key;
        EXPECT_EQ(+t.para.leftIndent, w.leftIndent) << w.key;
        EXPECT_EQ(+t.para.styleKey, w.key) << "a style's paragraphs carry its own key";
        const StyleRecord r = Style(w.key);
        EXPECT_NE(+r.firstBackup, -1) << w.key;
        EXPECT_EQ(+r.pendingBackup, -1) << w.key;
    }
    // One backup for each of the three styles reached.
    EXPECT_EQ(FSGetListElementCount(m_scratch), 3u);

    // A second edit keeps the first backups and leaves no other behind.
    edit = EditOf(a);
    edit.triple.type.size = 240;
    // The size goes down the chain again because after the first edit B and C hold 180 just as A
    // does.
    ASSERT_EQ(CommitStyleEdit(m_styles, m_scratch, &m_names, &edit, nullptr), lc::kNoErr);
    EXPECT_EQ(+Triple(c).type.size, 240);
    EXPECT_EQ(FSGetListElementCount(m_scratch), 3u);
    StyleBackupRecord first{};
    // firstBackup is an element id, not a position, so it is turned into an index before reading.
    ASSERT_EQ(+FSReadBytes(m_scratch, FSIndexOfId(m_scratch, Style(b).firstBackup), 1, &first),
              lc::kNoErr);
    lc::SpecTriple before;
    std::memcpy(&before, first.triple, sizeof before);
    // B was 120 at the start and 180 after the first edit; a backup renewed by the second edit
    // would show 180.
    EXPECT_EQ(before.type.size, 120) << "the formatting the definition began with";
}

TEST_F(StylesTest, ANewStyleIsAppendedAndNamedAndCaseMakesADifferentName)
{
    const std::int32_t body = AddStyle("Body", kNoStyleKey);
    // The copy names no existing style, so the commit appends one and puts its new key into
    // edit.key.
    StyleEditRecord edit = m_edit;
    edit.triple = DefaultTriple();
    std::strcpy(edit.name, "body");
    edit.basedOn = body;
    edit.nextMode = 1;
    ASSERT_EQ(CommitStyleEdit(m_styles, m_scratch, &m_names, &edit, nullptr), lc::kNoErr);
    ASSERT_NE(edit.key, -1);
    const StyleRecord made = Style(edit.key);
    EXPECT_STREQ(made.name, "body");
    EXPECT_EQ(+made.basedOn, body);
    // Compared as a whole, so a further flag would fail the test. nextMode 1 is what turns into
    // kStyleNextNone.
    EXPECT_EQ(+made.flags, kStyleNew | kStyleNextNone);
    EXPECT_EQ(+made.word336, -1);
    EXPECT_EQ(+Triple(edit.key).para.styleKey, edit.key);
    std::int32_t index = -1;
    ASSERT_EQ(FindStyleByName(m_styles, "body", &index), lc::kNoErr);
    // Index 0 is "Body"; finding 1 shows the lookup did not stop at the name differing in case.
    EXPECT_EQ(index, 1);
    bool found = false;
    std::int32_t value = 0;
    ASSERT_EQ(FindNameValue(m_names.list, "body", &found, &value), lc::kNoErr);
    EXPECT_TRUE(found);
    EXPECT_EQ(value, edit.key);

    // Renaming an imported style drops its mark.
    Rewrite(body, [](StyleRecord& r) { r.flags |= kStyleImported; });
    StyleEditRecord rename = EditOf(body);
    std::strcpy(rename.name, "Text");
    // The name list must lose the old name as well as gain the new one, or the old one would still
    // lead to this key.
    ASSERT_EQ(CommitStyleEdit(m_styles, m_scratch, &m_names, &rename, nullptr), lc::kNoErr);
    EXPECT_STREQ(Style(body).name, "Text");
    EXPECT_EQ(+Style(body).flags & kStyleImported, 0);
    ASSERT_EQ(FindNameValue(m_names.list, "Text", &found, &value), lc::kNoErr);
    EXPECT_TRUE(found);
    ASSERT_EQ(FindNameValue(m_names.list, "Body", &found, &value), lc::kNoErr);
    EXPECT_FALSE(found);
}

TEST_F(StylesTest, AMergeTargetHandsItsDependentsToTheEditedStyle)
{
    const std::int32_t kept = AddStyle("Kept", kNoStyleKey);
    const std::int32_t merged = AddStyle("Merged", kNoStyleKey);
    const std::int32_t child = AddStyle("Child", merged);
    StyleEditRecord edit = EditOf(kept);
    edit.mergeTarget = merged;
    // Merged is marked removed, and Child, which was based on it, is now based on Kept.
    ASSERT_EQ(CommitStyleEdit(m_styles, m_scratch, &m_names, &edit, nullptr), lc::kNoErr);
    EXPECT_NE(+Style(merged).flags & kStyleRemoved, 0);
    EXPECT_EQ(+Style(child).basedOn, kept);
}

TEST_F(StylesTest, AFailedStoreCallEndsTheEditWithItsCodeAndNothingLocked)
{
    // Every asking store call of an edit down a chain of three fails in turn.
    for (int n = 1;; ++n) {
        // New lists for each round, since an edit that failed halfway may leave records or backups
        // behind. The handles go into m_edit too, because EditOf copies them from there.
        m_styles = NewList(kStyleRecordType);
        m_scratch = NewList(kStyleBackupType);
        m_names.list = NewList(kNameEntryType);
        m_edit.styles = m_styles;
        m_edit.scratch = m_scratch;
        m_edit.names = m_names.list;
        const std::int32_t a = AddStyle("A", kNoStyleKey);
        const std::int32_t b = AddStyle("B", a);
        AddStyle("C", b);
        StyleEditRecord edit = EditOf(a);
        edit.triple.type.size = 333;
        // Armed after the styles are built, so n counts the store calls of the commit and not
        // those of the setup.
        FSFaults().Arm(n, lc::FaultRepeat::Once);
        const lc::ErrCode err = CommitStyleEdit(m_styles, m_scratch, &m_names, &edit, nullptr);
        // Disarmed before anything is checked, so the checks' own store calls can't be hit. A
        // count of 0 means that n lies beyond the last call of the edit: it ran undisturbed, must
        // have succeeded, and the loop is done.
        const int injected = FSFaults().Disarm();
        if (injected == 0) {
            EXPECT_EQ(err, lc::kNoErr);
            EXPECT_GT(n, 3);
            break;
        }
        EXPECT_NE(err, lc::kNoErr) << "call " << n;
        EXPECT_EQ(FSGetListFlags(m_styles) & kListLocked, 0) << "call " << n;
        // Stops a loop that would otherwise never end if each round kept reporting an injected
        // fault.
        ASSERT_LT(n, 200);
    }
}

}  // namespace
