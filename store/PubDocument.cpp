// The publication object of a publication window (PubDocument.h).
#include "store/PubDocument.h"

#include "store/PageRecords.h"
#include "store/services/ColorServices.h"
#include "store/services/ComposeServices.h"
#include "store/services/HyperlinkServices.h"
#include "store/services/ShellServices.h"

#include "platform/toolbox/Allocator.h"

#include <cstring>
#include <new>

namespace {

PubDocument*& CurrentDocumentSlot()
{
    static PubDocument* current = nullptr;
    return current;
}

// The registered table, or null while it is not: for the destructor, which cannot fail and
// releases what it can, and for the profile calls, which tell whoever is there.
template <typename Table>
const Table* TableOrNull()
{
    const Table* table = nullptr;
    lc::IgnoreCode(GetServices(&table), "nothing of that folder is released");
    return table;
}

// The colour engine told of the current profile; nobody to tell without the colour table.
void TellEngineProfile(std::uint32_t profile)
{
    if (const ColorServices* color = TableOrNull<ColorServices>())
        color->setCmsProfile(profile);
}

}  // namespace

PubDocument::PubDocument()
{
    const ShellServices* shell = nullptr;
    const HyperlinkServices* hyperlinks = nullptr;
    const ComposeServices* compose = nullptr;
    // The compose table is asked for here although only the destructor uses it: a document
    // is made only where every folder it hands its sub-objects back to is there.
    if (lc::ErrCode err = GetServices(&shell, &hyperlinks, &compose); err != lc::kNoErr) {
        FailConstruction(err);
        return;
    }
    if (void* block = lc::toolbox::Allocate(sizeof(DocumentState))) {
        m_state = new (block) DocumentState;
        std::memset(static_cast<void*>(m_state), 0, sizeof(DocumentState));
        // Cleared means no temporary list: list id 0 would name a list of the defaults store.
        for (std::int16_t& id : m_state->tempListIds)
            id = -1;
    }
    m_windowMenuId = shell->allocWindowMenuId();
    m_history = hyperlinks->createNavigationHistory();
    std::uint16_t first = 1;
    std::uint16_t second = 1;
    if (!shell->getPrintTilingWords(&first, &second)) {
        first = 1;
        second = 1;
    }
    m_linkList = hyperlinks->createLinkList(first, second);
}

PubDocument::~PubDocument()
{
    if (CurrentDocumentSlot() == this)
        CurrentDocumentSlot() = nullptr;
    if (m_state) {
        const std::uint32_t profile = CmsProfileOf(*m_state);
        if (profile != CmsProfileOf(CurrentPub()))
            if (const ColorServices* color = TableOrNull<ColorServices>())
                color->releaseCmsProfile(profile);
        m_state->~DocumentState();
        lc::toolbox::Free(m_state);
        m_state = nullptr;
    }
    if (m_windowMenuId != 0)
        if (const ShellServices* shell = TableOrNull<ShellServices>()) {
            if (m_fontMapState != 0)
                shell->notifyWindowMenuItem(m_windowMenuId);
            if (!shell->windowMenuRecordHolds(m_windowMenuId))
                shell->freeWindowMenuId(m_windowMenuId);
        }
    if (m_fonts[0] != 0 || m_fonts[1] != 0)
        if (const ComposeServices* compose = TableOrNull<ComposeServices>())
            for (std::uint32_t font : m_fonts)
                if (font != 0)
                    compose->releaseFont(font);
    delete m_owned;
    if (m_history != 0 || m_linkList != 0)
        if (const HyperlinkServices* hyperlinks = TableOrNull<HyperlinkServices>()) {
            if (m_history != 0)
                hyperlinks->deleteNavigationHistory(m_history);
            if (m_linkList != 0)
                hyperlinks->deleteLinkList(m_linkList);
        }
}

void PubDocument::SetPubCmsProfile(std::uint32_t profile)
{
    if (m_state)
        SetCmsProfile(m_state, profile);
    TellEngineProfile(profile);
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
    TellEngineProfile(profile);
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
