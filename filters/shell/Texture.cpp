#include "filters/shell/Texture.h"

#include "filters/shell/Shell.h"
#include "filters/shell/ShellInternal.h"

#include <cstring>

namespace lc::shell {

namespace {

constexpr int16_t kTextureFile = 5;
constexpr int16_t kMessageResourceMissing = 4;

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

void ResetTextureState() {}
void SelectTexture(int16_t /*type*/, int16_t /*scaling*/) {}

int16_t LoadTexture()
{
    ShowErrorMessage(kMessageResourceMissing);
    return 1;
}

void GetTextureRow(uint8_t* row, int32_t length, int32_t /*y*/, int16_t /*invert*/)
{
    if (row && length > 0)
        std::memset(row, 0, static_cast<std::size_t>(length));
}

void FreeTexture() {}

}  // namespace lc::shell
