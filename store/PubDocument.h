// The publication object of a publication window: the stored copy of the publication's
// state while another publication is current, its Window-menu command id, its colour
// profile and font-mapping state, and the sub-objects other folders keep for it.
//
//   auto* doc = new PubDocument;                    // null when memory is short
//   if (!lc::toolbox::IsObjectConstructed(doc)) { delete doc; return lc::kErrNoMemory; }
//   SetCurrentPubDocument(doc);                     // the publication of the active window
//   ...
//   SetCurrentPubDocument(nullptr);
//   delete doc;                                     // with its window
//
// The sub-objects belong to folders above this one (the document-window manager, the fonts,
// the hyperlinks, the links, the colour engine); they are reached through the hooks below,
// held as their 32-bit handles, and 0 when they could not be made.
#pragma once

#include "platform/toolbox/Object.h"

#include <cstdint>

struct DocumentState;

// What a PubDocument asks of the folders above. Every entry may be null: it then does what
// its comment calls the default.
struct PubDocumentHooks {
    // The document-window manager: a free Window-menu command id (default 0: none), an id
    // given back (default: nothing), and whether the Window menu's global record is active and
    // holds `id` (default false), in which case the id is not given back.
    std::uint16_t (*allocWindowMenuId)();
    void (*freeWindowMenuId)(std::uint16_t id);
    bool (*windowMenuRecordHolds)(std::uint16_t id);
    // The toolbox object found for Window-menu id `id` is told that the publication's font
    // mapping changed (its slot-2 call). Default: nothing.
    void (*notifyWindowMenuItem)(std::uint16_t id);
    // The font code releases a font object (called for nonzero handles). Default: nothing.
    void (*releaseFont)(std::uint32_t font);
    // The hyperlinks' navigation history of a publication: made (default 0: none) and
    // deleted (called for nonzero handles; default: nothing).
    std::uint32_t (*createNavigationHistory)();
    void (*deleteNavigationHistory)(std::uint32_t history);
    // The application's print and tiling settings words the link list is built from: true
    // with both set, false when there are none (default; the link list then gets 1 and 1).
    bool (*getPrintTilingWords)(std::uint16_t* first, std::uint16_t* second);
    // The links' list of a publication: made from the two words (default 0: none) and
    // deleted (called for nonzero handles; default: nothing).
    std::uint32_t (*createLinkList)(std::uint16_t first, std::uint16_t second);
    void (*deleteLinkList)(std::uint32_t links);
    // The colour engine, with the application's colour context: a profile released, a
    // profile made the engine's current one. Default: nothing.
    void (*releaseCmsProfile)(std::uint32_t profile);
    void (*setCmsProfile)(std::uint32_t profile);
};

// Installs the hooks (copied); null puts every default back. For start-up and tests.
void SetPubDocumentHooks(const PubDocumentHooks* hooks);

class PubDocument : public lc::toolbox::Object {
public:
    // The state copy allocated and cleared (null when memory is short), a Window-menu id
    // taken, the navigation history and the link list made, every other member 0.
    PubDocument();
    // The state copy's profile released through the colour engine when it differs from the
    // current publication's, the copy freed; with a Window-menu id: its item told when the
    // font-mapping state is set, the id given back unless the Window menu's record holds it;
    // the fonts released, the owned object, the history and the link list deleted. The
    // current publication object (CurrentPubDocument) is cleared when it is this one.
    ~PubDocument() override;

    // The stored copy of the publication's state (kDocumentStateSize bytes); null when it
    // could not be allocated.
    [[nodiscard]] DocumentState* StateCopy() const { return m_state; }

    // The profile at byte 5678 of the state copy, and the engine told (SetPubCmsProfile). A
    // missing copy stores nothing and answers 0; the engine is told all the same.
    void SetPubCmsProfile(std::uint32_t profile);
    [[nodiscard]] std::uint32_t GetDocCmsProfile() const;

    [[nodiscard]] std::uint16_t WindowMenuId() const { return m_windowMenuId; }
    [[nodiscard]] std::uint32_t FontMapPending() const { return m_fontMapPending; }
    [[nodiscard]] std::uint32_t FontMapState() const { return m_fontMapState; }
    // 0 also clears the pending word.
    void SetFontMapState(std::uint32_t state);
    void SetFontMapPending() { m_fontMapPending = 1; }

    [[nodiscard]] std::uint32_t NavigationHistory() const { return m_history; }
    [[nodiscard]] std::uint32_t LinkList() const { return m_linkList; }

    // The members the window code fills: the document's window, a further value, an object
    // the document owns (deleted with it; a second one replaces and deletes the first), and
    // two font objects (released with it).
    [[nodiscard]] std::uint32_t Window() const { return m_window; }
    void SetWindow(std::uint32_t window) { m_window = window; }
    [[nodiscard]] std::uint32_t Value() const { return m_value; }
    void SetValue(std::uint32_t value) { m_value = value; }
    void TakeOwnedObject(lc::toolbox::Object* object);
    void SetFonts(std::uint32_t first, std::uint32_t second);

private:
    DocumentState* m_state = nullptr;
    std::uint32_t m_window = 0;
    std::uint32_t m_value = 0;
    lc::toolbox::Object* m_owned = nullptr;
    std::uint32_t m_fonts[2] = {0, 0};
    std::uint16_t m_windowMenuId = 0;
    std::uint32_t m_fontMapPending = 0;
    std::uint32_t m_fontMapState = 0;
    std::uint32_t m_history = 0;
    std::uint32_t m_linkList = 0;
};

// The application's current publication object (the active publication window's); null
// when there is none. The application sets it as windows are activated.
[[nodiscard]] PubDocument* CurrentPubDocument();
void SetCurrentPubDocument(PubDocument* document);

// The current publication's colour profile: the one of the current state (CurrentPub), and
// a new one stored there and handed to the colour engine.
[[nodiscard]] std::uint32_t GetPubCmsProfile();
void SetCurrentPubCmsProfile(std::uint32_t profile);

// The current publication object's font-mapping state and pending word; 0 answers and
// nothing changed while there is no current publication object. A state of 0 also clears
// the pending word.
void SetPubFontMapState(std::uint32_t state);
[[nodiscard]] std::uint32_t GetPubFontMapState();
void SetPubFontMapPending();
[[nodiscard]] std::uint32_t GetPubFontMapPending();
