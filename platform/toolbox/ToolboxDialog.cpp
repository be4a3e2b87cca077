/*
 * Opens a dialog in two passes: it creates an empty window and records the template's items with
 * pixel rectangles, then makes panes for the items whose class is registered. Both the panes made
 * here and those handed in later end up in one owned list, which is torn down before the window.
 * While the dialog lives, its procedure finds the pane behind a control to colour it.
 */
#include "platform/toolbox/ToolboxDialog.h"

#include "platform/toolbox/ClassRegistry.h"

#include "platform/win/Dialog.h"
#include "platform/win/ListControls.h"
#include "platform/win/Window.h"

#include <charconv>
#include <new>

namespace lc::toolbox {
namespace {

// Panes coloured by their owner get their brush here; the others the dialog's defaults.
INT_PTR ToolboxDialogProc(HWND, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX: {
        // For these messages lParam is the control's window; FALSE leaves the colouring to the
        // dialog manager.
        Pane* pane = Pane::FromHandle(static_cast<HWND>(lParam));
        if (!pane || pane->Color() == Pane::kNoColor)
            return FALSE;
        // The pane's brush, with the DC's background in its colour.
        const auto dc = static_cast<HDC>(wParam);
        SetBkColor(dc, GetSysColor(pane->Color()));
        return static_cast<INT_PTR>(pane->ColorBrush());
    }
    default:
        return FALSE;
    }
}

}  // namespace

// As an example, "OK<tab>3 0x10 x 5" gives the text "OK" and the words 3 and 16; "x" is no number,
// so 5 is not read. Without a tab the whole string is the text and the word list comes back empty.
void SplitTemplateText(const std::string& templateText, std::string* itemText,
                       std::vector<std::uint32_t>* words)
{
    const std::size_t tab = templateText.find('\t');
    if (itemText)
        *itemText = templateText.substr(0, tab);
    if (!words)
        return;
    words->clear();
    if (tab == std::string::npos)
        return;
    const char* p = templateText.data() + tab + 1;
    const char* end = templateText.data() + templateText.size();
    while (p < end && words->size() < kMaxTemplateWords) {
        while (p < end && *p == ' ')
            ++p;
        if (p == end)
            break;
        int base = 10;
        if (end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
            base = 16;
            p += 2;
        }
        std::uint32_t value = 0;
        const auto [next, ec] = std::from_chars(p, end, value, base);
        // A number must run up to a blank or the end, so "12ab" adds nothing and stops the list,
        // as does a value beyond 32 bits.
        if (ec != std::errc() || (next != end && *next != ' '))
            break;
        words->push_back(value);
        p = next;
    }
}

ToolboxDialog::ToolboxDialog() = default;

ToolboxDialog::~ToolboxDialog() { CloseWindow(); }

// Panes go first because each destroys its own child window, which must not already have gone with
// the dialog. Everything is reset, so Open can be called again.
void ToolboxDialog::CloseWindow()
{
    for (Pane* pane : m_panes)
        delete pane;
    m_panes.clear();
    if (m_hwnd)
        DestroyWindow(m_hwnd);
    m_hwnd = 0;
    m_items.clear();
}

ErrCode ToolboxDialog::Open(const DialogTemplate& templ, HWND owner)
{
    if (m_hwnd)
        return Fail(kErrRefused);
    if (!EnsureToolboxClasses())
        return Fail(kErrNoMemory);
    // The dialog manager would make a control of each item, so it gets a copy without them.
    DialogTemplate frame = templ;
    frame.items.clear();
    m_hwnd = CreateDialogIndirectParamA(0, &frame, owner, &ToolboxDialogProc, 0);
    if (!m_hwnd)
        return Fail(kErrNoMemory);
    for (const DialogTemplateItem& source : templ.items) {
        ToolboxDialogItem item;
        item.id = source.id;
        item.className = source.className;
        item.templateText = source.text;
        SplitTemplateText(source.text, &item.itemText, &item.words);
        RECT rect{source.x, source.y, source.x + source.cx, source.y + source.cy};
        // The conversion from dialog units depends on the dialog's font, so the window must exist
        // by now.
        MapDialogRect(m_hwnd, &rect);
        item.rect = rect;
        m_items.push_back(std::move(item));
    }
    for (const ToolboxDialogItem& item : m_items) {
        if (!IsClassRegistered(item.className.c_str()))
            continue;
        Pane* pane = CreatePaneByName(item.className.c_str());
        ErrCode err = IsObjectConstructed(pane) ? kNoErr : kErrNoMemory;
        if (err == kNoErr) {
            // The template words are read before Create, so the pane has them when its window is
            // made.
            pane->ReadTemplate(item.words.data(), item.words.size());
            err = pane->Create(m_hwnd, item.id, item.rect, item.itemText.c_str());
        }
        // AdoptPane deletes the pane itself when it fails; only panes that never got that far are
        // deleted here.
        if (err == kNoErr)
            err = AdoptPane(pane);
        else
            delete pane;
        if (err != kNoErr) {
            CloseWindow();
            return Fail(err);
        }
    }
    return kNoErr;
}

const ToolboxDialogItem* ToolboxDialog::FindItem(std::uint16_t id) const
{
    for (const ToolboxDialogItem& item : m_items) {
        if (item.id == id)
            return &item;
    }
    return nullptr;
}

ErrCode ToolboxDialog::AdoptPane(Pane* pane)
{
    if (!pane)
        return Fail(kErrRefused);
    try {
        m_panes.push_back(pane);
    } catch (const std::bad_alloc&) {
        delete pane;
        return Fail(kErrNoMemory);
    }
    return kNoErr;
}

Pane* ToolboxDialog::PaneById(std::uint16_t id) const
{
    for (Pane* pane : m_panes) {
        if (pane->Id() == id)
            return pane;
    }
    return nullptr;
}

}  // namespace lc::toolbox
