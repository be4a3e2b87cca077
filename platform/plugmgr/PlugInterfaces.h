// The records and call tables that join the plug-in manager to the program: the command-table
// entry and run context, the token list of a script line, the command manager's record, and
// the program interfaces the manager asks for by number (the command table, 100, and the
// application services, 101). The program implements the interfaces; the manager and the
// Additions call them by slot, so each abstract class keeps its slot order, with Release in
// place of a destructor.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/plugmgr/ParamBlock.h"

#include <cstddef>
#include <cstdint>

// One command-table entry, 62 bytes, as the resource stores it (little-endian).
#pragma pack(push, 1)
struct CMDROW {
    std::int16_t nextById;     // 0: next entry of the same id-hash chain, -1 = end
    std::int16_t nextByName;   // 2: next entry of the same name-hash chain, -1 = end
    std::int16_t id;           // 4
    char name[47];             // 6: zero-terminated
    std::uint8_t kind;         // 53: kKindCommand, kKindQuery
    std::uint8_t spare[4];     // 54
    std::uint32_t handler;     // 58: the entry's row index once the table is built
};
#pragma pack(pop)
static_assert(sizeof(CMDROW) == 62);
static_assert(offsetof(CMDROW, id) == 4 && offsetof(CMDROW, name) == 6);
static_assert(offsetof(CMDROW, kind) == 53 && offsetof(CMDROW, handler) == 58);

// The kind byte of an entry.
inline constexpr std::uint8_t kKindCommand = 1;
inline constexpr std::uint8_t kKindQuery = 2;

// The run context of a command: a copy of its entry, its parameter block and, for a query,
// the reply block (either may be null).
struct CMDCONTEXT {
    CMDROW row;
    XLCData* params;
    XLCData* reply;
};

// What plug-in events 127 (before a command) and 128 (after it) carry.
struct CMDEVENTREC {
    std::int16_t id;
    std::int32_t result;   // event 128 only
    XLCData* params;
};
inline constexpr std::int32_t kEventBeforeCommand = 127;
inline constexpr std::int32_t kEventAfterCommand = 128;

// One token of a script line: its kind (the tokenizer state it was collected in), its first
// character and the character that ended it.
struct SCRIPTTOKEN {
    std::int16_t kind;
    char* start;
    char* end;
};
inline constexpr int kMaxScriptTokens = 162;

// The token list of one script line. The manager passes its character classes (256 bytes) and
// its transition table (10 entries a state) with every call.
struct TOKENLIST {
    std::int16_t count;          // tokens after tokenizing; while converting, the last read
    const std::uint8_t* classes;
    const std::int16_t* transitions;
    XLCData* target;             // the block being built by the argument converters
    SCRIPTTOKEN tokens[kMaxScriptTokens];
};

// Token kinds the converters read.
inline constexpr std::int16_t kTokEmpty = 2;
inline constexpr std::int16_t kTokWord = 3;
inline constexpr std::int16_t kTokNumber = 4;
inline constexpr std::int16_t kTokSign = 5;
inline constexpr std::int16_t kTokString = 7;
inline constexpr std::int16_t kTokListEnd = 8;   // also the kind of the command word, token 0
inline constexpr std::int16_t kTokError = 9;
inline constexpr std::int16_t kTokLineEnd = 10;

// What the command manager's lookup by name fills: the entry's id, row and kind, and its
// parameter letters from byte 28.
#pragma pack(push, 1)
struct XCMDRECORD {
    std::int16_t id;
    std::int16_t row;
    std::uint8_t kind;
    std::uint8_t spare[23];
    char letters[64];
};
#pragma pack(pop)
static_assert(offsetof(XCMDRECORD, letters) == 28);

// Interface 100: the command table.
class CmdTableIface {
public:
    virtual void Release(std::int32_t flags) = 0;
    virtual lc::ErrCode AddCommand(const CMDROW* row) = 0;
    virtual lc::ErrCode Reserved2(std::int32_t) = 0;
    virtual lc::ErrCode Reserved3() = 0;
    virtual lc::ErrCode Reserved4(std::int32_t) = 0;
    virtual lc::ErrCode Reserved5(std::int32_t) = 0;
    virtual lc::ErrCode Reserved6() = 0;
    virtual std::int16_t FindById(std::int16_t id, CMDROW* out) = 0;
    virtual std::int16_t FindByName(const char* name, CMDROW* out) = 0;
    virtual std::int16_t FindNextByName(std::int16_t after, const char* name, std::int16_t mask,
                                        CMDROW* out) = 0;
    virtual std::int16_t NextEntry(std::int16_t index, std::uint8_t* bucket, std::int32_t byName,
                                   CMDROW* out) = 0;
    virtual lc::ErrCode CopyEntry(std::int16_t index, CMDROW* out) = 0;
    virtual lc::ErrCode RunCmd(CMDCONTEXT* context) = 0;
    virtual lc::ErrCode RunById(std::int16_t id, XLCData* params, XLCData* reply) = 0;
    virtual std::int16_t GetCount() = 0;

protected:
    ~CmdTableIface() = default;
};

// Interface 101: the application services (the script-line services among them).
class AppServicesIface {
public:
    virtual void Release(std::int32_t flags) = 0;
    virtual void CommitUndo(void* context) = 0;
    virtual lc::ErrCode ErrorAlert(std::int32_t owner, std::int16_t context, std::int16_t reason,
                                   std::int32_t argument) = 0;
    virtual lc::ErrCode GetErrorMessageText(std::int16_t id, char* text, void* arguments,
                                            std::int16_t searchLibraries) = 0;
    virtual std::int32_t GetResString(std::uint16_t group, std::uint32_t id, char* buffer,
                                      std::int32_t maxLength) = 0;
    virtual void SetSplashStatus(std::int16_t step, const char* suffix) = 0;
    virtual void LeaveStoryEditor(void* storyWindow) = 0;
    virtual bool IsLayoutViewShown() = 0;
    virtual lc::ErrCode FormatMeasure(std::int32_t value, char* text, std::int16_t unit) = 0;
    virtual lc::ErrCode TokenizeScriptLine(TOKENLIST* list, char** cursor) = 0;
    virtual lc::ErrCode ParseScriptArgs(TOKENLIST* list, XLCData* target, XCMDRECORD* command) = 0;
    virtual void StartIdleEvents() = 0;
    virtual void StopIdleEvents() = 0;
    virtual void SetPaletteMenuItemText(std::int16_t command, const char* text) = 0;
    virtual void NotifyPalettesOfMode(std::int16_t mode) = 0;
    virtual std::uint16_t SetCurrentPub(void* pub) = 0;
    virtual void* GetCurrentPub() = 0;
    virtual void* GetDefaultPub() = 0;
    virtual bool IsPluginPaletteEnabled() = 0;

protected:
    ~AppServicesIface() = default;
};

// A point of two 16-bit coordinates, x first.
struct LCSHORTPOINT {
    std::int16_t x;
    std::int16_t y;
};
// A point of two 32-bit coordinates, x first.
struct LCLONGPOINT {
    std::int32_t x;
    std::int32_t y;
};

// Interface 0: memory, instance handles, the Addition's value, events, parameter blocks and
// the conversions between page and device coordinates of the current publication view.
class UtilityIface {
public:
    virtual void Release(std::int32_t flags) = 0;
    virtual void* AllocMemory(std::uint32_t size) = 0;
    virtual void FreeMemory(void* block) = 0;
    virtual void* ReallocMemory(void* block, std::uint32_t size) = 0;
    virtual void* GetProgramInstance() = 0;
    virtual void* GetResourceInstance() = 0;
    virtual lc::ErrCode SetAdditionValue(std::uint32_t value) = 0;
    virtual std::uint32_t GetAdditionValue() = 0;
    virtual std::uint16_t GetInterfaceVersion() = 0;
    virtual lc::ErrCode RegisterEvent(std::int32_t event) = 0;
    virtual lc::ErrCode UnregisterEvent(std::int32_t event) = 0;
    virtual lc::ErrCode LockParms(XLCData* block, void* buffer, std::uint32_t length) = 0;
    virtual const void* GetParmAddress(XLCData* block, std::int16_t index) = 0;
    virtual void ReleaseParmData(XLCData* block) = 0;
    virtual lc::ErrCode GetParmValue(XLCData* block, std::int16_t index, std::int16_t type,
                                     void* out) = 0;
    virtual lc::ErrCode SetViewOrigin(const LCLONGPOINT* in, LCLONGPOINT* previous) = 0;
    virtual lc::ErrCode GetViewOrigin(LCLONGPOINT* origin, LCLONGPOINT* screen) = 0;
    virtual lc::ErrCode GetZeroPoint(LCLONGPOINT* zero) = 0;
    virtual std::int16_t PageToDeviceX(std::int16_t v) = 0;
    virtual std::int16_t PageToDeviceY(std::int16_t v) = 0;
    virtual std::int16_t DeviceToPageX(std::int16_t v) = 0;
    virtual std::int16_t DeviceToPageY(std::int16_t v) = 0;
    virtual std::int16_t LongPageToDeviceX(std::int32_t v) = 0;
    virtual std::int16_t LongPageToDeviceY(std::int32_t v) = 0;
    virtual std::int32_t DeviceToPageXLong(std::int16_t v) = 0;
    virtual std::int32_t DeviceToPageYLong(std::int16_t v) = 0;
    virtual std::int32_t PageToDeviceDistX(std::int16_t v) = 0;
    virtual std::int32_t PageToDeviceDistY(std::int16_t v) = 0;
    virtual std::int32_t DeviceToPageDistX(std::int16_t v) = 0;
    virtual std::int32_t DeviceToPageDistY(std::int16_t v) = 0;
    virtual std::int32_t ScaleToPageX(std::int32_t v) = 0;
    virtual std::int32_t ScaleToPageY(std::int32_t v) = 0;
    virtual void PagePointToDevice(const LCSHORTPOINT* in, LCSHORTPOINT* out) = 0;
    virtual void DevicePointToPage(const LCSHORTPOINT* in, LCSHORTPOINT* out) = 0;
    virtual void PageVectorToDevice(const LCSHORTPOINT* in, LCSHORTPOINT* out) = 0;
    virtual std::int16_t ScaleToDeviceX(std::int32_t v) = 0;
    virtual std::int16_t ScaleToDeviceY(std::int32_t v) = 0;
    virtual std::int32_t ScaleByViewX(std::int32_t v) = 0;
    virtual std::int32_t ScaleByViewY(std::int32_t v) = 0;

protected:
    ~UtilityIface() = default;
};
inline constexpr std::uint16_t kUtilityVersion = 0x0300;

inline constexpr std::uint32_t kIfaceUtility = 0;
inline constexpr std::uint32_t kIfaceCommandTable = 100;
inline constexpr std::uint32_t kIfaceAppServices = 101;
// An interface id the manager does not know, or a null interface given back.
inline constexpr lc::ErrCode kErrUnknownInterface = 7248;

// The program's interface manager, handed to the plug-in manager at start-up.
class CIInterfaceManager {
public:
    virtual lc::ErrCode GetAdditionInterface(const char* name, std::uint32_t* value) = 0;
    virtual lc::ErrCode GetInterface(std::uint32_t id, void** out) = 0;
    virtual lc::ErrCode ReleaseAdditionInterface(const char* name, std::uint32_t value) = 0;
    virtual lc::ErrCode ReleaseInterface(std::uint32_t id, void* object) = 0;
    virtual lc::ErrCode RegisterAdditionInterface(const char* name) = 0;
    virtual lc::ErrCode UnregisterAdditionInterface(const char* name) = 0;
    virtual void Release(std::int32_t flags) = 0;

protected:
    ~CIInterfaceManager() = default;
};
