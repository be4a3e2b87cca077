// Toolbox ordered lists of object pointers.
//
// The list does not own its objects: removing one, or destroying the list, leaves the
// objects alone. An object must be removed before it is destroyed.
//
//   ObjList records(30);
//   if (ErrCode err = records.InsertFirst(record); err != kNoErr) return err;
//   for (std::int32_t i = 0; i < records.Count(); ++i) Visit(records.At(i));
#pragma once

#include "platform/toolbox/Object.h"

#include "platform/base/ErrCode.h"

#include <cstdint>

namespace lc::toolbox {

class ObjList : public Object {
public:
    // Room for `capacity` objects is made now (at least 1); when it cannot be, construction
    // fails with kErrNoMemory, and so does every insertion.
    explicit ObjList(std::int32_t capacity);
    ~ObjList() override;

    [[nodiscard]] std::int32_t Count() const { return m_count; }

    // Insert `object` at the front, at the end, or before position `index` (index == Count()
    // appends). A null object or an index outside 0..Count() gives kErrRefused;
    // kErrNoMemory when the list cannot grow. The list is unchanged on failure. An object
    // may be listed more than once.
    [[nodiscard]] ErrCode InsertFirst(Object* object);
    [[nodiscard]] ErrCode Append(Object* object);
    [[nodiscard]] ErrCode InsertAt(std::int32_t index, Object* object);

    // Removes the first occurrence of `object`; answers whether it was listed.
    bool Remove(Object* object);

    // The position of the first occurrence of `object`, or -1.
    [[nodiscard]] std::int32_t IndexOf(const Object* object) const;
    // The object at `index`, or null for an index outside 0..Count()-1.
    [[nodiscard]] Object* At(std::int32_t index) const;
    // The object at the front, or null when the list is empty.
    [[nodiscard]] Object* First() const { return At(0); }

private:
    [[nodiscard]] ErrCode Grow();

    Object** m_items = nullptr;
    std::int32_t m_count = 0;
    std::int32_t m_capacity = 0;
};

}  // namespace lc::toolbox
