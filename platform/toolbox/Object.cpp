/*
 * Gives both object bases their storage from the toolbox allocator and records failed construction
 * in the header. The two bases share one allocation path, so they answer a shortage alike.
 */
#include "platform/toolbox/Object.h"

#include "platform/toolbox/Allocator.h"

#include <limits>

namespace lc::toolbox {
namespace {

void* AllocateObject(std::size_t size)
{
    // The allocator takes 32 bits; a cut-off larger size would give too small a block.
    if (size > std::numeric_limits<std::uint32_t>::max())
        return nullptr;
    return Allocate(static_cast<std::uint32_t>(size));
}

}  // namespace

void ObjectHeader::FailConstruction(ErrCode code, lc::SourcePlace where)
{
    // A failure recorded as 0 would read as success to every caller that passes the
    // construction error on.
    if ((m_status & kObjectConstructed) != 0)
        m_constructionError = Fail(code == kNoErr ? kErrRefused : code, where);
    // Cleared after the code is stored, since the set bit is what marks a first failure.
    m_status = static_cast<std::uint16_t>(m_status & ~kObjectConstructed);
}

Object::~Object() = default;

void* Object::operator new(std::size_t size) noexcept
{
    return AllocateObject(size);
}

void Object::operator delete(void* block) noexcept
{
    Free(block);
}

CopyableObject::~CopyableObject() = default;

void* CopyableObject::operator new(std::size_t size) noexcept
{
    return AllocateObject(size);
}

void CopyableObject::operator delete(void* block) noexcept
{
    Free(block);
}

}  // namespace lc::toolbox
