// Toolbox maps from comparable key objects to values, kept in key order.
//
// The map does not own keys or values. A key must stay alive, and must not change how it
// compares, while it is in the map; the owner removes the entry before destroying the key.
//
//   WindowKey probe(window);                     // a key on the stack for the lookup
//   if (MapEntry* entry = windows.Lookup(probe)) record = entry->value;
#pragma once

#include "platform/toolbox/Object.h"

#include "platform/base/ErrCode.h"

#include <cstdint>

namespace lc::toolbox {

// A toolbox object that can be ordered against others of its kind.
class ComparableObject : public Object {
public:
    // Negative when this key sorts before `other`, 0 when they are the same key, positive
    // when it sorts after. Must be a strict weak order that agrees with itself.
    [[nodiscard]] virtual std::int32_t Compare(const ComparableObject& other) const = 0;

protected:
    ComparableObject() = default;
};

struct MapEntry {
    ComparableObject* key;
    Object* value;
};

class Map : public Object {
public:
    // Room for `capacity` entries is made now (at least 1); when it cannot be, construction
    // fails with kErrNoMemory, and so does every insertion.
    explicit Map(std::int32_t capacity);
    ~Map() override;

    [[nodiscard]] std::int32_t Count() const { return m_count; }

    // The entry whose key compares equal to `key`, or null. The answer stays valid until
    // the next Insert or Remove.
    [[nodiscard]] MapEntry* Lookup(const ComparableObject& key);

    // Enters key -> value. Answers kNoErr, or nonzero with the map unchanged: kErrRefused
    // for a null key or a key already in the map, kErrNoMemory when the map cannot grow.
    [[nodiscard]] ErrCode Insert(ComparableObject* key, Object* value);

    // Removes an entry answered by Lookup or EntryAt since the last change. kErrRefused,
    // with the map unchanged, for null or anything that is not one of its live entries.
    [[nodiscard]] ErrCode Remove(MapEntry* entry);

    // The entries in key order, for walks (for example to destroy the keys); null for an
    // index outside 0..Count()-1.
    [[nodiscard]] MapEntry* EntryAt(std::int32_t index);

private:
    // The first position whose key does not sort before `key`.
    [[nodiscard]] std::int32_t LowerBound(const ComparableObject& key) const;
    [[nodiscard]] ErrCode Grow();

    MapEntry* m_entries = nullptr;
    std::int32_t m_count = 0;
    std::int32_t m_capacity = 0;
};

}  // namespace lc::toolbox
