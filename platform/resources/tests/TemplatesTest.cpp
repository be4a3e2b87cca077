/*
 * Builds menu, accelerator and dialog templates into bytes, parses them back, and checks that
 * altered bytes are refused. The sample functions supply one template of each type, and Kinds
 * pairs their bytes with a parser of a common signature so that one loop can damage all three. The
 * damage tables select a kind by its position in that list and a field by its byte offset, so they
 * depend on the order in Kinds and on the samples. These layouts carry no checksum in the bytes
 * shown, so an edited field reaches the parser's own checks directly.
 */
#include "platform/resources/Templates.h"

#include "platform/resources/Resources.h"

#include "platform/base/ByteOrder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace lc {
namespace {

// The tree has six items on three levels, two of them at the top: File holds New, a separator and
// Recent, which holds one checked item. File has to stay first, since the damage tests expect a
// pop-up at offset 16.
MenuTemplate SampleMenu()
{
    MenuTemplate menu;
    MenuTemplateItem recent{kMenuItemPopup, 0, "Recent", {{kMenuItemChecked, 11, "a", {}}}};
    MenuTemplateItem file{kMenuItemPopup, 0, "File",
                          {{0, 1, "New", {}}, {kMenuItemSeparator, 0, "", {}}, recent}};
    menu.items = {file, {kMenuItemGrayed, 9, "Help", {}}};
    return menu;
}

// The first entry is a character key without modifiers and the second a virtual key with all
// three. The damage tests rely on the first having no flags.
AcceleratorTemplate SampleTable()
{
    return {{{0, 3, 100}, {kAccelVirtKey | kAccelShift | kAccelControl | kAccelAlt, 0x70, 101}}};
}

// The negative positions check that signed coordinates survive their 16-bit fields, and the second
// control covers an empty text. Point size and face name go together: one without the other is
// refused.
DialogTemplate SampleDialog()
{
    DialogTemplate dialog;
    dialog.style = 0x80C800C0;
    dialog.x = -3;
    dialog.y = 4;
    dialog.cx = 200;
    dialog.cy = 100;
    dialog.caption = "Find";
    dialog.pointSize = 9;
    dialog.faceName = "Face";
    dialog.items = {{0x50010001, 1, "BUTTON", 5, 6, 40, 14, "OK"},
                    {0x50800080, 20, "EDIT", -1, 0, 100, 12, ""}};
    return dialog;
}

// The EXPECT lets the function still return its bytes after a failure, which ASSERT would not
// allow here.
std::vector<std::uint8_t> Built(const std::function<ErrCode(std::vector<std::uint8_t>*)>& build)
{
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(build(&bytes), kNoErr);
    return bytes;
}

// Builds `value`, parses the bytes back and expects the same template.
template <typename T, typename Build, typename Parse>
void ExpectRoundTrip(const T& value, Build build, Parse parse)
{
    const std::vector<std::uint8_t> bytes = Built([&](auto* out) { return build(value, out); });
    T back;
    // ASSERT leaves only this helper, so the caller goes on with its next template.
    ASSERT_EQ(parse(bytes.data(), bytes.size(), &back), kNoErr);
    EXPECT_EQ(back, value);
}

TEST(Templates, RoundTripThroughTheirLayouts)
{
    ExpectRoundTrip(SampleMenu(), BuildMenuTemplate, ParseMenuTemplate);
    ExpectRoundTrip(SampleTable(), BuildAcceleratorTemplate, ParseAcceleratorTemplate);
    ExpectRoundTrip(SampleDialog(), BuildDialogTemplate, ParseDialogTemplate);
}

// A round trip would still pass if builder and parser changed in the same way. Comparing with
// fixed bytes catches that, and so protects templates already stored.
TEST(Templates, LayoutsAreTheDocumentedBytes)
{
    // An accelerator table of one entry: header, then the entry, little-endian.
    const std::vector<std::uint8_t> table = Built([](auto* out) {
        // The command 0x1234 has two different bytes, so 34 12 in the expected table shows the
        // byte order.
        return BuildAcceleratorTemplate({{{kAccelVirtKey | kAccelControl, 0x4E, 0x1234}}}, out);
    });
    const std::vector<std::uint8_t> expected = {
        'L', 'C', 'A', 'C', 1, 0, 1, 0,    // magic, version 1, one entry
        0x09, 0, 0x4E, 0, 0x34, 0x12, 0, 0,  // virtual key + control, 'N', command, reserved
    };
    EXPECT_EQ(table, expected);

    // A menu of one item "x" with command 7.
    const std::vector<std::uint8_t> menu = Built([](auto* out) {
        return BuildMenuTemplate({{{0, 7, "x", {}}}}, out);
    });
    const std::vector<std::uint8_t> expectedMenu = {
        'L', 'C', 'M', 'N', 1, 0, 1, 0,  // magic, version, one top-level item
        1, 0, 0, 0, 28, 0, 0, 0,         // one item in all, heap at 16 + 12
        0, 0, 7, 0, 0, 0, 1, 0,          // flags, command 7, no children, text length 1
        28, 0, 0, 0, 'x',                // text offset, heap
    };
    EXPECT_EQ(menu, expectedMenu);
}

using ParseFn = std::function<ErrCode(const void*, std::size_t)>;

// The parser is wrapped to drop the decoded template, whose type differs from kind to kind, and to
// return only the error code.
struct Kind {
    const char* what;
    std::vector<std::uint8_t> bytes;
    ParseFn parse;
};

// The order is part of the contract with the tests below: index 0 is the menu, 1 the accelerator
// table and 2 the dialog.
std::vector<Kind> Kinds()
{
    return {
        {"menu", Built([](auto* out) { return BuildMenuTemplate(SampleMenu(), out); }),
         [](const void* b, std::size_t n) { MenuTemplate t; return ParseMenuTemplate(b, n, &t); }},
        {"accelerators", Built([](auto* out) { return BuildAcceleratorTemplate(SampleTable(), out); }),
         [](const void* b, std::size_t n) {
             AcceleratorTemplate t;
             return ParseAcceleratorTemplate(b, n, &t);
         }},
        {"dialog", Built([](auto* out) { return BuildDialogTemplate(SampleDialog(), out); }),
         [](const void* b, std::size_t n) { DialogTemplate t; return ParseDialogTemplate(b, n, &t); }},
    };
}

TEST(Templates, RefuseEveryTruncation)
{
    for (const Kind& kind : Kinds()) {
        SCOPED_TRACE(kind.what);
        for (std::size_t length = 0; length < kind.bytes.size(); ++length) {
            SCOPED_TRACE(length);
            // A copy of exactly `length` bytes, so that the sanitizers see any read past it.
            const std::vector<std::uint8_t> cut(kind.bytes.begin(), kind.bytes.begin() + length);
            // The code is left open because it varies with the length: an empty input may come
            // with a null pointer, which is a refused argument and not damage.
            EXPECT_NE(kind.parse(cut.data(), cut.size()), kNoErr);
        }
    }
}

TEST(Templates, RefuseEveryFlippedCountOrLength)
{
    for (const Kind& kind : Kinds()) {
        SCOPED_TRACE(kind.what);
        // Every 16-bit field, raised, lowered and set to all ones, must either be refused or
        // give a template the sanitizers find no fault in; counts and lengths must be refused.
        for (std::size_t at = 4; at + 2 <= kind.bytes.size(); at += 2) {
            for (const int delta : {1, -1, 0x7FFF}) {
                std::vector<std::uint8_t> bytes = kind.bytes;
                const auto value = LoadLE16(bytes.data() + at);
                StoreLE16(bytes.data() + at, static_cast<std::uint16_t>(value + delta));
                IgnoreCode(kind.parse(bytes.data(), bytes.size()), "only the absence of a fault counts");
            }
        }
    }
    // The counts and lengths named in the layouts.
    struct Flip { std::size_t kind; std::size_t at; const char* what; };
    // Offsets add the header size, 16 for a menu and 40 for a dialog, to the place within the
    // first item. The menu's item count of 6 becomes 7, 5 and 0x8005. A count or length that is
    // too small must fail as well: lowering the accelerator count from 2 to 1 leaves an entry
    // nobody counts.
    const Flip flips[] = {
        {0, 6, "menu top-level count"}, {0, 8, "menu item count"}, {0, 12, "menu heap offset"},
        {0, 16 + 4, "pop-up child count"}, {0, 16 + 6, "item text length"},
        {1, 6, "accelerator count"},
        {2, 6, "dialog item count"}, {2, 22, "caption length"}, {2, 28, "face length"},
        {2, 36, "dialog heap offset"}, {2, 40 + 6, "class name length"},
        {2, 40 + 24, "item text length"},
    };
    const std::vector<Kind> kinds = Kinds();
    for (const Flip& flip : flips) {
        SCOPED_TRACE(flip.what);
        for (const int delta : {1, -1, 0x7FFF}) {
            std::vector<std::uint8_t> bytes = kinds[flip.kind].bytes;
            const auto value = LoadLE16(bytes.data() + flip.at);
            StoreLE16(bytes.data() + flip.at, static_cast<std::uint16_t>(value + delta));
            EXPECT_NE(kinds[flip.kind].parse(bytes.data(), bytes.size()), kNoErr) << delta;
        }
    }
}

TEST(Templates, RefuseDamagedFieldsWithTheRightCode)
{
    struct Case { std::size_t kind; std::size_t at; std::uint16_t value; ErrCode err; const char* what; };
    // Values are stored low byte first, so 0x4D4C writes "LM" over the first two letters of
    // "LCMN". 0xFFFF as a width reads as -1. The shift flag lands on the first accelerator, which
    // lacks the virtual key flag that modifiers need. Setting the point size to 0 leaves the face
    // name without its size.
    const Case cases[] = {
        {0, 0, 0x4D4C, kErrResDamaged, "wrong magic"},
        {0, 4, 2, kErrResVersion, "menu of another version"},
        {1, 4, 0, kErrResVersion, "table of another version"},
        {0, 16, kMenuItemPopup | kMenuItemSeparator, kErrResDamaged, "pop-up and separator"},
        {0, 16, 0x0100 | kMenuItemPopup, kErrResDamaged, "unknown menu flag"},
        {0, 18, 5, kErrResDamaged, "a pop-up with a command"},
        {1, 8, 0x0002, kErrResDamaged, "unknown accelerator flag"},
        {1, 8, kAccelShift, kErrResDamaged, "a modifier on a character key"},
        {1, 10, 0, kErrResDamaged, "key 0"},
        {1, 14, 1, kErrResDamaged, "reserved field set"},
        {2, 16, 0xFFFF, kErrResDamaged, "negative width"},
        {2, 30, 1, kErrResDamaged, "dialog reserved field set"},
        {2, 20, 0, kErrResDamaged, "a face without a size"},
        {2, 40 + 26, 1, kErrResDamaged, "item reserved field set"},
    };
    const std::vector<Kind> kinds = Kinds();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bytes = kinds[c.kind].bytes;
        StoreLE16(bytes.data() + c.at, c.value);
        EXPECT_EQ(kinds[c.kind].parse(bytes.data(), bytes.size()), c.err);
    }
}

TEST(Templates, RefuseTextsOutsideTheHeapOrHoldingNul)
{
    const std::vector<std::uint8_t> good = Kinds()[2].bytes;
    struct Case { std::uint32_t offset; const char* what; };
    // The dialog's heap starts at 40 + 56 = 96, behind two items of 28 bytes, and the caption
    // "Find" is its first text.
    const std::uint32_t heap = 40 + 2 * 28;
    // Offset 95 is the last byte of the item table. The third case starts on the file's last byte
    // and runs three bytes past it. In the fourth, 0xFFFFFFFF plus the length 4 would wrap to 3 in
    // 32 bits and look valid.
    const Case cases[] = {
        {0, "a caption at offset 0"},
        {heap - 1, "a caption in the item table"},
        {static_cast<std::uint32_t>(good.size()) - 1, "a caption past the end"},
        {0xFFFFFFFFu, "a caption offset that wraps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bytes = good;
        StoreLE32(bytes.data() + 24, c.offset);
        DialogTemplate dialog;
        EXPECT_EQ(ParseDialogTemplate(bytes.data(), bytes.size(), &dialog), kErrResDamaged);
        EXPECT_TRUE(dialog.items.empty()) << "nothing is decoded from a damaged template";
    }
    std::vector<std::uint8_t> nul = good;
    nul[heap] = 0;  // the caption's first byte
    DialogTemplate dialog;
    EXPECT_EQ(ParseDialogTemplate(nul.data(), nul.size(), &dialog), kErrResDamaged);
}

TEST(Templates, RefuseMenusNestedTooDeepOrSharingItems)
{
    MenuTemplate menu;
    std::vector<MenuTemplateItem>* level = &menu.items;
    // Counting from 0 up to and including kMenuMaxDepth makes one level more than the limit. The
    // pointer stays valid because each vector receives a single item before the loop moves into
    // that item's children.
    for (int depth = 0; depth <= kMenuMaxDepth; ++depth) {
        level->push_back({kMenuItemPopup, 0, "p", {}});
        level = &level->back().children;
    }
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(BuildMenuTemplate(menu, &bytes), kErrRefused);
    EXPECT_TRUE(bytes.empty());
    // The remaining pop-up has no children and still builds, so the refusal above was for the
    // depth and not for an empty pop-up.
    menu.items[0].children.clear();
    ASSERT_EQ(BuildMenuTemplate(menu, &bytes), kNoErr);

    // A pop-up that claims more children than the table holds, or a table with items that
    // belong to no level, is refused.
    std::vector<std::uint8_t> twoTop = Built([](auto* out) {
        return BuildMenuTemplate({{{0, 1, "a", {}}, {0, 2, "b", {}}}}, out);
    });
    // The top-level count drops from 2 to 1 while the table still holds two items, which leaves
    // "b" without a parent.
    StoreLE16(twoTop.data() + 6, 1);
    MenuTemplate out;
    EXPECT_EQ(ParseMenuTemplate(twoTop.data(), twoTop.size(), &out), kErrResDamaged);
}

TEST(Templates, WritersRefuseWhatParsersWould)
{
    std::vector<std::uint8_t> bytes;
    DialogTemplate badClass = SampleDialog();
    badClass.items[0].className = "";
    EXPECT_EQ(BuildDialogTemplate(badClass, &bytes), kErrRefused);
    DialogTemplate faceless = SampleDialog();
    // The point size of 9 stays, so this is the reverse of the damaged dialog whose face name has
    // no size.
    faceless.faceName.clear();
    EXPECT_EQ(BuildDialogTemplate(faceless, &bytes), kErrRefused);
    DialogTemplate nul = SampleDialog();
    nul.caption = std::string("a\0b", 3);
    EXPECT_EQ(BuildDialogTemplate(nul, &bytes), kErrRefused);
    EXPECT_EQ(BuildAcceleratorTemplate({{{kAccelShift, 'A', 1}}}, &bytes), kErrRefused);
    EXPECT_EQ(BuildMenuTemplate({{{kMenuItemSeparator, 0, "text", {}}}}, &bytes), kErrRefused);
    EXPECT_TRUE(bytes.empty());
    MenuTemplate menu;
    // A null pointer is a caller's mistake and gives kErrRefused, whereas unusable bytes give
    // kErrResDamaged.
    EXPECT_EQ(ParseMenuTemplate(nullptr, 0, &menu), kErrRefused);
}

}  // namespace
}  // namespace lc
