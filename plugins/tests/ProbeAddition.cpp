// LCProbe.add, an Addition of the tests: its item goes through the program interfaces a
// plug-in asks for by number and answers 0 only when each behaves as promised: the print
// settings interface (102) passes its availability test (its code is the answer otherwise) and
// serves no slot yet (7206), so do the placed image interface (2001), the browser chooser
// (108) and the plug-in window objects (103, 1000, 1001); the PostScript output (104) refuses
// writes outside a job's sections, the layout rules (105) are made, the product texts (106)
// load with their version, the online preferences (109) read and write back, the colour data
// (111) answers that there is no colour engine, the object walk (2002) of the new page ends at
// once; and private data stored through the command table for the publication reads back.
#include "plugins/interfaces/ObjectInfoInterface.h"
#include "plugins/interfaces/OpaqueInterfaces.h"
#include "plugins/interfaces/ProgramInterfaces.h"

#include "platform/plugmgr/AdditionSet.h"
#include "platform/plugmgr/ParamBlock.h"
#include "platform/plugmgr/PlugInterfaces.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr lc::ErrCode kUnserved = 7206;
constexpr lc::ErrCode kWrong = 7212;
constexpr char kText[] = "probe data";

lc::ErrCode Opaque(CIInterfaceManager* manager)
{
    void* object = nullptr;
    const lc::ErrCode available = manager->GetInterface(kIfaceDocSettings, &object);
    if (!object)
        return kWrong;
    const lc::ErrCode settingsSlot = static_cast<DocSettingsIface*>(object)->Call(1, nullptr);
    lc::IgnoreCode(manager->ReleaseInterface(kIfaceDocSettings, object), "made here");
    if (available != lc::kNoErr)
        return available;
    if (settingsSlot != kUnserved)
        return kWrong;
    object = nullptr;
    if (manager->GetInterface(kIfacePlacedImage, &object) != lc::kNoErr || !object)
        return kWrong;
    const lc::ErrCode imageSlot = static_cast<PlacedImageIface*>(object)->Call(1, nullptr);
    lc::IgnoreCode(manager->ReleaseInterface(kIfacePlacedImage, object), "made here");
    return imageSlot == kUnserved ? lc::kNoErr : kWrong;
}

// Asks for interface `id`, runs `check` on it and gives it back: the first code that is not 0.
template <class Iface, class Check>
lc::ErrCode With(CIInterfaceManager* manager, std::uint32_t id, Check check)
{
    void* object = nullptr;
    if (lc::ErrCode err = manager->GetInterface(id, &object); err != lc::kNoErr || !object)
        return err != lc::kNoErr ? err : kWrong;
    const lc::ErrCode err = check(static_cast<Iface*>(object));
    lc::IgnoreCode(manager->ReleaseInterface(id, object), "made here");
    return err;
}

lc::ErrCode Small(CIInterfaceManager* manager)
{
    const char comment[] = "% probe\n";
    lc::ErrCode err = With<PostScriptOutputIface>(manager, kIfacePostScriptOutput, [&](auto* ps) {
        const bool outside = ps->WriteComments(comment, 8) == kErrPsOutsideSections &&
                             ps->Write(comment, 8) == kErrPsOutsideWrites;
        return outside ? lc::kNoErr : kWrong;
    });
    if (err == lc::kNoErr)
        err = With<void>(manager, kIfaceLayoutRules, [](void*) { return lc::kNoErr; });
    if (err == lc::kNoErr)
        err = With<ProductInfoIface>(manager, kIfaceProductInfo, [](auto* info) {
            std::int32_t major = 0, minor = 0;
            info->GetVersion(&major, &minor);
            const char* first = info->FirstText();
            const char* third = info->ThirdText();
            const bool good = first && third && *first && std::strstr(third, "&&") && major == 6 &&
                              minor == 52;
            return good ? lc::kNoErr : kWrong;
        });
    if (err == lc::kNoErr)
        err = With<BrowserChooserIface>(manager, kIfaceBrowserChooser, [](auto* chooser) {
            return chooser->Call(1, nullptr) == kUnserved ? lc::kNoErr : kWrong;
        });
    for (const std::uint32_t id : {kIfaceCommandQuery, kIfaceWinStyle, kIfaceWindow})
        if (err == lc::kNoErr)
            err = With<PluginWindowIface>(manager, id, [](auto* window) {
                return window->Call(2, nullptr) == kUnserved ? lc::kNoErr : kWrong;
            });
    if (err == lc::kNoErr)
        err = With<WebPrefsIface>(manager, kIfaceWebPrefs, [](auto* prefs) {
            WebPrefsRecord record;
            const bool good = prefs->Get(&record) == 1 && record.proxyPort != 0 &&
                              prefs->Set(&record) == 1;
            return good ? lc::kNoErr : kWrong;
        });
    if (err == lc::kNoErr)
        err = With<ColorDataIface>(manager, kIfaceColorData, [](auto* colors) {
            std::uint32_t block = 1;
            std::int16_t a = 0, b = 0;
            const lc::ErrCode got = colors->GetColorData(&block, &a, &b);
            return got == kErrNoColorEngine && block == 0 ? lc::kNoErr : kWrong;
        });
    if (err == lc::kNoErr)
        err = With<ObjectInfoIface>(manager, kIfaceObjectInfo, [](auto* info) {
            SEGREF ref{};
            const bool good = info->FirstObject(0, &ref, -1, nullptr) == kErrWalkOver &&
                              info->FreeLinkData() == kWrong && info->IsValidRef(&kClearedSegRef) == 0 &&
                              info->EndObjectWalk() == lc::kNoErr;
            return good ? lc::kNoErr : kWrong;
        });
    return err;
}

// The publication's own data (kind 24) under creator "PRBE", stored and read back as text.
lc::ErrCode PrivateData(CIInterfaceManager* manager)
{
    void* object = nullptr;
    if (manager->GetInterface(kIfaceCommandTable, &object) != lc::kNoErr)
        return kWrong;
    auto* table = static_cast<CmdTableIface*>(object);
    const std::int16_t kind = 24;
    const std::int16_t one = 1;
    const std::int32_t none = 0;
    XLCData store;
    lc::ErrCode err = lc::kNoErr;
    for (const char* code : {"PRBE", "NOTE"})
        if (err == lc::kNoErr)
            err = store.PutNextParm(kXString, code, 0);
    if (err == lc::kNoErr)
        err = store.PutNextParm(kXShort, &kind, 0);
    if (err == lc::kNoErr)
        err = store.PutNextParm(kXLong, &none, 0);
    if (err == lc::kNoErr)
        err = store.PutNextParm(kXShort, &one, 0);
    if (err == lc::kNoErr)
        err = store.PutNextParm(kXLong, &none, 0);
    if (err == lc::kNoErr)
        err = store.PutNextParm(kXShort, &one, 0);
    if (err == lc::kNoErr)
        err = store.PutNextParm(kXString, kText, 0);
    if (err == lc::kNoErr)
        err = table->RunById(1626, &store, nullptr);
    XLCData read;
    XLCData reply;
    if (err == lc::kNoErr)
        for (const char* code : {"PRBE", "NOTE"})
            if (err == lc::kNoErr)
                err = read.PutNextParm(kXString, code, 0);
    if (err == lc::kNoErr)
        err = read.PutNextParm(kXShort, &kind, 0);
    if (err == lc::kNoErr)
        err = read.PutNextParm(kXLong, &none, 0);
    if (err == lc::kNoErr)
        err = table->RunById(3531, &read, &reply);
    lc::IgnoreCode(manager->ReleaseInterface(kIfaceCommandTable, object), "made here");
    if (err != lc::kNoErr)
        return err;
    const char* text = reply.StringAt(1);
    return text && std::strcmp(text, kText) == 0 ? lc::kNoErr : kWrong;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) extern const LCADDITIONDESC LCAdditionDescriptor;
const LCADDITIONDESC LCAdditionDescriptor = {kAdditionMagic, kAdditionAbi, 1, "LCProbe",
                                             {"Probe the interfaces"}};

__attribute__((visibility("default"))) std::int32_t LCAdditionMessage(
    std::int32_t message, void*, CIInterfaceManager* manager)
{
    if (!manager)
        return kWrong;
    if (message != kAddMsgRun)
        return 0;
    if (lc::ErrCode err = Opaque(manager); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = Small(manager); err != lc::kNoErr)
        return err;
    return PrivateData(manager);
}

}  // extern "C"
