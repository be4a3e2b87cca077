// The application frame: the list of publication records (the open publications, front-most
// first, and the application record last), the map from document windows to their records,
// and the current publication, whose state is in the globals. Switching the current record
// moves the publication state (DocumentState) out of the globals into the record left and in
// from the record entered.
//
//   AppFrame* frame = TheAppFrame();
//   PubDocument* was = frame->SwapCurrentPub(window, true);   // for a while, no redraw
//   ...
//   frame->RestoreCurrentPub(was);
#pragma once

#include "app/PubWindowList.h"

#include "platform/toolbox/Application.h"
#include "platform/toolbox/Map.h"
#include "platform/toolbox/ObjList.h"

#include <cstdint>
#include <vector>

class PubDocument;
struct DocumentState;

class AppFrame : public lc::toolbox::Application {
public:
    // The toolbox base gets (30 * first, second, third). Construction fails when the
    // publication list or the window map cannot be made.
    AppFrame(std::int32_t first, std::int32_t second, std::int32_t third);
    // The application record and every record still listed are destroyed, then the window
    // keys, the map and the list.
    ~AppFrame() override;

    // A new record in front of the list, made current without moving any state; null when
    // it cannot be made.
    virtual PubDocument* CreatePublication();

    BOOL OnWindowAdded(lc::toolbox::Window* window, std::int32_t argument) override;
    BOOL OnWindowRemoved(lc::toolbox::Window* window) override;
    // The window's record comes to the front and becomes current; a window of the application
    // record (the main window) switches nothing while a publication is open.
    BOOL OnWindowActivated(lc::toolbox::Window* window) override;
    BOOL OnWindowRaised(lc::toolbox::Window* window) override;
    BOOL OnWindowMoved(lc::toolbox::Window* window, lc::toolbox::Window* other) override;

    // ---- Look-ups --------------------------------------------------------------------------
    [[nodiscard]] PubDocument* FindPubOfWindow(lc::toolbox::Window* window);
    [[nodiscard]] lc::toolbox::Window* FindPubWindowByHwnd(HWND hwnd) const;
    [[nodiscard]] bool IsPubWindowHandle(HWND hwnd) const { return FindPubWindowByHwnd(hwnd); }
    [[nodiscard]] PubDocument* FindPubRecordOfHwnd(HWND hwnd);
    // The state block of the window's record; null for none.
    [[nodiscard]] DocumentState* GetPubStateOfWindow(lc::toolbox::Window* window);
    // The state of a listed publication: the globals' for the current one, else the copy its
    // object keeps; null for null or a publication not listed.
    [[nodiscard]] const DocumentState* StateOfPub(const PubDocument* document) const;
    // The open publication whose layout window (the state's windowParts.window) is `hwnd`;
    // null for 0 or a window that shows no open publication.
    [[nodiscard]] PubDocument* FindPubOfLayoutWindow(HWND hwnd) const;
    // The open publications, front to back (never the application record).
    [[nodiscard]] std::vector<PubDocument*> OpenPubs() const;
    // Open publications: list entries less the application record.
    [[nodiscard]] std::int32_t CountOpenPubs() const;
    [[nodiscard]] PubDocument* GetCurrentPub() const;
    [[nodiscard]] PubDocument* GetActivePub() const { return GetCurrentPub(); }
    [[nodiscard]] PubDocument* GetAppRecord() const;
    [[nodiscard]] PubWindowList* RecordOf(const PubDocument* document) const;
    [[nodiscard]] PubDocument* LastLayoutRecord() const;
    void SetLastLayoutRecord(PubDocument* document);

    // ---- The current publication ------------------------------------------------------------
    // 0 for null; 1 when already current or switched (the state moved, the colour engine
    // told; without noRedraw the fonts and, in the hyperlink tool states, the hyperlink state
    // refreshed).
    BOOL SetCurrentPubRecord(PubDocument* document, bool noRedraw);
    BOOL SetCurrentPub(lc::toolbox::Window* window, bool noRedraw);
    BOOL SetCurrentPubOf(PubDocument* document, bool noRedraw);
    // SetCurrentPub; answers the record that was current.
    PubDocument* SwapCurrentPub(lc::toolbox::Window* window, bool noRedraw);
    BOOL RestoreCurrentPub(PubDocument* document) { return SetCurrentPubRecord(document, true); }
    BOOL ActivatePubOfHwnd(HWND hwnd);
    // Moves the record to the front (never the application record) and makes it current
    // without redraw.
    void SwitchToPub(PubDocument* document);
    void BringPubToFront(lc::toolbox::Window* window);
    // Makes the record owning `state` current without moving any state; answers it, or the
    // last record when none owns it.
    PubDocument* MakePubCurrentByState(const DocumentState* state);

    // ---- Windows and records ---------------------------------------------------------------
    lc::ErrCode AttachWindowToCurrent(lc::toolbox::Window* window);
    void DetachWindow(lc::toolbox::Window* window);
    // Takes the record out of the list and destroys it; the application record or the front
    // record becomes current.
    void RemovePubRecord(PubDocument* document);

    // Visits the open publications (never the application record), front to back (or back
    // to front), each made current without redraw, until the callback answers 0; the record
    // current before is current again afterwards.
    using PubVisitor = BOOL (*)(void* userData);
    void ForEachPubWindow(PubVisitor visit, bool reverse, void* userData);

    // The installed fonts changed: the font menus are built again.
    void DropFontMenus();

protected:
    // Puts a new record at the front; kErrNoMemory when it cannot be listed.
    lc::ErrCode ListRecord(PubWindowList* record);
    [[nodiscard]] PubWindowList* CurrentRecord() const { return m_current; }
    void SetCurrentRecordOnly(PubWindowList* record);
    [[nodiscard]] PubWindowList* FrontRecord() const;
    [[nodiscard]] PubWindowList* RecordOfWindow(lc::toolbox::Window* window);

private:
    void DestroyRecord(PubWindowList* record);
    // Takes `record` out of the list and destroys it: the application record becomes current
    // when only it is left, else the front record when `record` was current (with the colour
    // engine given its profile when `tellColourEngine`).
    void DropRecord(PubWindowList* record, bool tellColourEngine);
    void ForgetWindowKey(lc::toolbox::Window* window);

    lc::toolbox::ObjList m_pubs;          // PubWindowList records, front-most first
    lc::toolbox::Map m_windowMap;         // WindowKey -> PubWindowList
    PubWindowList* m_current = nullptr;
    PubWindowList* m_appRecord = nullptr;
    std::uint32_t m_unused = 0;
    std::uint32_t m_serial = 0;
    PubWindowList* m_lastLayout = nullptr;

    friend class Application;
};

// The application frame, or null while there is none.
[[nodiscard]] AppFrame* TheAppFrame();
