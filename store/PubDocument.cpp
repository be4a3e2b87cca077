// The publication object of a publication window (PubDocument.h).
#include "store/PubDocument.h"

#include "store/PageRecords.h"

#include "platform/toolbox/Allocator.h"

#include <cstring>
#include <new>

namespace {

PubDocumentHooks& Hooks()
{
    static PubDocumentHooks hooks{};
    return hooks;
}

PubDocument*& CurrentDocumentSlot()
{
    static PubDocument* current = nullptr;
    return current;
}

}  // namespace

void SetPubDocumentHooks(const PubDocumentHooks* hooks)
{
    Hooks() = hooks ? *hooks : PubDocumentHooks{};
}

PubDocument::PubDocument()
{
    const PubDocumentHooks& h = Hooks();
    if (void* block = lc::toolbox::Allocate(sizeof(DocumentState))) {
        m_state = new (block) DocumentState;
        std::memset(static_cast<void*>(m_state), 0, sizeof(DocumentState));
    }
    if (h.allocWindowMenuId)
        m_windowMenuId = h.allocWindowMenuId();
    if (h.createNavigationHistory)
        m_history = h.createNavigationHistory();
    std::uint16_t first = 1;
    std::uint16_t second = 1;
    if (h.getPrintTilingWords && !h.getPrintTilingWords(&first, &second)) {
        first = 1;
        second = 1;
    }
    if (h.createLinkList)
        m_linkList = h.createLinkList(first, second);
}

PubDocument::~PubDocument()
{
    const PubDocumentHooks& h = Hooks();
    if (CurrentDocumentSlot() == this)
        CurrentDocumentSlot() = nullptr;
    if (m_state) {
        const std::uint32_t profile = CmsProfileOf(*m_state);
        if (profile != CmsProfileOf(CurrentPub()) && h.releaseCmsProfile)
            h.releaseCmsProfile(profile);
        m_state->~DocumentState();
        lc::toolbox::Free(m_state);
        m_state = nullptr;
    }
    if (m_windowMenuId != 0) {
        if (m_fontMapState != 0 && h.notifyWindowMenuItem)
            h.notifyWindowMenuItem(m_windowMenuId);
        const bool held = h.windowMenuRecordHolds && h.windowMenuRecordHolds(m_windowMenuId);
        if (!held && h.freeWindowMenuId)
            h.freeWindowMenuId(m_windowMenuId);
    }
    for (std::uint32_t font : m_fonts)
        if (font != 0 && h.releaseFont)
            h.releaseFont(font);
    delete m_owned;
    if (m_history != 0 && h.deleteNavigationHistory)
        h.deleteNavigationHistory(m_history);
    if (m_linkList != 0 && h.deleteLinkList)
        h.deleteLinkList(m_linkList);
}

void PubDocument::SetPubCmsProfile(std::uint32_t profile)
{
    if (m_state)
        SetCmsProfile(m_state, profile);
    if (const PubDocumentHooks& h = Hooks(); h.setCmsProfile)
        h.setCmsProfile(profile);
}

std::uint32_t PubDocument::GetDocCmsProfile() const
{
    return m_state ? CmsProfileOf(*m_state) : 0;
}

void PubDocument::SetFontMapState(std::uint32_t state)
{
    m_fontMapState = state;
    if (state == 0)
        m_fontMapPending = 0;
}

void PubDocument::TakeOwnedObject(lc::toolbox::Object* object)
{
    if (object == m_owned)
        return;
    delete m_owned;
    m_owned = object;
}

void PubDocument::SetFonts(std::uint32_t first, std::uint32_t second)
{
    m_fonts[0] = first;
    m_fonts[1] = second;
}

PubDocument* CurrentPubDocument()
{
    return CurrentDocumentSlot();
}

void SetCurrentPubDocument(PubDocument* document)
{
    CurrentDocumentSlot() = document;
}

std::uint32_t GetPubCmsProfile()
{
    return CmsProfileOf(CurrentPub());
}

void SetCurrentPubCmsProfile(std::uint32_t profile)
{
    SetCmsProfile(&*CurrentPubChange(), profile);
    if (const PubDocumentHooks& h = Hooks(); h.setCmsProfile)
        h.setCmsProfile(profile);
}

void SetPubFontMapState(std::uint32_t state)
{
    if (PubDocument* doc = CurrentPubDocument())
        doc->SetFontMapState(state);
}

std::uint32_t GetPubFontMapState()
{
    const PubDocument* doc = CurrentPubDocument();
    return doc ? doc->FontMapState() : 0;
}

void SetPubFontMapPending()
{
    if (PubDocument* doc = CurrentPubDocument())
        doc->SetFontMapPending();
}

std::uint32_t GetPubFontMapPending()
{
    const PubDocument* doc = CurrentPubDocument();
    return doc ? doc->FontMapPending() : 0;
}
