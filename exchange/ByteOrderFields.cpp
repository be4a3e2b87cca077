/*
 * Converts link and image record fields in place; the link conversion runs only while the
 * process-wide mode set through SetLinkConvertMode is byte order, whereas the image conversion
 * ignores that mode.
 */
#include "exchange/ByteOrderFields.h"

#include "platform/memory/Memory.h"
#include "platform/memory/SpecNameSwap.h"

#include <cstddef>
#include <cstring>

namespace {

std::uint16_t& LinkConvertMode()
{
    static std::uint16_t mode = 0;
    return mode;
}

void MirrorFlagWordAt(std::uint8_t* record, std::size_t at)
{
    // Works on a local copy because a byte pointer into the record gives no alignment guarantee
    // for a 16-bit access.
    std::uint16_t word;
    std::memcpy(&word, record + at, sizeof word);
    VMMirrorFlagWord(&word);
    std::memcpy(record + at, &word, sizeof word);
}

}  // namespace

void SetLinkConvertMode(std::uint16_t mode)
{
    LinkConvertMode() = mode;
}

std::uint16_t GetLinkConvertMode()
{
    return LinkConvertMode();
}

void ConvertLinkFields(std::uint8_t* record)
{
    if (!record || LinkConvertMode() != kLinkConvertByteOrder)
        return;
    VMSwapSpecName(record);
    MirrorFlagWordAt(record, 304);
    MirrorFlagWordAt(record, 320);
    VMSwapLongs(record + 322, 4);
}

void ConvertImageFields(std::uint8_t* record)
{
    if (!record)
        return;
    VMSwapWords(record + 46, 2);
}
