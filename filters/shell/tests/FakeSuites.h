// Small handle and descriptor suites for the shell's scripting tests: descriptors are lists of
// typed values, handles are byte blocks, both in one table of ids.
#pragma once

#include "platform/filterhost/FilterInterface.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace lc::shell::testing {

struct FakeValue {
    uint32_t key = 0;
    uint32_t type = 0;  // kDescType*, or the enumeration type
    int32_t integer = 0;
    double real = 0.0;
    uint32_t enumerated = 0;
    uint32_t classId = 0;
    std::string text;   // alias path
    std::vector<FakeValue> object;
};

inline FakeValue IntegerValue(uint32_t key, int32_t value)
{
    FakeValue v;
    v.key = key;
    v.type = lc::filter::kDescTypeInteger;
    v.integer = value;
    return v;
}

inline FakeValue FloatValue(uint32_t key, double value)
{
    FakeValue v;
    v.key = key;
    v.type = lc::filter::kDescTypeFloat;
    v.real = value;
    return v;
}

inline FakeValue BooleanValue(uint32_t key, bool value)
{
    FakeValue v;
    v.key = key;
    v.type = lc::filter::kDescTypeBoolean;
    v.integer = value ? 1 : 0;
    return v;
}

inline FakeValue AliasValue(uint32_t key, std::string path)
{
    FakeValue v;
    v.key = key;
    v.type = lc::filter::kDescTypeAlias;
    v.text = std::move(path);
    return v;
}

inline FakeValue EnumeratedValue(uint32_t key, uint32_t type, uint32_t value)
{
    FakeValue v;
    v.key = key;
    v.type = type;
    v.enumerated = value;
    return v;
}

inline FakeValue ObjectValue(uint32_t key, uint32_t classId, std::vector<FakeValue> values)
{
    FakeValue v;
    v.key = key;
    v.type = lc::filter::kDescTypeObject;
    v.classId = classId;
    v.object = std::move(values);
    return v;
}

struct PinnedAsk {
    uint32_t key;
    int32_t min;
    int32_t max;
};

// One fake host at a time (the suites are plain function pointers).
class FakeSuites {
public:
    FakeSuites();
    ~FakeSuites();

    // A descriptor handle holding the values, to play back.
    lc::filter::FilterHandle MakeDescriptor(std::vector<FakeValue> values);
    // The values of a handle written by the shell.
    const std::vector<FakeValue>* Descriptor(lc::filter::FilterHandle handle) const;
    std::size_t LiveHandles() const { return m_handles.size() + m_descriptors.size(); }

    lc::filter::HandleProcs handleProcs;
    lc::filter::ReadDescriptorProcs readProcs;
    lc::filter::WriteDescriptorProcs writeProcs;
    lc::filter::PIDescriptorParameters parameters;

    std::vector<PinnedAsk> pinnedAsks;
    bool failOpenRead = false;
    bool failOpenWrite = false;
    // The put of this key answers this error (0: none).
    uint32_t failPutKey = 0;
    int16_t failPutError = 0;

private:
    friend struct FakeSuitesAccess;
    lc::filter::FilterHandle NewId() { return ++m_nextId; }

    struct Reading {
        std::vector<FakeValue> values;
        std::size_t next = 0;
        const FakeValue* current = nullptr;
    };
    uint32_t m_nextId = 100;
    std::map<lc::filter::FilterHandle, std::vector<uint8_t>> m_handles;
    std::map<lc::filter::FilterHandle, std::vector<FakeValue>> m_descriptors;
    std::map<uint32_t, Reading> m_readings;
    std::map<uint32_t, std::vector<FakeValue>> m_writings;
};

}  // namespace lc::shell::testing
