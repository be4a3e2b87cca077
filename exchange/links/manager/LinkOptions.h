// Link options of one link (dialog 52): whether the publication stores a copy of the file,
// reads the file again when it changed, and asks before it does.
//
//   LinkOptionChoice choice = LinkOptionChoiceOf(info);
//   ... the dialog or the caller changes choice.store / update / alert ...
//   lc::ErrCode err = ApplyLinkOptions(&ctx, info, FinishLinkOptions(choice), &changed);
#pragma once

#include "platform/base/ErrCode.h"
#include "store/PubContext.h"

#include <cstdint>

struct LINKINFO;
struct DialogContext;

inline constexpr int kLinkOptionsDialog = 52;
inline constexpr int kLinkOptionsItemStore = 3;
inline constexpr int kLinkOptionsItemUpdate = 4;
inline constexpr int kLinkOptionsItemAlert = 5;
inline constexpr int kLinkOptionsItemName = 7;
// Plug-in event after a dialog changed a link's options.
inline constexpr std::int32_t kEventLinkOptionsChanged = 68;
inline constexpr std::int16_t kAlertLinkOptions = 8906;

struct LinkOptionChoice {
    bool store = false;
    bool update = false;
    bool alert = false;
    bool storeEnabled = false;
    bool updateEnabled = false;
    bool alertEnabled = false;
};

// The link's current options and which of them can change.
[[nodiscard]] LinkOptionChoice LinkOptionChoiceOf(const LINKINFO& info);

// The dialog's check boxes: checked and enabled as the choice shows them.
struct LinkOptionBox {
    bool checked = false;
    bool enabled = false;
};
[[nodiscard]] LinkOptionBox LinkOptionBoxOf(const LinkOptionChoice& choice, int item);
// A click on a check box: its value toggled.
void ToggleLinkOption(LinkOptionChoice* choice, int item);
// What OK keeps: update only with a stored copy, alert only with update.
[[nodiscard]] LinkOptionChoice FinishLinkOptions(LinkOptionChoice choice);

// Writes the new options into the link: flags 0x80, 0x20, 0x40. A stored copy switched off is
// deleted; switched on, the file is read into a new copy (the update of the link). *changed
// when the link record changed.
[[nodiscard]] lc::ErrCode ApplyLinkOptions(PUBCONTEXT* ctx, const LINKINFO& info,
                                           const LinkOptionChoice& choice, bool* changed);

// Dialog 52 on link `linkId` of the current publication: the options applied on OK, event 68
// after a change. kErrLinkKept when cancelled.
[[nodiscard]] lc::ErrCode EditLinkOptionsWithDialog(std::int32_t linkId, bool* changed);

void InstallLinkOptionsDialog();
