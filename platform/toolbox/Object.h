// The toolbox's object bases: the header with its status word, created through the
// toolbox allocator.
//
// A constructor that cannot finish calls FailConstruction; the creator tests the object
// before using it, and a null answer from new (memory short) and a clear bit count alike:
//
//   PubList* list = new PubList(store);        // null when memory is short
//   if (!IsObjectConstructed(list)) {          // null, or construction failed
//       const ErrCode err = list ? list->ConstructionError() : kErrNoMemory;
//       delete list;
//       return err;
//   }
//
// new never throws here: the class operator new answers null when the allocator does,
// and the constructor is then not run.
#pragma once

#include "platform/base/ErrCode.h"

#include <cstddef>
#include <cstdint>

namespace lc::toolbox {

// Bit 0 of the status word: construction succeeded.
inline constexpr std::uint16_t kObjectConstructed = 0x0001;

// The header every toolbox object starts with: the status word and the code that made
// construction fail. A new header has bit 0 set and no code.
class ObjectHeader {
public:
    [[nodiscard]] std::uint16_t Status() const { return m_status; }
    [[nodiscard]] bool IsConstructed() const { return (m_status & kObjectConstructed) != 0; }
    // kNoErr while construction has not failed; else the first code given to
    // FailConstruction.
    [[nodiscard]] ErrCode ConstructionError() const { return m_constructionError; }

protected:
    ObjectHeader() = default;
    ~ObjectHeader() = default;
    ObjectHeader(const ObjectHeader&) = default;
    ObjectHeader& operator=(const ObjectHeader&) = default;

    // Marks construction as failed: clears bit 0 and keeps `code` (kNoErr is kept as
    // kErrRefused, so that a failed object never reports success). A second failure keeps
    // the first code, which is the cause; the later ones follow from it.
    void FailConstruction(ErrCode code,
                          lc::SourcePlace where = lc::SourcePlace::Here());

private:
    std::uint16_t m_status = kObjectConstructed;
    ErrCode m_constructionError = kNoErr;
};

// True for an object whose construction succeeded; false for null (a failed allocation)
// and for an object whose construction failed.
[[nodiscard]] inline bool IsObjectConstructed(const ObjectHeader* object)
{
    return object != nullptr && object->IsConstructed();
}

// The toolbox object base. Objects are not copied; delete through a base pointer is
// safe (virtual destructor) and gives the block back to the toolbox allocator.
class Object : public ObjectHeader {
public:
    virtual ~Object();

    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Null when memory is short; the constructor then does not run.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block) noexcept;
    // Arrays would hide which element failed to construct.
    static void* operator new[](std::size_t size) = delete;
    static void operator delete[](void* block) = delete;

protected:
    Object() = default;
};

// The second object base, for values such as text ranges that are copied as a whole:
// a copy takes the header of its source along with the rest of the object.
class CopyableObject : public ObjectHeader {
public:
    virtual ~CopyableObject();

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block) noexcept;
    static void* operator new[](std::size_t size) = delete;
    static void operator delete[](void* block) = delete;

protected:
    CopyableObject() = default;
    CopyableObject(const CopyableObject&) = default;
    CopyableObject& operator=(const CopyableObject&) = default;
};

}  // namespace lc::toolbox
