// Program interface 107: the hyper-content manager, through which plug-ins and the program's
// own components make and change hyperlinks. The program registers the table once at start-up;
// the interface manager hands it to whoever asks for interface 107.
//
//   const LCHyperContentManager* hcm = LCGetHyperContentManager();
//   LCHcmClient* client = nullptr;
//   if (!hcm || hcm->createClient(LCCharCode("MINE"), "my client", nullptr, &client) != 0) ...;
//   LCItemRequest request{};                 // zero-filled before use
//   request.kind = LCCharCode("PUBI");
//   request.source = {kind, key, -1};
//   std::uint32_t id = 0;
//   hcm->client->createItem(client, &request, &id);
//   hcm->deleteClient(LCCharCode("MINE"), "my client");
#pragma once

#include "platform/base/ErrCode.h"

#include <cstddef>
#include <cstdint>

inline constexpr std::uint32_t kLCHyperContentInterfaceId = 107;

constexpr std::uint32_t LCCharCode(const char (&code)[5])
{
    return std::uint32_t{static_cast<unsigned char>(code[0])} << 24 |
           std::uint32_t{static_cast<unsigned char>(code[1])} << 16 |
           std::uint32_t{static_cast<unsigned char>(code[2])} << 8 |
           std::uint32_t{static_cast<unsigned char>(code[3])};
}

// What an item stands for: a page object {kind byte, object key, -1} or a text marker
// {33, story id, marker id}.
struct LCLinkRef {
    std::int32_t kind;
    std::int32_t key;
    std::int32_t id;
};
static_assert(sizeof(LCLinkRef) == 12);

// The request of an item's creation. Field order as it always was; the two pointers are
// 64 bits wide, so the record is 4,144 bytes:
//   0 kind   4 source   16 name (2,052, NUL-terminated; empty: a default name)
//   2068 target mode (0 none, 1 item id, 2 LinkRef, 3 name or URL)   2072 target value pointer
//   2080 reserved (2,048)   4128 private data pointer   4136 its size   4140 padding
struct LCItemRequest {
    std::uint32_t kind;
    LCLinkRef source;
    char name[2052];
    std::uint32_t targetMode;
    const void* target;
    std::uint8_t reserved[2048];
    const void* data;
    std::uint32_t dataSize;
};
static_assert(offsetof(LCItemRequest, kind) == 0);
static_assert(offsetof(LCItemRequest, source) == 4);
static_assert(offsetof(LCItemRequest, name) == 16);
static_assert(offsetof(LCItemRequest, targetMode) == 2068);
static_assert(offsetof(LCItemRequest, target) == 2072);
static_assert(offsetof(LCItemRequest, reserved) == 2080);
static_assert(offsetof(LCItemRequest, data) == 4128);
static_assert(offsetof(LCItemRequest, dataSize) == 4136);
static_assert(sizeof(LCItemRequest) == 4144);

inline constexpr std::uint32_t kLCTargetNone = 0;
inline constexpr std::uint32_t kLCTargetById = 1;
inline constexpr std::uint32_t kLCTargetBySource = 2;
inline constexpr std::uint32_t kLCTargetByName = 3;

struct LCHcmClient;

// The client's operations in their slot order; each works on the current publication's
// hyper-content and answers the hyper-content codes (0 success).
struct LCHcmClientInterface {
    lc::ErrCode (*freeItemFrames)(LCHcmClient*, void* frames);                          // 0
    lc::ErrCode (*createItem)(LCHcmClient*, const LCItemRequest*, std::uint32_t* id);    // 1
    lc::ErrCode (*deleteItemAt)(LCHcmClient*, const LCLinkRef*, std::uint32_t kind);     // 2
    lc::ErrCode (*deleteItem)(LCHcmClient*, std::uint32_t id);                           // 3
    lc::ErrCode (*freeBlock)(LCHcmClient*, void* block);                                 // 4
    lc::ErrCode (*getName)(LCHcmClient*, std::uint32_t id, char** text);                 // 5
    lc::ErrCode (*rename)(LCHcmClient*, std::uint32_t id, const char* name);             // 6
    lc::ErrCode (*findName)(LCHcmClient*, const char* name, std::uint32_t* id);          // 7
    lc::ErrCode (*classifySource)(LCHcmClient*, const LCLinkRef*, std::uint32_t* destination,
                                  std::uint32_t* hyperlink, std::uint32_t* stor);        // 8
    lc::ErrCode (*getKind)(LCHcmClient*, std::uint32_t id, std::uint32_t* kind);         // 9
    lc::ErrCode (*checkItem)(LCHcmClient*, std::uint32_t id, std::uint32_t* out);        // 10
    bool (*isDestinationKind)(LCHcmClient*, std::uint32_t kind);                         // 11
    bool (*isHyperlinkKind)(LCHcmClient*, std::uint32_t kind);                           // 12
    bool (*isStorKind)(LCHcmClient*, std::uint32_t kind);                                // 13
    lc::ErrCode (*getSource)(LCHcmClient*, std::uint32_t id, LCLinkRef* source);         // 14
    lc::ErrCode (*setSource)(LCHcmClient*, std::uint32_t id, const LCLinkRef* source);   // 15
    lc::ErrCode (*getItemFrames)(LCHcmClient*, std::uint32_t id, void** frames);         // 16
    lc::ErrCode (*getItemPlace)(LCHcmClient*, std::uint32_t id, std::int16_t* page,
                                std::int32_t* x, std::int32_t* y);                       // 17
    lc::ErrCode (*getItemPage)(LCHcmClient*, std::uint32_t id, std::int16_t* page);      // 18
    bool (*hasDestinationAt)(LCHcmClient*, const LCLinkRef*);                            // 19
    bool (*hasHyperlinkAt)(LCHcmClient*, const LCLinkRef*);                              // 20
    bool (*hasStorAt)(LCHcmClient*, const LCLinkRef*);                                   // 21
    bool (*hasItemAt)(LCHcmClient*, const LCLinkRef*);                                   // 22
    lc::ErrCode (*readItemData)(LCHcmClient*, std::uint32_t id, void* buffer,
                                std::uint32_t* size);                                    // 23
    lc::ErrCode (*getItemDataSize)(LCHcmClient*, std::uint32_t id, std::uint32_t* size); // 24
    lc::ErrCode (*writeItemData)(LCHcmClient*, std::uint32_t id, const void* buffer,
                                 std::uint32_t* size);                                   // 25
    lc::ErrCode (*readPrefs)(LCHcmClient*, void* buffer, std::uint32_t* size);           // 26
    lc::ErrCode (*getPrefsSize)(LCHcmClient*, std::uint32_t* size);                      // 27
    lc::ErrCode (*writePrefs)(LCHcmClient*, const void* buffer, std::uint32_t* size);    // 28
    lc::ErrCode (*unlinkAllOf)(LCHcmClient*, std::uint32_t id);                          // 29
    lc::ErrCode (*unlinkPair)(LCHcmClient*, std::uint32_t id, std::uint32_t partner);    // 30
    lc::ErrCode (*freeIdBlock)(LCHcmClient*, void* block);                               // 31
    lc::ErrCode (*getAnchorRefIds)(LCHcmClient*, const LCLinkRef*, std::uint32_t** block); // 32
    lc::ErrCode (*getRefIdsOf)(LCHcmClient*, std::uint32_t id, std::uint32_t** block);   // 33
    lc::ErrCode (*linkPair)(LCHcmClient*, std::uint32_t id, std::uint32_t partner);      // 34
};
static_assert(sizeof(LCHcmClientInterface) == 35 * sizeof(void*));

using LCHcmReleaseCallback = void (*)(LCHcmClient*);

// The manager: clients are told apart by (class code, name). createClient: 25000 for the
// unset code 'ched', a null name or out; 25200 when that pair is registered. deleteClient:
// 25201 when it is not.
struct LCHyperContentManager {
    lc::ErrCode (*createClient)(std::uint32_t classCode, const char* name,
                                LCHcmReleaseCallback release, LCHcmClient** out);
    lc::ErrCode (*deleteClient)(std::uint32_t classCode, const char* name);
    const LCHcmClientInterface* client;
};

// Registers the manager (null ends the registration); the interface manager asks for it.
void LCSetHyperContentManager(const LCHyperContentManager* manager);
[[nodiscard]] const LCHyperContentManager* LCGetHyperContentManager();
