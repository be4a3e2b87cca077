// A dialog holding one control of every kind, worked as a user would work it: typed into,
// clicked, and closed with OK or Esc; its notifications in the order the actions make them,
// its Tab order, and a screenshot whose controls are found where their windows are.
#include "platform/win/Dialog.h"

#include "platform/base/CodePage.h"
#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "platform/win/ListControls.h"
#include "platform/win/MessageBox.h"
#include "platform/win/ModalResponder.h"
#include "platform/win/tests/PngReader.h"
#include "platform/win/tests/WmTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace lc::win::testing {
namespace {

// A modal dialog with one control of each kind is driven by a responder, which runs while the
// dialog is open and injects keys and clicks. EveryControlProc fills the controls and appends what
// it is told to the list behind Notes(), which the tests compare after the dialog closes. Anything
// read from a live control, a screenshot included, must be taken inside the responder after a pump
// and copied out to the test's locals. TakeShot turns window positions into picture coordinates so
// that pixels can be checked control by control. One more test swaps in a procedure that colours
// the dialog.
constexpr int kLabel = 100;
constexpr int kEdit = 101;
constexpr int kCheck = 102;
constexpr int kGroup = 103;
constexpr int kSmall = 104;
constexpr int kLarge = 105;
constexpr int kList = 106;
constexpr int kCombo = 107;
constexpr int kScroll = 108;
constexpr int kSwatch = 109;

// Used both by the owner-draw code and by the pixel check, so the two cannot drift apart.
constexpr COLORREF kSwatchColour = RGB(0, 0, 255);

// Item order sets the Tab order and the stacking order of the windows. WS_GROUP on kSmall and on
// kList encloses the two radio buttons, so the arrow keys stay between them.
DialogTemplate EveryControlTemplate()
{
    constexpr DWORD v = WS_VISIBLE;
    constexpr DWORD tab = WS_TABSTOP;
    DialogTemplate dialog;
    // DS_SETFONT is what makes pointSize and faceName count. The font in turn fixes the size of a
    // dialog unit, and so every control's place in pixels.
    dialog.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT;
    dialog.x = 20;
    dialog.y = 20;
    dialog.cx = 260;
    dialog.cy = 170;
    dialog.caption = "Every control";
    dialog.pointSize = 9;
    // Window text is in the system code page, so the Korean face name is converted from the
    // source's UTF-8 to 949, the page the fixture selects.
    EXPECT_EQ(Utf8ToCodePage("굴림", 949, &dialog.faceName), kNoErr);
    dialog.items = {
        {v | SS_LEFT, kLabel, "STATIC", 7, 9, 40, 10, "&Name:"},
        {v | tab | WS_BORDER | ES_AUTOHSCROLL, kEdit, "EDIT", 50, 7, 110, 14, ""},
        {v | tab | BS_AUTOCHECKBOX, kCheck, "BUTTON", 7, 26, 80, 12, "&Keep"},
        {v | BS_GROUPBOX, kGroup, "BUTTON", 7, 42, 90, 52, "Size"},
        {v | tab | WS_GROUP | BS_AUTORADIOBUTTON, kSmall, "BUTTON", 14, 56, 70, 12, "Small"},
        {v | BS_AUTORADIOBUTTON, kLarge, "BUTTON", 14, 74, 70, 12, "Large"},
        {v | tab | WS_GROUP | WS_BORDER | LBS_NOTIFY, kList, "LISTBOX", 105, 26, 70, 50, ""},
        {v | tab | CBS_DROPDOWNLIST, kCombo, "COMBOBOX", 182, 26, 70, 60, ""},
        {v | tab | SBS_HORZ, kScroll, "SCROLLBAR", 105, 82, 147, 10, ""},
        {v | tab | BS_OWNERDRAW, kSwatch, "BUTTON", 182, 44, 30, 30, ""},
        {v | tab | BS_DEFPUSHBUTTON, IDOK, "BUTTON", 140, 150, 50, 14, "OK"},
        {v | tab | BS_PUSHBUTTON, IDCANCEL, "BUTTON", 200, 150, 50, 14, "Cancel"},
    };
    return dialog;
}

// One message seen by the dialog procedure. WM_INITDIALOG has neither item nor code and is noted
// with zeros.
struct Note {
    UINT message;
    int id;
    int code;
    bool operator==(const Note&) const = default;
};

std::vector<Note>& Notes()
{
    static std::vector<Note> notes;
    return notes;
}

INT_PTR EveryControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        // Noted before the controls are filled, so any notification the filling caused would show
        // up after it and break the expected list.
        Notes().push_back(Note{message, 0, 0});
        // Added in this order to an unsorted list, the rows are Red 0, Green 1 and Blue 2; a click
        // on the second row therefore selects index 1.
        for (const char* colour : {"Red", "Green", "Blue"})
            SendDlgItemMessageA(hwnd, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(colour));
        for (const char* paper : {"A4", "Letter"})
            SendDlgItemMessageA(hwnd, kCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(paper));
        SendDlgItemMessageA(hwnd, kCombo, CB_SETCURSEL, 0, 0);
        SetScrollRange(GetDlgItem(hwnd, kScroll), SB_CTL, 0, 10, FALSE);
        CheckRadioButton(hwnd, kSmall, kLarge, kSmall);
        return TRUE;
    case WM_DRAWITEM: {
        const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // Answering FALSE for another item leaves it to the default handling. The two brushes
        // below belong to this procedure, so each is deleted once it has been drawn with, or
        // repeated repaints would leak them.
        if (draw->CtlID != kSwatch)
            return FALSE;
        const HBRUSH fill = CreateSolidBrush(kSwatchColour);
        FillRect(draw->hDC, &draw->rcItem, fill);
        DeleteObject(fill);
        const HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
        FrameRect(draw->hDC, &draw->rcItem, black);
        DeleteObject(black);
        return TRUE;
    }
    case WM_COMMAND:
        // Records every command, the edit's focus changes included, because the tests check those
        // as part of the sequence.
        Notes().push_back(Note{message, LOWORD(wParam), HIWORD(wParam)});
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
            EndDialog(hwnd, LOWORD(wParam));
        return TRUE;
    default:
        return FALSE;
    }
}

// The centre in screen coordinates, which is what InjectClick is given throughout. For a control
// spanning 100 to 180 across and 40 to 60 down, it is (140, 50).
POINT CentreOf(HWND dialog, int id)
{
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Injects the key without pumping, so callers decide when it takes effect. Several keys may be
// queued and handled in one go.
void PressKey(int key)
{
    InjectKey(key, true);
    InjectKey(key, false);
}

// Prefers the folder named by LC_BUILD_DIR and falls back to the test framework's temporary one. A
// folder that already exists is no error, so repeated runs reuse it.
std::string OutputFolder()
{
    const char* build = std::getenv("LC_BUILD_DIR");
    const std::filesystem::path folder =
        std::filesystem::path(build != nullptr ? build : ::testing::TempDir()) / "test-output";
    std::filesystem::create_directories(folder);
    return folder.string();
}

class DialogScreenshotTest : public WmTest {
protected:
    void SetUp() override
    {
        WmTest::SetUp();
        // Selected before a template is built, because the template's face name and its text are
        // read in this code page.
        SetSystemCodePage(949);
        Notes().clear();
    }
    void TearDown() override
    {
        Notes().clear();
        WmTest::TearDown();
    }
};

// Where each control is in the screenshot, and what the picture shows there.
struct Shot {
    PngImage png;
    RECT client{};  // the dialog's client area in picture coordinates
    std::vector<std::pair<int, RECT>> controls;  // id and rectangle in picture coordinates
};

// The picture covers the whole window, caption and frame included, with its origin at the window's
// top left corner. Subtracting that corner from a screen position gives the pixel to look at. The
// dialog has to be open still, as the positions come from live windows.
Shot TakeShot(HWND dialog, const std::string& path)
{
    Shot shot;
    EXPECT_EQ(SaveWindowPng(dialog, path.c_str()), kNoErr);
    EXPECT_TRUE(ReadPng(path, &shot.png));
    RECT window{};
    GetWindowRect(dialog, &window);
    POINT origin{0, 0};
    ClientToScreen(dialog, &origin);
    RECT client{};
    GetClientRect(dialog, &client);
    // The width of the frame to the left of the client area, and below it the height of frame and
    // caption. With the window at x 20 and its client area starting at 23, dx is 3.
    const int dx = origin.x - window.left;
    const int dy = origin.y - window.top;
    shot.client = RECT{dx, dy, dx + client.right, dy + client.bottom};
    // Walks the direct children, so a control added to the template joins the picture checks with
    // no further change.
    for (HWND item = GetWindow(dialog, GW_CHILD); item != 0; item = GetWindow(item, GW_HWNDNEXT)) {
        RECT r{};
        GetWindowRect(item, &r);
        shot.controls.emplace_back(GetDlgCtrlID(item),
                                   RECT{r.left - window.left, r.top - window.top,
                                        r.right - window.left, r.bottom - window.top});
    }
    return shot;
}

TEST_F(DialogScreenshotTest, ADriverWorksEveryControlAndTheDialogSeesItInOrder)
{
    const DialogTemplate dialog = EveryControlTemplate();
    std::string typed;
    // 99 is no check state, and the -2 below is neither a row nor the -1 a list answers for no
    // selection. If the responder did not run, the checks fail.
    UINT checked = 99;
    LRESULT picked = -2;
    Shot shot;
    const std::string path = OutputFolder() + "/dialog.png";
    // Capturing by reference works because the responder runs during DialogBoxIndirectParamA,
    // while this test's locals are still alive.
    PushModalResponder(ModalKind::Dialog, [&](const ModalCall& call) -> LRESULT {
        const HWND hDlg = call.owner;
        EXPECT_EQ(GetFocus(), GetDlgItem(hDlg, kEdit));
        PressKey('H');
        PressKey('I');
        InjectClick(CentreOf(hDlg, kCheck));
        // Row 1 covers y 16 to 31, so 24 is its middle. The point is relative to the list and must
        // become a screen point before the click.
        POINT secondRow{10, 24};  // rows are 16 pixels
        ClientToScreen(GetDlgItem(hDlg, kList), &secondRow);
        InjectClick(secondRow);
        // Lets the queued keys and clicks reach the controls; the text, check mark, selection and
        // screenshot taken next would otherwise show the untouched dialog.
        PumpDialogMessages();
        char text[32];
        GetDlgItemTextA(hDlg, kEdit, text, sizeof text);
        typed = text;
        checked = IsDlgButtonChecked(hDlg, kCheck);
        picked = SendDlgItemMessageA(hDlg, kList, LB_GETCURSEL, 0, 0);
        shot = TakeShot(hDlg, path);
        // The click on OK comes last, after the shot, and is left for the modal loop. It ends the
        // dialog with IDOK, so the 0 returned here is not the result.
        InjectClick(CentreOf(hDlg, IDOK));
        return 0;
    });
    EXPECT_EQ(DialogBoxIndirectParamA(0, &dialog, 0, EveryControlProc, 0), IDOK);
    EXPECT_EQ(typed, "hi");
    EXPECT_EQ(checked, BST_CHECKED);
    EXPECT_EQ(picked, 1);
    // A full transcript, compared for order as well as content. Each typed letter gives EN_UPDATE
    // and then EN_CHANGE, and the edit must report the loss of focus before the check box reports
    // its click.
    const std::vector<Note> expected = {
        {WM_INITDIALOG, 0, 0},
        {WM_COMMAND, kEdit, EN_SETFOCUS},     // the first tab stop gets the focus
        {WM_COMMAND, kEdit, EN_UPDATE},       // "h"
        {WM_COMMAND, kEdit, EN_CHANGE},
        {WM_COMMAND, kEdit, EN_UPDATE},       // "i"
        {WM_COMMAND, kEdit, EN_CHANGE},
        {WM_COMMAND, kEdit, EN_KILLFOCUS},    // the click on the box takes the focus
        {WM_COMMAND, kCheck, BN_CLICKED},
        {WM_COMMAND, kList, LBN_SELCHANGE},   // on the release over the second row
        {WM_COMMAND, IDOK, BN_CLICKED},
    };
    EXPECT_EQ(Notes(), expected);

    // The picture: every pixel of the client area other than the dialog's face lies inside a
    // control, and every control left ink inside its own rectangle.
    ASSERT_EQ(shot.png.width > 0, true) << path;
    const std::uint32_t face = AsRgb(GetSysColor(COLOR_3DFACE));
    // Rectangles are half open: right and bottom lie just outside. The frame checks below read
    // right - 1 and bottom - 1 for the same reason.
    auto inside = [](const RECT& r, int x, int y) {
        return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
    };
    int stray = 0;
    for (int y = shot.client.top; y < shot.client.bottom; ++y)
        for (int x = shot.client.left; x < shot.client.right; ++x) {
            if (shot.png.Rgb(x, y) == face)
                continue;
            // Rectangles may overlap, as the group box surrounds the two radio buttons, so a pixel
            // counts as owned if any control contains it.
            bool owned = false;
            for (const auto& [id, r] : shot.controls)
                owned = owned || inside(r, x, y);
            stray += owned ? 0 : 1;
        }
    EXPECT_EQ(stray, 0);
    for (const auto& [id, r] : shot.controls) {
        // Ink is any pixel unlike the dialog's face. A control that painted nothing would pass the
        // stray test above, and this count catches it.
        int ink = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                ink += shot.png.Rgb(x, y) != face ? 1 : 0;
        EXPECT_GT(ink, 0) << "control " << id;
    }
    auto rectOf = [&](int id) {
        for (const auto& [itemId, r] : shot.controls)
            if (itemId == id)
                return r;
        return RECT{};
    };
    // Frames where they belong: the default button's black rim, the other's raised edge, the
    // edit's border, the group's etched line, the owner's swatch.
    const RECT ok = rectOf(IDOK);
    const RECT cancel = rectOf(IDCANCEL);
    const RECT edit = rectOf(kEdit);
    const RECT group = rectOf(kGroup);
    const RECT swatch = rectOf(kSwatch);
    EXPECT_EQ(shot.png.Rgb(ok.left, ok.top), AsRgb(GetSysColor(COLOR_WINDOWFRAME)));
    EXPECT_EQ(shot.png.Rgb(cancel.left, cancel.top), AsRgb(GetSysColor(COLOR_3DHILIGHT)));
    EXPECT_EQ(shot.png.Rgb(cancel.right - 1, cancel.bottom - 1),
              AsRgb(GetSysColor(COLOR_3DDKSHADOW)));
    for (const POINT p : {POINT{edit.left, edit.top}, POINT{edit.right - 1, edit.bottom - 1},
                          POINT{edit.left, (edit.top + edit.bottom) / 2}})
        EXPECT_EQ(shot.png.Rgb(p.x, p.y), AsRgb(GetSysColor(COLOR_WINDOWFRAME)));
    // Sampled halfway down the left side, away from the caption that interrupts the line along the
    // top.
    EXPECT_EQ(shot.png.Rgb(group.left, (group.top + group.bottom) / 2),
              AsRgb(GetSysColor(COLOR_3DSHADOW)));
    EXPECT_EQ(shot.png.Rgb((swatch.left + swatch.right) / 2, (swatch.top + swatch.bottom) / 2),
              AsRgb(kSwatchColour));
}

TEST_F(DialogScreenshotTest, EscapeCancelsAndTabFollowsTheTemplate)
{
    const DialogTemplate dialog = EveryControlTemplate();
    std::vector<int> order;
    PushModalResponder(ModalKind::Dialog, [&](const ModalCall&) -> LRESULT {
        order.push_back(GetDlgCtrlID(GetFocus()));
        // There are nine tab stops, so the ninth Tab wraps to kEdit. With the starting focus that
        // makes ten entries. kLarge is missing from them because it has no WS_TABSTOP.
        for (int i = 0; i < 9; ++i) {
            PressKey(VK_TAB);
            PumpDialogMessages();
            order.push_back(GetDlgCtrlID(GetFocus()));
        }
        // Esc is not pumped here; the modal loop handles it after the responder returns. IDCANCEL
        // as the result shows that it took precedence over the IDOK answered below.
        PressKey(VK_ESCAPE);
        return IDOK;  // Esc must have ended it first
    });
    EXPECT_EQ(DialogBoxIndirectParamA(0, &dialog, 0, EveryControlProc, 0), IDCANCEL);
    const std::vector<int> expected = {kEdit,   kCheck,  kSmall, kList,    kCombo,
                                       kScroll, kSwatch, IDOK,   IDCANCEL, kEdit};
    EXPECT_EQ(order, expected);
    // Cancel was pressed; the edit, which had the focus again, then lost it to the closing.
    const std::vector<Note> last(Notes().end() - 2, Notes().end());
    EXPECT_EQ(last, (std::vector<Note>{{WM_COMMAND, IDCANCEL, BN_CLICKED},
                                       {WM_COMMAND, kEdit, EN_KILLFOCUS}}));
}

TEST_F(DialogScreenshotTest, TheTemplatesFontSetsTheUnitsAndReachesEveryItem)
{
    const DialogTemplate dialog = EveryControlTemplate();
    PushModalResponder(ModalKind::Dialog, [&](const ModalCall& call) -> LRESULT {
        const HWND hDlg = call.owner;
        const HFONT font = static_cast<HFONT>(SendMessageA(hDlg, WM_GETFONT, 0, 0));
        EXPECT_NE(font, 0u);
        SIZE expected{};
        // Measures the font independently, so the dialog's own units are compared with a second
        // source and not with fixed pixel numbers.
        EXPECT_EQ(GetFontBaseUnits(font, &expected), kNoErr);
        SIZE units{};
        EXPECT_EQ(GetDialogBaseUnitsOf(hDlg, &units), kNoErr);
        EXPECT_EQ(units.cx, expected.cx);
        EXPECT_EQ(units.cy, expected.cy);
        // A dialog unit is a quarter of the base width and an eighth of the base height. Mapping 4
        // across and 8 down therefore gives exactly one base unit each way.
        RECT r{4, 8, 8, 16};
        EXPECT_TRUE(MapDialogRect(hDlg, &r));
        EXPECT_EQ(r.left, units.cx);
        EXPECT_EQ(r.top, units.cy);
        for (const int id : {kLabel, kEdit, kCheck, IDOK})
            EXPECT_EQ(SendDlgItemMessageA(hDlg, id, WM_GETFONT, 0, 0), static_cast<LRESULT>(font))
                << id;
        LOGFONTA described{};
        EXPECT_EQ(GetObjectA(font, sizeof described, &described),
                  static_cast<int>(sizeof described));
        // 9 × 96 / 72 = 12; the minus sign marks it as character height rather than cell height.
        EXPECT_EQ(described.lfHeight, -12);  // 9 points at 96 to the inch
        EXPECT_EQ(std::string(described.lfFaceName), dialog.faceName);
        return IDOK;
    });
    EXPECT_EQ(DialogBoxIndirectParamA(0, &dialog, 0, EveryControlProc, 0), IDOK);
    RECT r{};
    // An ordinary window has no dialog units, so the mapping is refused.
    EXPECT_FALSE(MapDialogRect(MakeTop(0, 0, 10, 10), &r));
}


// A procedure that paints its dialog: the background brush, and labels and boxes drawn over
// it in its text colour.
INT_PTR ColouredProc(HWND, UINT message, WPARAM wParam, LPARAM)
{
    // Static because the brush must outlive the message that creates it: each colour message hands
    // out the same handle. One variable means one dialog at a time.
    static HBRUSH brush = 0;
    switch (message) {
    case WM_INITDIALOG:
        brush = CreateSolidBrush(RGB(0, 128, 0));
        return TRUE;
    // These messages carry the device context in wParam and expect the brush itself as the answer,
    // not TRUE. Transparent mode keeps the text from painting its own background over the green.
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
        SetTextColor(static_cast<HDC>(wParam), RGB(255, 255, 0));
        SetBkMode(static_cast<HDC>(wParam), TRANSPARENT);
        return static_cast<INT_PTR>(brush);
    // The last message a window gets, so no painting can still need the brush. Resetting the
    // handle keeps a deleted one from being handed out later.
    case WM_NCDESTROY:
        DeleteObject(brush);
        brush = 0;
        return TRUE;
    default:
        return FALSE;
    }
}

TEST_F(DialogScreenshotTest, TheProcedureColoursTheDialogAndItsLabels)
{
    const DialogTemplate dialog = EveryControlTemplate();
    std::vector<COLORREF> seen;
    PushModalResponder(ModalKind::Dialog, [&](const ModalCall& call) -> LRESULT {
        const HWND hDlg = call.owner;
        // Pixels are read from the dialog's own device context, so the pending paint has to be
        // done first.
        PumpDialogMessages();
        const HDC dc = GetDC(hDlg);
        // The template puts its first control 7 units in from the left and top, so this point near
        // the corner is bare background.
        seen.push_back(GetPixel(dc, 2, 2));  // the dialog's background
        RECT label{};
        GetWindowRect(GetDlgItem(hDlg, kLabel), &label);
        // The label's last pixel, one in from right and bottom. Its text is left aligned, which
        // leaves the brush showing there.
        POINT corner{label.right - 1, label.bottom - 1};
        ScreenToClient(hDlg, &corner);
        seen.push_back(GetPixel(dc, corner.x, corner.y));  // behind the label's text
        // Looks for a single pure yellow pixel anywhere in the label, so the check does not depend
        // on the shapes of the letters.
        bool yellow = false;
        for (int y = label.top; y < label.bottom; ++y)
            for (int x = label.left; x < label.right; ++x) {
                POINT p{x, y};
                ScreenToClient(hDlg, &p);
                yellow = yellow || GetPixel(dc, p.x, p.y) == RGB(255, 255, 0);
            }
        seen.push_back(yellow ? RGB(255, 255, 0) : 0);
        ReleaseDC(hDlg, dc);
        // ColouredProc handles no commands, so the dialog ends with the responder's answer.
        return IDCANCEL;
    });
    EXPECT_EQ(DialogBoxIndirectParamA(0, &dialog, 0, ColouredProc, 0), IDCANCEL);
    EXPECT_EQ(seen, (std::vector<COLORREF>{RGB(0, 128, 0), RGB(0, 128, 0), RGB(255, 255, 0)}));
}

}  // namespace
}  // namespace lc::win::testing
