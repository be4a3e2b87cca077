// The renderer of a placed illustration: a reference-counted object that reads the parsed
// description a placed illustration keeps in the publication (a sequence of typed blocks),
// answers its bounds, names, colours and linked files, and writes the illustration as
// PostScript by copying its source file and replacing its procset, gradient, plate and image
// sections on the way.
//
//   IGraphicRenderer* renderer = nullptr;
//   if (OpenGraphicRendererForData(bytes, sourcePath, folder, &renderer) == 0) {
//       RenderOptions options{kRenderComposite, kRenderImagesFromFiles, nullptr};
//       renderer->WritePostScript(options, output, context);
//       renderer->Release();
//   }
//
// Results of the operations (other than QueryInterface, AddRef and Release): 0 done, 1 no such
// block, 2 the text buffer too small (a text needs its length + 1), 3 bad arguments, 5 no
// memory, 6 not open or a malformed block, 7 an item of another kind, 8 file not usable, 9 read
// error, 10 file missing, or the output function's own result.
#pragma once

#include "store/Segment.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kGraphicRendererIID = "{9C73C430-6C8E-11CF-8F20-0020AFE7735C}";
inline constexpr std::string_view kUnknownIID = "{00000000-0000-0000-C000-000000000046}";
inline constexpr std::uint32_t kNoInterface = 0x80004002u;

// Renderer results.
inline constexpr int kRendOk = 0;
inline constexpr int kRendNoBlock = 1;
inline constexpr int kRendTooSmall = 2;
inline constexpr int kRendBadArgs = 3;
inline constexpr int kRendNoMemory = 5;
inline constexpr int kRendMalformed = 6;
inline constexpr int kRendOtherKind = 7;
inline constexpr int kRendFileUnusable = 8;
inline constexpr int kRendReadError = 9;
inline constexpr int kRendFileMissing = 10;

// Block types of the description.
inline constexpr std::uint16_t kBlockNativeOrder = 31486;
inline constexpr std::uint16_t kBlockEnd = 0x7FFF;

// Writing modes and image handling of RenderOptions.
inline constexpr std::int32_t kRenderComposite = 0;
inline constexpr std::int32_t kRenderOnePlate = 1;
inline constexpr std::int32_t kRenderAllPlates = 2;
inline constexpr std::int32_t kRenderCopySource = 3;
inline constexpr std::int32_t kRenderImagesFromFiles = 0;
inline constexpr std::int32_t kRenderImagesFromSource = 1;
inline constexpr std::int32_t kRenderImagesLeftOut = 2;

struct RenderOptions {
    std::int32_t mode = kRenderComposite;
    std::int32_t imageHandling = kRenderImagesFromFiles;
    const char* plateName = nullptr;  // mode 1 only
};

// Takes a piece of PostScript text; 0 to go on, anything else stops the writing with it.
using RenderOutputFn = int (*)(const char* text, std::uint32_t length, void* context);

// A colour definition of the description: eight components {ink id, amount}, their count and
// nine values.
struct GraphicColorDef {
    std::uint32_t inkIds[8] = {};
    std::uint16_t amounts[8] = {};
    std::uint16_t count = 0;
    std::uint16_t values[9] = {};
};

class IGraphicRenderer {
public:
    // 0 for either identifier above (adding a reference), else kNoInterface and *out null.
    virtual std::uint32_t QueryInterface(std::string_view iid, void** out) = 0;
    virtual std::uint32_t AddRef() = 0;
    // The new count; the last reference destroys the object.
    virtual std::uint32_t Release() = 0;
    // Draws on the screen's page procedures: 3 without a graphic record.
    virtual int Draw(void* dc, const ShortRect* rect, int flag, int (*goOn)(void*), void* data) = 0;
    virtual int GetBounds(std::int32_t* left, std::int32_t* top, std::int32_t* right,
                          std::int32_t* bottom) = 0;
    virtual int GetBlock3Name(int index, char* text, std::size_t size) = 0;
    virtual int GetBlock4Name(int index, char* text, std::size_t size) = 0;
    virtual int GetColorDef(int index, char* name, std::size_t size, GraphicColorDef* def) = 0;
    virtual int GetBlock31Entry(int index, char* name, std::size_t size, std::uint16_t* value) = 0;
    virtual int GetFlags(std::uint16_t flags[4]) = 0;
    virtual int GetColorTriple(int index, char* name, std::size_t size, std::uint16_t values[3]) = 0;
    // The blocks 17 first, then the blocks 10 (*isBlock10 1).
    virtual int GetColorQuad(int index, char* name, std::size_t size, std::uint16_t values[4],
                             int* isBlock10) = 0;
    // *kind 1 image, 2 plate file, 4 image of the second form, 0 the placed file itself.
    virtual int GetLinkedFileName(int index, char* name, std::size_t size, int* kind) = 0;
    virtual int SetLinkedFileName(int index, const char* name) = 0;
    virtual int WritePostScript(const RenderOptions& options, RenderOutputFn output,
                                void* context) = 0;

protected:
    virtual ~IGraphicRenderer() = default;
};

// A renderer opened on a description (`bytes`, either byte order) whose source file is
// `sourcePath`; relative file names it holds are looked up in `folder` (the publication's).
// 0, 16385 when it cannot be made, -1 when the description does not open.
[[nodiscard]] int OpenGraphicRendererForData(std::span<const std::uint8_t> bytes,
                                             const std::string& sourcePath,
                                             const std::string& folder, IGraphicRenderer** out);

// The renderer of a placed graphic of the current publication: a kind-11 graphic whose kept
// data is a description (kept EPS data is not), its source the file its link names. 3 for an
// object of another kind or without data, -1 when it does not open.
[[nodiscard]] int OpenGraphicRenderer(const SEGMENT& seg, IGraphicRenderer** out);

// Whether the placed graphic keeps a description the renderer reads.
[[nodiscard]] bool IsRenderedGraphicPS(const SEGMENT& seg);

// A holder that releases its renderer on every path.
struct RendererRef {
    IGraphicRenderer* p = nullptr;
    RendererRef() = default;
    RendererRef(const RendererRef&) = delete;
    RendererRef& operator=(const RendererRef&) = delete;
    ~RendererRef() { ReleaseRendererRef(this); }
    static void ReleaseRendererRef(RendererRef* ref)
    {
        if (ref->p)
            ref->p->Release();
        ref->p = nullptr;
    }
};

// A file name of a description as a path: a full path ("C:\...", "\\...", "/...") as it is
// when it exists, any other name by its last component in `folder`. kRendFileMissing when no
// such file exists.
[[nodiscard]] int ResolveGraphicFileName(std::string_view name, const std::string& folder,
                                         std::string* out);

// The folder an illustration's procsets are read from ("orrprep.ps", and the version folders
// "CURVELAB12" and "CURVELAB20" holding a file per procset name); the job sets it to its
// resource library's folder.
void SetGraphicProcsetFolder(const std::string& folder);

// What the writing met since the last reset: a plate file or a linked image that is missing.
struct RenderMissing {
    bool plateFile = false;
    bool image = false;
};
RenderMissing& RenderMissingFlags();

// Writes one ramp of a gradient between two stops; exposed for its tests. A stop is its colour
// kind (0 grey, 1 process, 2 one ink's tint), four 16-bit values (grey and tint use the first),
// its midpoint and its count of samples.
struct GradientStop {
    std::uint16_t kind = 0;
    std::uint16_t values[4] = {};
    std::uint16_t midpoint = 32768;
    std::uint16_t samples = 256;
};
void AppendGradientRamp(const GradientStop& from, const GradientStop& to, std::string* out);
