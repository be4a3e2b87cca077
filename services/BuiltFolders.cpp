#include "services/BuiltFolders.h"

#include "color/ColorServices.h"
#include "compose/FontMapService.h"
#include "convert/ConvertDriver.h"
#include "compose/FontServices.h"
#include "compose/Recompose.h"
#include "compose/RuleSets.h"
#include "dialogs/DialogsServices.h"
#include "edit/StyleReformat.h"
#include "exchange/ExchangeServices.h"
#include "exchange/links/manager/LinkCheck.h"
#include "exchange/ole/objects/OleObjects.h"
#include "exchange/place/PlaceCommand.h"
#include "hyperlinks/HyperlinkController.h"
#include "palettes/DocumentSwitch.h"
#include "plugins/PluginSetup.h"
#include "postscript/PostScriptServices.h"
#include "print/PrintServices.h"
#include "storyeditor/LingModules.h"
#include "storyeditor/StoryWindow.h"
#include "text/TextServices.h"
#include "tools/ToolServices.h"
#include "view/ViewServices.h"

lc::ErrCode RegisterBuiltFolderServices()
{
    using Registration = lc::ErrCode (*)();
    const Registration folders[] = {&RegisterTextServices,       &RegisterColorServices,
                                    &RegisterDialogsServices,    &RegisterPostScriptServices,
                                    &RegisterExchangeServices,   &RegisterPrintServices,
                                    &RegisterStoryEditorServices, &RegisterEditServices,
                                    &RegisterRuleServices,       &RegisterFontServices,
                                    &RegisterRecomposeServices,
                                    &RegisterViewServices, &RegisterFontMapServices,
                                    &RegisterToolsServices,      &RegisterPaletteServices,
                                    &RegisterStoryWindowServices, &RegisterPluginServices,
                                    &RegisterHyperlinkServices,  &RegisterConvertServices,
                                    &RegisterOleObjectServices,  &RegisterLinkCheckServices,
                                    &RegisterPlaceServices};
    for (const Registration registration : folders)
        if (lc::ErrCode err = registration(); err != lc::kNoErr)
            return err;
    return lc::kNoErr;
}
