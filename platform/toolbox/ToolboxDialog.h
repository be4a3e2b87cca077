// Toolbox dialogs: a dialog window built from a dialog template whose items are not made as
// the dialog manager's controls but kept as descriptions (id, rectangle, texts), from which
// the dialog's panes are made: items whose class names a registered pane class get that pane
// at once, the others wait for their owner's item factory.
//
//   ToolboxDialog dialog;
//   if (ErrCode err = dialog.Open(templ, owner); err != kNoErr) return err;
//   const ToolboxDialogItem* item = dialog.FindItem(12);   // rectangle and texts
//   dialog.AdoptPane(pane);                                 // the dialog deletes it
//
// An item's template text is its text, optionally followed by a tab and the pane's template
// words as numbers (decimal or 0x hexadecimal, separated by blanks), at most
// kMaxTemplateWords of them.
#pragma once

#include "platform/toolbox/Object.h"
#include "platform/toolbox/Panes.h"

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformTypes.h"
#include "platform/resources/Templates.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lc::toolbox {

inline constexpr std::size_t kMaxTemplateWords = 8;

struct ToolboxDialogItem {
    std::uint16_t id = 0;
    RECT rect{};                    // pixels, in the dialog's client coordinates
    std::string className;
    std::string templateText;       // as the template has it
    std::string itemText;           // the text before a tab
    std::vector<std::uint32_t> words;
};

class ToolboxDialog : public Object {
public:
    ToolboxDialog();
    // Deletes the panes, then the window.
    ~ToolboxDialog() override;

    // Creates the (modeless) dialog window owned by `owner` from `templ` and reads its items.
    // kErrRefused when open already; kErrNoMemory when the window or a pane named by class
    // cannot be made (nothing stays open then).
    [[nodiscard]] ErrCode Open(const DialogTemplate& templ, HWND owner);
    [[nodiscard]] HWND Handle() const { return m_hwnd; }

    [[nodiscard]] const ToolboxDialogItem* FindItem(std::uint16_t id) const;
    [[nodiscard]] const std::vector<ToolboxDialogItem>& Items() const { return m_items; }

    // The dialog owns `pane` from here on (also on failure, when it deletes it at once).
    [[nodiscard]] ErrCode AdoptPane(Pane* pane);
    // The first pane with the control id, or null.
    [[nodiscard]] Pane* PaneById(std::uint16_t id) const;
    [[nodiscard]] const std::vector<Pane*>& Panes() const { return m_panes; }

private:
    void CloseWindow();

    HWND m_hwnd = 0;
    std::vector<ToolboxDialogItem> m_items;
    std::vector<Pane*> m_panes;
};

// Reads the words after the tab of an item's template text into `out`; the text before the
// tab is the item's text. Words that are not numbers end the list.
void SplitTemplateText(const std::string& templateText, std::string* itemText,
                       std::vector<std::uint32_t>* words);

}  // namespace lc::toolbox
