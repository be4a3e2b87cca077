// The publication object of a publication window: the stored copy of the publication's
// state while another publication is current, its Window-menu command id, its colour
// profile and font-mapping state, and the sub-objects other folders keep for it.
//
//   auto* doc = new PubDocument;                    // null when memory is short
//   if (!lc::toolbox::IsObjectConstructed(doc)) {
//       const lc::ErrCode err = doc ? doc->ConstructionError() : lc::kErrNoMemory;
//       delete doc;
//       return err;
//   }
//   SetCurrentPubDocument(doc);                     // the publication of the active window
//   ...
//   SetCurrentPubDocument(nullptr);
//   delete doc;                                     // with its window
//
// The sub-objects belong to folders above this one: the Window-menu id and the print and
// tiling words to the shell (ShellServices), the fonts to the font code (ComposeServices),
// the navigation history and the link list to the hyperlinks (HyperlinkServices). They are
// held as their 32-bit handles, and 0 when they could not be made.
#pragma once

#include "platform/toolbox/Object.h"

#include <cstdint>

struct DocumentState;

class PubDocument : public lc::toolbox::Object {
public:
    // The state copy allocated and cleared (its temporary list ids -1; null when memory is
    // short), a Window-menu id
    // taken, the navigation history and the link list made (from the shell's print and
    // tiling words, 1 and 1 when it has none), every other member 0. Construction fails with
    // kErrServiceMissing, before anything is allocated or taken, while the shell, compose or
    // hyperlinks table is not registered.
    PubDocument();
    // The state copy's profile released through the colour engine (ColorServices
    // releaseCmsProfile) when it differs from the current publication's, the copy freed; with a Window-menu id: its item told when the
    // font-mapping state is set, the id given back unless the Window menu's record holds it;
    // the fonts released, the owned object, the history and the link list deleted. The
    // current publication object (CurrentPubDocument) is cleared when it is this one. A table
    // that has been unregistered since construction (shutdown, tests between cases) releases
    // nothing of its own; the object's memory is freed all the same.
    ~PubDocument() override;

    // The stored copy of the publication's state (kDocumentStateSize bytes); null when it
    // could not be allocated.
    [[nodiscard]] DocumentState* StateCopy() const { return m_state; }
    // kStateSavedMarker once the current state has been saved into the copy (a switch to
    // another publication), 0 before.
    static constexpr std::uint16_t kStateSavedMarker = 26180;
    [[nodiscard]] std::uint16_t SavedMarker() const { return m_savedMarker; }
    void MarkStateSaved() { m_savedMarker = kStateSavedMarker; }

    // The profile at byte 5678 of the state copy, and the engine told (SetPubCmsProfile:
    // ColorServices setCmsProfile; nobody is told while the colour table is not registered).
    // A missing copy stores nothing and answers 0; the engine is told all the same.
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
    std::uint16_t m_savedMarker = 0;
};

// The application's current publication object (the active publication window's); null
// when there is none. The application sets it as windows are activated.
[[nodiscard]] PubDocument* CurrentPubDocument();
void SetCurrentPubDocument(PubDocument* document);

// The current publication's colour profile: the one of the current state (CurrentPub), and
// a new one stored there and handed to the colour engine (as SetPubCmsProfile tells it).
[[nodiscard]] std::uint32_t GetPubCmsProfile();
void SetCurrentPubCmsProfile(std::uint32_t profile);

// The current publication object's font-mapping state and pending word; 0 answers and
// nothing changed while there is no current publication object. A state of 0 also clears
// the pending word.
void SetPubFontMapState(std::uint32_t state);
[[nodiscard]] std::uint32_t GetPubFontMapState();
void SetPubFontMapPending();
[[nodiscard]] std::uint32_t GetPubFontMapPending();
