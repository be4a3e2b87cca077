#include "plugins/LeftOutAdditions.h"

#include "app/framework/Alerts.h"
#include "foundation/ResourceStrings.h"

#include "platform/plugmgr/AdditionSet.h"
#include "platform/toolbox/Menus.h"
#include "platform/win/Menu.h"

namespace {

bool HoldsItem(HMENU menu)
{
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i)
        if (GetMenuItemID(menu, i) == kLeftOutAdditionsItem)
            return true;
    return false;
}

}  // namespace

void AppendLeftOutAdditionsItem(HMENU plugins)
{
    if (!plugins || LCLeftOutAdditions().empty() || HoldsItem(plugins))
        return;
    char text[128] = {};
    if (lc::GetResString(0, kLeftOutItemString, text, sizeof text) <= 0)
        return;
    if (GetMenuItemCount(plugins) > 0)
        AppendMenuA(plugins, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(plugins, MF_STRING, kLeftOutAdditionsItem, text);
}

lc::ErrCode LetLeftOutAdditionsBack()
{
    const std::size_t count = LCLeftOutAdditions().size();
    if (count > 0)
        if (lc::ErrCode err = LCAllowLeftOutAddition(""); err != lc::kNoErr)
            return err;
    if (const HMENU bar = lc::toolbox::MainMenuBar()) {
        lc::toolbox::MenuItem item{};
        if (lc::toolbox::FindCommandItem(bar, kLeftOutAdditionsItem, &item)) {
            DeleteMenu(item.menu, static_cast<UINT>(item.position), MF_BYPOSITION);
            // The separator before it goes too.
            const int before = item.position - 1;
            if (before >= 0 && GetMenuItemID(item.menu, before) == 0)
                DeleteMenu(item.menu, static_cast<UINT>(before), MF_BYPOSITION);
        }
    }
    if (count > 0)
        QueryAlert(0, kLeftOutAllowedQuery, {static_cast<std::int32_t>(count)});
    return lc::kNoErr;
}
