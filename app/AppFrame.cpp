/*
 * Keeps the list of open publications and decides which one the program's global document state
 * belongs to. A record pairs a document with its frame windows; m_pubs orders the records front to
 * back, and m_windowMap leads from a window to its record. The first record made becomes the
 * application record, which stays last in the list and is not counted as an open publication.
 * Window events from the toolbox base class add and drop windows, and an activation can make
 * another record current. A switch swaps the state through SwitchDocumentState and moves m_current
 * along.
 */
#include "app/AppFrame.h"

#include "app/FontMenu.h"
#include "compose/FontCache.h"
#include "compose/FontList.h"

#include "palettes/DocumentSwitch.h"
#include "platform/toolbox/Window.h"
#include "platform/win/Window.h"
#include "store/AppDefaults.h"
#include "store/PageRecords.h"
#include "store/PubDocument.h"
#include "store/services/HyperlinkServices.h"
#include "tools/ToolState.h"
#include "view/TargetDevice.h"

namespace {

using lc::toolbox::Window;

std::uint8_t* StateBytes(const PubWindowList* record)
{
    if (!record || !record->Document())
        return nullptr;
    return reinterpret_cast<std::uint8_t*>(record->Document()->StateCopy());
}

// The publication's font list brought up to the target device, and the font-name menu built
// for it.
void RefreshFonts()
{
    static_cast<void>(RefreshFontList());   // busy or nothing open: the list is left as it is
    RefreshFontMenu();
}

bool IsDocumentWindow(const Window* window)
{
    return (window->ClassFlags() & lc::toolbox::kWindowNotRegistered) == 0;
}

}  // namespace

AppFrame* TheAppFrame()
{
    return dynamic_cast<AppFrame*>(lc::toolbox::GetApplication());
}

AppFrame::AppFrame(std::int32_t first, std::int32_t second, std::int32_t third)
    : Application(30 * first, second, third), m_pubs(30), m_windowMap(30)
{
    if (!m_pubs.IsConstructed())
        FailConstruction(m_pubs.ConstructionError());
    else if (!m_windowMap.IsConstructed())
        FailConstruction(m_windowMap.ConstructionError());
}

AppFrame::~AppFrame()
{
    if (m_appRecord) {
        m_pubs.Remove(m_appRecord);
        DestroyRecord(m_appRecord);
        m_appRecord = nullptr;
    }
    while (m_pubs.Count() > 0) {
        auto* record = static_cast<PubWindowList*>(m_pubs.First());
        m_pubs.Remove(record);
        DestroyRecord(record);
    }
    m_current = nullptr;
    // The frame owns the keys and Remove leaves them alone, so each key is taken from its entry
    // before the entry goes, and deleted afterwards.
    while (m_windowMap.Count() > 0) {
        lc::toolbox::MapEntry* entry = m_windowMap.EntryAt(0);
        lc::toolbox::ComparableObject* key = entry->key;
        (void)m_windowMap.Remove(entry);
        delete key;
    }
}

// Deletes the record and with it its document, after clearing the pointers that would be left
// dangling. m_current is not among them: DropRecord moves it on before it calls here, and the
// destructor clears it itself. The record must already be out of m_pubs.
void AppFrame::DestroyRecord(PubWindowList* record)
{
    if (!record)
        return;
    if (m_lastLayout == record)
        m_lastLayout = nullptr;
    if (CurrentPubDocument() == record->Document())
        SetCurrentPubDocument(nullptr);
    delete record;
}

lc::ErrCode AppFrame::ListRecord(PubWindowList* record)
{
    return m_pubs.InsertFirst(record);
}

// Moves only the two pointers. The global state is not saved or loaded, so a caller that needs it
// to match runs SwitchDocumentState as well.
void AppFrame::SetCurrentRecordOnly(PubWindowList* record)
{
    m_current = record;
    SetCurrentPubDocument(record ? record->Document() : nullptr);
}

PubWindowList* AppFrame::FrontRecord() const
{
    return static_cast<PubWindowList*>(m_pubs.First());
}

// Makes a document, wraps it in a record, lists it and makes it current; null on failure, with
// nothing left behind. Once the record is constructed it owns the document, so a later failure
// deletes the record alone.
PubDocument* AppFrame::CreatePublication()
{
    auto* document = new PubDocument;
    if (!lc::toolbox::IsObjectConstructed(document)) {
        delete document;
        return nullptr;
    }
    auto* record = new PubWindowList(document);
    if (!lc::toolbox::IsObjectConstructed(record)) {
        if (record)
            delete record;   // deletes the document with it
        else
            delete document;
        return nullptr;
    }
    if (ListRecord(record) != lc::kNoErr) {
        delete record;
        return nullptr;
    }
    ++m_serial;
    // A publication is made ready (its devices and font caches) while the application's record
    // is current; its own object takes them over.
    PubDocument* preparedIn = CurrentPubDocument();
    // The application record keeps the defaults state the globals hold until its first
    // publication (its defaults store among it): closing the last publication loads it again.
    if (m_current && m_current == m_appRecord)
        SwitchDocumentState(0, StateBytes(m_appRecord), nullptr, 1);
    // preparedIn is read above this call because the call replaces the current document. The null
    // test below matters for the first record of all: m_appRecord is still null then, and two
    // nulls would compare equal.
    SetCurrentRecordOnly(record);
    if (preparedIn != nullptr && preparedIn == GetAppRecord()) {
        HandPubFontsTo(preparedIn, document);
    } else if (preparedIn != nullptr) {
        // Made ready while another publication was current: its devices went into that one's
        // record (which takes its own again when it is made current). The new object opens
        // its own, or it composes with none.
        OpenDisplayDevice();
    }
    return document;
}

PubWindowList* AppFrame::RecordOf(const PubDocument* document) const
{
    if (!document)
        return nullptr;
    for (std::int32_t i = 0; i < m_pubs.Count(); ++i) {
        auto* record = static_cast<PubWindowList*>(m_pubs.At(i));
        if (record->Document() == document)
            return record;
    }
    return nullptr;
}

PubWindowList* AppFrame::RecordOfWindow(Window* window)
{
    if (!window)
        return nullptr;
    WindowKey probe(window);
    lc::toolbox::MapEntry* entry = m_windowMap.Lookup(probe);
    return entry ? static_cast<PubWindowList*>(entry->value) : nullptr;
}

PubDocument* AppFrame::FindPubOfWindow(Window* window)
{
    PubWindowList* record = RecordOfWindow(window);
    return record ? record->Document() : nullptr;
}

Window* AppFrame::FindPubWindowByHwnd(HWND hwnd) const
{
    if (!hwnd)
        return nullptr;
    // The bound stops before the last record, the application's: with three records only 0 and 1
    // are searched, with one record none.
    for (std::int32_t i = 0; i + 1 < m_pubs.Count(); ++i) {
        const auto* record = static_cast<const PubWindowList*>(m_pubs.At(i));
        if (record == m_appRecord)
            continue;
        for (std::int32_t w = 0; w < record->WindowCount(); ++w)
            if (record->WindowAt(w)->Handle() == hwnd)
                return record->WindowAt(w);
    }
    return nullptr;
}

PubDocument* AppFrame::FindPubRecordOfHwnd(HWND hwnd)
{
    return FindPubOfWindow(FindPubWindowByHwnd(hwnd));
}

DocumentState* AppFrame::GetPubStateOfWindow(Window* window)
{
    PubDocument* document = FindPubOfWindow(window);
    return document ? document->StateCopy() : nullptr;
}

// The current publication's live state is in the globals, so that is returned for it; a record's
// own copy is used for the others. Null when the document is not listed.
const DocumentState* AppFrame::StateOfPub(const PubDocument* document) const
{
    if (!document || !RecordOf(document))
        return nullptr;
    return document == GetCurrentPub() ? &CurrentPub() : document->StateCopy();
}

PubDocument* AppFrame::FindPubOfLayoutWindow(HWND hwnd) const
{
    if (!hwnd)
        return nullptr;
    for (PubDocument* document : OpenPubs()) {
        const DocumentState* state = StateOfPub(document);
        if (state && state->windowParts.window == hwnd)
            return document;
    }
    return nullptr;
}

std::vector<PubDocument*> AppFrame::OpenPubs() const
{
    std::vector<PubDocument*> documents;
    for (std::int32_t i = 0; i < m_pubs.Count(); ++i) {
        const auto* record = static_cast<const PubWindowList*>(m_pubs.At(i));
        if (record != m_appRecord)
            documents.push_back(record->Document());
    }
    return documents;
}

std::int32_t AppFrame::CountOpenPubs() const
{
    return m_pubs.Count() > 0 ? m_pubs.Count() - 1 : 0;
}

PubDocument* AppFrame::GetCurrentPub() const
{
    return m_current ? m_current->Document() : nullptr;
}

PubDocument* AppFrame::GetAppRecord() const
{
    return m_appRecord ? m_appRecord->Document() : nullptr;
}

PubDocument* AppFrame::LastLayoutRecord() const
{
    return m_lastLayout ? m_lastLayout->Document() : nullptr;
}

void AppFrame::SetLastLayoutRecord(PubDocument* document)
{
    m_lastLayout = RecordOf(document);
}

// Returns 0 only for a document without a record; one that is already current returns 1 at once,
// with no state switch and no font refresh, whatever noRedraw says.
BOOL AppFrame::SetCurrentPubRecord(PubDocument* document, bool noRedraw)
{
    PubWindowList* record = RecordOf(document);
    if (!record)
        return 0;
    if (record == m_current)
        return 1;
    // Has to come before SetCurrentRecordOnly: m_current must still name the outgoing record,
    // whose copy receives the globals before the new record's state is loaded.
    SwitchDocumentState(0, StateBytes(m_current), StateBytes(record), noRedraw ? 1 : 0);
    SetCurrentRecordOnly(record);
    SetCurrentPubCmsProfile(GetPubCmsProfile());
    if (noRedraw)
        return 1;
    RefreshFonts();
    const std::int16_t tool = CurrentToolState();
    const HyperlinkServices* hyperlinks = nullptr;
    if ((tool == 28 || tool == 36 || tool == 37) && GetServices(&hyperlinks) == lc::kNoErr)
        lc::IgnoreCode(hyperlinks->refreshHyperlinkState(), "the hand tools read it on show");
    return 1;
}

BOOL AppFrame::SetCurrentPub(Window* window, bool noRedraw)
{
    PubDocument* document = FindPubOfWindow(window);
    return document ? SetCurrentPubRecord(document, noRedraw) : 0;
}

BOOL AppFrame::SetCurrentPubOf(PubDocument* document, bool noRedraw)
{
    // By its record: a publication's layout window is no frame window of the record's list,
    // so the record's first window can be none.
    return SetCurrentPubRecord(document, noRedraw);
}

PubDocument* AppFrame::SwapCurrentPub(Window* window, bool noRedraw)
{
    PubDocument* was = GetCurrentPub();
    SetCurrentPub(window, noRedraw);
    return was;
}

BOOL AppFrame::ActivatePubOfHwnd(HWND hwnd)
{
    return SetCurrentPub(FindPubWindowByHwnd(hwnd), true);
}

void AppFrame::SwitchToPub(PubDocument* document)
{
    PubWindowList* record = RecordOf(document);
    if (!record)
        return;
    // Only an open publication moves to the front; moving the application record would break the
    // rule that it is last, on which the counts and loops here rest.
    if (record != m_appRecord && m_pubs.Remove(record))
        (void)m_pubs.InsertFirst(record);   // removing left room for it
    SetCurrentPubRecord(document, true);
    RefreshFontList();
}

void AppFrame::BringPubToFront(Window* window)
{
    PubWindowList* record = RecordOfWindow(window);
    if (!record)
        return;
    if (record != m_appRecord && m_pubs.Remove(record))
        (void)m_pubs.InsertFirst(record);
    SetCurrentPub(window, false);
}

// Matches by the address of the record's state copy, not by its contents, and moves only the
// current pointers. With no match the last record's document is returned while the current one
// stays as it was.
PubDocument* AppFrame::MakePubCurrentByState(const DocumentState* state)
{
    for (std::int32_t i = 0; i < m_pubs.Count(); ++i) {
        auto* record = static_cast<PubWindowList*>(m_pubs.At(i));
        if (state && record->Document()->StateCopy() == state) {
            SetCurrentRecordOnly(record);
            return record->Document();
        }
    }
    auto* last = static_cast<PubWindowList*>(m_pubs.At(m_pubs.Count() - 1));
    return last ? last->Document() : nullptr;
}

lc::ErrCode AppFrame::AttachWindowToCurrent(Window* window)
{
    if (!m_current || !window)
        return lc::kErrRefused;
    if (lc::ErrCode err = m_current->AddWindow(window); err != lc::kNoErr)
        return err;
    auto* key = new WindowKey(window);
    // The window now stands in the record but not yet in the map; if the key cannot be stored, the
    // first step is undone so that the two agree.
    if (!key || m_windowMap.Insert(key, m_current) != lc::kNoErr) {
        delete key;
        m_current->RemoveWindow(window);
        return lc::kErrNoMemory;
    }
    return lc::kNoErr;
}

// Takes a record out, picks the next current one and deletes the old one last. With the list B, A,
// application and B current, dropping B makes A current; dropping A then leaves one record, and
// the application's state is loaded.
void AppFrame::DropRecord(PubWindowList* record, bool tellColourEngine)
{
    const bool wasCurrent = record == m_current;
    m_pubs.Remove(record);
    if (m_pubs.Count() == 1 && m_appRecord) {
        SwitchDocumentState(0, nullptr, StateBytes(m_appRecord), 0);
        SetCurrentRecordOnly(m_appRecord);
    } else if (wasCurrent) {
        SetCurrentRecordOnly(FrontRecord());
        // The first state is null because the dropped record's state need not be saved. The switch
        // follows SetCurrentRecordOnly here, so m_current is already the record to load.
        SwitchDocumentState(0, nullptr, StateBytes(m_current), 0);
        if (tellColourEngine)
            SetCurrentPubCmsProfile(GetPubCmsProfile());
    }
    DestroyRecord(record);
}

void AppFrame::ForgetWindowKey(Window* window)
{
    WindowKey probe(window);
    if (lc::toolbox::MapEntry* entry = m_windowMap.Lookup(probe)) {
        lc::toolbox::ComparableObject* key = entry->key;
        (void)m_windowMap.Remove(entry);
        delete key;
    }
}

void AppFrame::DetachWindow(Window* window)
{
    // The record is found through the map, so this comes before the key is forgotten.
    if (PubWindowList* record = RecordOfWindow(window))
        record->RemoveWindow(window);
    ForgetWindowKey(window);
}

BOOL AppFrame::OnWindowAdded(Window* window, std::int32_t argument)
{
    if (!window || !IsDocumentWindow(window))
        return Application::OnWindowAdded(window, argument);
    // The first document window of the program creates the application record, which
    // CreatePublication has made current when it returns.
    if (!m_current) {
        if (!CreatePublication())
            return 0;
        m_appRecord = m_current;
    }
    PubWindowList* record = m_current;
    const DWORD style = static_cast<DWORD>(GetWindowLongA(window->Handle(), GWL_STYLE));
    // Both bits have to be set; a window with only one of them joins the current record. Windows
    // with both go to the application record, whichever publication is current.
    if ((style & 0x1010) == 0x1010 && m_appRecord)
        record = m_appRecord;
    if (record->AddWindow(window) != lc::kNoErr)
        return 0;
    auto* key = new WindowKey(window);
    if (!key || m_windowMap.Insert(key, record) != lc::kNoErr) {
        delete key;
        record->RemoveWindow(window);
        return 0;
    }
    // If the base class refuses the window, both entries are taken back; a leftover key would lead
    // later lookups to a window that was never added.
    if (!Application::OnWindowAdded(window, argument)) {
        ForgetWindowKey(window);
        record->RemoveWindow(window);
        return 0;
    }
    return 1;
}

BOOL AppFrame::OnWindowRemoved(Window* window)
{
    if (!window || !IsDocumentWindow(window))
        return Application::OnWindowRemoved(window);
    if (!Application::OnWindowRemoved(window))
        return 1;
    // Looked up before DetachWindow, which removes the map entry that leads to it.
    PubWindowList* record = RecordOfWindow(window);
    DetachWindow(window);
    if (!record || record->WindowCount() > 0 || m_pubs.Count() < 2 || record == m_appRecord)
        return 1;
    // The last window of an open publication closed: its record goes.
    DropRecord(record, false);
    // No publication is open any more, so the defaults are read afresh into the global state and
    // the fonts follow.
    if (m_pubs.Count() == 1) {
        lc::IgnoreCode(ReadAppDefaults(&CurrentPubChange()->settings),
                       "the state keeps the record it had; the next New reads the defaults again");
        RefreshFonts();
    }
    return 1;
}

BOOL AppFrame::OnWindowActivated(Window* window)
{
    if (CurrentToolState() == 38)
        return 1;   // help mode only ends (the help code watches activation)
    if (!window || !IsDocumentWindow(window))
        return Application::OnWindowActivated(window);
    PubWindowList* record = RecordOfWindow(window);
    // The application record stands for no open publication: activating one of its windows
    // (the main window comes back to the front after every dialog, the splash, a switch to
    // another program) leaves an open publication current, its state in the globals.
    const bool takesState = record != m_appRecord || CountOpenPubs() == 0;
    if (record && record != m_current && takesState) {
        if (record != m_appRecord && m_pubs.Remove(record))
            (void)m_pubs.InsertFirst(record);
        SetCurrentPubRecord(record->Document(), false);
    }
    if (!IsIconic(window->Handle()))
        return Application::OnWindowActivated(window);
    return 1;
}

BOOL AppFrame::OnWindowRaised(Window* window)
{
    if (PubWindowList* record = RecordOfWindow(window))
        record->RaiseWindow(window);
    return Application::OnWindowRaised(window);
}

BOOL AppFrame::OnWindowMoved(Window* window, Window* other)
{
    if (PubWindowList* record = RecordOfWindow(window))
        record->ReorderWindow(window, other);
    return Application::OnWindowMoved(window, other);
}

void AppFrame::RemovePubRecord(PubDocument* document)
{
    PubWindowList* record = RecordOf(document);
    if (!record || record == m_appRecord)
        return;
    // The map holds pointers to the record that is about to be deleted; a key left behind would
    // make RecordOfWindow return a dead pointer.
    for (std::int32_t w = record->WindowCount() - 1; w >= 0; --w)
        ForgetWindowKey(record->WindowAt(w));
    DropRecord(record, true);
    RefreshFonts();
}

// Makes each open publication that has a frame window current in turn, calls `visit`, and stops
// when it returns false. With four records count is 3, so reverse visits 2, 1, 0.
// SetCurrentPubRecord does not reorder the list, so switching leaves the indices valid.
void AppFrame::ForEachPubWindow(PubVisitor visit, bool reverse, void* userData)
{
    PubDocument* was = GetCurrentPub();
    const std::int32_t count = m_pubs.Count() - 1;
    for (std::int32_t n = 0; n < count; ++n) {
        const std::int32_t i = reverse ? count - 1 - n : n;
        auto* record = static_cast<PubWindowList*>(m_pubs.At(i));
        if (!record || record == m_appRecord || !record->FirstWindow())
            continue;
        SetCurrentPubRecord(record->Document(), true);
        if (!visit(userData))
            break;
    }
    // A publication the visitor closed has no record any more, so this call then changes nothing.
    if (was)
        SetCurrentPubRecord(was, true);
}

void AppFrame::DropFontMenus()
{
    // The shared font menu lists the fonts that were installed: it goes, and the Type menu
    // gets one built again.
    FreeSharedFontMenu();
    RefreshFontMenu();
}
