/*
 * Compiles menu, accelerator and dialog scripts and reads the resulting bytes back with the
 * platform's template parsers, so that the compiler and the parsers are held to one format. Most
 * checks compare the parsed structures, not raw bytes. CompileTemplate carries a script through
 * compiler, lookup and parser for the tests of a single template. The last test takes the longer
 * way: it builds a whole image, loads it as a module and fetches each template through the
 * resource calls.
 */
#include "devtools/rescomp/ScriptCompiler.h"
#include "platform/resources/Resources.h"
#include "platform/resources/Templates.h"

#include <gtest/gtest.h>

#include <string>

namespace lc {
namespace {

// Finds numbered items only: one that has a name is passed over even if its id matches. The
// pointer is good while the compiler that owns the content lives.
const ResDataItem* FindData(const ResContent& content, std::uint16_t type, std::uint16_t id)
{
    for (const ResDataItem& item : content.data)
        if (item.type == type && item.name.empty() && item.id == id)
            return &item;
    return nullptr;
}

// Compiles `script` and parses its template (type, id) into *out with `parse`.
template <typename T, typename Parse>
void CompileTemplate(const char* script, std::uint16_t type, std::uint16_t id, Parse parse, T* out)
{
    // The compiler and its bytes are gone when this function returns, so *out must not point into
    // them.
    ScriptCompiler compiler;
    // A failed ASSERT leaves just this function, and it needs a void return type, hence the out
    // parameter. Callers wrap the call in ASSERT_NO_FATAL_FAILURE so that they stop too and do not
    // read a template that was never filled.
    ASSERT_EQ(compiler.AddScriptText(script, "t.lcr"), kNoErr) << compiler.Error();
    const ResDataItem* data = FindData(compiler.Content(), type, id);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(parse(data->bytes.data(), data->bytes.size(), out), kNoErr);
}

TEST(TemplateCompiler, CompilesAMenuWithNestedPopups)
{
    MenuTemplate menu;
    // The script is a raw literal: the \t in the item's text is an escape for the compiler to
    // resolve, while the one in the expected text below is already a tab.
    ASSERT_NO_FATAL_FAILURE(CompileTemplate(R"(
menu 100 {
  popup "파일" {
    item "&New\tCtrl+N" 1001;
    separator;
    popup "Recent" { item "a.lcp" 1101 checked; item "b.lcp" 1102 grayed checked; }
  }
  item "Help" 9000 grayed;
}
)", RT_MENU, 100, ParseMenuTemplate, &menu));
    ASSERT_EQ(menu.items.size(), 2u);
    const MenuTemplateItem& file = menu.items[0];
    // Flags are compared for equality, so a stray bit from the stored form would fail here.
    EXPECT_EQ(file.flags, kMenuItemPopup);
    // The script is UTF-8, but the template holds two bytes for each syllable.
    EXPECT_EQ(file.text, "\xC6\xC4\xC0\xCF") << "the text is in code page 949";
    ASSERT_EQ(file.children.size(), 3u);
    EXPECT_EQ(file.children[0].text, "&New\tCtrl+N");
    EXPECT_EQ(file.children[0].command, 1001);
    // A separator is a child like the others and takes index 1, which puts the nested popup at
    // index 2.
    EXPECT_EQ(file.children[1].flags, kMenuItemSeparator);
    ASSERT_EQ(file.children[2].children.size(), 2u);
    EXPECT_EQ(file.children[2].children[0].flags, kMenuItemChecked);
    // Options add up: `grayed checked` sets both bits.
    EXPECT_EQ(file.children[2].children[1].flags, kMenuItemGrayed | kMenuItemChecked);
    EXPECT_EQ(menu.items[1].command, 9000);
    EXPECT_EQ(menu.items[1].flags, kMenuItemGrayed);
}

TEST(TemplateCompiler, CompilesAcceleratorKeys)
{
    AcceleratorTemplate table;
    ASSERT_NO_FATAL_FAILURE(CompileTemplate(R"(
accelerators 7 {
  "^C" 100;                 # a control character
  "A" 101;                  # a character
  "n" 102 virtkey control;  # a letter key: upper case
  VK_F1 103;                # a named key is a virtual key
  VK_DELETE 104 shift alt;
  0x2D 105 virtkey shift;
}
)", RT_ACCELERATOR, 7, ParseAcceleratorTemplate, &table));
    // Each row is flags, key and command. "^C" becomes 3 because C is the third letter. "n"
    // becomes 'N' because the virtual key codes of letters are their upper-case characters. A VK_
    // name sets kAccelVirtKey by itself, VK_F1 being 0x70, while a plain number such as 0x2D has
    // the word virtkey written after it.
    const AcceleratorTemplate expected{{
        {0, 3, 100},
        {0, 'A', 101},
        {kAccelVirtKey | kAccelControl, 'N', 102},
        {kAccelVirtKey, 0x70, 103},
        {kAccelVirtKey | kAccelShift | kAccelAlt, 0x2E, 104},
        {kAccelVirtKey | kAccelShift, 0x2D, 105},
    }};
    // Comparing whole tables covers the number and order of the keys as well.
    EXPECT_EQ(table, expected);
}

TEST(TemplateCompiler, CompilesADialogWithEveryItemKind)
{
    DialogTemplate dialog;
    // Every kind of item statement appears with its own id. Some add styles of their own, so that
    // the defaults and the written styles can be told apart below.
    ASSERT_NO_FATAL_FAILURE(CompileTemplate(R"(
dialog 200 10 20 180 120 {
  caption "찾기";
  style DS_MODALFRAME | WS_POPUP | WS_SYSMENU | 0x4;
  font 9 "굴림";
  control "Raw" 10 "BUTTON" BS_OWNERDRAW | WS_TABSTOP 1 2 3 4;
  pushbutton "Cancel" 2 5 5 40 14;
  defpushbutton "OK" 1 50 5 40 14;
  checkbox "c" 11 0 0 10 10;
  autocheckbox "ac" 12 0 0 10 10 WS_DISABLED;
  radiobutton "r" 13 0 0 10 10;
  autoradiobutton "ar" 14 0 0 10 10 WS_GROUP;
  groupbox "g" 15 -5 -6 10 10;
  edittext 16 0 0 10 10 ES_AUTOHSCROLL;
  ltext "l" 17 0 0 10 10;
  rtext "r" 18 0 0 10 10;
  ctext "c" 19 0 0 10 10 SS_NOPREFIX;
  listbox 20 0 0 10 10 LBS_SORT | WS_VSCROLL;
  combobox 21 0 0 10 10 CBS_DROPDOWNLIST;
  scrollbar 22 0 0 10 10 SBS_VERT;
  combobox 23 0 0 10 10 CBS_DROPDOWN;
  combobox 24 0 0 10 10;
}
)", RT_DIALOG, 200, ParseDialogTemplate, &dialog));
    // x and cy are the first and last of the four numbers after the id.
    EXPECT_EQ(dialog.x, 10);
    EXPECT_EQ(dialog.cy, 120);
    EXPECT_EQ(dialog.caption, "\xC3\xA3\xB1\xE2");
    EXPECT_EQ(dialog.faceName, "\xB1\xBC\xB8\xB2");
    EXPECT_EQ(dialog.pointSize, 9);
    // The style statement, plus the caption's and the font's bits.
    EXPECT_EQ(dialog.style, 0x80u | 0x80000000u | 0x00080000u | 0x4u | 0x00C00000u | 0x40u);
    constexpr std::uint32_t kCv = 0x50000000;  // child and visible, on every item
    struct Case { std::uint16_t id; const char* className; std::uint32_t style; const char* text; };
    // A style is kCv, the defaults of the statement and the styles written in the script,
    // combined. For item 12 that is type 0x3, the tab stop 0x10000 and WS_DISABLED 0x08000000. The
    // `control` statement adds nothing but kCv. For comboboxes item 23 is the telling one: the
    // default type 0x1 combined with CBS_DROPDOWN 0x2 would give 0x3, but 0x2 is expected. Item 21
    // cannot show this, since 0x1 | 0x3 is 0x3 either way.
    const Case cases[] = {
        {10, "BUTTON", kCv | 0xB | 0x10000, "Raw"},
        {2, "BUTTON", kCv | 0x0 | 0x10000, "Cancel"},
        {1, "BUTTON", kCv | 0x1 | 0x10000, "OK"},
        {11, "BUTTON", kCv | 0x2 | 0x10000, "c"},
        {12, "BUTTON", kCv | 0x3 | 0x10000 | 0x08000000, "ac"},
        {13, "BUTTON", kCv | 0x4, "r"},
        {14, "BUTTON", kCv | 0x9 | 0x20000, "ar"},
        {15, "BUTTON", kCv | 0x7, "g"},
        {16, "EDIT", kCv | 0x00800000 | 0x10000 | 0x80, ""},
        {17, "STATIC", kCv | 0x0 | 0x20000, "l"},
        {18, "STATIC", kCv | 0x2 | 0x20000, "r"},
        {19, "STATIC", kCv | 0x1 | 0x20000 | 0x80, "c"},
        {20, "LISTBOX", kCv | 0x1 | 0x00800000 | 0x2 | 0x00200000, ""},
        {21, "COMBOBOX", kCv | 0x1 | 0x10000 | 0x3, ""},
        {22, "SCROLLBAR", kCv | 0x1, ""},
        {23, "COMBOBOX", kCv | 0x10000 | 0x2, ""},   // a given type replaces the default's
        {24, "COMBOBOX", kCv | 0x10000 | 0x1, ""},
    };
    // The loop indexes both lists by position, so it must not start unless they have the same
    // length.
    ASSERT_EQ(dialog.items.size(), std::size(cases));
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].id);
        EXPECT_EQ(dialog.items[k].id, cases[k].id) << "items keep the script's order";
        EXPECT_EQ(dialog.items[k].className, cases[k].className);
        EXPECT_EQ(dialog.items[k].style, cases[k].style);
        EXPECT_EQ(dialog.items[k].text, cases[k].text);
    }
    EXPECT_EQ(dialog.items[0].x, 1);
    EXPECT_EQ(dialog.items[0].cy, 4);
    // Item 7 is the groupbox. Its position must keep its sign: a 16-bit -5 read as unsigned would
    // come back as 65531.
    EXPECT_EQ(dialog.items[7].x, -5);
    EXPECT_EQ(dialog.items[7].y, -6);
}

TEST(TemplateCompiler, ADialogWithoutStyleIsABorderedPopup)
{
    ScriptCompiler compiler;
    ASSERT_EQ(compiler.AddScriptText("dialog \"Find\" 0 0 10 10 { }", "d.lcr"), kNoErr)
        << compiler.Error();
    ASSERT_EQ(compiler.Content().data.size(), 1u);
    // Taken by position, because FindData above skips named items and this dialog is called
    // "Find". The reference stays good as long as the compiler is left alone.
    const ResDataItem& data = compiler.Content().data[0];
    EXPECT_EQ(data.name, "Find");
    DialogTemplate dialog;
    ASSERT_EQ(ParseDialogTemplate(data.bytes.data(), data.bytes.size(), &dialog), kNoErr);
    // The default is WS_POPUP 0x80000000, WS_BORDER 0x00800000 and WS_SYSMENU 0x00080000. Without
    // a font statement the bit 0x40 stays clear.
    EXPECT_EQ(dialog.style, 0x80880000u);
    EXPECT_TRUE(dialog.items.empty());
}

TEST(TemplateCompiler, RefusesBadTemplatesWithTheirPlace)
{
    // `error` is the whole message here, not just its start.
    struct Case { const char* script; const char* error; };
    const Case cases[] = {
        {"menu 1 {\n  item \"a\" 1\n}", "t.lcr:3:1: expected ';' or an option (grayed, checked)"},
        {"menu 1 {\n  item \"a\" 1 bold;\n}", "t.lcr:2:14: expected ';' or an option (grayed, checked)"},
        {"menu 1 { popup \"p\" { item \"a\" 1; }", "t.lcr:1:8: this '{' is never closed"},
        {"menu 1 { label \"a\"; }", "t.lcr:1:10: expected popup, item, separator or '}'"},
        {"menu 1 { item \"a\" 70000; }", "t.lcr:1:19: command id 70000 is out of range 0..65535"},
        {"menu 1 { item \"\\u{0100}\" 1; }", "t.lcr:1:15: the text has characters that code page 949 lacks"},
        {"menu 1 { item \"a\\0b\" 1; }", "t.lcr:1:15: a template text cannot hold a NUL character"},
        {"menu 1 { }\nmenu 1 { }", "t.lcr:2:1: menu 1 is already defined at t.lcr:1:1"},
        {"accelerators 1 { \"^C\" 1 virtkey; }", "t.lcr:1:25: a control character (^X) is not a virtual key"},
        {"accelerators 1 { \"C\" 1 shift; }", "t.lcr:1:18: shift, control and alt need a virtual key (virtkey)"},
        {"accelerators 1 { \"ab\" 1; }", "t.lcr:1:18: a key is one printable ASCII character, ^A..^Z, a VK_ name or a number"},
        {"accelerators 1 { VK_NOPE 1; }", "t.lcr:1:18: unknown key name 'VK_NOPE'"},
        {"accelerators 1 { \"C\" 1 meta; }", "t.lcr:1:24: unknown option 'meta' (virtkey shift control alt)"},
        {"dialog 1 0 0 10 { }", "t.lcr:1:17: expected height"},
        {"dialog 1 0 0 -1 10 { }", "t.lcr:1:14: width -1 is out of range 0..32767"},
        {"dialog 1 0 0 1 1 { style WS_NOPE; }", "t.lcr:1:26: unknown style name 'WS_NOPE'"},
        {"dialog 1 0 0 1 1 { style WS_POPUP |; }", "t.lcr:1:36: expected a style (a number or a name)"},
        {"dialog 1 0 0 1 1 { button \"a\" 1 0 0 1 1; }", "t.lcr:1:20: unknown dialog statement 'button'"},
        {"dialog 1 0 0 1 1 { pushbutton \"a\" 1 0 0 1; }", "t.lcr:1:42: expected height"},
        {"dialog 1 0 0 1 1 { control \"a\" 1 \"\" 0 0 0 1 1; }", "t.lcr:1:34: a class name is 1 to 255 printable ASCII characters"},
        {"dialog 1 0 0 1 1 { font 9 \"\"; }", "t.lcr:1:20: the font needs a face name"},
        {"dialog 1 0 0 1 1 { caption \"a\" }", "t.lcr:1:32: expected ';'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // A new compiler for each script, since many of them define the same type and id.
        ScriptCompiler compiler;
        EXPECT_NE(compiler.AddScriptText(c.script, "t.lcr"), kNoErr);
        EXPECT_EQ(compiler.Error(), c.error);
    }
}

TEST(TemplateCompiler, TemplatesSurviveTheCompiledFile)
{
    ScriptCompiler compiler;
    // All three templates have the id 3; the type alone keeps them apart.
    ASSERT_EQ(compiler.AddScriptText("menu 3 { item \"x\" 5; }\naccelerators 3 { VK_F2 5; }\n"
                                     "dialog 3 0 0 5 5 { ltext \"x\" 5 0 0 5 5; }\n",
                                     "t.lcr"),
              kNoErr)
        << compiler.Error();
    std::vector<std::uint8_t> image;
    ASSERT_EQ(compiler.Build(&image), kNoErr);
    HMODULE module = 0;
    // The image stays alive and unchanged until the module is freed at the end of the test.
    ASSERT_EQ(ResLoadModuleMemory(image.data(), image.size(), &module), kNoErr);
    for (const WORD type : {RT_MENU, RT_ACCELERATOR, RT_DIALOG}) {
        SCOPED_TRACE(type);
        // The id is passed in the place of the name, before the type.
        const HRSRC found = FindResourceA(module, 3, type);
        ASSERT_NE(found, 0u);
        const HGLOBAL loaded = LoadResource(module, found);
        const void* bytes = LockResource(loaded);
        ASSERT_NE(bytes, nullptr);
        // The parsers need the length as well as the address, and it comes from the module and not
        // from the compiler.
        const DWORD size = SizeofResource(module, found);
        MenuTemplate menu;
        AcceleratorTemplate table;
        DialogTemplate dialog;
        // The type picks the parser, so one of the three structures is filled in each round and
        // the other two stay as they were made.
        const ErrCode err = type == RT_MENU ? ParseMenuTemplate(bytes, size, &menu)
                            : type == RT_DIALOG ? ParseDialogTemplate(bytes, size, &dialog)
                                                : ParseAcceleratorTemplate(bytes, size, &table);
        EXPECT_EQ(err, kNoErr);
        EXPECT_EQ(FreeResource(loaded), 1);
    }
    // The module goes last, after every resource loaded from it has been released.
    EXPECT_EQ(ResFreeModule(module), kNoErr);
}

}  // namespace
}  // namespace lc
