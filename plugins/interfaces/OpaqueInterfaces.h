// Interfaces 102 (the current publication's print settings), 108 (the browser and
// download-folder chooser) and 2001 (placed images) that the program hands out without serving
// their work: every slot answers 7206. So do the plug-in window objects of the plug-in manager
// (103 the command query, 1000 the window style, 1001 the window) until it has windows. Interface 102 is made
// with its availability test, which the interface manager answers for it.
//
//   void* object = nullptr;
//   const lc::ErrCode err = manager.GetInterface(kIfaceDocSettings, &object);   // 7231, 7215 or 0
//   ... the object is handed out even when err is not 0; give it back either way ...
#pragma once

#include "platform/base/ErrCode.h"

#include <cstdint>

inline constexpr std::uint32_t kIfaceDocSettings = 102;
inline constexpr std::uint32_t kIfaceCommandQuery = 103;
inline constexpr std::uint32_t kIfaceBrowserChooser = 108;
inline constexpr std::uint32_t kIfaceWinStyle = 1000;
inline constexpr std::uint32_t kIfaceWindow = 1001;
inline constexpr std::uint32_t kIfacePlacedImage = 2001;

// The plug-ins' slot order, Release in place of the destructor; Call stands for the slots
// that follow it.
class DocSettingsIface {
public:
    virtual void Release(std::int32_t flags) = 0;
    virtual lc::ErrCode Call(std::int32_t slot, void* arguments) = 0;

protected:
    ~DocSettingsIface() = default;
};

class BrowserChooserIface {
public:
    virtual void Release(std::int32_t flags) = 0;
    virtual lc::ErrCode Call(std::int32_t slot, void* arguments) = 0;

protected:
    ~BrowserChooserIface() = default;
};

class PluginWindowIface {
public:
    virtual void Release(std::int32_t flags) = 0;
    virtual lc::ErrCode Call(std::int32_t slot, void* arguments) = 0;

protected:
    ~PluginWindowIface() = default;
};

class PlacedImageIface {
public:
    virtual void Release(std::int32_t flags) = 0;
    virtual lc::ErrCode Call(std::int32_t slot, void* arguments) = 0;

protected:
    ~PlacedImageIface() = default;
};

// A new interface (null when memory is short); Release(1) destroys it.
[[nodiscard]] DocSettingsIface* MakeDocSettingsInterface();
[[nodiscard]] BrowserChooserIface* MakeBrowserChooserInterface();
[[nodiscard]] PlacedImageIface* MakePlacedImageInterface();
// Any of 103, 1000 and 1001.
[[nodiscard]] PluginWindowIface* MakePluginWindowInterface();
// Whether interface 102 may be used now: 7231 while the story editor is active, 7215 while no
// publication is open (the File menu's Print command is not available), else 0.
[[nodiscard]] lc::ErrCode DocSettingsAvailability();
