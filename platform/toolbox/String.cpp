#include "platform/toolbox/String.h"

#include "platform/toolbox/Allocator.h"
#include "platform/toolbox/ResourceModules.h"

#include "platform/resources/Resources.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace lc::toolbox {
namespace {

constexpr std::int32_t kFirstBufferSize = 256;
constexpr std::int32_t kLastBufferSize = kMaxResourceStringLength + 1;

// Loads string (group, id) of one module into a block from the toolbox allocator. A string
// that fills the buffer to within one double-byte character may have been cut, so it is
// loaded again into a buffer four times larger, up to kLastBufferSize. Answers the length,
// or -1 when memory is short; *out is null for a missing or empty string.
std::int32_t LoadModuleString(HMODULE module, std::uint16_t group, std::uint32_t id, char** out)
{
    *out = nullptr;
    if (module == 0)
        return 0;
    std::int32_t size = kFirstBufferSize;
    for (;;) {
        char* buffer = static_cast<char*>(Allocate(static_cast<std::uint32_t>(size)));
        if (!buffer)
            return -1;
        const std::int32_t length = ResLoadString(module, group, id, buffer, size);
        const bool maybeCut = length >= size - 2;
        if (!maybeCut || size == kLastBufferSize) {
            if (length <= 0) {
                Free(buffer);
                return 0;
            }
            *out = buffer;
            return length;
        }
        Free(buffer);
        size = std::min(size * 4, kLastBufferSize);
    }
}

}  // namespace

String::String() = default;

String::String(const char* text)
{
    if (const ErrCode err = Assign(text); err != kNoErr)
        FailConstruction(err);
}

String::String(std::uint16_t group, std::uint32_t id)
{
    HMODULE library = 0;
    HMODULE program = 0;
    GetResourceModules(&library, &program);
    for (const HMODULE module : {library, program}) {
        char* text = nullptr;
        const std::int32_t length = LoadModuleString(module, group, id, &text);
        if (length < 0) {
            FailConstruction(kErrNoMemory);
            return;
        }
        if (length > 0) {
            m_text = text;
            m_length = static_cast<std::uint32_t>(length);
            return;
        }
    }
}

String::~String()
{
    Free(m_text);
}

ErrCode String::Assign(const char* text)
{
    if (!text || *text == '\0')
        return AssignBytes(nullptr, 0);
    const std::size_t length = std::strlen(text);
    if (length >= 0xFFFFFFFFu)
        return Fail(kErrNoMemory);
    return AssignBytes(text, static_cast<std::uint32_t>(length));
}

std::uint8_t String::CharAt(std::uint32_t index) const
{
    if (index >= m_length)
        return 0;
    return static_cast<std::uint8_t>(m_text[index]);
}

ErrCode String::AssignBytes(const char* bytes, std::uint32_t length)
{
    char* text = nullptr;
    if (length > 0) {
        text = static_cast<char*>(Allocate(length + 1));
        if (!text)
            return Fail(kErrNoMemory);
        std::memcpy(text, bytes, length);
        text[length] = '\0';
    }
    Free(m_text);
    m_text = text;
    m_length = length;
    return kNoErr;
}

}  // namespace lc::toolbox
