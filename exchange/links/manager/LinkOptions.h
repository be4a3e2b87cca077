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

// The options new links take (dialog 46), five bits of the defaults' option word 916: 0x01
// text update, 0x02 text alert, 0x04 graphics store, 0x08 graphics update, 0x10 graphics
// alert. Text is always stored (item 3 checked and disabled); items 4-8 are the five.
inline constexpr int kDefaultLinkOptionsDialog = 46;
inline constexpr std::uint16_t kDefaultLinkOptionBits = 0x001F;
struct DefaultLinkOptionsChoice {
    bool textUpdate = false;
    bool textAlert = false;
    bool store = false;
    bool update = false;
    bool alert = false;
};
[[nodiscard]] DefaultLinkOptionsChoice DefaultLinkOptionsOf(std::uint16_t options916);
// The option word with the five bits of `choice`, the other bits of `options916` kept.
[[nodiscard]] std::uint16_t WithDefaultLinkOptions(std::uint16_t options916,
                                                   const DefaultLinkOptionsChoice& choice);
// Item `item` (3-8) as dialog 46 shows it, and a click on it.
[[nodiscard]] LinkOptionBox DefaultLinkOptionBoxOf(const DefaultLinkOptionsChoice& choice, int item);
void ToggleDefaultLinkOption(DefaultLinkOptionsChoice* choice, int item);
// What OK keeps: text alert only with text update, graphics update only with a stored copy,
// graphics alert only with graphics update.
[[nodiscard]] DefaultLinkOptionsChoice FinishDefaultLinkOptions(DefaultLinkOptionsChoice choice);
// Dialog 46 on the current defaults (a publication's when one is open, `pubOpen`): on OK the
// five bits written back, the publication's store marked changed, event 68 sent. *changed when
// a bit changed; kErrLinkKept when cancelled.
[[nodiscard]] lc::ErrCode EditDefaultLinkOptions(bool pubOpen, bool* changed);

void InstallLinkOptionsDialog();
