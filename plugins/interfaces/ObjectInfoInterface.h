// Interface 2002: the page objects of the current publication for plug-ins. An object is named
// by SEGREF; its key is what counts, the place a hint. A walk hands out the objects of the page
// now shown, filtered by the walk flags, and ends itself (7268) when another page becomes
// current between its steps. A link's data block is handed over as a copy of its payload,
// the payload's place taken from the block's header and bound by the block.
//
//   SEGREF ref{};
//   for (lc::ErrCode err = info->FirstObject(0x20, &ref, -1, nullptr); err == lc::kNoErr;
//        err = info->NextObject(&ref)) { ... }
//   info->EndObjectWalk();
#pragma once

#include "platform/base/ErrCode.h"
#include "store/Segment.h"

#include <cstddef>
#include <cstdint>

inline constexpr std::uint32_t kIfaceObjectInfo = 2002;

// The walk is over; the object has no link; the page is not one to walk; the page changed
// under the walk. (7261, the reference names no object, is kErrNoObjectOfKey.)
inline constexpr lc::ErrCode kErrWalkOver = 7260;
inline constexpr lc::ErrCode kErrNoLink = 7262;
inline constexpr lc::ErrCode kErrBadWalkPage = 7263;
inline constexpr lc::ErrCode kErrPageChanged = 7268;

// Walk flags: objects on the pasteboard too; the masters of the page first; groups alone (no
// members); every selected object; selected objects only; the current layer only.
inline constexpr std::uint32_t kObjWalkPasteboard = 0x01;
inline constexpr std::uint32_t kObjWalkMasters = 0x02;
inline constexpr std::uint32_t kObjWalkAllSelected = 0x08;
inline constexpr std::uint32_t kObjWalkGroups = 0x10;
inline constexpr std::uint32_t kObjWalkSelection = 0x20;
inline constexpr std::uint32_t kObjWalkCurrentLayer = 0x40;

// The geometry of an object (GetObjectGeometry), points relative to the ruler zero point:
// rotation and skew in thousandths of a degree, the flip flag, the untransformed base
// rectangle's width and height, the reference point, then the base rectangle's top-right,
// bottom-right and bottom-left corners mapped through the object's transform (a line's base
// is from its start to its end, untransformed; a group's corners are its stored rectangle's).
#pragma pack(push, 1)
struct ObjGeomRec {
    std::int32_t rotation;
    std::int32_t skew;
    std::int32_t flip;
    std::int32_t width;
    std::int32_t height;
    std::int32_t refX, refY;
    std::int32_t topRightX, topRightY;
    std::int32_t bottomRightX, bottomRightY;
    std::int32_t bottomLeftX, bottomLeftY;
};
#pragma pack(pop)
static_assert(sizeof(ObjGeomRec) == 52);

// The fill and line of an object (GetObjectStyle); -2 in a field that the kind does not have.
// Tints are tenths of a percent, the line weight in points, the style the line menu's entry.
#pragma pack(push, 1)
struct ObjStyleRec {
    std::int32_t fillStyle;
    char fillColor[32];
    std::int32_t fillOverprint;
    std::int32_t lineStyle;
    std::int32_t lineOption;
    std::int16_t lineWeight;
    std::int32_t lineFlag;
    char lineColor[32];
    std::int32_t lineOverprint;
    std::int16_t fillTint;
    std::int16_t lineTint;
};
#pragma pack(pop)
static_assert(sizeof(ObjStyleRec) == 94);

// The plug-ins' slot order, Release in place of the destructor.
class ObjectInfoIface {
public:
    virtual void Release(std::int32_t flags) = 0;
    virtual std::int32_t IsValidRef(const SEGREF* ref) = 0;
    virtual lc::ErrCode FirstObject(std::uint32_t flags, SEGREF* out, std::int16_t page,
                                    const char* master) = 0;
    virtual lc::ErrCode NextObject(SEGREF* out) = 0;
    virtual lc::ErrCode EndObjectWalk() = 0;
    virtual lc::ErrCode FindObjectByKey(std::int32_t key, SEGREF* out) = 0;
    virtual lc::ErrCode GetObjectKey(const SEGREF* ref, std::int32_t* out) = 0;
    virtual lc::ErrCode GetObjectInfo(const SEGREF* ref, void* out) = 0;
    virtual lc::ErrCode GetObjectStyle(const SEGREF* ref, void* out) = 0;
    virtual lc::ErrCode GetObjectGeometry(const SEGREF* ref, void* out) = 0;
    virtual lc::ErrCode GetLinkInfo(const SEGREF* ref, void* out) = 0;
    virtual lc::ErrCode GetInlineAnchor(const SEGREF* ref, void* out) = 0;
    virtual lc::ErrCode GetLinkData(const SEGREF* ref, const void** data,
                                    std::uint32_t* length) = 0;
    virtual lc::ErrCode FreeLinkData() = 0;
    virtual lc::ErrCode GetObjectInterface(const SEGREF* ref, const std::uint8_t id[16],
                                           void** out) = 0;
    virtual lc::ErrCode GetLinkInfoRaw(const SEGREF* ref, void* out) = 0;
    virtual lc::ErrCode GetParentFrameKey(const SEGREF* ref, std::int32_t* out) = 0;

protected:
    ~ObjectInfoIface() = default;
};

// A new interface (null when memory is short); Release(1) destroys it.
[[nodiscard]] ObjectInfoIface* MakeObjectInfoInterface();

// The payload of a link's data block of `size` bytes: a block marked "MAC" is converted in
// place once (then marked "PC"); *offset and *length then name the payload inside the block.
// 7212 for a block too short for its header, an unknown layout, an empty payload or one that
// does not lie wholly inside the block.
[[nodiscard]] lc::ErrCode LinkDataPayload(std::uint8_t* block, std::size_t size,
                                          std::size_t* offset, std::size_t* length);

// Where a link's stored data block comes from: its bytes for the link record `linkId`, or
// false when the link keeps none. Until the link code keeps data blocks nobody sets one.
using LinkDataSource = bool (*)(std::int32_t linkId, std::uint8_t** block, std::size_t* size);
void SetLinkDataSource(LinkDataSource source);
