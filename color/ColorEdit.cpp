#include "color/ColorEdit.h"

#include "color/ColorList.h"
#include "color/TintChains.h"

#include "text/NameList.h"

#include <cstring>

namespace {

bool IsBadNameCharacter(char c)
{
    return std::strchr("\x11!()+/;<[^", c) != nullptr && c != '\0';
}

}  // namespace

lc::ErrCode RunColourCommand(int, std::int32_t, bool)
{
    // FIXME(the edit-colour dialog): the new, edit, tint and kind commands run dialog 25.
    return lc::kNoErr;
}

lc::ErrCode ValidateColorName(char* text, bool trim, bool replaceBad, std::size_t* length)
{
    if (length)
        *length = 0;
    if (!text)
        return lc::Fail(lc::kErrRefused);
    std::size_t n = strnlen(text, 32);
    if (n == 32) {
        text[31] = '\0';
        n = 31;
    }
    if (trim) {
        std::size_t start = 0;
        while (start < n && text[start] == ' ')
            ++start;
        while (n > start && text[n - 1] == ' ')
            --n;
        std::memmove(text, text + start, n - start);
        n -= start;
        text[n] = '\0';
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (!IsBadNameCharacter(text[i]))
            continue;
        if (!replaceBad)
            return lc::Fail(kErrColorNameCharacter);
        text[i] = ' ';
    }
    if (n == 0)
        return lc::Fail(kErrColorNameEmpty);
    if (length)
        *length = n;
    return lc::kNoErr;
}

lc::ErrCode CheckColorNameFree(HSTORELIST names, const char* name, std::int32_t self)
{
    bool found = false;
    std::int32_t value = -1;
    if (lc::ErrCode err = FindNameValue(names, name, &found, &value); err != lc::kNoErr)
        return err;
    return found && value != self ? lc::Fail(kErrColorNameInUse) : lc::kNoErr;
}

lc::ErrCode CheckTintBase(HSTORELIST colors, std::int32_t index, std::int32_t base)
{
    if (base == 0 || base == kPaperColor)
        return lc::Fail(kErrTintBaseFixed);
    ColorTable table;
    if (lc::ErrCode err = LoadColorTable(colors, &table); err != lc::kNoErr)
        return err;
    const auto size = static_cast<std::int32_t>(table.size());
    if (base < 0 || base >= size || index < 0 || index >= size)
        return lc::Fail(lc::kErrRefused);
    // Along the base's chain, at most as many steps as the list has records.
    std::int32_t at = base;
    for (std::int32_t steps = 0; steps <= size; ++steps) {
        if (at == index)
            return lc::Fail(kErrTintBaseLoop);
        const ColorRecord& r = table[static_cast<std::size_t>(at)];
        if (!(r.flags & kColorIsTint))
            return lc::kNoErr;
        if (r.tintBase >= size)
            return lc::Fail(kErrColorListDamaged);
        at = r.tintBase;
    }
    return lc::Fail(kErrColorListDamaged);
}
