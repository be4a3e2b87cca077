/*
 * Plays the host's side of scripting in memory: the constructor fills the handle, read and write
 * suites with static functions that find the live FakeSuites through one shared pointer. Reading
 * opens a descriptor, steps through its values with GetKey and fetches each with the getter for
 * its type. Writing opens a list, puts values into it and turns it into a descriptor on closing.
 * Handles, descriptors and open sessions draw their ids from one counter, and the fail settings
 * let a test make opens or puts fail.
 */
#include "filters/shell/tests/FakeSuites.h"

#include <algorithm>
#include <cstring>

namespace lc::shell::testing {

using lc::filter::FilterHandle;

// The suites' function pointers carry no context, so these functions are static and reach the
// private maps as a friend. They need a live FakeSuites.
struct FakeSuitesAccess {
    static FakeSuites*& Current()
    {
        static FakeSuites* current = nullptr;
        return current;
    }

    static FakeSuites::Reading* Reading(uint32_t id)
    {
        auto it = Current()->m_readings.find(id);
        return it == Current()->m_readings.end() ? nullptr : &it->second;
    }

    // Null for an id that is not open, and also before the first GetKey, so a getter called too
    // early answers an error.
    static const FakeValue* Value(uint32_t id)
    {
        FakeSuites::Reading* reading = Reading(id);
        return reading ? reading->current : nullptr;
    }

    static std::vector<FakeValue>* Writing(uint32_t id)
    {
        auto it = Current()->m_writings.find(id);
        return it == Current()->m_writings.end() ? nullptr : &it->second;
    }

    static int16_t Put(uint32_t id, FakeValue value)
    {
        std::vector<FakeValue>* writing = Writing(id);
        if (!writing)
            return lc::filter::kFilterErrParam;
        // A put made to fail stores nothing. Key 0 means no failure is wanted, so a value with key
        // 0 cannot be made to fail.
        if (Current()->failPutKey != 0 && value.key == Current()->failPutKey)
            return Current()->failPutError;
        writing->push_back(std::move(value));
        return 0;
    }

    // Handle suite.
    static FilterHandle New(int32_t size)
    {
        FilterHandle id = Current()->NewId();
        // The block is zero-filled, and a negative size counts as 0: New(-5) still gives a live
        // handle, with no bytes.
        Current()->m_handles[id] = std::vector<uint8_t>(static_cast<std::size_t>(std::max(size, 0)));
        return id;
    }
    static void Dispose(FilterHandle handle)
    {
        // An id lives in only one of the two maps and erasing a missing one does nothing, so both
        // kinds of handle can be disposed here.
        Current()->m_handles.erase(handle);
        Current()->m_descriptors.erase(handle);
    }
    static int32_t GetSize(FilterHandle handle)
    {
        auto it = Current()->m_handles.find(handle);
        return it == Current()->m_handles.end() ? 0 : static_cast<int32_t>(it->second.size());
    }
    static void* Lock(FilterHandle handle, uint8_t)
    {
        auto it = Current()->m_handles.find(handle);
        return it == Current()->m_handles.end() ? nullptr : it->second.data();
    }
    static void Unlock(FilterHandle) {}

    // Read suite.
    static uint32_t OpenRead(FilterHandle handle, const uint32_t*)
    {
        // The key list passed in is ignored. Ids start at 101, which leaves 0 free to mean
        // failure.
        auto it = Current()->m_descriptors.find(handle);
        if (Current()->failOpenRead || it == Current()->m_descriptors.end())
            return 0;
        uint32_t id = Current()->NewId();
        // The reading gets its own copy of the values, so the descriptor may be disposed while it
        // is being read.
        Current()->m_readings[id] = FakeSuites::Reading{it->second, 0, nullptr};
        return id;
    }
    static int16_t CloseRead(uint32_t id)
    {
        Current()->m_readings.erase(id);
        return 0;
    }
    static uint8_t GetKey(uint32_t id, uint32_t* key, uint32_t* type, int32_t* flags)
    {
        FakeSuites::Reading* reading = Reading(id);
        if (!reading || reading->next >= reading->values.size())
            return 0;
        // Moves on by one and remembers the value for the getters. With three values the fourth
        // call answers 0 and the third stays current.
        reading->current = &reading->values[reading->next++];
        *key = reading->current->key;
        *type = reading->current->type;
        *flags = 0;
        return 1;
    }
    static int16_t GetFloat(uint32_t id, double* value)
    {
        const FakeValue* v = Value(id);
        // Types must match exactly: an integer value is refused here, and the output is left
        // alone.
        if (!v || v->type != lc::filter::kDescTypeFloat)
            return lc::filter::kFilterErrParam;
        *value = v->real;
        return 0;
    }
    static int16_t GetBoolean(uint32_t id, uint8_t* value)
    {
        const FakeValue* v = Value(id);
        if (!v || v->type != lc::filter::kDescTypeBoolean)
            return lc::filter::kFilterErrParam;
        *value = v->integer != 0;
        return 0;
    }
    static int16_t GetAlias(uint32_t id, FilterHandle* alias)
    {
        const FakeValue* v = Value(id);
        if (!v || v->type != lc::filter::kDescTypeAlias)
            return lc::filter::kFilterErrParam;
        *alias = New(static_cast<int32_t>(v->text.size() + 1));
        // Copies the closing zero too, so a path of 5 characters fills a 6-byte block. The new
        // handle is the caller's to dispose.
        std::memcpy(Current()->m_handles[*alias].data(), v->text.c_str(), v->text.size() + 1);
        return 0;
    }
    static int16_t GetEnumerated(uint32_t id, uint32_t* value)
    {
        const FakeValue* v = Value(id);
        // No type check is possible, since an enumerated value carries its own enumeration's type.
        if (!v)
            return lc::filter::kFilterErrParam;
        *value = v->enumerated;
        return 0;
    }
    // Hands out a new descriptor with a copy of the nested values, to be opened in turn and
    // disposed by the caller.
    static int16_t GetObject(uint32_t id, uint32_t* classId, FilterHandle* object)
    {
        const FakeValue* v = Value(id);
        if (!v || v->type != lc::filter::kDescTypeObject)
            return lc::filter::kFilterErrParam;
        *classId = v->classId;
        *object = Current()->MakeDescriptor(v->object);
        return 0;
    }
    static int16_t GetPinnedInteger(uint32_t id, int32_t min, int32_t max, int32_t* value)
    {
        const FakeValue* v = Value(id);
        if (!v || v->type != lc::filter::kDescTypeInteger)
            return lc::filter::kFilterErrParam;
        // Notes the range asked for, so tests can check it. A value of 30 asked for within -24 to
        // 24 comes back as 24 without an error.
        Current()->pinnedAsks.push_back({v->key, min, max});
        *value = std::clamp(v->integer, min, max);
        return 0;
    }

    // Write suite.
    static uint32_t OpenWrite()
    {
        if (Current()->failOpenWrite)
            return 0;
        uint32_t id = Current()->NewId();
        Current()->m_writings[id] = {};
        return id;
    }
    // Moves the list into a new descriptor before erasing the session, after which the id takes no
    // more puts.
    static int16_t CloseWrite(uint32_t id, FilterHandle* result)
    {
        std::vector<FakeValue>* writing = Writing(id);
        if (!writing)
            return lc::filter::kFilterErrParam;
        *result = Current()->MakeDescriptor(std::move(*writing));
        Current()->m_writings.erase(id);
        return 0;
    }
    static int16_t PutInteger(uint32_t id, uint32_t key, int32_t value)
    {
        FakeValue v;
        v.key = key;
        v.type = lc::filter::kDescTypeInteger;
        v.integer = value;
        return Put(id, v);
    }
    static int16_t PutFloat(uint32_t id, uint32_t key, const double* value)
    {
        FakeValue v;
        v.key = key;
        v.type = lc::filter::kDescTypeFloat;
        v.real = *value;
        return Put(id, v);
    }
    static int16_t PutBoolean(uint32_t id, uint32_t key, uint8_t value)
    {
        FakeValue v;
        v.key = key;
        v.type = lc::filter::kDescTypeBoolean;
        v.integer = value;
        return Put(id, v);
    }
    // Reads the block as text up to its first zero byte, which it must contain. The handle stays
    // with the caller.
    static int16_t PutAlias(uint32_t id, uint32_t key, FilterHandle alias)
    {
        auto it = Current()->m_handles.find(alias);
        if (it == Current()->m_handles.end())
            return lc::filter::kFilterErrParam;
        FakeValue v;
        v.key = key;
        v.type = lc::filter::kDescTypeAlias;
        v.text = reinterpret_cast<const char*>(it->second.data());
        return Put(id, v);
    }
    static int16_t PutEnumerated(uint32_t id, uint32_t key, uint32_t type, uint32_t value)
    {
        FakeValue v;
        v.key = key;
        v.type = type;
        v.enumerated = value;
        return Put(id, v);
    }
    static int16_t PutObject(uint32_t id, uint32_t key, uint32_t classId, FilterHandle object)
    {
        auto it = Current()->m_descriptors.find(object);
        if (it == Current()->m_descriptors.end())
            return lc::filter::kFilterErrParam;
        FakeValue v;
        v.key = key;
        v.type = lc::filter::kDescTypeObject;
        v.classId = classId;
        // A copy, so the caller still owns the nested descriptor and disposing it leaves the
        // stored value intact.
        v.object = it->second;
        return Put(id, v);
    }
};

FakeSuites::FakeSuites()
{
    using A = FakeSuitesAccess;
    A::Current() = this;
    handleProcs.newProc = &A::New;
    handleProcs.disposeProc = &A::Dispose;
    handleProcs.getSizeProc = &A::GetSize;
    handleProcs.lockProc = &A::Lock;
    handleProcs.unlockProc = &A::Unlock;
    readProcs.openReadDescriptorProc = &A::OpenRead;
    readProcs.closeReadDescriptorProc = &A::CloseRead;
    readProcs.getKeyProc = &A::GetKey;
    readProcs.getFloatProc = &A::GetFloat;
    readProcs.getBooleanProc = &A::GetBoolean;
    readProcs.getAliasProc = &A::GetAlias;
    readProcs.getEnumeratedProc = &A::GetEnumerated;
    readProcs.getObjectProc = &A::GetObject;
    readProcs.getPinnedIntegerProc = &A::GetPinnedInteger;
    writeProcs.openWriteDescriptorProc = &A::OpenWrite;
    writeProcs.closeWriteDescriptorProc = &A::CloseWrite;
    writeProcs.putIntegerProc = &A::PutInteger;
    writeProcs.putFloatProc = &A::PutFloat;
    writeProcs.putBooleanProc = &A::PutBoolean;
    writeProcs.putAliasProc = &A::PutAlias;
    writeProcs.putEnumeratedProc = &A::PutEnumerated;
    writeProcs.putObjectProc = &A::PutObject;
    // These point into this same object, so it must stay in place while the parameters are in use;
    // a copy would still point at the first one.
    parameters.readDescriptorProcs = &readProcs;
    parameters.writeDescriptorProcs = &writeProcs;
    parameters.recordInfo = 1;
}

FakeSuites::~FakeSuites()
{
    // Clears the pointer whichever instance is current, so one FakeSuites must be gone before the
    // next is built.
    FakeSuitesAccess::Current() = nullptr;
}

FilterHandle FakeSuites::MakeDescriptor(std::vector<FakeValue> values)
{
    FilterHandle id = NewId();
    m_descriptors[id] = std::move(values);
    return id;
}

// Null for a byte block or a disposed handle. The pointer holds until the handle is disposed.
const std::vector<FakeValue>* FakeSuites::Descriptor(FilterHandle handle) const
{
    auto it = m_descriptors.find(handle);
    return it == m_descriptors.end() ? nullptr : &it->second;
}

}  // namespace lc::shell::testing
