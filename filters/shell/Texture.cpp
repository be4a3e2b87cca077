/*
 * Keeps the texture settings and supplies the selected texture as repeating rows of grey bytes.
 * Selecting records a source and scaling, loading frees the old texture and builds rows from a
 * TIFF resource or an image file, and GetTextureRow reads them until FreeTexture. One module-wide
 * state owns every handle and buffer, so each failed load can clean up through the same call.
 * Scaling uses a shared bilinear resampler, and scaled resources are written into an in-memory
 * TIFF so that the same row-table code reads both. The file dialog and the image record functions
 * serve the file textures.
 */
#include "filters/shell/Texture.h"

#include "filters/shell/PixelRoutines.h"
#include "filters/shell/Shell.h"
#include "filters/shell/ShellInternal.h"
#include "platform/base/ByteOrder.h"
#include "platform/image/LayeredImage.h"
#include "platform/resources/ResourceTypes.h"
#include "platform/resources/Resources.h"
#include "platform/win/CommonDialogs.h"
#include "platform/win/GlobalMemory.h"
#include "platform/win/StringResources.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace lc::shell {

namespace {

constexpr int16_t kTextureFile = kTextureFileType;

// The table's bounds are cut to 16 bits before comparing, so a bound stored as 65512 counts as
// -24.
int16_t ClampRange(int16_t value, const ParameterRange& range)
{
    const auto min = static_cast<int16_t>(range.min);
    const auto max = static_cast<int16_t>(range.max);
    if (value < min)
        return min;
    if (value > max)
        return max;
    return value;
}

// The target must hold kPathBytes. Longer paths are cut, so 300 characters become 255 plus the
// terminator, and a null source gives an empty string.
void CopyPath(char* to, const char* from)
{
    if (!to)
        return;
    std::size_t length = from ? strnlen(from, kPathBytes - 1) : 0;
    if (length > 0)
        std::memcpy(to, from, length);
    to[length] = '\0';
}

}  // namespace

// Stores the values unchecked; limiting them is left to ClampTextureSettings. With a built-in type
// the path argument is ignored and the stored path stays as it was.
void SetTextureSettings(int16_t type, int16_t scaling, int16_t relief, int16_t invert,
                        int16_t lightDirection, const char* path)
{
    TextureSettings& texture = GetCurrentValues().texture;
    texture.type = type;
    texture.scaling = scaling;
    texture.relief = relief;
    texture.invert = invert;
    texture.lightDirection = lightDirection;
    if (type == kTextureFile)
        CopyPath(texture.path, path);
}

// Touches only the defaults; the current values do not change.
void SetTextureDefaults(int16_t type, int16_t scaling, int16_t relief, int16_t invert,
                        int16_t lightDirection)
{
    TextureSettings& defaults = State().textureDefaults;
    defaults.type = type;
    defaults.scaling = scaling;
    defaults.relief = relief;
    defaults.invert = invert;
    defaults.lightDirection = lightDirection;
}

// Null pointers skip a value. For built-in types the path buffer is not written at all, so a
// caller that reads it must have initialised it.
void GetTextureSettings(int16_t* type, int16_t* scaling, int16_t* relief, int16_t* invert,
                        int16_t* lightDirection, char* path)
{
    const TextureSettings& texture = GetCurrentValues().texture;
    if (type)
        *type = texture.type;
    if (scaling)
        *scaling = texture.scaling;
    if (relief)
        *relief = texture.relief;
    if (invert)
        *invert = texture.invert;
    if (lightDirection)
        *lightDirection = texture.lightDirection;
    if (texture.type == kTextureFile)
        CopyPath(path, texture.path);
}

void ClampTextureSettings()
{
    TextureSettings& texture = GetCurrentValues().texture;
    texture.type = ClampRange(texture.type, kParameterTable.textureType);
    texture.scaling = ClampRange(texture.scaling, kParameterTable.scaling);
    texture.relief = ClampRange(texture.relief, kParameterTable.relief);
    texture.invert = ClampRange(texture.invert, kParameterTable.invert);
    texture.lightDirection = ClampRange(texture.lightDirection, kParameterTable.lightDirection);
}

// Leaves relief and light direction as they are, because both kinds of texture share one settings
// record.
void SetRefractTextureSettings(int16_t type, int16_t scaling, int16_t invert, const char* path)
{
    TextureSettings& texture = GetCurrentValues().texture;
    texture.type = type;
    texture.scaling = scaling;
    texture.invert = invert;
    if (type == kTextureFile)
        CopyPath(texture.path, path);
}

void GetRefractTextureSettings(int16_t* type, int16_t* scaling, int16_t* invert, char* path)
{
    GetTextureSettings(type, scaling, nullptr, invert, nullptr, path);
}

void SetRefractTextureDefaults(int16_t type, int16_t scaling, int16_t invert)
{
    TextureSettings& defaults = State().textureDefaults;
    defaults.type = type;
    defaults.scaling = scaling;
    defaults.invert = invert;
}

// The type is limited to 1 up to the file type without using the table, so -3 becomes 1 and 9
// becomes the file type. Relief and light direction are not touched.
void ClampRefractTextureSettings()
{
    TextureSettings& texture = GetCurrentValues().texture;
    if (texture.type <= 0)
        texture.type = 1;
    else if (texture.type > kTextureFile)
        texture.type = kTextureFile;
    texture.scaling = ClampRange(texture.scaling, kParameterTable.scaling);
    texture.invert = ClampRange(texture.invert, kParameterTable.invert);
}

// ---- the texture ------------------------------------------------------------------------------

namespace {

struct TextureSize {
    int32_t width;
    int32_t height;
};

// Indexed by type minus 1. These are the sizes the loader demands of the resources: a larger image
// is used only up to this size, and a smaller one fails to load.
constexpr TextureSize kBuiltInSizes[4] = {{128, 120}, {128, 128}, {128, 128}, {128, 128}};
constexpr TextureSize kRefractSizes[4] = {{128, 128}, {128, 128}, {128, 128}, {111, 111}};

constexpr int16_t kMessageNoMemory = -108;
constexpr int16_t kMessageDialogFailed = 8;
constexpr int16_t kMessageFileNotOpened = 19;
constexpr int16_t kMessageFileNotRead = 20;
constexpr int16_t kMessageNoMemoryForScaling = 22;
constexpr UINT kFileFilterString = 600;

enum class TextureSource { None, Resource, File };

// Holds the selection and the loaded texture together. After a load, a built-in texture is read
// through rows and a file texture through pixels, never both. The pointers data, rows and pixels
// own nothing; they point into the resource, the locked blocks or the image record.
struct TextureState {
    TextureSource source = TextureSource::None;
    int16_t number = 0;
    int32_t selectedWidth = 0;  // before scaling; the file's size is known only once read
    int32_t selectedHeight = 0;
    int16_t scaling = 100;
    int32_t width = 0;  // as used, after scaling
    int32_t height = 0;

    HGLOBAL resource = 0;
    const uint8_t* data = nullptr;  // the resource's TIFF, or the scaled copy
    std::size_t dataSize = 0;
    HGLOBAL scaled = 0;  // the scaled copy, locked while held
    HGLOBAL rowBlock = 0;
    const uint8_t** rows = nullptr;

    ImageRecord* image = nullptr;      // the file texture in use
    ImageRecord* fileImage = nullptr;  // the record read from the file, when scaled
    const uint8_t* pixels = nullptr;
    int32_t stride = 0;
};

TextureState& Texture()
{
    static TextureState state;
    return state;
}

// The loaders set width and height last, so a half-finished load does not count as loaded.
bool TextureLoaded()
{
    const TextureState& t = Texture();
    return (t.rows || t.pixels) && t.width > 0 && t.height > 0;
}

// The single-precision factor is slightly below 0.01, and the result is truncated, so
// exact-looking sizes come out one short: 128 at 50 percent is 63.9999986 and gives 63, and at 200
// percent it gives 255. The result is at least 1.
int32_t ScaledLength(int32_t length, int16_t scaling)
{
    // The percent is applied through a single-precision 0.01, as the textures always were.
    const double scaled = static_cast<double>(length) * scaling * static_cast<double>(0.01f);
    if (!(scaled >= 1.0))
        return 1;
    if (scaled >= static_cast<double>(INT32_MAX))
        return INT32_MAX;
    return static_cast<int32_t>(scaled);
}

// Records the choice without loading or freeing anything. A type outside 1 to 4 and the file type
// leaves the earlier source selected and changes only the scaling.
void Select(int16_t type, int16_t scaling, const TextureSize* sizes)
{
    TextureState& t = Texture();
    t.scaling = scaling;
    if (type >= 1 && type <= 4) {
        t.source = TextureSource::Resource;
        t.number = type;
        t.selectedWidth = sizes[type - 1].width;
        t.selectedHeight = sizes[type - 1].height;
    } else if (type == kTextureFile) {
        t.source = TextureSource::File;
        t.number = 0;
        t.selectedWidth = 0;
        t.selectedHeight = 0;
    }
}

// Passes a failed allocation through as null, so callers test one result for both steps.
void* LockBlock(HGLOBAL block)
{
    return block ? GlobalLock(block) : nullptr;
}

// Clearing the handle makes a second call do nothing.
void ReleaseBlock(HGLOBAL* block)
{
    if (*block) {
        GlobalUnlock(*block);
        GlobalFree(*block);
        *block = 0;
    }
}

// Reports the error itself and returns 1, the code for failures already reported. The selection
// survives FreeTexture, so a later LoadTexture tries the same texture again.
int16_t FailLoad(int16_t message)
{
    ShowErrorMessage(message);
    FreeTexture();
    return 1;
}

int16_t LoadBuiltInTexture()
{
    TextureState& t = Texture();
    const HINSTANCE instance = GetInstance();
    const auto id = static_cast<uint16_t>(kTextureResourceBase + t.number);
    const HRSRC found = FindResourceA(instance, id, lc::kResTypeTiff);
    // Each step runs only if the one before it succeeded, so one test of data and size below
    // covers a missing, unloadable or empty resource.
    t.resource = found ? LoadResource(instance, found) : 0;
    t.data = t.resource ? static_cast<const uint8_t*>(LockResource(t.resource)) : nullptr;
    t.dataSize = t.data ? SizeofResource(instance, found) : 0;
    if (!t.data || t.dataSize == 0)
        return FailLoad(kMessageNoMemory);
    int32_t width = t.selectedWidth;
    int32_t height = t.selectedHeight;

    if (t.scaling != 100) {
        const int32_t newWidth = ScaledLength(width, t.scaling);
        const int32_t newHeight = ScaledLength(height, t.scaling);
        // One grey 8-bit sample per pixel, the form MakeTiffRowTable accepts.
        t.scaled = NewTiffImage(newWidth, newHeight, 1, 8, 0, 72, 72, nullptr, false);
        // Stays locked as long as it is held, because data and the row table point into it;
        // ReleaseBlock undoes the lock.
        auto* copy = static_cast<uint8_t*>(LockBlock(t.scaled));
        if (!copy)
            return FailLoad(kMessageNoMemory);
        const std::size_t copySize = GlobalSize(t.scaled);
        // One allocation holds both row tables, source rows first and target rows after them. A
        // 128 by 120 texture at 50 percent becomes 63 by 59 and needs 120 + 59 pointers.
        const auto count = static_cast<std::size_t>(height) + static_cast<std::size_t>(newHeight);
        auto** from = static_cast<const uint8_t**>(std::calloc(count, sizeof(uint8_t*)));
        if (!from)
            return FailLoad(kMessageNoMemory);
        const uint8_t** to = from + height;
        const bool ok = MakeTiffRowTable(t.data, t.dataSize, 0, height, 0, width, from) &&
                        MakeTiffRowTable(copy, copySize, 0, newHeight, 0, newWidth, to);
        // The cast is valid because these rows point into the copy, which is writable; the table
        // function merely hands them out as const.
        if (ok)
            ResampleRows(from, width, height, const_cast<uint8_t* const*>(to), newWidth,
                         newHeight, 1);
        std::free(from);
        if (!ok)
            return FailLoad(kMessageNoMemory);
        // From here on the scaled copy takes the resource's place, and the final row table is
        // built from whichever one data names.
        t.data = copy;
        t.dataSize = copySize;
        width = newWidth;
        height = newHeight;
    }

    t.rowBlock = GlobalAlloc(GMEM_MOVEABLE,
                             static_cast<std::size_t>(height) * sizeof(const uint8_t*));
    t.rows = static_cast<const uint8_t**>(LockBlock(t.rowBlock));
    // A resource smaller than the size the texture is known by is refused, not read past.
    if (!t.rows || !MakeTiffRowTable(t.data, t.dataSize, 0, height, 0, width, t.rows)) {
        t.rows = nullptr;
        return FailLoad(kMessageNoMemory);
    }
    t.width = width;
    t.height = height;
    return 0;
}

// The path is read from the current values at load time, not at selection, so a path changed in
// between takes effect here.
int16_t LoadFileTexture()
{
    TextureState& t = Texture();
    int16_t code = 0;
    t.image = OpenLayeredImageFile(GetCurrentValues().texture.path, &code);
    if (!t.image) {
        // Tells the user apart a file that cannot be opened, a lack of memory and a file that
        // cannot be read.
        if (code == lc::image::kLayeredCannotOpen)
            return FailLoad(kMessageFileNotOpened);
        return FailLoad(code == lc::image::kLayeredNoMemory ? kMessageNoMemory
                                                            : kMessageFileNotRead);
    }
    // Must come before the pixels are used: it leaves the grey result in the first plane, which is
    // all that is read below.
    ConvertImageToGrey(t.image);
    int32_t width = t.image->columns;
    int32_t height = t.image->rows;
    if (t.scaling != 100) {
        const int32_t newWidth = ScaledLength(width, t.scaling);
        const int32_t newHeight = ScaledLength(height, t.scaling);
        // Rows come before columns in this call, the reverse of the width and height order used by
        // the resampler.
        ImageRecord* scaled = NewImageRecord(newHeight, newWidth, 1);
        if (!scaled)
            return FailLoad(kMessageNoMemoryForScaling);
        // Both records are handed to the state before the next allocation, so that FailLoad frees
        // them if it fails.
        t.fileImage = t.image;
        t.image = scaled;
        // Images of another mode than grey or RGB are taken by their first plane.
        const auto count = static_cast<std::size_t>(height) + static_cast<std::size_t>(newHeight);
        auto** rows = static_cast<uint8_t**>(std::calloc(count, sizeof(uint8_t*)));
        if (!rows)
            return FailLoad(kMessageNoMemoryForScaling);
        for (int32_t r = 0; r < height; ++r)
            rows[r] = t.fileImage->pixels + static_cast<std::size_t>(r) * width;
        for (int32_t r = 0; r < newHeight; ++r)
            rows[height + r] = scaled->pixels + static_cast<std::size_t>(r) * newWidth;
        ResampleRows(rows, width, height, rows + height, newWidth, newHeight, 1);
        std::free(rows);
        width = newWidth;
        height = newHeight;
    }
    t.pixels = t.image->pixels;
    // Rows in an image record lie without padding, so the stride equals the width, scaled or not.
    t.stride = width;
    t.width = width;
    t.height = height;
    return 0;
}

}  // namespace

void ResetTextureState()
{
    // A run that ended without its finish call would otherwise leave its texture behind;
    // handles gone stale since are refused by their tables, not freed twice.
    FreeTexture();
    // Clears the selection too, which FreeTexture alone leaves in place; LoadTexture then has
    // nothing to load until a new selection.
    Texture() = TextureState{};
}

// With the refract flag set, the refract sizes apply here as well, so the flag must be set before
// selecting.
void SelectTexture(int16_t type, int16_t scaling)
{
    Select(type, scaling, UsesRefractTexture() ? kRefractSizes : kBuiltInSizes);
}

void SelectRefractTexture(int16_t type, int16_t scaling)
{
    Select(type, scaling, kRefractSizes);
}

// Returns 0 on success and 1 after a reported failure. Having nothing selected also gives 0, and
// GetTextureRow then delivers random rows.
int16_t LoadTexture()
{
    FreeTexture();
    switch (Texture().source) {
    case TextureSource::Resource: return LoadBuiltInTexture();
    case TextureSource::File: return LoadFileTexture();
    case TextureSource::None: break;
    }
    return 0;
}

// Fills length bytes from texture row y, repeating the texture in both directions. Without a
// loaded texture the row is random, and inversion applies to that too.
void GetTextureRow(uint8_t* row, int32_t length, int32_t y, int16_t invert)
{
    if (!row || length <= 0)
        return;
    if (!TextureLoaded()) {
        FillRandomRow(row, length);
    } else {
        const TextureState& t = Texture();
        // The remainder of a negative number is negative in C++, so it is shifted up: y = -1 in a
        // texture of 120 rows gives -1 and then row 119.
        int32_t r = y % t.height;
        if (r < 0)
            r += t.height;
        const uint8_t* source =
            t.rows ? t.rows[r] : t.pixels + static_cast<std::size_t>(r) * t.stride;
        // Every row starts at texture column 0, and wrapping by comparison avoids a division for
        // each pixel.
        for (int32_t i = 0, column = 0; i < length; ++i) {
            row[i] = source[column];
            if (++column == t.width)
                column = 0;
        }
    }
    if (invert)
        for (int32_t i = 0; i < length; ++i)
            row[i] = static_cast<uint8_t>(255 - row[i]);
}

// May be called at any time and repeatedly, since every handle and pointer is cleared. The
// selected source, number and scaling are kept.
void FreeTexture()
{
    TextureState& t = Texture();
    if (t.resource)
        FreeResource(t.resource);
    t.resource = 0;
    ReleaseBlock(&t.scaled);
    ReleaseBlock(&t.rowBlock);
    FreeImageRecord(t.image);
    FreeImageRecord(t.fileImage);
    t.data = nullptr;
    t.dataSize = 0;
    // Only the pointer is dropped; its memory was part of rowBlock, released above.
    t.rows = nullptr;
    t.image = nullptr;
    t.fileImage = nullptr;
    t.pixels = nullptr;
    t.stride = 0;
    t.width = 0;
    t.height = 0;
}

// Gives the size after scaling, and 0 while nothing is loaded, so a caller that divides by it must
// check first.
int32_t GetTextureWidth()
{
    return TextureLoaded() ? Texture().width : 0;
}

int32_t GetTextureHeight()
{
    return TextureLoaded() ? Texture().height : 0;
}

// ---- the file dialog --------------------------------------------------------------------------

namespace {

// The string's last character separates its parts; the list ends with an empty part.
void LoadFileFilterString(UINT id, char* buffer, int size)
{
    // Passing size - 1 reserves a byte for the second terminator: at most size - 2 characters come
    // back, so index length + 1 is still inside the buffer.
    const int length = LoadStringA(GetInstance(), id, buffer, size - 1);
    buffer[length > 0 ? length : 0] = '\0';
    buffer[length > 0 ? length + 1 : 1] = '\0';
    if (length <= 0)
        return;
    // Turns a string such as "A|B|" into A and B, each ended by a NUL, with the added terminators
    // closing the list as the dialog requires. The string must therefore end with its separator.
    const char separator = buffer[length - 1];
    for (int i = 0; i < length; ++i)
        if (buffer[i] == separator)
            buffer[i] = '\0';
}

bool IsCommonDialogFailure(DWORD error)
{
    // A plain cancel gives error 0, which is not in this set, so cancelling shows no message.
    return (error >= 1 && error <= 12) || error == 0x1001 || error == 0x1003 ||
           error == 0x1006 || error == 0x1009;
}

}  // namespace

// Returns 1 with the chosen path, or 0 with an empty one, so a cancel does not preserve what the
// buffer held. The buffer must hold kPathBytes.
int16_t ChooseTextureFile(HWND owner, char* path)
{
    if (!path)
        return 0;
    // An empty name lets the dialog start without a preselected file.
    path[0] = '\0';
    char filter[kPathBytes + 2] = {};
    LoadFileFilterString(kFileFilterString, filter, static_cast<int>(sizeof filter));

    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = path;
    ofn.nMaxFile = kPathBytes;
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    // The path is kept as chosen: file names are case-sensitive here.
    if (GetOpenFileNameA(&ofn))
        return 1;
    path[0] = '\0';
    if (IsCommonDialogFailure(CommDlgExtendedError()))
        ShowErrorMessage(kMessageDialogFailed);
    return 0;
}

// ---- images in memory -------------------------------------------------------------------------

ImageRecord* NewImageRecord(int32_t rows, int32_t columns, int16_t mode)
{
    // Only one-plane grey and three-plane RGB records are made. With zero rows or columns the
    // record has no pixel buffer, which OpenLayeredImageFile uses to obtain an empty record to
    // fill in.
    if (mode != 1 && mode != 3)
        return nullptr;
    auto* record = static_cast<ImageRecord*>(std::calloc(1, sizeof(ImageRecord)));
    if (!record)
        return nullptr;
    // Calloc would leave 0 here, which is a valid descriptor that FreeImageRecord would close.
    record->file = -1;
    record->depth = 8;
    record->mode = mode;
    record->channels = mode == 3 ? 3 : 1;
    record->rows = rows;
    record->columns = columns;
    if (rows > 0 && columns > 0) {
        // Computed in 64 bits so the product cannot wrap, then limited to what the 32-bit size
        // field can hold.
        const uint64_t size = uint64_t(record->channels) * uint64_t(rows) * uint64_t(columns);
        record->pixels = size <= INT32_MAX ? static_cast<uint8_t*>(std::calloc(size, 1)) : nullptr;
        if (!record->pixels) {
            std::free(record);
            return nullptr;
        }
        record->size = static_cast<int32_t>(size);
    }
    return record;
}

// Accepts null. It also closes a descriptor still stored in the record, so a borrowed one must be
// removed beforehand.
void FreeImageRecord(ImageRecord* record)
{
    if (!record)
        return;
    if (record->file >= 0)
        close(record->file);
    std::free(record->pixels);
    std::free(record);
}

namespace {

// The header steps and the pixel allocation; the bytes themselves are read and every size
// bounded by the image library's reader, before the pixels are allocated here.
int16_t ReadLayeredImageFile(lc::image::LayeredImageReader& reader, ImageRecord* record)
{
    lc::image::LayeredImageInfo info;
    // On any failure the record may be partly filled; the caller discards it.
    if (const int16_t code = reader.ReadHeader(&info); code != 0)
        return code;
    record->mode = info.mode;
    record->depth = info.depth;
    record->channels = info.channels;
    record->rows = info.rows;
    record->columns = info.columns;
    record->compressed = info.compressed;
    record->size = static_cast<int32_t>(info.pixelBytes);
    record->pixels = static_cast<uint8_t*>(std::malloc(info.pixelBytes));
    if (!record->pixels)
        return lc::image::kLayeredNoMemory;
    record->error = reader.ReadImageData(record->pixels, info.pixelBytes);
    // Rows left unread would be undefined texture: the file is refused instead.
    return record->error;
}

}  // namespace

// Returns a record the caller must release with FreeImageRecord, or null with the reason in code.
// The code pointer may be null, and a path longer than 255 bytes is cut.
ImageRecord* OpenLayeredImageFile(const char* path, int16_t* code)
{
    int16_t ignored = 0;
    int16_t& result = code ? *code : ignored;
    result = 0;
    char bounded[kPathBytes];
    CopyPath(bounded, path);
    lc::image::LayeredImageReader reader;
    result = reader.OpenFile(bounded);
    if (result != 0)
        return nullptr;
    ImageRecord* record = NewImageRecord(0, 0, 1);
    if (!record) {
        result = lc::image::kLayeredNoMemory;
        return nullptr;
    }
    // The reader owns the descriptor; the record only shows it while the pixels are read.
    record->file = reader.Descriptor();
    result = ReadLayeredImageFile(reader, record);
    // Must happen before the error path below: FreeImageRecord would otherwise close a descriptor
    // the reader still owns.
    record->file = -1;
    if (result != 0) {
        FreeImageRecord(record);
        return nullptr;
    }
    return record;
}

// Works in place on planes stored one after another, replacing the first with the average; 90, 120
// and 30 give 80. The buffer keeps its allocated length, and only the recorded mode, channels and
// size shrink.
void ConvertImageToGrey(ImageRecord* record)
{
    // A record that claims RGB without three planes is left alone rather than read past.
    if (!record || record->mode != 3 || record->channels < 3 || !record->pixels)
        return;
    const std::size_t plane = std::size_t(record->rows) * std::size_t(record->columns);
    uint8_t* red = record->pixels;
    const uint8_t* green = red + plane;
    const uint8_t* blue = green + plane;
    for (std::size_t i = 0; i < plane; ++i)
        red[i] = static_cast<uint8_t>((red[i] + green[i] + blue[i]) / 3);
    record->mode = 1;
    record->channels = 1;
    record->size = static_cast<int32_t>(plane);
}

// The target must already exist at the wanted size, and both images must be grey. Returns 1 when
// the target was filled, and 0 when an image is unusable or memory runs out.
int16_t ResampleImage(ImageRecord* to, const ImageRecord* from)
{
    auto usable = [](const ImageRecord* r) {
        return r && r->mode == 1 && r->pixels && r->rows > 0 && r->columns > 0;
    };
    if (!usable(to) || !usable(from))
        return 0;
    // Equal sizes would come through the resampler unchanged, so a plain copy gives the same
    // result faster.
    if (to->rows == from->rows && to->columns == from->columns) {
        std::memcpy(to->pixels, from->pixels, std::size_t(from->rows) * std::size_t(from->columns));
        return 1;
    }
    const std::size_t count = std::size_t(from->rows) + std::size_t(to->rows);
    auto** rows = static_cast<uint8_t**>(std::calloc(count, sizeof(uint8_t*)));
    if (!rows)
        return 0;
    for (int32_t r = 0; r < from->rows; ++r)
        rows[r] = from->pixels + std::size_t(r) * std::size_t(from->columns);
    for (int32_t r = 0; r < to->rows; ++r)
        rows[from->rows + r] = to->pixels + std::size_t(r) * std::size_t(to->columns);
    ResampleRows(rows, from->columns, from->rows, rows + from->rows, to->columns, to->rows, 1);
    std::free(rows);
    return 1;
}

// Bilinear scaling with positions held as 16.16 fixed point; stride is the number of interleaved
// samples per pixel. Going from 128 to 63 columns, the step is 133152, so target column 1 starts
// at source column 2 with fraction 8 and blends in a little of column 3.
void ResampleRows(const uint8_t* const* from, int32_t sw, int32_t sh, uint8_t* const* to,
                  int32_t dw, int32_t dh, int32_t stride)
{
    if (!from || !to || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 || stride <= 0)
        return;
    const auto stepX = static_cast<int64_t>(static_cast<double>(sw) / dw * 65536.0);
    const auto stepY = static_cast<int64_t>(static_cast<double>(sh) / dh * 65536.0);
    int64_t accY = 0;
    for (int32_t j = 0; j < dh; ++j, accY += stepY) {
        const auto r = static_cast<int32_t>(std::min<int64_t>(accY >> 16, sh - 1));
        const auto fy = static_cast<int32_t>((accY >> 8) & 255);
        // The last row blends into the first, as the last column does below, so a scaled texture
        // still tiles without a seam.
        const int32_t below = r + 1 == sh ? 0 : r + 1;
        for (int32_t channel = 0; channel < stride; ++channel) {
            const uint8_t* top = from[r] + channel;
            const uint8_t* bottom = from[below] + channel;
            uint8_t* out = to[j] + channel;
            int64_t accX = 0;
            for (int32_t i = 0; i < dw; ++i, accX += stepX) {
                const auto c = static_cast<int32_t>(std::min<int64_t>(accX >> 16, sw - 1));
                const auto fx = static_cast<int32_t>((accX >> 8) & 255);
                const int32_t next = c + 1 == sw ? 0 : c + 1;
                // Each weight is truncated on its own, so the sum may fall short of 255.
                const int32_t w00 = (255 - fx) * (255 - fy) / 255;
                const int32_t w01 = fx * (255 - fy) / 255;
                const int32_t w10 = (255 - fx) * fy / 255;
                const int32_t w11 = fx * fy / 255;
                const int32_t value =
                    (w00 * top[c * stride] + w01 * top[next * stride] +
                     w10 * bottom[c * stride] + w11 * bottom[next * stride]) /
                    255;
                out[i * stride] = static_cast<uint8_t>(value);
            }
        }
    }
}

// ---- the in-memory TIFF -------------------------------------------------------------------------

namespace {

constexpr uint16_t kTiffShort = 3;
constexpr uint16_t kTiffLong = 4;
constexpr uint16_t kTiffRational = 5;
// The strip size in bytes aimed at when the caller does not give the rows per strip.
constexpr std::size_t kStripTarget = 8192;
// Limits the walk through linked directories, so a chain that points back to itself still ends.
constexpr int kMaxDirectories = 16;

// Positions in the order of the file: header, resolutions, directory, bit counts or colour map,
// strip arrays, pixels.
struct TiffLayout {
    uint32_t samples;
    uint64_t rowBytes;
    uint32_t rowsPerStrip;
    uint32_t strips;
    bool palette;
    uint32_t paletteEntries;
    uint64_t directoryEnd;  // 186, or 198 with a colour map
    uint64_t extraStart;    // after the bit counts or the colour map
    uint64_t arraysStart;   // strip offsets and counts, with more than one strip
    uint64_t dataStart;
    uint64_t total;
};

uint64_t CeilDivide(uint64_t a, uint64_t b)
{
    return b == 0 ? 0 : (a + b - 1) / b;
}

// Works out every offset before anything is allocated, and fails on bad dimensions. For 128 by 128
// grey at 8 bits, the 16384 pixel bytes make two strips of 64 rows, the pixels start at 186 + 16 =
// 202, and the total is 16586.
bool ComputeTiffLayout(int32_t width, int32_t height, int16_t photometric, int16_t bits,
                       int32_t rowsPerStrip, TiffLayout* out)
{
    if (width <= 0 || height <= 0 || bits <= 0 || bits > 16)
        return false;
    TiffLayout l{};
    l.samples = photometric == 2 ? 3 : 1;
    l.palette = photometric == 3;
    l.paletteEntries = l.palette ? (1u << bits) : 0;
    // Each row is rounded up to whole bytes, so 5 pixels of 1 bit take 1 byte.
    l.rowBytes = (uint64_t(width) * l.samples * uint64_t(bits) + 7) / 8;
    if (rowsPerStrip <= 0) {
        const uint64_t strips = CeilDivide(uint64_t(height) * l.rowBytes, kStripTarget);
        const uint64_t rows = CeilDivide(uint64_t(height), strips);
        l.rowsPerStrip =
            static_cast<uint32_t>(rows == 0 ? height : std::min<uint64_t>(rows, height));
    } else {
        l.rowsPerStrip = static_cast<uint32_t>(std::min(rowsPerStrip, height));
    }
    l.strips = static_cast<uint32_t>(CeilDivide(uint64_t(height), l.rowsPerStrip));
    // The directory starts at byte 24 and has a 2-byte count, 12 bytes for each of 13 entries and
    // a 4-byte link, which makes 186; the colour map's entry adds 12.
    l.directoryEnd = l.palette ? 198 : 186;
    l.extraStart = l.directoryEnd;
    if (l.samples == 3)
        l.extraStart += 6;
    if (l.palette)
        l.extraStart += 6ull * l.paletteEntries;
    l.arraysStart = l.extraStart;
    // Two 4-byte arrays are needed only for several strips; a single offset and count fit into the
    // directory entries themselves.
    l.dataStart = l.arraysStart + (l.strips > 1 ? 8ull * l.strips : 0);
    l.total = l.dataStart + uint64_t(height) * l.rowBytes;
    // TIFF offsets are 32 bits wide, so a larger image could not be addressed.
    if (l.total > UINT32_MAX)
        return false;
    *out = l;
    return true;
}

// Writes one 12-byte entry and returns the place of the next. A short value may be stored as 32
// bits because in little-endian order its two bytes come first.
uint8_t* WriteTiffEntry(uint8_t* at, uint16_t tag, uint16_t type, uint32_t count, uint32_t value)
{
    StoreLE16(at, tag);
    StoreLE16(at + 2, type);
    StoreLE32(at + 4, count);
    StoreLE32(at + 8, value);
    return at + 12;
}

void BuildTiffImage(uint8_t* tiff, const TiffLayout& l, int32_t width, int32_t height,
                    int16_t photometric, int16_t bits, uint32_t xResolution, uint32_t yResolution,
                    const uint8_t* palette, bool fill)
{
    // Must precede all other writes, as it covers the whole block, header included; what remains
    // of it afterwards is the pixel area at 255.
    if (fill)
        std::memset(tiff, 255, l.total);
    tiff[0] = 'I';
    tiff[1] = 'I';
    StoreLE16(tiff + 2, 42);
    StoreLE32(tiff + 4, 24);
    // The two resolutions are stored as fractions over 1 at bytes 8 and 16, which the entries for
    // tags 282 and 283 point to.
    StoreLE32(tiff + 8, xResolution);
    StoreLE32(tiff + 12, 1);
    StoreLE32(tiff + 16, yResolution);
    StoreLE32(tiff + 20, 1);
    StoreLE16(tiff + 24, l.palette ? 14 : 13);
    const auto many = l.strips > 1;
    uint8_t* e = tiff + 26;
    e = WriteTiffEntry(e, 254, kTiffLong, 1, 0);
    e = WriteTiffEntry(e, 256, kTiffLong, 1, static_cast<uint32_t>(width));
    e = WriteTiffEntry(e, 257, kTiffLong, 1, static_cast<uint32_t>(height));
    // Three bit counts take 6 bytes and do not fit the 4-byte value field, so RGB stores their
    // offset instead of the number.
    e = WriteTiffEntry(e, 258, kTiffShort, l.samples,
                       l.samples == 3 ? static_cast<uint32_t>(l.directoryEnd)
                                      : static_cast<uint32_t>(bits));
    if (l.palette)
        e = WriteTiffEntry(e, 320, kTiffShort, 3 * l.paletteEntries,
                           static_cast<uint32_t>(l.directoryEnd));
    e = WriteTiffEntry(e, 259, kTiffShort, 1, 1);
    e = WriteTiffEntry(e, 262, kTiffShort, 1, static_cast<uint32_t>(photometric));
    e = WriteTiffEntry(e, 296, kTiffShort, 1, 2);
    e = WriteTiffEntry(e, 273, kTiffLong, l.strips,
                       static_cast<uint32_t>(many ? l.arraysStart : l.dataStart));
    e = WriteTiffEntry(e, 277, kTiffShort, 1, l.samples);
    e = WriteTiffEntry(e, 278, kTiffLong, 1, l.rowsPerStrip);
    e = WriteTiffEntry(e, 279, kTiffLong, l.strips,
                       many ? static_cast<uint32_t>(l.arraysStart + 4ull * l.strips)
                            : static_cast<uint32_t>(uint64_t(height) * l.rowBytes));
    e = WriteTiffEntry(e, 282, kTiffRational, 1, 8);
    e = WriteTiffEntry(e, 283, kTiffRational, 1, 16);
    StoreLE32(e, 0);
    uint8_t* extra = tiff + l.directoryEnd;
    if (l.samples == 3)
        for (int i = 0; i < 3; ++i)
            StoreLE16(extra + 2 * i, static_cast<uint16_t>(bits));
    // The palette argument holds red, green, blue triples, while the file wants all reds, then all
    // greens, then all blues, in 16 bits; 255 becomes 65280.
    if (l.palette)
        for (uint32_t channel = 0; channel < 3; ++channel)
            for (uint32_t i = 0; i < l.paletteEntries; ++i)
                StoreLE16(extra + 2 * (channel * l.paletteEntries + i),
                           static_cast<uint16_t>(palette[3 * i + channel] * 256));
    if (many) {
        uint8_t* offsets = tiff + l.arraysStart;
        uint8_t* counts = offsets + 4ull * l.strips;
        for (uint32_t s = 0; s < l.strips; ++s) {
            const uint64_t first = uint64_t(s) * l.rowsPerStrip;
            // The last strip may be shorter: 100 rows in strips of 64 leave 36.
            const uint64_t rows = std::min<uint64_t>(l.rowsPerStrip, uint64_t(height) - first);
            StoreLE32(offsets + 4 * s, static_cast<uint32_t>(l.dataStart + first * l.rowBytes));
            StoreLE32(counts + 4 * s, static_cast<uint32_t>(rows * l.rowBytes));
        }
    }
}

// The byte offset of `tag`'s entry, or 0.
std::size_t FindEntryOffset(const uint8_t* tiff, std::size_t size, uint16_t tag)
{
    // Offset 0 can mean not found because the header lies there, never an entry.
    if (!tiff || size < 8)
        return 0;
    uint64_t directory = LoadLE32(tiff + 4);
    for (int step = 0; step < kMaxDirectories && directory != 0; ++step) {
        if (directory + 2 > size)
            return 0;
        const uint16_t entries = LoadLE16(tiff + directory);
        const uint64_t end = directory + 2 + 12ull * entries;
        // The whole directory and its link must lie inside the data before any entry is read;
        // 64-bit sums keep a huge offset from wrapping past the test.
        if (end + 4 > size)
            return 0;
        for (uint16_t i = 0; i < entries; ++i) {
            const uint64_t at = directory + 2 + 12ull * i;
            if (LoadLE16(tiff + at) == tag)
                return static_cast<std::size_t>(at);
        }
        directory = LoadLE32(tiff + end);
    }
    return 0;
}

}  // namespace

std::size_t TiffImageSize(int32_t width, int32_t height, int16_t photometric, int16_t bits,
                          int32_t rowsPerStrip)
{
    TiffLayout layout{};
    if (!ComputeTiffLayout(width, height, photometric, bits, rowsPerStrip, &layout))
        return 0;
    return static_cast<std::size_t>(layout.total);
}

// Returns an unlocked block owned by the caller, or 0 for bad dimensions, a missing palette or
// lack of memory. Pixels are 255 with fill set and 0 otherwise.
HGLOBAL NewTiffImage(int32_t width, int32_t height, int16_t photometric, int16_t bits,
                     int32_t rowsPerStrip, uint32_t xResolution, uint32_t yResolution,
                     const uint8_t* palette, bool fill)
{
    TiffLayout layout{};
    if ((photometric == 3 && !palette) ||
        !ComputeTiffLayout(width, height, photometric, bits, rowsPerStrip, &layout))
        return 0;
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, layout.total);
    auto* tiff = static_cast<uint8_t*>(LockBlock(block));
    if (!tiff) {
        if (block)
            GlobalFree(block);
        return 0;
    }
    BuildTiffImage(tiff, layout, width, height, photometric, bits, xResolution, yResolution,
                   palette, fill);
    GlobalUnlock(block);
    return block;
}

// The entry's value field is handed over raw, so it may be an offset to the data instead of the
// data; GetTiffTagValue resolves that.
bool FindTiffTag(const uint8_t* tiff, std::size_t size, uint16_t tag, TiffEntry* entry)
{
    const std::size_t at = FindEntryOffset(tiff, size, tag);
    if (at == 0)
        return false;
    if (entry)
        *entry = {LoadLE16(tiff + at), LoadLE16(tiff + at + 2), LoadLE32(tiff + at + 4),
                  LoadLE32(tiff + at + 8)};
    return true;
}

// Reads element index of a byte, short or long tag. Any other type, an index past the count or a
// value outside the data gives the fallback, so callers choose one that suits their check.
uint32_t GetTiffTagValue(const uint8_t* tiff, std::size_t size, uint16_t tag, uint32_t index,
                         uint32_t fallback)
{
    const std::size_t at = FindEntryOffset(tiff, size, tag);
    if (at == 0)
        return fallback;
    const uint16_t type = LoadLE16(tiff + at + 2);
    const uint32_t count = LoadLE32(tiff + at + 4);
    const uint32_t width = type == 1 ? 1 : type == kTiffShort ? 2 : type == kTiffLong ? 4 : 0;
    if (width == 0 || index >= count)
        return fallback;
    // Up to 4 bytes of values sit in the entry itself: two shorts are read in place, while three
    // need 6 bytes and are reached through the offset.
    const uint64_t start = uint64_t(count) * width <= 4 ? at + 8 : LoadLE32(tiff + at + 8);
    const uint64_t value = start + uint64_t(index) * width;
    if (value + width > size)
        return fallback;
    return width == 1 ? tiff[value] : width == 2 ? LoadLE16(tiff + value) : LoadLE32(tiff + value);
}

// Points each output at one row inside the TIFF without copying, so the data must be uncompressed
// and must stay locked while the table is used. On failure the table is left untouched.
bool MakeTiffRowTable(const uint8_t* tiff, std::size_t size, int32_t firstRow, int32_t count,
                      int32_t firstColumn, int32_t columns, const uint8_t** rows)
{
    if (!tiff || !rows || firstRow < 0 || count < 0 || firstColumn < 0 || columns <= 0)
        return false;
    const uint32_t samples = GetTiffTagValue(tiff, size, 277, 0, 1);
    const uint32_t bits = GetTiffTagValue(tiff, size, 258, 0, 1);
    const uint32_t width = GetTiffTagValue(tiff, size, 256, 0, 0);
    const uint32_t length = GetTiffTagValue(tiff, size, 257, 0, 0);
    // Without this tag the whole image counts as one strip.
    const uint32_t rowsPerStrip = GetTiffTagValue(tiff, size, 278, 0, length);
    if (bits != 8 || samples == 0 || rowsPerStrip == 0 ||
        uint64_t(firstColumn) + uint64_t(columns) > width ||
        uint64_t(firstRow) + uint64_t(count) > length)
        return false;
    const uint64_t rowBytes = uint64_t(samples) * width;
    const uint64_t columnOffset = uint64_t(firstColumn) * samples;
    const uint64_t used = uint64_t(columns) * samples;
    // Every row is checked before the first pointer is stored. With 64 rows per strip and 128
    // bytes per row, row 70 is row 6 of strip 1, 768 bytes into it.
    for (int32_t n = 0; n < count; ++n) {
        const uint64_t row = uint64_t(n) + uint64_t(firstRow);
        const auto strip = static_cast<uint32_t>(row / rowsPerStrip);
        // The fallback marks a missing strip offset, which 0 could not do as clearly because the
        // sum with 0 might still pass the size test.
        const uint32_t stripOffset = GetTiffTagValue(tiff, size, 273, strip, UINT32_MAX);
        const uint64_t at = uint64_t(stripOffset) + (row % rowsPerStrip) * rowBytes + columnOffset;
        if (stripOffset == UINT32_MAX || at + used > size)
            return false;
    }
    for (int32_t n = 0; n < count; ++n) {
        const uint64_t row = uint64_t(n) + uint64_t(firstRow);
        const uint32_t stripOffset =
            GetTiffTagValue(tiff, size, 273, static_cast<uint32_t>(row / rowsPerStrip), 0);
        rows[n] = tiff + stripOffset + (row % rowsPerStrip) * rowBytes + columnOffset;
    }
    return true;
}

}  // namespace lc::shell
