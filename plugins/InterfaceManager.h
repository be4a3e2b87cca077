// The program's interface manager, handed to the plug-in manager at start-up: program
// interfaces made by number for the plug-in library, its script runner and the Additions, and
// given back again. Interface 0 is the utility interface, 100 the command table (loaded from
// the resource library each time it is asked for), 101 the application services, 107 the
// program's one hyper-content manager (shared: never made nor freed here), 110 the frames,
// 2004 the story text, 104 the PostScript output, 105 the layout rules, 106 the product texts,
// 109 the online preferences, 111 the colour data and 2002 the object information; 102, 103,
// 108, 1000, 1001 and 2001 are handed out with every slot answering 7206; the others are not
// built yet (7248). Named interfaces are offered by the running Addition and asked of it by
// messages 9 and 10; an Addition that is unloaded takes its names with it.
//
//   void* object = nullptr;
//   if (manager.GetInterface(kIfaceCommandTable, &object) == lc::kNoErr) {
//       auto* table = static_cast<CmdTableIface*>(object);
//       ...
//       lc::IgnoreCode(manager.ReleaseInterface(kIfaceCommandTable, object), "made here");
//   }
#pragma once

#include "platform/plugmgr/PlugInterfaces.h"

#include <cstddef>

// The significant characters of a named interface.
inline constexpr std::size_t kNamedInterfaceMax = 63;

class ProgInterfaceManager final : public CIInterfaceManager {
public:
    lc::ErrCode GetAdditionInterface(const char* name, std::uint32_t* value) override;
    lc::ErrCode GetInterface(std::uint32_t id, void** out) override;
    lc::ErrCode ReleaseAdditionInterface(const char* name, std::uint32_t value) override;
    lc::ErrCode ReleaseInterface(std::uint32_t id, void* object) override;
    lc::ErrCode RegisterAdditionInterface(const char* name) override;
    lc::ErrCode UnregisterAdditionInterface(const char* name) override;
    void Release(std::int32_t flags) override;
};

// The application services (interface 101).
[[nodiscard]] AppServicesIface* MakeAppServices();
