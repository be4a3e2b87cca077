/*
 * Hands out program interfaces by number and keeps the register of interfaces that Additions offer
 * by name. GetInterface makes an object for nearly every number and passes it out as a void
 * pointer; ReleaseInterface needs the same number to turn it back into its type and free it. Named
 * interfaces are not held here: one map shared by the whole program records which Addition owns a
 * name, and requests and releases are sent on to that Addition as messages. Registering also
 * installs the listener that drops an Addition's names when it is unloaded.
 */
#include "plugins/InterfaceManager.h"

#include "plugins/commands/CmdTable.h"
#include "plugins/commands/HandlerFrame.h"
#include "plugins/commands/ScriptParse.h"
#include "plugins/interfaces/FrameInterface.h"
#include "plugins/interfaces/ObjectInfoInterface.h"
#include "plugins/interfaces/OpaqueInterfaces.h"
#include "plugins/interfaces/ProgramInterfaces.h"
#include "plugins/interfaces/StoryTextInterface.h"
#include "plugins/interfaces/UtilityInterface.h"

#include "app/framework/Alerts.h"
#include "app/framework/MeasureField.h"
#include "foundation/ResourceStrings.h"
#include "storyeditor/StoryWindow.h"
#include "tools/ToolState.h"
#include "tools/adjust/LayoutRules.h"
#include "tools/Undo.h"

#include "platform/plugmgr/AdditionSet.h"
#include "platform/plugmgr/HyperContentInterface.h"

#include <cstring>
#include <map>
#include <new>
#include <string>

namespace {

// Interface 101: each slot forwards to the program's own operation. The services of features not
// built yet answer as a program without them would.
class AppServices final : public AppServicesIface {
public:
    // Only bit 0 frees the object, so Release(2) leaves it alive. After Release(1) the pointer
    // must not be used again.
    void Release(std::int32_t flags) override
    {
        if (flags & 1)
            delete this;
    }
    void CommitUndo(void* context) override
    {
        // Nothing is committed while the tool state is 1. The slot returns nothing, so a caller
        // cannot learn that the step was dropped.
        if (CurrentToolState() != 1)
            lc::IgnoreCode(::CommitUndo(context), "an undo step that cannot be kept is dropped");
    }
    lc::ErrCode ErrorAlert(std::int32_t, std::int16_t context, std::int16_t reason,
                           std::int32_t argument) override
    {
        // The first argument is not used, and the answer is kNoErr whatever the alert did.
        ErrorAlertNum(0, context, reason, static_cast<std::int16_t>(argument));
        return lc::kNoErr;
    }
    lc::ErrCode GetErrorMessageText(std::int16_t id, char* text, void*,
                                    std::int16_t searchLibraries) override
    {
        // The id is taken as unsigned, so -2 looks up 65534. The untyped pointer is not passed on,
        // and the true or false answer becomes an error code.
        return ::GetErrorMessageText(static_cast<std::uint16_t>(id), text, nullptr,
                                     searchLibraries != 0)
                   ? lc::kNoErr
                   : kErrCmdFailed;
    }
    std::int32_t GetResString(std::uint16_t group, std::uint32_t id, char* buffer,
                              std::int32_t maxLength) override
    {
        return lc::GetResString(group, id, buffer, maxLength);
    }
    void SetSplashStatus(std::int16_t, const char*) override {}
    void LeaveStoryEditor(void*) override {}
    // Both conditions must hold: tool state 1 hides the layout view even when the story editor is
    // not active.
    bool IsLayoutViewShown() override { return CurrentToolState() != 1 && !IsStoryEditorActive(); }
    lc::ErrCode FormatMeasure(std::int32_t value, char* text, std::int16_t unit) override
    {
        // The slot carries no buffer size, so kMeasureTextMax is passed for it; the caller's
        // `text` must have room for that much.
        return ::FormatMeasure(value, text, lc::kMeasureTextMax, unit);
    }
    lc::ErrCode TokenizeScriptLine(TOKENLIST* list, char** cursor) override
    {
        // The :: is needed: without it the name would find this member, which takes the same
        // arguments, and call itself without end. The same holds for ParseScriptArgs below.
        return ::TokenizeScriptLine(list, cursor);
    }
    lc::ErrCode ParseScriptArgs(TOKENLIST* list, XLCData* target, XCMDRECORD* command) override
    {
        return ::ParseScriptArgs(list, target, command);
    }
    // FIXME(plug-in palettes): idle events, the plug-in palettes menu and the palettes' mode
    // are the Additions' palettes, not built yet.
    void StartIdleEvents() override {}
    void StopIdleEvents() override {}
    void SetPaletteMenuItemText(std::int16_t, const char*) override {}
    void NotifyPalettesOfMode(std::int16_t) override {}
    // These slots answer with fixed values, so a caller must be ready for a null publication from
    // both getters.
    std::uint16_t SetCurrentPub(void*) override { return 0; }
    void* GetCurrentPub() override { return nullptr; }
    void* GetDefaultPub() override { return nullptr; }
    bool IsPluginPaletteEnabled() override { return false; }
};

// The named interfaces Additions offer each other, with the Addition that registered each.
std::map<std::string, std::uint32_t>& Names()
{
    // Made at the first call, so it is ready however early a name is registered, and shared by all
    // managers rather than kept in one.
    static std::map<std::string, std::uint32_t> names;
    return names;
}

// A name as it is kept: at most 63 characters.
std::string KeptName(const char* name)
{
    // strnlen stops at the limit, so a longer name is cut and not refused: of 70 characters the
    // first 63 are kept. Two names that differ only after that are the same name here. `name` must
    // not be null.
    return std::string(name, strnlen(name, kNamedInterfaceMax));
}

// An Addition that goes away takes its names with it: a request must not reach unloaded code.
void DropNamesOf(std::uint32_t addition)
{
    for (auto at = Names().begin(); at != Names().end();)
        at = at->second == addition ? Names().erase(at) : std::next(at);
}

}  // namespace

// Answers null when memory runs out, which GetInterface reports as kErrCmdNoMemory.
AppServicesIface* MakeAppServices() { return new (std::nothrow) AppServices; }

// Apart from the hyper-content manager, each request makes a new object, so two requests for one
// number need two releases. A number that no branch knows gets kErrUnknownInterface and leaves
// *out as it was.
lc::ErrCode ProgInterfaceManager::GetInterface(std::uint32_t id, void** out)
{
    if (!out)
        return kErrUnknownInterface;
    if (id == kIfaceUtility) {
        // The typed pointer is stored in *out, here and below, because ReleaseInterface casts the
        // void pointer back to exactly that interface type; a pointer to another base or to the
        // derived class might not be the same address.
        UtilityIface* utility = MakeUtilityInterface();
        *out = utility;
        return utility ? lc::kNoErr : kErrCmdNoMemory;
    }
    if (id == kIfaceCommandTable) {
        auto* table = new (std::nothrow) CmdTable;
        if (!table) {
            *out = nullptr;
            return kErrCmdNoMemory;
        }
        // The table is of use only once loaded, so one that fails to load is freed here and never
        // reaches the caller.
        if (table->LoadCmdTable() != 0) {
            delete table;
            return kErrCmdFailed;
        }
        *out = static_cast<CmdTableIface*>(table);
        return lc::kNoErr;
    }
    if (id == kIfaceAppServices) {
        AppServicesIface* services = MakeAppServices();
        *out = services;
        return services ? lc::kNoErr : kErrCmdNoMemory;
    }
    if (id == kLCHyperContentInterfaceId) {
        // Shared, not made: everyone asking gets the program's one manager.
        const LCHyperContentManager* manager = LCGetHyperContentManager();
        // No memory is asked for here, so a missing manager is reported as kErrCmdFailed and not
        // as a lack of memory.
        if (!manager)
            return kErrCmdFailed;
        *out = const_cast<LCHyperContentManager*>(manager);
        return lc::kNoErr;
    }
    if (id == kIfaceFrames) {
        ObjectQueryIface* frames = MakeFrameInterface();
        *out = frames;
        return frames ? lc::kNoErr : kErrCmdNoMemory;
    }
    if (id == kIfaceStoryText) {
        StoryTextIface* text = MakeStoryTextInterface();
        *out = text;
        return text ? lc::kNoErr : kErrCmdNoMemory;
    }
    if (id == kIfaceDocSettings) {
        // An error code does not mean there is no object: when the settings exist but are not
        // available, *out is set all the same and the caller still has to release it.
        DocSettingsIface* settings = MakeDocSettingsInterface();
        *out = settings;
        if (!settings)
            return kErrCmdNoMemory;
        return DocSettingsAvailability();   // handed out even when it may not be used now
    }
    if (id == kIfacePlacedImage) {
        PlacedImageIface* images = MakePlacedImageInterface();
        *out = images;
        return images ? lc::kNoErr : kErrCmdNoMemory;
    }
    if (id == kIfaceBrowserChooser) {
        BrowserChooserIface* chooser = MakeBrowserChooserInterface();
        *out = chooser;
        return chooser ? lc::kNoErr : kErrCmdNoMemory;
    }
    // Three numbers share one kind of object, and ReleaseInterface treats them alike, so an object
    // made for one may be released under another.
    if (id == kIfaceCommandQuery || id == kIfaceWinStyle || id == kIfaceWindow) {
        PluginWindowIface* window = MakePluginWindowInterface();
        *out = window;
        return window ? lc::kNoErr : kErrCmdNoMemory;
    }
    if (id == kIfacePostScriptOutput) {
        PostScriptOutputIface* output = MakePostScriptOutputInterface();
        *out = output;
        return output ? lc::kNoErr : kErrCmdNoMemory;
    }
    if (id == kIfaceLayoutRules) {
        LayoutRulesIface* rules = new (std::nothrow) OwnLayoutRules;
        *out = rules;
        return rules ? lc::kNoErr : kErrCmdNoMemory;
    }
    if (id == kIfaceProductInfo) {
        // Starts as null so that *out is defined whatever the maker does. As with the document
        // settings, an error may come with an object that has to be released.
        ProductInfoIface* info = nullptr;
        const lc::ErrCode err = MakeProductInfoInterface(&info);
        *out = info;   // kept even when its texts did not load
        return err;
    }
    if (id == kIfaceWebPrefs) {
        WebPrefsIface* prefs = MakeWebPrefsInterface();
        *out = prefs;
        return prefs ? lc::kNoErr : kErrCmdNoMemory;
    }
    if (id == kIfaceColorData) {
        ColorDataIface* data = MakeColorDataInterface();
        *out = data;
        return data ? lc::kNoErr : kErrCmdNoMemory;
    }
    if (id == kIfaceObjectInfo) {
        ObjectInfoIface* info = MakeObjectInfoInterface();
        *out = info;
        return info ? lc::kNoErr : kErrCmdNoMemory;
    }
    // FIXME(plug-in interfaces): the private data and image access interfaces.
    return kErrUnknownInterface;
}

// `id` must be the number the object was made under. Nothing in a void pointer can confirm it, and
// a wrong number would call through the wrong type.
lc::ErrCode ProgInterfaceManager::ReleaseInterface(std::uint32_t id, void* object)
{
    if (!object)
        return kErrUnknownInterface;
    // Compared by address before the number is looked at, so the shared manager is never freed,
    // whatever `id` says. `object` is not null here, so a missing manager cannot match.
    if (object == LCGetHyperContentManager())
        return lc::kNoErr;   // the shared manager stays
    if (id == kIfaceUtility)
        static_cast<UtilityIface*>(object)->Release(1);
    else if (id == kIfaceCommandTable)
        static_cast<CmdTableIface*>(object)->Release(1);
    else if (id == kIfaceAppServices)
        static_cast<AppServicesIface*>(object)->Release(1);
    else if (id == kIfaceFrames)
        static_cast<ObjectQueryIface*>(object)->Release(1);
    else if (id == kIfaceStoryText)
        static_cast<StoryTextIface*>(object)->Release(1);
    else if (id == kIfaceDocSettings)
        static_cast<DocSettingsIface*>(object)->Release(1);
    else if (id == kIfacePlacedImage)
        static_cast<PlacedImageIface*>(object)->Release(1);
    else if (id == kIfaceBrowserChooser)
        static_cast<BrowserChooserIface*>(object)->Release(1);
    else if (id == kIfacePostScriptOutput)
        static_cast<PostScriptOutputIface*>(object)->Release(1);
    else if (id == kIfaceLayoutRules)
        delete static_cast<LayoutRulesIface*>(object);
    else if (id == kIfaceProductInfo)
        static_cast<ProductInfoIface*>(object)->Release(1);
    else if (id == kIfaceWebPrefs)
        static_cast<WebPrefsIface*>(object)->Release(1);
    else if (id == kIfaceColorData)
        static_cast<ColorDataIface*>(object)->Release(1);
    else if (id == kIfaceObjectInfo)
        static_cast<ObjectInfoIface*>(object)->Release(1);
    else if (id == kIfaceCommandQuery || id == kIfaceWinStyle || id == kIfaceWindow)
        static_cast<PluginWindowIface*>(object)->Release(1);
    else
        return kErrUnknownInterface;
    return lc::kNoErr;
}

lc::ErrCode ProgInterfaceManager::GetAdditionInterface(const char* name, std::uint32_t* value)
{
    // Checked first, because the map lookup builds a string from `name`, which a null pointer does
    // not allow.
    if (!name || !value)
        return kErrUnknownInterface;
    const auto at = Names().find(name);
    // Unlike registering, asking does not cut the name: one registered with 70 characters is found
    // under its first 63, and the full 70 are refused.
    if (at == Names().end() || std::strlen(name) > kNamedInterfaceMax)
        return kErrUnknownInterface;
    // The value starts at 0 and the Addition fills it in. If it answers without an error but
    // leaves 0, that counts as no interface, and *value is written only on success.
    LCNAMEDIFACEPARAM param{name, 0};
    const std::int32_t answer = LCSendAdditionByHandle(at->second, kAddMsgGetInterface, &param);
    if (answer != 0)
        return static_cast<lc::ErrCode>(answer);
    if (param.value == 0)
        return kErrUnknownInterface;
    *value = param.value;
    return lc::kNoErr;
}

lc::ErrCode ProgInterfaceManager::ReleaseAdditionInterface(const char* name, std::uint32_t value)
{
    if (!name || std::strlen(name) > kNamedInterfaceMax)
        return kErrUnknownInterface;
    const auto at = Names().find(name);
    if (at == Names().end())
        return kErrUnknownInterface;
    // The value goes back to the Addition that owns the name, and its answer is returned
    // unchanged. The name stays registered, so the interface can be asked for again.
    LCNAMEDIFACEPARAM param{name, value};
    return static_cast<lc::ErrCode>(
        LCSendAdditionByHandle(at->second, kAddMsgReleaseInterface, &param));
}

lc::ErrCode ProgInterfaceManager::RegisterAdditionInterface(const char* name)
{
    // The owner is the Addition running at this moment, not one named by the caller; outside an
    // Addition's call it is 0 and nothing is registered.
    const std::uint32_t owner = LCRunningAddition();
    if (!name || owner == 0)
        return kErrCmdFailed;
    // Set before the name goes in, so no name is ever kept without the listener that removes it.
    // Setting it again with each registration only repeats the same function.
    LCSetAdditionUnloadListener(&DropNamesOf);
    // emplace does not replace an entry: a name already taken is refused, even to the Addition
    // that holds it, and the first owner stays.
    if (!Names().emplace(KeptName(name), owner).second)
        return lc::kErrRefused;
    return lc::kNoErr;
}

lc::ErrCode ProgInterfaceManager::UnregisterAdditionInterface(const char* name)
{
    if (!name || Names().empty())
        return kErrCmdFailed;
    // Cut the same way as when registering, so an Addition can withdraw a long name with the very
    // text it registered.
    const auto at = Names().find(KeptName(name));
    if (at == Names().end())
        return kErrUnknownInterface;
    // Only the owner may withdraw a name; another Addition, or a call made while none is running,
    // gets kErrCmdFailed and the entry stays.
    if (at->second != LCRunningAddition())
        return kErrCmdFailed;
    Names().erase(at);
    return lc::kNoErr;
}

void ProgInterfaceManager::Release(std::int32_t flags)
{
    // With bit 0 set the manager must have been made with new, and nothing may touch it
    // afterwards. The registered names are not part of it and remain.
    if (flags & 1)
        delete this;
}
