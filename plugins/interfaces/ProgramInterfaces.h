// The small program interfaces a plug-in asks the interface manager for by number: writing into
// the PostScript job during its sections (104), the layout-adjustment rules (105), the product
// texts and version (106), the online preferences (109) and the current publication's
// colour-engine data (111). Additions call them by slot, so each class keeps its slot order,
// with Release in place of a destructor.
//
//   PostScriptSectionScope section(kEventPsPageSetup, &channel);   // the job, while it sends 106
//   ... LCSetupAndDispatchEvent(106, ...): an Addition's WriteComments reaches `channel` ...
#pragma once

#include "store/services/PluginServices.h"

#include "platform/base/ErrCode.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr std::uint32_t kIfacePostScriptOutput = 104;
inline constexpr std::uint32_t kIfaceLayoutRules = 105;
inline constexpr std::uint32_t kIfaceProductInfo = 106;
inline constexpr std::uint32_t kIfaceWebPrefs = 109;
inline constexpr std::uint32_t kIfaceColorData = 111;

// PostScript output refused outside the events of its slot: bracketed and comment writes
// (103-118), plain writes, resources (104, 105); not enough printer memory; a line that is
// not a comment.
inline constexpr lc::ErrCode kErrPsOutsideSections = 7253;
inline constexpr lc::ErrCode kErrPsOutsideWrites = 7254;
inline constexpr lc::ErrCode kErrPsOutsideResources = 7255;
inline constexpr lc::ErrCode kErrPsPrinterMemory = 7256;
inline constexpr lc::ErrCode kErrPsNotComment = 7257;
// A resource that asks for -1 bytes of printer memory asks for this many.
inline constexpr std::int32_t kPsDefaultResourceBytes = 256000;
// The section of a job that sends its page set-up; writes are allowed there.
inline constexpr std::int32_t kEventPsPageSetup = 106;

// The job's section: while it lives, `event` is the section being dispatched and `channel`
// where the Additions' output goes. Sections nest (the inner one rules until it ends).
class PostScriptSectionScope {
public:
    PostScriptSectionScope(std::int32_t event, PostScriptChannel* channel);
    ~PostScriptSectionScope();
    PostScriptSectionScope(const PostScriptSectionScope&) = delete;
    PostScriptSectionScope& operator=(const PostScriptSectionScope&) = delete;

private:
    std::int32_t m_event;
    PostScriptChannel* m_channel;
};

// Sends event `event` of a PostScript job's sections with `data`, answering as the event
// dispatch does; while it is delivered the Additions' output goes to `channel`.
std::int32_t SendPostScriptJobSection(std::int32_t event, void* data, PostScriptChannel* channel);

// Whether every line of data is blank or a comment ('%' its first byte other than a tab or a
// space).
[[nodiscard]] bool PostScriptLinesAreComments(const char* data, std::size_t length);

// The names of the resources Additions sent during the job, read by the job once each; the
// last read (past the end) forgets them all.
void AddPostScriptResourceName(const char* name);
[[nodiscard]] const char* NextPostScriptResourceName();
void FreePostScriptResourceNames();

class PostScriptOutputIface {
public:
    virtual void Release(std::int32_t flags) = 0;
    virtual std::int32_t GetFreePrinterMemory(std::int32_t* out) = 0;
    virtual lc::ErrCode WriteBracketed(const char* data, std::int32_t length) = 0;
    virtual lc::ErrCode SendFileBracketed(const char* path) = 0;
    virtual lc::ErrCode WriteResource(std::int32_t bytesNeeded, const char* data,
                                      std::int32_t length, const char* name) = 0;
    virtual lc::ErrCode Write(const char* data, std::int32_t length) = 0;
    virtual lc::ErrCode SendFile(const char* path) = 0;
    virtual lc::ErrCode WriteComments(const char* data, std::int32_t length) = 0;
    virtual void SetCommentCheck(std::int32_t on) = 0;

protected:
    ~PostScriptOutputIface() = default;
};

// Texts valid while the object lives; each is null until its texts are loaded.
class ProductInfoIface {
public:
    virtual void Release(std::int32_t flags) = 0;
    virtual const char* FirstText() = 0;
    virtual const char* SecondText() = 0;
    virtual const char* ThirdText() = 0;
    virtual void GetVersion(std::int32_t* major, std::int32_t* minor) = 0;

protected:
    ~ProductInfoIface() = default;
};
inline constexpr std::int32_t kProductVersionMajor = 6;
inline constexpr std::int32_t kProductVersionMinor = 52;

// The online preferences as plug-ins pass them (1,050 bytes, little-endian, packed).
#pragma pack(push, 1)
struct WebPrefsRecord {
    std::int32_t showSourceFrames;
    std::int32_t selectDestination;
    std::uint16_t proxyPort;
    char proxyHost[256];
    char proxyBypass[256];
    char downloadFolder[260];
    char browserPath[260];
    std::int32_t skipDownloadNotice;
    std::int32_t browserProxyRead;
};
#pragma pack(pop)
static_assert(sizeof(WebPrefsRecord) == 1050);

// Where the online preferences are read from and written to: the shell's settings, set at
// start-up. Without them (or when either answers false) the interface's Get and Set answer 0.
struct WebPrefsAccess {
    bool (*get)(WebPrefsRecord* out) = nullptr;
    bool (*set)(const WebPrefsRecord* in) = nullptr;
};
void SetWebPrefsAccess(WebPrefsAccess access);

// Get (the record cleared first) and Set answer 1, or 0 without the settings.
class WebPrefsIface {
public:
    virtual void Release(std::int32_t flags) = 0;
    virtual std::int32_t Get(WebPrefsRecord* out) = 0;
    virtual std::int32_t Set(const WebPrefsRecord* in) = 0;

protected:
    ~WebPrefsIface() = default;
};

// The colour engine's data is the engine's; it is handed over as a global block.
class ColorDataIface {
public:
    virtual void Release(std::int32_t flags) = 0;
    virtual lc::ErrCode GetColorData(std::uint32_t* block, std::int16_t* first,
                                     std::int16_t* second) = 0;
    virtual void FreeColorData(std::uint32_t block) = 0;

protected:
    ~ColorDataIface() = default;
};
// The publication has no colour engine to ask (the answer of GetColorData until there is one).
inline constexpr lc::ErrCode kErrNoColorEngine = 7228;

// New interfaces (null when memory is short); Release(1) destroys each.
[[nodiscard]] PostScriptOutputIface* MakePostScriptOutputInterface();
[[nodiscard]] WebPrefsIface* MakeWebPrefsInterface();
[[nodiscard]] ColorDataIface* MakeColorDataInterface();
// *out the new interface even when its texts do not load (0xFFFF then).
[[nodiscard]] lc::ErrCode MakeProductInfoInterface(ProductInfoIface** out);

// The three product texts of interface 106 into buffer[0 .. *length), each followed by a line
// feed (a missing text leaves its line empty), *length the bytes written: the version text of
// the about box and the splash. The buffer is cleared first; 0xFFFF when the texts cannot be
// loaded or do not fit (*length then 0).
[[nodiscard]] lc::ErrCode BuildProductInfoText(char* buffer, std::size_t* length);

// The product texts of a resource block (three zero-terminated texts) as the interface keeps
// them: each '&' of the three doubled while the result still fits the block's size + 1.
[[nodiscard]] std::vector<char> ProductTextsOf(const char* block, std::size_t size);
