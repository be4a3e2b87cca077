// The page-object record SEGMENT (store record type 25), its flag words, the object
// references SEGPOS and SEGREF that frames store, and the small accessors that read and
// write them.
//
// Every page object (text block, line, box, ellipse, polygon, group, image, placed graphic)
// is one 258-byte SEGMENT in an object list; its place in the list is its stacking order.
// Records are addressed by byte offset throughout the program and stored in publication
// files, so the layout below is exact: little-endian, packed, every offset asserted.
// Coordinates are page coordinates in twips (1/1440 inch), 16-bit signed. Keys are the
// store's 32-bit record ids (-1 none); list ids are 16 bits (-1 none).
//
//   SEGMENT* frame = ...;                               // locked in its object list
//   if (SEGMENT* content = LockFrameContent(frame, contentList)) {
//       ... read the content ...
//       lc::IgnoreCode(UnlockListRecord(contentList), "the lock taken just above");
//   }
//
// Never bind a reference or pointer to a field of these packed records: copy it out, change
// the copy and assign it back (`ShortRect r = seg->bounds; ...; seg->bounds = r;`).
#pragma once

#include "foundation/Geometry.h"
#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "stored records are little-endian and read in place");

// ---- Object references ---------------------------------------------------------------------

#pragma pack(push, 1)

// The place of a page object as a walk found it, 8 bytes:
//   offset  size  meaning
//   0       2     list id of the list that held the object (-1 none)
//   2       4     element index in that list (-1 none)
//   6       2     state word of the iterator at the time (0 = unusable)
struct SEGPOS {
    std::int16_t listId;
    std::int32_t index;
    std::uint16_t state;
};
static_assert(sizeof(SEGPOS) == 8);
static_assert(offsetof(SEGPOS, index) == 2 && offsetof(SEGPOS, state) == 6);

// A place and the object's key, 12 bytes; stored as the thread links of frames. The key is
// authoritative: the place is only a hint that goes stale when lists change.
//   0       8     SEGPOS
//   8       4     key (record id) of the object; -1 none
struct SEGREF {
    SEGPOS pos;
    std::int32_t key;
};
static_assert(sizeof(SEGREF) == 12);
static_assert(offsetof(SEGREF, key) == 8);

// A cleared link: {-1, -1, 0, -1}.
inline constexpr SEGREF kClearedSegRef{{-1, -1, 0}, -1};

// ---- Kind-specific parts (bytes 32-217) ------------------------------------------------------
// Offsets in the tables are those of the whole record. Fields called reserved are not
// interpreted by the program: every copy keeps them.

// Text block (kind 1).
//   32  4    story id (-1 none)
//   36  4    record id of the block's entry in the story's block list; the number that
//            inline-object runs carry
//   40  1    option byte, kept with the block's counterpart
//   41  1    option byte; 4 selects the second pattern of drawn thread marks
//   42  1    option byte; 1 when the text tool creates the block
//   43  1    option byte; 1 when the text tool creates the block
//   44  2    list id of the frame-shape point list (type 17) of a non-rectangular frame; -1
//   46  2    list id of the story's inline-object list (type 18); -1 none
//   48  2    depth of the composed text (its height; its width for vertical text)
//   50  2    reserved
//   52  2    reserved
//   54  8    a rectangle moved with the block while its transform is implicit
//   62  4    a point moved with the block while its transform is implicit
//   66  2    counterpart link: list id of the list holding the counterpart (-1 none)
//   68  4    counterpart link: key of the counterpart
//   72  146  reserved
struct SegTextPart {
    std::int32_t storyId;
    std::int32_t blockEntryId;
    std::uint8_t option40;
    std::uint8_t option41;
    std::uint8_t option42;
    std::uint8_t option43;
    std::int16_t frameShapeListId;
    std::int16_t inlineListId;
    std::int16_t depth;
    std::uint16_t reserved50;
    std::uint16_t reserved52;
    ShortRect implicitRect;
    ShortPoint implicitPoint;
    std::int16_t counterpartListId;
    std::int32_t counterpartKey;
    std::uint8_t reserved72[146];
};

// Line (kind 3).
//   32  1    stroke attribute (default from defaults byte 942)
//   33  1    stroke attribute (default from defaults byte 943)
//   34  4    stroke weight (default from defaults byte 944); its extent in page units is
//            (weight + 32) >> 6, at least 1
//   38  2    reserved
//   40  4    first end point
//   44  4    second end point; the bounds are computed from the end points
//   48  170  reserved
struct SegLinePart {
    std::uint8_t stroke32;
    std::uint8_t stroke33;
    std::uint32_t strokeWeight;
    std::uint8_t reserved38[2];
    ShortPoint start;
    ShortPoint end;
    std::uint8_t reserved48[170];
};

// Box and ellipse (kinds 4, 5); either may be a frame.
//   32  1    stroke attribute (defaults byte 942)
//   33  1    stroke attribute (defaults byte 943)
//   34  4    stroke weight (defaults byte 944)
//   38  1    fill attribute (defaults byte 948)
//   39  1    corner: 0 square corners (defaults byte 949)
//   40  2    attribute (defaults byte 952)
//   42  2    attribute
//   44  2    attribute (defaults byte 2252)
//   46  2    two bit-field bytes
//   48  2    reserved (a bit-field word in files of the other byte order)
//   50  8    frame insets left, top, right, bottom
//   58  1    frame option
//   59  1    frame option: horizontal alignment of the content
//   60  1    frame option: vertical alignment of the content
//   61  1    frame option: fitting of the content
//   62  1    frame option (defaults byte 2301)
//   63  1    reserved
//   64  2    frame option word
//   66  2    reserved
//   68  2    frame option word
//   70  84   21 pairs of 16-bit values, reserved
//   154 4    reserved
//   158 4    reserved
//   162 4    set to -1 at creation
//   166 12   previous thread link
//   178 12   next thread link
//   190 8    content offset of a frame; the content placement writes its first 32 bits
//   198 20   reserved
struct SegBoxPart {
    std::uint8_t stroke32;
    std::uint8_t stroke33;
    std::uint32_t strokeWeight;
    std::uint8_t fill;
    std::uint8_t corner;
    std::uint16_t attr40;
    std::uint16_t attr42;
    std::uint16_t attr44;
    std::uint8_t bitFields46[2];
    std::uint16_t reserved48;
    std::int16_t insets[4];
    std::uint8_t frameOption58;
    std::uint8_t hAlign;
    std::uint8_t vAlign;
    std::uint8_t fitting;
    std::uint8_t frameOption62;
    std::uint8_t reserved63;
    std::uint16_t frameOptionWord64;
    std::uint16_t reserved66;
    std::uint16_t frameOptionWord68;
    std::int16_t pairs70[21][2];
    std::int32_t reserved154;
    std::int32_t reserved158;
    std::int32_t word162;
    SEGREF prevLink;
    SEGREF nextLink;
    ShortPoint contentOffset;
    std::uint8_t contentOffsetRest[4];
    std::uint8_t reserved198[20];
};

// Polygon (kind 12); may be a frame.
//   32  1    stroke attribute (defaults byte 942)
//   33  1    stroke attribute (defaults byte 943)
//   34  4    stroke weight (defaults byte 944)
//   38  1    fill attribute (defaults byte 948)
//   39  1    reserved (polygons have no corner byte)
//   40  2    attribute
//   42  2    set at creation to bit 15 of the defaults word at byte 1420 (0 or 1)
//   44  2    attribute (defaults byte 2252)
//   46  2    list id of the point list (type 17, absolute page coordinates); -1 none
//   48  4    reserved
//   52  4    reserved
//   56  1    outline selector: when 0, bytes 64 and 65 shape the outline
//   57  1    reserved
//   58  2    reserved
//   60  4    reserved
//   64  1    outline shape parameter
//   65  1    outline shape parameter
//   66  2    two bit-field bytes
//   68  2    reserved (a bit-field word in files of the other byte order)
//   70  8    frame insets left, top, right, bottom
//   78  1    frame option
//   79  1    frame option: horizontal alignment of the content
//   80  1    frame option: vertical alignment of the content
//   81  1    frame option: fitting of the content
//   82  1    bit-field byte; bit 0 is the frame option kept at byte 62 for boxes
//   83  1    reserved
//   84  2    frame option word
//   86  2    reserved
//   88  2    frame option word
//   90  84   21 pairs of 16-bit values, reserved
//   174 4    reserved
//   178 4    reserved
//   182 4    set to -1 at creation
//   186 12   previous thread link
//   198 12   next thread link
//   210 8    content offset of a frame; the content placement writes its first 32 bits
struct SegPolygonPart {
    std::uint8_t stroke32;
    std::uint8_t stroke33;
    std::uint32_t strokeWeight;
    std::uint8_t fill;
    std::uint8_t reserved39;
    std::uint16_t attr40;
    std::uint16_t attr42;
    std::uint16_t attr44;
    std::int16_t pointListId;
    std::int32_t reserved48;
    std::int32_t reserved52;
    std::uint8_t outlineSelector;
    std::uint8_t reserved57;
    std::uint16_t reserved58;
    std::int32_t reserved60;
    std::uint8_t outline64;
    std::uint8_t outline65;
    std::uint8_t bitFields66[2];
    std::uint16_t reserved68;
    std::int16_t insets[4];
    std::uint8_t frameOption78;
    std::uint8_t hAlign;
    std::uint8_t vAlign;
    std::uint8_t fitting;
    std::uint8_t bitField82;
    std::uint8_t reserved83;
    std::uint16_t frameOptionWord84;
    std::uint16_t reserved86;
    std::uint16_t frameOptionWord88;
    std::int16_t pairs90[21][2];
    std::int32_t reserved174;
    std::int32_t reserved178;
    std::int32_t word182;
    SEGREF prevLink;
    SEGREF nextLink;
    ShortPoint contentOffset;
    std::uint8_t contentOffsetRest[4];
};

// Group (kind 14): its members follow it in the list and share its group key.
//   32  4    reserved
//   36  4    reserved
//   40  2    1: the group is not found by key
//   42  4    stored transform reference of the group
//   46  172  reserved
struct SegGroupPart {
    std::int32_t reserved32;
    std::int32_t reserved36;
    std::uint16_t hiddenFromKeySearch;
    std::int32_t transformRef;
    std::uint8_t reserved46[172];
};

// Image and placed graphics (kinds 2, 6, 7, 8, 9, 10, 15). The fields from 68 on are the
// image's (kind 6); the other kinds keep those bytes unread.
//   32  8    rectangle
//   40  8    rectangle
//   48  2    list id of the graphic's stored data (-1 none)
//   50  1    the kind again, at creation
//   51  1    reserved
//   52  4    link record id (-1 none)
//   56  7    reserved
//   63  1    0 at creation
//   64  2    word
//   66  2    word
//   68  4    colour-engine handle (kind 6; 0 none)
//   72  4    colour-engine handle (kind 6; 0 none)
//   76  4    -1 at creation; the image data reference of kind 6
//   80  2    word (kind 6)
//   82  2    word (kind 6)
//   84  32   kind 6 data
//   116 102  reserved
struct SegGraphicPart {
    ShortRect rect32;
    ShortRect rect40;
    std::int16_t dataListId;
    std::uint8_t createdKind;
    std::uint8_t reserved51;
    std::int32_t linkId;
    std::uint8_t reserved56[7];
    std::uint8_t byte63;
    std::uint16_t word64;
    std::uint16_t word66;
    std::uint32_t cmsHandle68;
    std::uint32_t cmsHandle72;
    std::int32_t imageRef;
    std::uint16_t word80;
    std::uint16_t word82;
    std::uint8_t imageData84[32];
    std::uint8_t reserved116[102];
};

// Placed graphic drawn by the built-in renderer (kind 11).
//   32  8    rectangle
//   40  8    rectangle
//   48  2    -1 at creation
//   50  1    0 at creation
//   51  1    reserved
//   52  4    -1 at creation
//   56  4    reserved
//   60  2    list id of its stored data (-1 none)
//   62  156  reserved
struct SegBuiltInPart {
    ShortRect rect32;
    ShortRect rect40;
    std::int16_t word48;
    std::uint8_t byte50;
    std::uint8_t reserved51;
    std::int32_t word52;
    std::int32_t reserved56;
    std::int16_t dataListId;
    std::uint8_t reserved62[156];
};

inline constexpr std::size_t kSegKindPartOffset = 32;
inline constexpr std::size_t kSegKindPartSize = 186;

// ---- The record -------------------------------------------------------------------------------
// Common part (all kinds), 258 bytes:
//   offset  size  meaning
//   0       2     first flag word: the kind in the low byte (below), flags in the high byte
//   2       2     second flag word
//   4       2     attribute word from the defaults at creation (defaults byte 950); 0 for
//                 placed graphics
//   6       8     bounds; for a transformed object the bounding box of its transformed base
//   14      1     text-wrap mode (1 = no wrap; default from defaults byte 1254)
//   15      1     text-wrap option (default from defaults byte 1255)
//   16      8     text-wrap standoffs (defaults from bytes 1256-1263)
//   24      2     reserved
//   26      2     list id of the object's own text-wrap boundary (type 17 points relative to
//                 the object's left and top); -1 none
//   28      4     transform reference: record id in the transforms list; -1 or 0 none; -2 an
//                 implicit transform kept in the object's own base fields
//   32      186   kind-specific part (above)
//   218     2     frame flag word (byte 218 bits 0-7, byte 219 bits 8-15)
//   220     4     group key shared by a group and its members; -1 none
//   224     2     attribute word from the defaults at creation (defaults byte 2250); 61166
//                 for placed graphics
//   226     4     mask: key of the box, ellipse or polygon whose shape clips this object; 0 none
//   230     4     layer key; -2 while the object moves in the stacking order
//   234     12    reserved (three 32-bit words)
//   246     4     content key: a frame's content in the frame-content list; -1 none
//   250     4     containing-frame key: the frame holding this content; -1 otherwise
//   254     4     the record's own key, given by the store on insertion
// The record is copied as 256 bytes and then the word at 256 (the last two bytes of the key);
// a copy over another record keeps the target's key.
struct SEGMENT {
    std::uint16_t flags;
    std::uint16_t flags2;
    std::uint16_t attr4;
    ShortRect bounds;
    std::uint8_t wrapMode;
    std::uint8_t wrapOption;
    std::int16_t wrapStandoffs[4];
    std::uint16_t reserved24;
    std::int16_t wrapListId;
    std::int32_t transformRef;
    union {
        SegTextPart text;          // kind 1
        SegLinePart line;          // kind 3
        SegBoxPart box;            // kinds 4, 5
        SegPolygonPart polygon;    // kind 12
        SegGroupPart group;        // kind 14
        SegGraphicPart graphic;    // kinds 2, 6-10, 15
        SegBuiltInPart builtIn;    // kind 11
        std::uint8_t kindBytes[kSegKindPartSize];
    };
    std::uint16_t frameFlags;
    std::int32_t groupKey;
    std::uint16_t attr224;
    std::int32_t maskKey;
    std::int32_t layerKey;
    std::int32_t reserved234;
    std::int32_t reserved238;
    std::int32_t reserved242;
    std::int32_t contentKey;
    std::int32_t frameKey;
    std::int32_t key;
};

#pragma pack(pop)

// ---- Layout checks ----------------------------------------------------------------------------

static_assert(sizeof(SEGMENT) == 258);
static_assert(sizeof(SegTextPart) == kSegKindPartSize);
static_assert(sizeof(SegLinePart) == kSegKindPartSize);
static_assert(sizeof(SegBoxPart) == kSegKindPartSize);
static_assert(sizeof(SegPolygonPart) == kSegKindPartSize);
static_assert(sizeof(SegGroupPart) == kSegKindPartSize);
static_assert(sizeof(SegGraphicPart) == kSegKindPartSize);
static_assert(sizeof(SegBuiltInPart) == kSegKindPartSize);

static_assert(offsetof(SEGMENT, flags2) == 2);
static_assert(offsetof(SEGMENT, attr4) == 4);
static_assert(offsetof(SEGMENT, bounds) == 6);
static_assert(offsetof(SEGMENT, wrapMode) == 14);
static_assert(offsetof(SEGMENT, wrapOption) == 15);
static_assert(offsetof(SEGMENT, wrapStandoffs) == 16);
static_assert(offsetof(SEGMENT, reserved24) == 24);
static_assert(offsetof(SEGMENT, wrapListId) == 26);
static_assert(offsetof(SEGMENT, transformRef) == 28);
static_assert(offsetof(SEGMENT, kindBytes) == kSegKindPartOffset);
static_assert(offsetof(SEGMENT, frameFlags) == 218);
static_assert(offsetof(SEGMENT, groupKey) == 220);
static_assert(offsetof(SEGMENT, attr224) == 224);
static_assert(offsetof(SEGMENT, maskKey) == 226);
static_assert(offsetof(SEGMENT, layerKey) == 230);
static_assert(offsetof(SEGMENT, reserved234) == 234);
static_assert(offsetof(SEGMENT, reserved238) == 238);
static_assert(offsetof(SEGMENT, reserved242) == 242);
static_assert(offsetof(SEGMENT, contentKey) == 246);
static_assert(offsetof(SEGMENT, frameKey) == 250);
static_assert(offsetof(SEGMENT, key) == 254);

// Offsets of the kind-specific fields in the whole record.
#define LC_SEG_PART_AT(part, field, at) \
    static_assert(kSegKindPartOffset + offsetof(part, field) == (at), #part "." #field)
LC_SEG_PART_AT(SegTextPart, storyId, 32);
LC_SEG_PART_AT(SegTextPart, blockEntryId, 36);
LC_SEG_PART_AT(SegTextPart, option40, 40);
LC_SEG_PART_AT(SegTextPart, option43, 43);
LC_SEG_PART_AT(SegTextPart, frameShapeListId, 44);
LC_SEG_PART_AT(SegTextPart, inlineListId, 46);
LC_SEG_PART_AT(SegTextPart, depth, 48);
LC_SEG_PART_AT(SegTextPart, reserved50, 50);
LC_SEG_PART_AT(SegTextPart, reserved52, 52);
LC_SEG_PART_AT(SegTextPart, implicitRect, 54);
LC_SEG_PART_AT(SegTextPart, implicitPoint, 62);
LC_SEG_PART_AT(SegTextPart, counterpartListId, 66);
LC_SEG_PART_AT(SegTextPart, counterpartKey, 68);
LC_SEG_PART_AT(SegTextPart, reserved72, 72);

LC_SEG_PART_AT(SegLinePart, stroke33, 33);
LC_SEG_PART_AT(SegLinePart, strokeWeight, 34);
LC_SEG_PART_AT(SegLinePart, start, 40);
LC_SEG_PART_AT(SegLinePart, end, 44);

LC_SEG_PART_AT(SegBoxPart, strokeWeight, 34);
LC_SEG_PART_AT(SegBoxPart, fill, 38);
LC_SEG_PART_AT(SegBoxPart, corner, 39);
LC_SEG_PART_AT(SegBoxPart, attr40, 40);
LC_SEG_PART_AT(SegBoxPart, attr42, 42);
LC_SEG_PART_AT(SegBoxPart, attr44, 44);
LC_SEG_PART_AT(SegBoxPart, bitFields46, 46);
LC_SEG_PART_AT(SegBoxPart, reserved48, 48);
LC_SEG_PART_AT(SegBoxPart, insets, 50);
LC_SEG_PART_AT(SegBoxPart, frameOption58, 58);
LC_SEG_PART_AT(SegBoxPart, hAlign, 59);
LC_SEG_PART_AT(SegBoxPart, vAlign, 60);
LC_SEG_PART_AT(SegBoxPart, fitting, 61);
LC_SEG_PART_AT(SegBoxPart, frameOption62, 62);
LC_SEG_PART_AT(SegBoxPart, reserved63, 63);
LC_SEG_PART_AT(SegBoxPart, frameOptionWord64, 64);
LC_SEG_PART_AT(SegBoxPart, reserved66, 66);
LC_SEG_PART_AT(SegBoxPart, frameOptionWord68, 68);
LC_SEG_PART_AT(SegBoxPart, pairs70, 70);
LC_SEG_PART_AT(SegBoxPart, reserved154, 154);
LC_SEG_PART_AT(SegBoxPart, reserved158, 158);
LC_SEG_PART_AT(SegBoxPart, word162, 162);
LC_SEG_PART_AT(SegBoxPart, prevLink, 166);
LC_SEG_PART_AT(SegBoxPart, nextLink, 178);
LC_SEG_PART_AT(SegBoxPart, contentOffset, 190);
LC_SEG_PART_AT(SegBoxPart, reserved198, 198);

LC_SEG_PART_AT(SegPolygonPart, fill, 38);
LC_SEG_PART_AT(SegPolygonPart, attr40, 40);
LC_SEG_PART_AT(SegPolygonPart, attr42, 42);
LC_SEG_PART_AT(SegPolygonPart, attr44, 44);
LC_SEG_PART_AT(SegPolygonPart, pointListId, 46);
LC_SEG_PART_AT(SegPolygonPart, reserved48, 48);
LC_SEG_PART_AT(SegPolygonPart, reserved52, 52);
LC_SEG_PART_AT(SegPolygonPart, outlineSelector, 56);
LC_SEG_PART_AT(SegPolygonPart, reserved58, 58);
LC_SEG_PART_AT(SegPolygonPart, reserved60, 60);
LC_SEG_PART_AT(SegPolygonPart, outline64, 64);
LC_SEG_PART_AT(SegPolygonPart, outline65, 65);
LC_SEG_PART_AT(SegPolygonPart, bitFields66, 66);
LC_SEG_PART_AT(SegPolygonPart, reserved68, 68);
LC_SEG_PART_AT(SegPolygonPart, insets, 70);
LC_SEG_PART_AT(SegPolygonPart, frameOption78, 78);
LC_SEG_PART_AT(SegPolygonPart, hAlign, 79);
LC_SEG_PART_AT(SegPolygonPart, vAlign, 80);
LC_SEG_PART_AT(SegPolygonPart, fitting, 81);
LC_SEG_PART_AT(SegPolygonPart, bitField82, 82);
LC_SEG_PART_AT(SegPolygonPart, frameOptionWord84, 84);
LC_SEG_PART_AT(SegPolygonPart, reserved86, 86);
LC_SEG_PART_AT(SegPolygonPart, frameOptionWord88, 88);
LC_SEG_PART_AT(SegPolygonPart, pairs90, 90);
LC_SEG_PART_AT(SegPolygonPart, reserved174, 174);
LC_SEG_PART_AT(SegPolygonPart, reserved178, 178);
LC_SEG_PART_AT(SegPolygonPart, word182, 182);
LC_SEG_PART_AT(SegPolygonPart, prevLink, 186);
LC_SEG_PART_AT(SegPolygonPart, nextLink, 198);
LC_SEG_PART_AT(SegPolygonPart, contentOffset, 210);

LC_SEG_PART_AT(SegGroupPart, reserved36, 36);
LC_SEG_PART_AT(SegGroupPart, hiddenFromKeySearch, 40);
LC_SEG_PART_AT(SegGroupPart, transformRef, 42);

LC_SEG_PART_AT(SegGraphicPart, rect40, 40);
LC_SEG_PART_AT(SegGraphicPart, dataListId, 48);
LC_SEG_PART_AT(SegGraphicPart, createdKind, 50);
LC_SEG_PART_AT(SegGraphicPart, linkId, 52);
LC_SEG_PART_AT(SegGraphicPart, byte63, 63);
LC_SEG_PART_AT(SegGraphicPart, word64, 64);
LC_SEG_PART_AT(SegGraphicPart, word66, 66);
LC_SEG_PART_AT(SegGraphicPart, cmsHandle68, 68);
LC_SEG_PART_AT(SegGraphicPart, cmsHandle72, 72);
LC_SEG_PART_AT(SegGraphicPart, imageRef, 76);
LC_SEG_PART_AT(SegGraphicPart, word80, 80);
LC_SEG_PART_AT(SegGraphicPart, word82, 82);
LC_SEG_PART_AT(SegGraphicPart, imageData84, 84);

LC_SEG_PART_AT(SegBuiltInPart, rect40, 40);
LC_SEG_PART_AT(SegBuiltInPart, word48, 48);
LC_SEG_PART_AT(SegBuiltInPart, byte50, 50);
LC_SEG_PART_AT(SegBuiltInPart, word52, 52);
LC_SEG_PART_AT(SegBuiltInPart, dataListId, 60);
#undef LC_SEG_PART_AT

// The store record type of SEGMENT records, and the bytes a record copy moves before the
// trailing word.
inline constexpr std::uint8_t kSegmentRecordType = 25;
inline constexpr std::size_t kSegmentCopyBody = 256;

// ---- Kinds (the low byte of the first flag word) ---------------------------------------------

inline constexpr std::uint8_t kSegKindNone = 0;            // only in a deleted empty record
inline constexpr std::uint8_t kSegKindText = 1;
inline constexpr std::uint8_t kSegKindEmbedded = 2;        // placed graphic, embedded object
inline constexpr std::uint8_t kSegKindLine = 3;
inline constexpr std::uint8_t kSegKindBox = 4;
inline constexpr std::uint8_t kSegKindEllipse = 5;
inline constexpr std::uint8_t kSegKindImage = 6;
inline constexpr std::uint8_t kSegKindPlacedPicture = 10;   // placed picture (bitmap or metafile)
inline constexpr std::uint8_t kSegKindBuiltInGraphic = 11;  // placed graphic, built-in renderer
inline constexpr std::uint8_t kSegKindPolygon = 12;
inline constexpr std::uint8_t kSegKindPlain = 13;          // no kind-specific fields
inline constexpr std::uint8_t kSegKindGroup = 14;
inline constexpr std::uint8_t kSegKindPlacedEnhMetafile = 15;  // placed enhanced metafile
inline constexpr std::uint8_t kSegKindLast = 15;           // kinds above this are invalid
// The placed graphics that name colours of the publication: they release them when deleted
// and add them again when they come back.
inline constexpr bool KindNamesColors(std::uint8_t kind)
{
    return kind == kSegKindEmbedded || kind == kSegKindBuiltInGraphic;
}

// ---- First flag word (bytes 0-1) ---------------------------------------------------------------

inline constexpr std::uint16_t kSegKindMask = 0x00FF;
// Both set on every newly stored object: shown (drawn, selectable, hit) and marquee-selectable
// (the hit test clears it to step through a stack of objects).
inline constexpr std::uint16_t kSegShown = 0x0100;
inline constexpr std::uint16_t kSegMarqueeSelectable = 0x0200;
inline constexpr std::uint16_t kSegSelected = 0x0400;
inline constexpr std::uint16_t kSegHandlesShown = 0x0800;
inline constexpr std::uint16_t kSegDeleted = 0x1000;       // stays until the list is cleaned
// A counterpart of a frame's text: refused as frame content; a frame carrying it is passed
// over when frames leave threads; a frame's content takes the frame's value. The layout
// tools treat such an object as held in place: a hit on it is reported as on a locked object,
// deleting only deselects it, and the Element menu counts it locked.
inline constexpr std::uint16_t kSegCounterpart = 0x2000;
// Never turned into a frame or made frame content; a frame's content takes the frame's value.
// Such an object shows no wrap outline and its mapped extent is limited.
inline constexpr std::uint16_t kSegNoFraming = 0x4000;
inline constexpr std::uint16_t kSegRecompose = 0x8000;     // wrap or composition is stale

// ---- Second flag word (bytes 2-3) --------------------------------------------------------------

// The object is not printed (Element > Non-printing); ungrouping leaves such objects
// unselected unless the state record allows otherwise.
inline constexpr std::uint16_t kSeg2NonPrinting = 0x0004;
inline constexpr std::uint16_t kSeg2VerticalText = 0x0008;   // text blocks
inline constexpr std::uint16_t kSeg2NotContent = 0x0020;     // refused as frame content
inline constexpr std::uint16_t kSeg2GroupMember = 0x0040;
inline constexpr std::uint16_t kSeg2GroupSelected = 0x0080;  // member of a selected group
inline constexpr std::uint16_t kSeg2OnPasteboard = 0x0100;   // stored test result, group member
// The temporary mark of gathering a group's selected members; no record keeps it once the
// operation returns.
inline constexpr std::uint16_t kSeg2GroupMark = 0x0200;
inline constexpr std::uint16_t kSeg2LeftPage = 0x0400;       // stored test result, group member
// The selection remembered across a commit or reopen.
inline constexpr std::uint16_t kSeg2RememberedSelection = 0x0800;

// The word at byte 40 of a group record (kind 14): the header that opens a group's run and
// the end record that closes it.
inline constexpr std::uint16_t kGroupHeaderWord = 2;
inline constexpr std::uint16_t kGroupEndWord = 1;

// ---- Frame flag word (bytes 218-219) -----------------------------------------------------------

inline constexpr std::uint16_t kFrameIsFrame = 0x0001;
inline constexpr std::uint16_t kFrameIsContent = 0x0002;        // frame content or counterpart
inline constexpr std::uint16_t kFrameRefit = 0x0008;            // the content must be refitted
inline constexpr std::uint16_t kFrameContentNotText = 0x0010;
inline constexpr std::uint16_t kFrameHolderSelected = 0x0020;   // on a content: its frame is
// The object's text wrap acts only on its own layer; a new object takes it from bit 9 of the
// defaults record's word at 1422.
inline constexpr std::uint16_t kFrameWrapOwnLayer = 0x0040;
inline constexpr std::uint16_t kFrameOnClipboard = 0x0080;      // held by the internal clipboard
inline constexpr std::uint16_t kFrameOnPasteboard = 0x0100;     // stored test result, content
inline constexpr std::uint16_t kFrameLeftPage = 0x0200;         // stored test result, content
inline constexpr std::uint16_t kFrameRepairMark1 = 0x0400;      // marks of thread repair
inline constexpr std::uint16_t kFrameRepairMark2 = 0x0800;
inline constexpr std::uint16_t kFrameRepairMark3 = 0x1000;
inline constexpr std::uint16_t kFrameVerticalText = 0x4000;

// Transform references that name no stored transform.
inline constexpr std::int32_t kNoTransform = -1;
inline constexpr std::int32_t kImplicitTransform = -2;
// The layer key of objects about to move between lists or layers.
inline constexpr std::int32_t kMovingLayerKey = -2;

// ---- Small readers ---------------------------------------------------------------------------

inline std::uint8_t GetSegKind(const SEGMENT& seg)
{
    return static_cast<std::uint8_t>(seg.flags & kSegKindMask);
}
inline void SetSegKind(SEGMENT* seg, std::uint8_t kind)
{
    seg->flags = static_cast<std::uint16_t>((seg->flags & ~kSegKindMask) | kind);
}
// A blank object of `kind`, as every new object starts: all bytes 0 but the kind and the
// references that name nothing (-1): no wrap boundary list, no transform, no group, no frame
// content and no frame. The caller fills in the rest.
SEGMENT NewSegment(std::uint8_t kind);
// Kinds 1-15; 0 and anything above 15 are refused where objects are stored.
inline bool IsValidSegKind(std::uint8_t kind)
{
    return kind >= kSegKindText && kind <= kSegKindLast;
}
// The page-list counterpart of a frame's text: marked content or counterpart, no frame itself,
// inside no frame.
inline bool IsCounterpartRecord(const SEGMENT& seg)
{
    return (seg.frameFlags & kFrameIsContent) != 0 && (seg.frameFlags & kFrameIsFrame) == 0 &&
           seg.frameKey == -1;
}
// Selected on its own (0x0400), or as a member of a selected group (0x0040 and 0x0080).
inline bool IsSegmentSelected(const SEGMENT& seg)
{
    constexpr std::uint16_t kSelectedMember = kSeg2GroupMember | kSeg2GroupSelected;
    return (seg.flags & kSegSelected) != 0 || (seg.flags2 & kSelectedMember) == kSelectedMember;
}
// Both 0 and -1 mean "no transform"; -2 is the implicit one.
inline bool HasStoredTransform(const SEGMENT& seg)
{
    return seg.transformRef != 0 && seg.transformRef != kNoTransform &&
           seg.transformRef != kImplicitTransform;
}
// A link is usable when its list id and index are not -1 and its state word is not 0.
inline bool IsSegRefUsable(const SEGREF& ref)
{
    return ref.pos.listId != -1 && ref.pos.index != -1 && ref.pos.state != 0;
}

// ---- Accessors ---------------------------------------------------------------------------------
// Each answers null, false or nothing for a null record, a kind without the field, or a
// missing object; none of them changes a record it refuses.

// The content record of `frame` (frame flag bit 0 set, content key not -1), looked up by key
// in `contentList` and locked there; release it with UnlockListRecord(contentList). Null when
// frame is null or no frame, the frame is empty, the list is 0 or not a list of SEGMENT
// records, or the key is not in the list. Locking releases what the handle held before.
SEGMENT* LockFrameContent(const SEGMENT* frame, HSTORELIST contentList);
// The frame whose key is in content's bytes 250-253, looked up in `list` and locked there;
// null as for LockFrameContent.
SEGMENT* LockContentFrame(const SEGMENT* content, HSTORELIST list);
// Sets the list's changed bit and marks its current block modified. The store's code
// (kErrBadHandle for an unknown handle).
[[nodiscard]] lc::ErrCode MarkListDirty(HSTORELIST list);
// Releases the element the list handle holds locked; nothing when none is.
[[nodiscard]] lc::ErrCode UnlockListRecord(HSTORELIST list);

// A box (kind 4) with square corners (corner byte 0).
bool IsSquareBox(const SEGMENT* seg);
// Copies the previous (next false) or next (next true) thread link of a box, ellipse or
// polygon into *ref; for other kinds (and a null seg) *ref is left as it is. True when *ref
// then names an object (key not -1); false for a null ref.
bool GetFrameLinkRef(const SEGMENT* seg, SEGREF* ref, bool next);
// Adds delta.h to left and right and delta.v to top and bottom, in 16-bit arithmetic (as
// ShortRect::Offset: values wrap, an empty rectangle is not kept empty). Null: nothing.
void OffsetRect16(ShortRect* rect, ShortPoint delta);
// True when inner lies inside outer, edges included; false when either is null.
bool RectContains16(const ShortRect* outer, const ShortRect* inner);
// Writes the first 32 bits of a frame's content offset (kinds 4, 5 at byte 190, kind 12 at
// byte 210). False, with nothing written, for other kinds and a null seg.
bool SetFrameContentOffset(SEGMENT* seg, ShortPoint value);
