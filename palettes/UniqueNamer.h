// Turns a name into one that is not taken yet: the copy marker (string 11324) is appended, then
// a space and a number after it (2, 3, ...): "Blue" is offered as "Blue copy", then "Blue copy
// 2", "Blue copy 3"; a name that already ends with the marker and a number goes on from that
// number. The start name itself is never offered. The colours, styles and master pages namers
// derive from it and say which names are taken.
#pragma once

#include <cstddef>
#include <string>

class UniqueNamer {
public:
    UniqueNamer() = default;
    virtual ~UniqueNamer() = default;
    UniqueNamer(const UniqueNamer&) = default;
    UniqueNamer& operator=(const UniqueNamer&) = default;

    // The name to start from (not owned; null: the empty name); at most kMaxBaseName bytes
    // of it are used.
    virtual void SetBaseName(const char* name) { m_base = name; }
    // The first free name (IsNameUnused nonzero) within kMaxAttempts offers, copied to `out`
    // (`size` bytes, room for the NUL); the answer is IsNameUnused's. 0, `out` unchanged,
    // when none was free or the free one does not fit in `out`.
    virtual int MakeUniqueName(char* out, std::size_t size);
    // Whether a name is free; the base takes every name as free.
    [[nodiscard]] virtual int IsNameUnused(const char* /*name*/) { return 1; }

    static constexpr std::size_t kMaxBaseName = 103;
    static constexpr std::size_t kMaxMarker = 31;
    static constexpr int kMaxAttempts = 100;
    // Room for any name it offers: the base, the marker, a space, a number and the NUL.
    static constexpr std::size_t kNameSize = kMaxBaseName + kMaxMarker + 12 + 1;

    // The next name offered after `name` with copy marker `marker` (the steps above).
    [[nodiscard]] static std::string NextOffer(const std::string& name, const std::string& marker,
                                               long* counter);

private:
    const char* m_base = nullptr;
};
