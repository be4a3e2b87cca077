// The print style dialogs worked as a user would: names refused with their reasons, styles
// added and removed, Cancel putting the styles file back byte for byte, and the summary of a
// style in its order with its line breaking.
#include "dialogs/PrintStyleDialog.h"

#include "print/PrinterStyles.h"

#include "app/framework/tests/DialogFixture.h"
#include "platform/base/CodePage.h"
#include "platform/win/ListControls.h"
#include "platform/win/Settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using dialogtest::Click;
using dialogtest::Drive;
using dialogtest::ItemText;
using dialogtest::NoteAlert;

// A text of the tests in the system code page, as the resources give it.
std::string Ko(const char* utf8)
{
    // Utf8ToCodePage fills text, and the byte string it leaves is what the dialogs' own Korean
    // texts are compared with.
    std::string text;
    // EXPECT and not ASSERT: the ASSERT macros return without a value, so they do not compile in a
    // function that returns a string. After a failed conversion the caller compares with whatever
    // text then holds.
    EXPECT_EQ(lc::Utf8ToCodePage(utf8, lc::GetSystemCodePage(), &text), lc::kNoErr);
    return text;
}

TEST(PrintStyleNames, EmptyDashFirstAndLongNamesAreRefused)
{
    // The 31 and 32 letter names stand on either side of the length limit, and the empty name
    // shares the error of the too long one. A dash is refused only in first place, so "a-b" passes
    // while "-" and "-Proof" do not.
    const std::pair<std::string, lc::ErrCode> cases[] = {
        {"Proof", lc::kNoErr},
        {std::string(31, 'a'), lc::kNoErr},
        {"a-b", lc::kNoErr},
        {"", kErrStyleNameLength},
        {std::string(32, 'a'), kErrStyleNameLength},
        {"-", kErrStyleNameDash},
        {"-Proof", kErrStyleNameDash},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(CheckPrintStyleName(name), expected) << '"' << name << '"';
}

class PrintStyleSummaryTest : public DialogFixture {
protected:
    // Both summaries below start from these facts: a default record, then the device and port that
    // make up the first item, "File - FILE:". Each test overwrites only the fields whose items it
    // wants to see.
    PrintStyleFacts Facts() const
    {
        PrintStyleFacts facts;
        DefaultPrintRecord({}, &facts.record);
        std::strcpy(facts.device.device, "File");
        std::strcpy(facts.device.port, "FILE:");
        return facts;
    }
};

// The items come in their order, each only under its condition.
TEST_F(PrintStyleSummaryTest, ItemsFollowTheSettingsInTheirOrder)
{
    PrintStyleFacts plain = Facts();
    // All three page flags are set at once, yet the expected text has the single item 모두: the
    // all-pages flag wins over odd and even. Duplex together with tumble gives the one item for
    // short-edge turning.
    plain.record.jobFlags = kJobAllPages | kJobOddPages | kJobEvenPages | kJobReverse |
                            kJobDuplex | kJobTumble | kJobTiling;
    plain.record.outputFlags = kOutputComposite;
    plain.record.copies = 3;
    // The scale counts tenths of a percent, so 1000 is shown as 100.0.
    plain.record.scale = 1000;
    EXPECT_EQ(JoinPrintStyleSummary(PrintStyleSummaryItems(plain)),
              Ko("프린터: File - FILE: / 방향: 세로 / 페이지: 모두 / 매수: 3 / 역순 / "
                 "배율: 100.0％ / 양면: 짧은 쪽 넘김 / 타일: 자동 / 합성"));

    PrintStyleFacts ps = Facts();
    ps.postScript = true;
    ps.ppdName = "Proof 600";
    ps.paperName = "A4";
    // Only the odd-pages flag is given here, so the page item changes to 홀수 페이지만. The duplex flag
    // is set too, but the expected text has no 양면 item; for this PostScript printer duplex appears
    // only through the option pair at the end.
    ps.record.jobFlags = kJobPostScript | kJobOddPages | kJobOption8000 | kJobThumbnails |
                         kJobDuplex;
    // Without kOutputComposite the summary names separations and then the plates from
    // separationsText. Reduce-to-fit takes the place of the percentage, so no scale figure is
    // expected.
    ps.record.outputFlags = kOutputReduceToFit;   // separations
    ps.record.fileFlags = kFileToFile | 2 | 0x2000;
    // One copy leaves the copies item out, where the three copies of the plain record were shown.
    ps.record.copies = 1;
    ps.separationsText = "C M";
    ps.record.thumbnailsPerSheet = 16;
    // The options come last, each as name and value. The pair with an empty name must leave no
    // item, so "skipped" is nowhere in the expected text.
    ps.options = {{"Duplex", "Simplex"}, {"", "skipped"}};
    EXPECT_EQ(JoinPrintStyleSummary(PrintStyleSummaryItems(ps)),
              Ko("프린터: File - FILE: / PPD: Proof 600 / 용지: A4 / 방향: 가로 / 홀수 페이지만 / "
                 "용지에 맞춤 / 썸네일: 16 개/장 / 분판 / 판: C M / 파일로: 페이지마다 EPS / "
                 "2바이트 글꼴: 비트맵 / 글꼴: 필요한 글꼴 모두 / 문자 집합: 표준 / 이미지: 일반 / "
                 "Duplex: Simplex"));
}

// A line ends after a separator; a first piece too wide loses bytes from its end, never half
// of a double-byte character; the lines stop at the items there are.
TEST_F(PrintStyleSummaryTest, LinesBreakAfterSeparatorsAndCutWhatCannotFit)
{
    // Width is measured as the byte count, so the expected breaks can be counted by hand. The last
    // argument of each call is the greatest number of lines.
    const auto bytes = [](const std::string& t) { return static_cast<int>(t.size()); };
    // "aaa / bbb / " is 3+3+3+3 = 12 bytes and fits a width of 12 exactly; the separator's
    // trailing space counts as part of the line.
    EXPECT_EQ(BreakPrintStyleSummary("aaa / bbb / cccc", 12, bytes, 11),
              (std::vector<std::string>{"aaa / bbb / ", "cccc"}));
    // One byte less and that same line no longer fits, so the break moves back to after "aaa / ".
    // The rest, "bbb / cccc", is 10 bytes and fits.
    EXPECT_EQ(BreakPrintStyleSummary("aaa / bbb / cccc", 11, bytes, 11),
              (std::vector<std::string>{"aaa / ", "bbb / cccc"}));
    // The first piece has no earlier separator to break at, so it is cut to its first 5 bytes.
    // What was cut off, separator included, is dropped and not carried over: the next line starts
    // with "b".
    EXPECT_EQ(BreakPrintStyleSummary("aaaaaaaa / b", 5, bytes, 11),
              (std::vector<std::string>{"aaaaa", "b"}));
    // Three double-byte characters: five bytes keep two of them.
    EXPECT_EQ(BreakPrintStyleSummary(Ko("가나다 / b"), 5, bytes, 11),
              (std::vector<std::string>{Ko("가나"), "b"}));
    // Each piece is cut to one byte, and the limit of two lines is reached before "c", which is
    // left out.
    EXPECT_EQ(BreakPrintStyleSummary("a / b / c", 1, bytes, 2),
              (std::vector<std::string>{"a", "b"}));
    // An empty summary gives no lines at all, not one empty line.
    EXPECT_TRUE(BreakPrintStyleSummary("", 10, bytes, 11).empty());
}

// Runs the dialog on settings and a directory of its own for each test. The tests queue their
// users with Drive before the call that opens a dialog, then compare what the list showed with
// what the styles file holds.
class PrintStyleDialogTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        // The process id keeps test processes running side by side out of each other's directory.
        // It may still be there from an earlier process with the same id, so it is emptied before
        // use.
        m_root = fs::temp_directory_path() / ("lc-styledlg-" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root);
        lc::win::SetSettingsPath((m_root / "settings").string());
        DefaultPrintRecord({}, &m_data.record);
        std::strcpy(m_data.device.device, "File");
        std::strcpy(m_data.device.driver, "PostScript");
        std::strcpy(m_data.device.port, "FILE:");
    }
    void TearDown() override
    {
        // The settings path is put back before the directory it points into is deleted.
        lc::win::SetSettingsPath("");
        fs::remove_all(m_root);
        DialogFixture::TearDown();
    }
    // Reads in binary mode, so the comparison after Cancel is of the exact bytes. A missing file
    // gives an empty string, which is why the Cancel test first asserts that its starting bytes
    // are not empty.
    static std::string FileBytes()
    {
        std::ifstream in(PrinterStylesPath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static std::vector<std::string> Listed(HWND dialog)
    {
        std::vector<std::string> texts;
        const auto count = SendDlgItemMessageA(dialog, kStyleItemList, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            // LB_GETTEXT is given no buffer size, so the buffer must hold the longest entry: an
            // accepted style name has at most 31 bytes plus the terminator.
            char text[64] = {};
            SendDlgItemMessageA(dialog, kStyleItemList, LB_GETTEXT, static_cast<WPARAM>(i),
                                reinterpret_cast<LPARAM>(text));
            texts.emplace_back(text);
        }
        return texts;
    }
    // Reads the names from the styles file and not from the dialog's list, so it also shows what
    // has been written while the dialog is still open. Entries that are not live are passed over,
    // and a file that cannot be read counts as no styles.
    static std::vector<std::string> LiveStyles()
    {
        PrinterStyleDir dir;
        std::vector<std::string> names;
        if (ReadPrinterStyles(&dir) == lc::kNoErr)
            for (const PrinterStyleEntry& e : dir.entries)
                if (IsLivePrinterStyle(e))
                    names.emplace_back(e.name, strnlen(e.name, sizeof e.name));
        return names;
    }
    // Queues the name dialog's user: types `name`, presses OK, then closes it if still open.
    static void Name(const std::string& name, bool* stayedOpen = nullptr)
    {
        // The name is captured by value because the driver runs later, when the name dialog opens
        // and Name has already returned. A stayedOpen pointer must live until then.
        Drive([name, stayedOpen](HWND dialog) {
            SetDlgItemTextA(dialog, kNameItemText, name.c_str());
            Click(dialog, kNameItemOK);
            if (stayedOpen)
                *stayedOpen = IsWindow(dialog) && IsWindowVisible(dialog);
        });
    }
    // Runs one whole dialog session that ends in OK. The styles take the settings m_data holds at
    // that moment, which the rename test uses to tell a style's settings from the publication's.
    void AddStyles(const std::vector<std::string>& names)
    {
        Drive([names](HWND dialog) {
            for (const std::string& name : names) {
                // The user of the name dialog is queued before the click on New, because that
                // click does not return until the name dialog has closed.
                Name(name);
                Click(dialog, kStyleItemNew);
            }
            Click(dialog, kStyleItemOK);
        });
        ASSERT_TRUE(RunPrintStyleDialog(&m_data));
    }
    fs::path m_root;
    PrintStyleDialogData m_data;
};

TEST_F(PrintStyleDialogTest, NewStylesAreListedInOrderAndKeptByOK)
{
    std::vector<std::string> listed;
    std::string summary;
    bool editEnabled = true;
    // The driver runs inside RunPrintStyleDialog below, so the variables it fills by reference can
    // be checked only after that call.
    Drive([&](HWND dialog) {
        // Read before anything is clicked, while the entry for the publication's own settings is
        // the selected one.
        editEnabled = IsWindowEnabled(GetDlgItem(dialog, kStyleItemEdit));
        summary = ItemText(dialog, kStyleItemFirstLine);
        // Proof is added before Draft, so the expected order can come only from sorting and not
        // from the order of adding.
        Name("Proof");
        Click(dialog, kStyleItemNew);
        Name("Draft");
        Click(dialog, kStyleItemNew);
        listed = Listed(dialog);
        // Entry 0 is the publication's settings, so Draft is 1 and Proof 2: the style added last
        // is selected at its sorted place.
        EXPECT_EQ(SendDlgItemMessageA(dialog, kStyleItemList, LB_GETCURSEL, 0, 0), 1) << "Draft";
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, kStyleItemRemove)));
        Click(dialog, kStyleItemOK);
    });
    EXPECT_TRUE(RunPrintStyleDialog(&m_data));
    EXPECT_FALSE(editEnabled) << "the publication's own settings are not a style";
    // rfind with start 0 can match only at the beginning, so this tests a prefix; the rest of the
    // line depends on where it broke.
    EXPECT_EQ(summary.rfind(Ko("프린터: File - FILE: / "), 0), 0u) << summary;
    EXPECT_EQ(listed, (std::vector<std::string>{Ko("[현재 출판물 설정]"), "Draft", "Proof"}));
    EXPECT_EQ(LiveStyles(), (std::vector<std::string>{"Draft", "Proof"}));
}

TEST_F(PrintStyleDialogTest, RefusedNamesAlertWithTheirReasonAndAddNothing)
{
    const std::pair<std::string, const char*> cases[] = {
        {"", "8322:5842"}, {std::string(32, 'x'), "8322:5842"}, {"-Proof", "8322:5419"}};
    for (const auto& [name, alert] : cases) {
        std::vector<std::string> alerts;
        bool stayedOpen = false;
        // name is a structured binding, which a lambda cannot capture by itself before C++20. The
        // init-capture makes an ordinary copy that the inner lambda can capture in turn.
        Drive([&, name = name](HWND dialog) {
            Drive([&, name](HWND named) {
                SetDlgItemTextA(named, kNameItemText, name.c_str());
                // Queued before OK is pressed, because the alert is modal and its answer must be
                // waiting when it comes up.
                NoteAlert(&alerts);
                Click(named, kNameItemOK);
                stayedOpen = IsWindow(named) && IsWindowVisible(named);
            });
            // The refused name leaves the name dialog open, so its driver cancels it on return;
            // only then does this click come back and OK close the outer dialog.
            Click(dialog, kStyleItemNew);
            Click(dialog, kStyleItemOK);
        });
        RunPrintStyleDialog(&m_data);
        EXPECT_EQ(alerts, std::vector<std::string>{alert}) << name;
        EXPECT_TRUE(stayedOpen) << name;
        EXPECT_TRUE(LiveStyles().empty()) << name;
    }
}

// Additions and removals reach the file at once; Cancel puts it back byte for byte.
TEST_F(PrintStyleDialogTest, CancelAfterAddingAndRemovingLeavesTheFileAsItWas)
{
    AddStyles({"Draft", "Proof"});
    const std::string before = FileBytes();
    ASSERT_FALSE(before.empty());
    Drive([&](HWND dialog) {
        Name("Final");
        Click(dialog, kStyleItemNew);
        // The new style is in the file already, before the dialog has been closed.
        EXPECT_EQ(LiveStyles(), (std::vector<std::string>{"Draft", "Final", "Proof"}));
        // LB_SETCURSEL sends the parent no notification, so the LBN_SELCHANGE a real click would
        // cause is sent by hand. Entry 1 is Draft, since entry 0 is the publication's settings.
        SendDlgItemMessageA(dialog, kStyleItemList, LB_SETCURSEL, 1, 0);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kStyleItemList, LBN_SELCHANGE),
                     static_cast<LPARAM>(GetDlgItem(dialog, kStyleItemList)));
        Click(dialog, kStyleItemRemove);
        EXPECT_EQ(LiveStyles(), (std::vector<std::string>{"Final", "Proof"}));
        Click(dialog, kStyleItemCancel);
    });
    EXPECT_FALSE(RunPrintStyleDialog(&m_data));
    EXPECT_EQ(FileBytes(), before);
    EXPECT_EQ(LiveStyles(), (std::vector<std::string>{"Draft", "Proof"}));
}

// A dialog closed without OK or Cancel (the system ended it) keeps none of its changes.
TEST_F(PrintStyleDialogTest, ADialogClosedOtherwiseKeepsNothingItChanged)
{
    AddStyles({"Draft"});
    const std::string before = FileBytes();
    Drive([&](HWND dialog) {
        Name("Proof");
        Click(dialog, kStyleItemNew);
    });   // the driver cancels what is left open
    // The result is the same as for Cancel, so a caller cannot take the closed dialog for an
    // accepted one.
    EXPECT_FALSE(RunPrintStyleDialog(&m_data));
    EXPECT_EQ(FileBytes(), before);
}

TEST_F(PrintStyleDialogTest, RemovingTheLastEntrySelectsTheOneBefore)
{
    AddStyles({"Draft", "Proof"});
    LRESULT selected = -1;
    std::vector<std::string> listed;
    Drive([&](HWND dialog) {
        // With two styles the entries are 0 to 2, and 2 is Proof, the last. Once it is removed
        // there is no entry 2, so the selection must move back to 1, Draft.
        SendDlgItemMessageA(dialog, kStyleItemList, LB_SETCURSEL, 2, 0);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kStyleItemList, LBN_SELCHANGE),
                     static_cast<LPARAM>(GetDlgItem(dialog, kStyleItemList)));
        Click(dialog, kStyleItemRemove);
        selected = SendDlgItemMessageA(dialog, kStyleItemList, LB_GETCURSEL, 0, 0);
        listed = Listed(dialog);
        Click(dialog, kStyleItemOK);
    });
    EXPECT_TRUE(RunPrintStyleDialog(&m_data));
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(listed.size(), 2u);
    EXPECT_EQ(LiveStyles(), std::vector<std::string>{"Draft"});
}

// A name already used asks query 61; Cancel keeps the name dialog open and the style as it was.
TEST_F(PrintStyleDialogTest, AnExistingNameIsReplacedOnlyWhenTheUserAgrees)
{
    AddStyles({"Proof"});
    // Cancel comes first and leaves Proof in place, so the second round, with OK, meets the same
    // used name again.
    for (const LRESULT answer : {LRESULT{IDCANCEL}, LRESULT{IDOK}}) {
        std::string asked;
        bool stayedOpen = false;
        Drive([&](HWND dialog) {
            Drive([&](HWND named) {
                SetDlgItemTextA(named, kNameItemText, "Proof");
                // The responder answers the query in place of the user and keeps its text. It must
                // be pushed before the click on OK that raises the query.
                lc::win::PushModalResponder(lc::win::ModalKind::MessageBox,
                                            [&](const lc::win::ModalCall& call) -> LRESULT {
                                                asked = call.text ? call.text : "";
                                                return answer;
                                            });
                Click(named, kNameItemOK);
                stayedOpen = IsWindow(named) && IsWindowVisible(named);
            });
            Click(dialog, kStyleItemNew);
            Click(dialog, kStyleItemOK);
        });
        RunPrintStyleDialog(&m_data);
        EXPECT_NE(asked.find("\"Proof\""), std::string::npos) << asked;
        EXPECT_EQ(stayedOpen, answer == IDCANCEL);
        // Agreeing replaces the entry and does not add a second one, so a single Proof is expected
        // after both answers.
        EXPECT_EQ(LiveStyles(), std::vector<std::string>{"Proof"});
    }
}

// Rename shows the style's name, selected; the style keeps its settings under the new name,
// listed in its sorted place; renaming onto another style asks before replacing it.
TEST_F(PrintStyleDialogTest, RenameKeepsTheSettingsUnderTheNewName)
{
    // The styles are saved with 7 copies and the publication is then set to 1. The 7 read back at
    // the end can therefore come only from the style.
    m_data.record.copies = 7;
    AddStyles({"Proof", "Draft"});
    m_data.record.copies = 1;
    std::string shown;
    std::vector<std::string> listed;
    bool renameEnabled = true;
    Drive([&](HWND dialog) {
        renameEnabled = IsWindowEnabled(GetDlgItem(dialog, kStyleItemRename));
        SendDlgItemMessageA(dialog, kStyleItemList, LB_SETCURSEL, 2, 0);   // Proof
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kStyleItemList, LBN_SELCHANGE),
                     static_cast<LPARAM>(GetDlgItem(dialog, kStyleItemList)));
        Drive([&](HWND named) {
            shown = ItemText(named, kNameItemText);
            // "Assembly" sorts before "Draft", so the renamed style moves from entry 2 to entry 1
            // and the selection must follow it.
            SetDlgItemTextA(named, kNameItemText, "Assembly");
            Click(named, kNameItemOK);
        });
        Click(dialog, kStyleItemRename);
        listed = Listed(dialog);
        EXPECT_EQ(SendDlgItemMessageA(dialog, kStyleItemList, LB_GETCURSEL, 0, 0), 1) << "Assembly";
        Click(dialog, kStyleItemOK);
    });
    ASSERT_TRUE(RunPrintStyleDialog(&m_data));
    EXPECT_FALSE(renameEnabled) << "the publication's own settings have no name to change";
    EXPECT_EQ(shown, "Proof");
    EXPECT_EQ(listed, (std::vector<std::string>{Ko("[현재 출판물 설정]"), "Assembly", "Draft"}));
    EXPECT_EQ(LiveStyles(), (std::vector<std::string>{"Assembly", "Draft"}));
    // The style is loaded again from the file under its new name, so the check covers what was
    // stored and not what the dialog still held in memory.
    PrinterStyleDir dir;
    ASSERT_EQ(ReadPrinterStyles(&dir), lc::kNoErr);
    PRINTREC record{};
    PRINTERDEV device{};
    std::vector<FEATURESEL> features;
    ASSERT_EQ(LoadPrinterStyle(dir, "Assembly", &record, &device, &features), lc::kNoErr);
    const std::int16_t copies = record.copies;
    EXPECT_EQ(copies, 7);
}

}  // namespace
