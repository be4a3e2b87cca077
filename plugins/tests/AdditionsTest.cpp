// The Additions and the interfaces they are given: what the loader takes from a folder and
// what it leaves out, the interface manager's ids and named interfaces, and the utility
// interface's memory, value and parameter access.
#include "plugins/InterfaceManager.h"
#include "plugins/LeftOutAdditions.h"
#include "plugins/handlers/AdditionCommands.h"
#include "plugins/interfaces/UtilityInterface.h"

#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/plugmgr/AdditionSet.h"
#include "platform/plugmgr/EventDispatch.h"
#include "platform/plugmgr/HyperContentInterface.h"
#include "platform/plugmgr/XvtMgr.h"
#include "platform/win/Menu.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

LCADDITIONDESC Descriptor(const char* name, std::uint16_t items = 1)
{
    LCADDITIONDESC d{};
    d.magic = kAdditionMagic;
    d.abi = kAdditionAbi;
    d.itemCount = items;
    std::strncpy(d.name, name, sizeof d.name - 1);
    for (std::size_t i = 0; i < kAdditionItemsMax; ++i)
        std::strcpy(d.items[i], "Item");
    return d;
}

bool Refused(const std::vector<std::string>& refused, const std::string& file, const char* why)
{
    for (const std::string& line : refused)
        if (line.find(file) != std::string::npos && line.find(why) != std::string::npos)
            return true;
    return false;
}

class Additions : public ::testing::Test {
protected:
    void SetUp() override
    {
        LCUnloadAdditionSet();
        ASSERT_TRUE(LCXvtMgr_InitManagers(&m_manager));
        m_folder = fs::temp_directory_path() /
                   ("lc_additions_" + std::to_string(::getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override
    {
        LCUnloadAdditionSet();
        fs::remove_all(m_folder);
    }
    void Copy(const std::string& from, const char* name, fs::perms perms) const
    {
        fs::copy_file(from, m_folder / name, fs::copy_options::overwrite_existing);
        fs::permissions(m_folder / name, perms);
    }
    static std::string Sample() { return lc::testpaths::BuildPath("lib/lc65k/additions/LCSample.add"); }

    ProgInterfaceManager m_manager;
    fs::path m_folder;
};

// A descriptor is taken only when it is ours and every text ends inside its field.
TEST(AdditionDescriptor, OnlySoundDescriptorsAreTaken)
{
    struct Case {
        const char* what;
        void (*spoil)(LCADDITIONDESC*);
        bool taken;
    };
    const Case cases[] = {
        {"sound", [](LCADDITIONDESC*) {}, true},
        {"foreign magic", [](LCADDITIONDESC* d) { d->magic = 0x12345678; }, false},
        {"other abi", [](LCADDITIONDESC* d) { d->abi = 2; }, false},
        {"empty name", [](LCADDITIONDESC* d) { d->name[0] = '\0'; }, false},
        {"unterminated name", [](LCADDITIONDESC* d) { std::memset(d->name, 'n', sizeof d->name); }, false},
        {"too many items", [](LCADDITIONDESC* d) { d->itemCount = kAdditionItemsMax + 1; }, false},
        {"count of 0xFFFF", [](LCADDITIONDESC* d) { d->itemCount = 0xFFFF; }, false},
        {"unterminated item",
         [](LCADDITIONDESC* d) { std::memset(d->items[0], 'i', sizeof d->items[0]); }, false},
        {"unterminated item past the count",
         [](LCADDITIONDESC* d) { std::memset(d->items[5], 'i', sizeof d->items[5]); }, true},
    };
    for (const Case& c : cases) {
        LCADDITIONDESC d = Descriptor("Probe");
        c.spoil(&d);
        std::string why;
        EXPECT_EQ(LCCheckAdditionDescriptor(&d, &why), c.taken) << c.what;
        EXPECT_EQ(why.empty(), c.taken) << c.what;
    }
    EXPECT_FALSE(LCCheckAdditionDescriptor(nullptr, nullptr));
}

// From a folder: the sample loads with its menu items; a file others may write, a file that
// is no library, a library without our descriptor and a file of another name are left out,
// and each refusal names its file.
TEST_F(Additions, AFolderYieldsOnlySafeSoundAdditions)
{
    Copy(Sample(), "LCSample.add", fs::perms::owner_read | fs::perms::owner_write);
    Copy(Sample(), "Writable.add", fs::perms::owner_all | fs::perms::others_write);
    Copy(Sample(), "GroupWritable.add", fs::perms::owner_all | fs::perms::group_write);
    // A library of the program without our descriptor.
    Copy(lc::testpaths::Library("libplatform_plugmgr.so"), "Foreign.add", fs::perms::owner_all);
    std::ofstream(m_folder / "Text.add") << "not a library";
    fs::permissions(m_folder / "Text.add", fs::perms::owner_read | fs::perms::owner_write);
    Copy(Sample(), "Other.so", fs::perms::owner_all);
    fs::create_directory(m_folder / "Folder.add");

    std::vector<std::string> refused;
    // A relative folder names no folder the program configures: it is not searched.
    EXPECT_EQ(LCLoadAdditionSet({"relative/additions", m_folder.string()}, &refused), 1u);
    ASSERT_EQ(LCAdditionCount(), 1u);
    const LCAdditionRecord* sample = LCAdditionAt(0);
    EXPECT_EQ(sample->name, "LCSample");
    EXPECT_EQ(sample->path, (m_folder / "LCSample.add").string());
    EXPECT_EQ(sample->items, (std::vector<std::string>{"Sample publication", "Offer the counter"}));
    EXPECT_TRUE(Refused(refused, "Writable.add", "group or others may write"));
    EXPECT_TRUE(Refused(refused, "GroupWritable.add", "group or others may write"));
    EXPECT_TRUE(Refused(refused, "Foreign.add", "not an Addition"));
    EXPECT_TRUE(Refused(refused, "Text.add", "not a library"));
    EXPECT_TRUE(Refused(refused, "Folder.add", "not a regular file"));
    EXPECT_EQ(refused.size(), 5u);
    EXPECT_EQ(LCFindAddition("LCSample"), 0);
    EXPECT_EQ(LCFindAddition("Writable"), -1);
}

// An Addition that ends the program while it loads is named at the next start and left out
// (the others still load) at every start after it, until it is allowed back.
TEST_F(Additions, AnAdditionThatEndedTheProgramWhileLoadingIsLeftOut)
{
    Copy(Sample(), "LCSample.add", fs::perms::owner_read | fs::perms::owner_write);
    Copy(lc::testpaths::BuildPath("lib/lc65k/testadditions/LCDying.add"), "Dying.add",
         fs::perms::owner_read | fs::perms::owner_write);
    const fs::path journal = m_folder / "journal";
    const std::string dying = (m_folder / "Dying.add").string();
    LCSetAdditionJournal(journal.string());

    EXPECT_EXIT(LCLoadAdditionSet({m_folder.string()}, nullptr), ::testing::ExitedWithCode(3), "")
        << "the first start ends while Dying.add loads";
    for (int start = 0; start < 2; ++start) {
        std::vector<std::string> refused;
        EXPECT_EQ(LCLoadAdditionSet({m_folder.string()}, &refused), 1u);
        EXPECT_EQ(LCFindAddition("LCSample"), 0);
        EXPECT_EQ(refused, std::vector<std::string>{dying + ": " + kAdditionLeftOutReason});
        EXPECT_EQ(LCLeftOutAdditions(), std::vector<std::string>{dying});
        EXPECT_FALSE(fs::exists(journal / "additions.loading"));
    }

    ASSERT_EQ(LCAllowLeftOutAddition(dying), lc::kNoErr);
    EXPECT_TRUE(LCLeftOutAdditions().empty());
    EXPECT_EXIT(LCLoadAdditionSet({m_folder.string()}, nullptr), ::testing::ExitedWithCode(3), "")
        << "allowed back, it is loaded again";
    EXPECT_EQ(LCLeftOutAdditions(), std::vector<std::string>{dying});
    LCSetAdditionJournal({});
    EXPECT_TRUE(LCLeftOutAdditions().empty()) << "no journal, nothing kept";
}

// The interface ids the manager does not know answer 7248 and leave the out pointer alone;
// the utility interface is version 768 and goes back through ReleaseInterface.
TEST_F(Additions, InterfaceIdsOutsideTheTableAreRefused)
{
    for (const std::uint32_t id : {99u, 112u, 999u, 1002u, 1999u, 2005u, 0xFFFFFFFFu}) {
        void* object = &m_folder;
        EXPECT_EQ(m_manager.GetInterface(id, &object), kErrUnknownInterface) << id;
        EXPECT_EQ(object, &m_folder) << id;
    }
    EXPECT_EQ(m_manager.ReleaseInterface(kIfaceUtility, nullptr), kErrUnknownInterface);
    void* object = nullptr;
    ASSERT_EQ(m_manager.GetInterface(kIfaceUtility, &object), lc::kNoErr);
    EXPECT_EQ(static_cast<UtilityIface*>(object)->GetInterfaceVersion(), 0x0300);
    EXPECT_EQ(m_manager.ReleaseInterface(kIfaceUtility, object), lc::kNoErr);
}

// Interface 107 is the program's one hyper-content manager: the same table to every asker,
// left alone when given back, and 7212 (out untouched) while the program has none.
TEST_F(Additions, TheHyperContentManagerIsSharedNotMade)
{
    const LCHyperContentManager* was = LCGetHyperContentManager();
    LCSetHyperContentManager(nullptr);
    void* object = &m_folder;
    EXPECT_EQ(m_manager.GetInterface(kLCHyperContentInterfaceId, &object), 7212);
    EXPECT_EQ(object, &m_folder);

    static const LCHyperContentManager manager{};
    LCSetHyperContentManager(&manager);
    void* first = nullptr;
    void* second = nullptr;
    ASSERT_EQ(m_manager.GetInterface(kLCHyperContentInterfaceId, &first), lc::kNoErr);
    ASSERT_EQ(m_manager.GetInterface(kLCHyperContentInterfaceId, &second), lc::kNoErr);
    EXPECT_EQ(first, &manager);
    EXPECT_EQ(second, first);
    EXPECT_EQ(m_manager.ReleaseInterface(kLCHyperContentInterfaceId, first), lc::kNoErr);
    EXPECT_EQ(m_manager.ReleaseInterface(kLCHyperContentInterfaceId, second), lc::kNoErr);
    EXPECT_EQ(LCGetHyperContentManager(), &manager) << "still the program's";
    LCSetHyperContentManager(was);
}

// Named interfaces: kept under 63 characters, one owner a name, removed only by their owner,
// asked of the owner by message 9, and gone with their Addition.
struct Offer {
    static inline std::string name;
    static inline std::uint32_t value = 0;
    static inline ProgInterfaceManager* manager = nullptr;
    static std::int32_t Message(std::int32_t message, void* param, CIInterfaceManager*)
    {
        if (message == kAddMsgRun)
            return *static_cast<std::int16_t*>(param) == 0
                       ? manager->RegisterAdditionInterface(name.c_str())
                       : manager->UnregisterAdditionInterface(name.c_str());
        if (message == kAddMsgGetInterface)
            static_cast<LCNAMEDIFACEPARAM*>(param)->value = value;
        return 0;
    }
};

TEST_F(Additions, NamedInterfacesBelongToTheAdditionThatOffersThem)
{
    Offer::manager = &m_manager;
    Offer::name = std::string(70, 'q');
    std::uint32_t value = 0;
    EXPECT_EQ(m_manager.GetAdditionInterface(Offer::name.c_str(), &value), kErrUnknownInterface);
    EXPECT_EQ(m_manager.ReleaseAdditionInterface(Offer::name.c_str(), 1), kErrUnknownInterface);
    // Outside any Addition there is no owner.
    EXPECT_EQ(m_manager.RegisterAdditionInterface("x"), 7212);

    const std::uint32_t owner = LCAddAdditionInProcess(Descriptor("Owner"), &Offer::Message);
    const std::uint32_t other = LCAddAdditionInProcess(Descriptor("Other"), &Offer::Message);
    ASSERT_NE(owner, 0u);
    ASSERT_NE(other, 0u);
    std::int16_t reg = 0, unreg = 1;
    EXPECT_EQ(LCSendAdditionByHandle(owner, kAddMsgRun, &reg), 0);
    EXPECT_EQ(static_cast<lc::ErrCode>(LCSendAdditionByHandle(owner, kAddMsgRun, &reg)), lc::kErrRefused);   // registered already
    EXPECT_EQ(static_cast<lc::ErrCode>(LCSendAdditionByHandle(other, kAddMsgRun, &reg)), lc::kErrRefused);   // the first owner stays

    const std::string kept(63, 'q');
    Offer::value = 42;
    EXPECT_EQ(m_manager.GetAdditionInterface(Offer::name.c_str(), &value), kErrUnknownInterface);
    EXPECT_EQ(m_manager.GetAdditionInterface(kept.c_str(), &value), lc::kNoErr);
    EXPECT_EQ(value, 42u);
    Offer::value = 0;   // an owner that gives no value
    EXPECT_EQ(m_manager.GetAdditionInterface(kept.c_str(), &value), kErrUnknownInterface);

    Offer::name = kept;
    EXPECT_EQ(LCSendAdditionByHandle(other, kAddMsgRun, &unreg), 7212);   // not the owner's
    Offer::value = 7;
    EXPECT_EQ(m_manager.GetAdditionInterface(kept.c_str(), &value), lc::kNoErr);

    // Unloading the owner drops its name: nothing calls into it afterwards.
    LCUnloadAdditionSet();
    EXPECT_EQ(m_manager.GetAdditionInterface(kept.c_str(), &value), kErrUnknownInterface);
    EXPECT_EQ(m_manager.ReleaseAdditionInterface(kept.c_str(), 7), kErrUnknownInterface);
}

// The utility interface frees and grows only its own blocks, refuses parameter types outside
// 0..5, and keeps the Addition value of the Addition it was made for.
struct ValueKeeper {
    static inline std::uint32_t seen = 0;
    static std::int32_t Message(std::int32_t, void*, CIInterfaceManager* manager)
    {
        void* object = nullptr;
        if (manager->GetInterface(kIfaceUtility, &object) != lc::kNoErr)
            return 1;
        auto* utility = static_cast<UtilityIface*>(object);
        seen = utility->GetAdditionValue();
        const lc::ErrCode err = utility->SetAdditionValue(seen + 5);
        lc::IgnoreCode(manager->ReleaseInterface(kIfaceUtility, object), "made here");
        return err;
    }
};

TEST_F(Additions, TheUtilityInterfaceGuardsItsMemoryAndKeepsTheAdditionValue)
{
    UtilityIface* utility = MakeUtilityInterface();
    ASSERT_NE(utility, nullptr);
    EXPECT_EQ(utility->AllocMemory(0), nullptr);
    auto* block = static_cast<unsigned char*>(utility->AllocMemory(8));
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(IsUtilityBlock(block));
    block[0] = 9;
    int notOurs = 0;
    utility->FreeMemory(&notOurs);   // refused: never handed out
    EXPECT_EQ(utility->ReallocMemory(&notOurs, 16), nullptr);
    auto* grown = static_cast<unsigned char*>(utility->ReallocMemory(block, 64));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(grown[0], 9);
    for (int i = 8; i < 64; ++i)
        ASSERT_EQ(grown[i], 0) << i;
    utility->FreeMemory(grown);
    EXPECT_FALSE(IsUtilityBlock(grown));
    utility->FreeMemory(nullptr);

    XLCData params;
    const std::int16_t pages = 4;
    ASSERT_EQ(params.PutNextParm(kXShort, &pages, 0), lc::kNoErr);
    std::int32_t out = -1;
    for (const std::int16_t type : {std::int16_t{-1}, std::int16_t{6}}) {
        EXPECT_EQ(utility->GetParmValue(&params, 0, type, &out), 7209) << type;
        EXPECT_EQ(out, -1);
    }
    EXPECT_EQ(utility->GetParmValue(nullptr, 0, 2, &out), 7209);
    EXPECT_EQ(utility->GetParmValue(&params, 0, 2, &out), lc::kNoErr);
    EXPECT_EQ(out, 4);

    // Made outside any Addition: no value to keep.
    EXPECT_EQ(utility->SetAdditionValue(3), lc::kErrRefused);
    EXPECT_EQ(utility->GetAdditionValue(), 0u);
    utility->Release(1);

    const std::uint32_t keeper = LCAddAdditionInProcess(Descriptor("Keeper"), &ValueKeeper::Message);
    EXPECT_EQ(LCSendAdditionByHandle(keeper, kAddMsgRun, nullptr), 0);
    EXPECT_EQ(LCSendAdditionByHandle(keeper, kAddMsgRun, nullptr), 0);
    EXPECT_EQ(ValueKeeper::seen, 5u);   // a later interface object sees the value kept
    std::uint32_t value = 0;
    EXPECT_TRUE(LCGetAdditionValue(keeper, &value));
    EXPECT_EQ(value, 10u);
}

// Each value of a parameter block in place through the utility interface, and the zero
// point only with a publication open.
TEST_F(Additions, TheUtilityInterfaceReadsEveryParameterInPlace)
{
    UtilityIface* utility = MakeUtilityInterface();
    ASSERT_NE(utility, nullptr);
    XLCData params;
    const std::int16_t shortValue = -3;
    const std::int32_t longValue = 123456789;
    ASSERT_EQ(params.PutNextParm(kXShort, &shortValue, 0), lc::kNoErr);
    ASSERT_EQ(params.PutNextParm(kXLong, &longValue, 0), lc::kNoErr);
    ASSERT_EQ(params.PutNextParm(kXString, "text", 0), lc::kNoErr);
    std::int16_t s = 0;
    std::int32_t l = 0;
    std::memcpy(&s, utility->GetParmAddress(&params, 0), sizeof s);
    std::memcpy(&l, utility->GetParmAddress(&params, 1), sizeof l);
    EXPECT_EQ(s, -3);
    EXPECT_EQ(l, 123456789);
    EXPECT_STREQ(static_cast<const char*>(utility->GetParmAddress(&params, 2)), "text");
    EXPECT_EQ(utility->GetParmAddress(&params, 3), nullptr);
    EXPECT_EQ(utility->GetParmAddress(&params, -1), nullptr);
    EXPECT_EQ(utility->GetParmAddress(nullptr, 0), nullptr);

    LCLONGPOINT zero{5, 5};
    EXPECT_EQ(utility->GetZeroPoint(&zero), 7215) << "no publication open";
    EXPECT_EQ(zero.x, 5);
    utility->Release(1);
}

// An Addition hears the events it registered for through the utility interface, once each
// however often it registered, until it unregisters or is unloaded.
struct EventProbe {
    static inline std::vector<std::int32_t> heard;
    static inline std::vector<lc::ErrCode> codes;
    static std::int32_t Message(std::int32_t message, void* param, CIInterfaceManager* manager)
    {
        if (message == kAddMsgEvent) {
            heard.push_back(static_cast<LCADDITIONEVENT*>(param)->event);
            return 0;
        }
        void* object = nullptr;
        if (manager->GetInterface(kIfaceUtility, &object) != lc::kNoErr)
            return 1;
        auto* utility = static_cast<UtilityIface*>(object);
        const std::int16_t step = *static_cast<std::int16_t*>(param);
        if (step == 0) {
            codes.push_back(utility->RegisterEvent(127));
            codes.push_back(utility->RegisterEvent(127));
            codes.push_back(utility->RegisterEvent(40));
        } else {
            codes.push_back(utility->UnregisterEvent(40));
            codes.push_back(utility->UnregisterEvent(40));
        }
        lc::IgnoreCode(manager->ReleaseInterface(kIfaceUtility, object), "made here");
        return 0;
    }
};

TEST_F(Additions, AnAdditionHearsTheEventsItRegisteredFor)
{
    EventProbe::heard.clear();
    EventProbe::codes.clear();
    UtilityIface* outside = MakeUtilityInterface();
    ASSERT_NE(outside, nullptr);
    EXPECT_EQ(outside->RegisterEvent(127), lc::kErrRefused) << "made outside any Addition";
    outside->Release(1);

    const std::uint32_t probe = LCAddAdditionInProcess(Descriptor("Events"), &EventProbe::Message);
    std::int16_t step = 0;
    ASSERT_EQ(LCSendAdditionByHandle(probe, kAddMsgRun, &step), 0);
    for (const std::int32_t event : {127, 40, 41})
        EXPECT_EQ(LCSetupAndDispatchEvent(event, nullptr), 0);
    EXPECT_EQ(EventProbe::heard, (std::vector<std::int32_t>{127, 40}));

    step = 1;
    ASSERT_EQ(LCSendAdditionByHandle(probe, kAddMsgRun, &step), 0);
    EXPECT_EQ(EventProbe::codes,
              (std::vector<lc::ErrCode>{lc::kNoErr, lc::kNoErr, lc::kNoErr, lc::kNoErr, lc::kErrRefused}));
    EventProbe::heard.clear();
    lc::IgnoreCode(LCSetupAndDispatchEvent(40, nullptr), "nobody listens");
    lc::IgnoreCode(LCSetupAndDispatchEvent(127, nullptr), "the probe listens");
    EXPECT_EQ(EventProbe::heard, std::vector<std::int32_t>{127});

    LCUnloadAdditionSet();
    EventProbe::heard.clear();
    lc::IgnoreCode(LCSetupAndDispatchEvent(127, nullptr), "nobody listens any more");
    EXPECT_TRUE(EventProbe::heard.empty());
}

// The Plug-ins pop-up (after 1806 on the Utilities menu) lists every Addition's items in load
// order from 15361, and each id runs its own Addition's item.
struct ItemProbe {
    static inline std::vector<std::string> runs;
    static std::int32_t First(std::int32_t, void* param, CIInterfaceManager*)
    {
        runs.push_back("first " + std::to_string(*static_cast<std::int16_t*>(param)));
        return 0;
    }
    static std::int32_t Second(std::int32_t, void* param, CIInterfaceManager*)
    {
        runs.push_back("second " + std::to_string(*static_cast<std::int16_t*>(param)));
        return 0;
    }
};

TEST_F(Additions, ThePlugInsMenuListsAndRunsEveryItem)
{
    LCADDITIONDESC first = Descriptor("First", 2);
    std::strcpy(first.items[0], "One");
    std::strcpy(first.items[1], "Two");
    LCADDITIONDESC second = Descriptor("Second", 1);
    std::strcpy(second.items[0], "Three");
    ASSERT_NE(LCAddAdditionInProcess(first, &ItemProbe::First), 0u);
    ASSERT_NE(LCAddAdditionInProcess(second, &ItemProbe::Second), 0u);
    EXPECT_EQ(LCAddAdditionInProcess(second, &ItemProbe::Second), 0u);   // a name taken

    const HMENU bar = CreateMenu();
    const HMENU utilities = CreatePopupMenu();
    const HMENU plugins = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuA(utilities, MF_STRING, 1806, "Apply"));
    ASSERT_TRUE(AppendMenuA(utilities, MF_POPUP, static_cast<UINT_PTR>(plugins), "Plug-ins"));
    ASSERT_TRUE(AppendMenuA(bar, MF_POPUP, static_cast<UINT_PTR>(utilities), "Utilities"));
    FillAdditionsMenu(bar);
    ASSERT_EQ(GetMenuItemCount(plugins), 3);
    const char* texts[] = {"One", "Two", "Three"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(GetMenuItemID(plugins, i), static_cast<UINT>(kAdditionsMenuFirst + i));
        char text[32] = {};
        GetMenuStringA(plugins, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        EXPECT_STREQ(text, texts[i]);
    }
    DestroyMenu(bar);

    ItemProbe::runs.clear();
    for (std::int16_t index = 0; index < 3; ++index)
        EXPECT_EQ(RunAdditionMenuItem(index), 0);
    EXPECT_EQ(RunAdditionMenuItem(3), kErrAdditionUnknown);
    EXPECT_EQ(RunAdditionMenuItem(-1), kErrAdditionUnknown);
    EXPECT_EQ(ItemProbe::runs, (std::vector<std::string>{"first 0", "first 1", "second 0"}));
    EXPECT_EQ(InvokeAdditionByName("Second"), 0);
    EXPECT_EQ(InvokeAdditionByName("Nobody"), 1);
}

// Every fill of the Plug-ins pop-up lists the Additions loaded now, each item once, and the
// left-out item once at the end: a reload that loads fewer Additions leaves none of the old.
TEST_F(Additions, EachFillOfThePlugInsMenuListsEveryItemOnce)
{
    lc::testres::ScopedResourceModule resources;
    ASSERT_EQ(resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
    LCSetAdditionJournal(m_folder.string());
    std::ofstream(m_folder / "additions.leftout") << "/nowhere/A.add\n";
    ASSERT_EQ(LCLeftOutAdditions().size(), 1u);

    const HMENU bar = CreateMenu();
    const HMENU utilities = CreatePopupMenu();
    const HMENU plugins = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuA(utilities, MF_STRING, 1806, "Apply"));
    ASSERT_TRUE(AppendMenuA(utilities, MF_POPUP, static_cast<UINT_PTR>(plugins), "Plug-ins"));
    ASSERT_TRUE(AppendMenuA(bar, MF_POPUP, static_cast<UINT_PTR>(utilities), "Utilities"));
    const auto ids = [plugins] {
        std::vector<UINT> out;
        for (int i = 0; i < GetMenuItemCount(plugins); ++i)
            out.push_back(GetMenuItemID(plugins, i));
        return out;
    };
    const UINT leftOut = kLeftOutAdditionsItem;

    ASSERT_NE(LCAddAdditionInProcess(Descriptor("First", 2), &ItemProbe::First), 0u);
    ASSERT_NE(LCAddAdditionInProcess(Descriptor("Second", 1), &ItemProbe::Second), 0u);
    for (int fill = 0; fill < 4; ++fill) {
        FillAdditionsMenu(bar);
        EXPECT_EQ(ids(), (std::vector<UINT>{15361, 15362, 15363, 0, leftOut})) << "fill " << fill;
    }

    // The reload: the old set goes, a smaller one comes.
    LCUnloadAdditionSet();
    ASSERT_NE(LCAddAdditionInProcess(Descriptor("Second", 1), &ItemProbe::Second), 0u);
    FillAdditionsMenu(bar);
    EXPECT_EQ(ids(), (std::vector<UINT>{15361, 0, leftOut}));

    // Nothing left out and nothing loaded: an empty pop-up.
    ASSERT_EQ(LCAllowLeftOutAddition(""), lc::kNoErr);
    LCUnloadAdditionSet();
    FillAdditionsMenu(bar);
    EXPECT_EQ(ids(), std::vector<UINT>{});
    DestroyMenu(bar);
    LCSetAdditionJournal({});
}

}  // namespace
