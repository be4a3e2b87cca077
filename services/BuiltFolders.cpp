/*
 * Joins the folders' service tables into one start-up call and supplies the links manager with its
 * lister of dependent files. The start-up call first installs ListRendererDependentFiles as the
 * lister, then runs the registration functions one after another and stops at the first that
 * fails. The lister runs later, when an illustration's files are checked, and works from the
 * publication that is current at that moment.
 */
#include "services/BuiltFolders.h"

#include "platform/store/Store.h"
#include "store/PageRecords.h"

#include <array>
#include <string>

#include "color/ColorServices.h"
#include "compose/FontMapService.h"
#include "convert/ConvertDriver.h"
#include "compose/FontServices.h"
#include "compose/Recompose.h"
#include "compose/RuleSets.h"
#include "dialogs/DialogsServices.h"
#include "edit/StyleReformat.h"
#include "exchange/ExchangeServices.h"
#include "exchange/links/manager/DependentFiles.h"
#include "exchange/links/manager/LinkCheck.h"
#include "exchange/ole/objects/OleObjects.h"
#include "exchange/place/PlaceCommand.h"
#include "hyperlinks/HyperlinkController.h"
#include "palettes/DocumentSwitch.h"
#include "plugins/PluginSetup.h"
#include "postscript/GraphicRenderer.h"
#include "postscript/PostScriptServices.h"
#include "print/PrintServices.h"
#include "storyeditor/LingModules.h"
#include "storyeditor/StoryWindow.h"
#include "text/TextServices.h"
#include "tools/ToolServices.h"
#include "view/ViewServices.h"

void ListRendererDependentFiles(const SEGMENT& holder, std::vector<DependentFileName>* out)
{
    // Cleared before the renderer is opened, so a holder with no renderer gives an empty list and
    // not the caller's old entries.
    out->clear();
    RendererRef renderer;
    if (OpenGraphicRenderer(holder, &renderer.p) != kRendOk || !renderer.p)
        return;
    // Names are looked for in the publication's folder, as the renderer itself does.
    std::string folder;
    // A publication with no file behind it leaves the folder empty. Otherwise "/work/a.g65" gives
    // "/work", and a bare "a.g65" gives ".".
    if (const _FILESPEC* spec = FSGetFileSpec(CurrentPub().store); spec && spec->path[0]) {
        const std::string own(spec->path);
        const std::size_t slash = own.find_last_of('/');
        folder = slash == std::string::npos ? std::string(".") : own.substr(0, slash);
    }
    std::array<char, 1024> name{};
    for (int index = 0;; ++index) {
        int kind = 0;
        const int err = renderer.p->GetLinkedFileName(index, name.data(), name.size(), &kind);
        // Only this result ends the loop. Another failure skips just its own index, so the entries
        // after it are still asked for.
        if (err == kRendNoBlock)
            break;
        if (err != kRendOk || kind == 0)
            continue;   // a name too long for any path, or the placed file itself
        // A name that does not resolve stays in the list with an empty path, which lets the caller
        // report it as missing.
        DependentFileName file{name.data(), {}};
        if (ResolveGraphicFileName(file.name, folder, &file.path) != kRendOk)
            file.path.clear();
        out->push_back(std::move(file));
    }
}

lc::ErrCode RegisterBuiltFolderServices()
{
    SetDependentFileLister(&ListRendererDependentFiles);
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
