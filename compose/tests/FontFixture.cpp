/*
 * Sets up and tears down the state that font tests run on. Build works in dependency order: the
 * store and resources first, then the view, shell and font services, then the font and style lists
 * whose ids go into the publication's settings, and last the two devices. It returns the first
 * error it meets and leaves the later steps undone, so a test must check the result before it uses
 * the fixture. AddFont and Spec then supply records and specs, and the destructor releases caches,
 * devices, font list and resources.
 */
#include "compose/tests/FontFixture.h"

#include "compose/CompositeFonts.h"
#include "compose/FontServices.h"

#include "foundation/ResourceStrings.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/resources/Resources.h"
#include "platform/win/Gdi.h"
#include "store/PageRecords.h"
#include "store/StyleRecord.h"
#include "store/services/ShellServices.h"
#include "store/services/ViewServices.h"
#include "store/tests/ServiceDoubles.h"

#include <cstring>

namespace {

HDC TestDeviceIC(const char* device, const char* driver, const char* port)
{
    // CreateICA takes the driver first, whereas this service hook receives the device first, so
    // the two change places here.
    return CreateICA(driver, device, port, nullptr);
}

}  // namespace

std::vector<std::pair<std::int16_t, std::int16_t>>& FontFixture::Alerts()
{
    // One vector serves all fixtures, because the alert hook registered in Build captures nothing
    // and so has no fixture to reach. Build empties it, which keeps the alerts of an earlier test
    // out of the next one.
    static std::vector<std::pair<std::int16_t, std::int16_t>> alerts;
    return alerts;
}

lc::ErrCode FontFixture::Build()
{
    if (lc::ErrCode err = m_pub.Build(); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = m_resources.Load(lc::testpaths::KoResourceLibrary()); err != lc::kNoErr)
        return err;
    Alerts().clear();
    ViewServices view = servicetest::QuietView();
    view.getDeviceIC = &TestDeviceIC;
    view.releaseDeviceIC = [](HDC dc) { DeleteDC(dc); };
    if (lc::ErrCode err = RegisterServices(view); err != lc::kNoErr)
        return err;
    ShellServices shell = servicetest::QuietShell();
    shell.errorAlertWithReason = [](std::int16_t message, std::int16_t reason) {
        Alerts().emplace_back(message, reason);
    };
    if (lc::ErrCode err = RegisterServices(shell); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = RegisterFontServices(); err != lc::kNoErr)
        return err;

    std::int16_t fontListId = -1;
    if (lc::ErrCode err = FSNewList(m_pub.Store(), kFontListRecordType, &fontListId);
        err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = FSNewList(m_pub.Store(), kStyleRecordType, &m_styleListId);
        err != lc::kNoErr)
        return err;
    {
        // The block ends the change before OpenFontList runs, which is given no id and so relies
        // on the one stored here.
        CurrentPubChange change;
        change->settings.fontListId = fontListId;
        change->settings.styleListId = m_styleListId;
    }
    if (lc::ErrCode err = OpenFontList(nullptr); err != lc::kNoErr)
        return err;

    m_display = FindOrAddDevice("DISPLAY", "DISPLAY", nullptr);
    m_twipsDc = CreateICA("DISPLAY", "Twips Proof", nullptr, nullptr);
    if (!m_display || m_twipsDc == 0)
        return lc::kErrRefused;
    // A device of 1440 units per inch, as a printer at that resolution: its device units are
    // twips. (An information context of the screen in MM_TWIPS would measure in whole screen
    // pixels, 15 twips each.)
    m_twips = new OutputDevice(m_twipsDc, "PSCRIPT", "Twips Proof", "LPT1:", false);
    m_twips->SetResolution(1440, 1440);
    UseDisplayTarget();
    return lc::kNoErr;
}

FontFixture::~FontFixture()
{
    // The members are destroyed after this body, so the font list is closed while m_pub still
    // holds its store. Likewise m_twips is released before the context it was built on is deleted.
    ClearRunFont();
    ClearKernSlots();
    ReleaseAppFonts();
    ReleaseShared(m_display);
    ReleaseShared(m_twips);
    DestroyFontCaches();
    lc::IgnoreCode(CloseFontList(), "the fixture's store goes");
    ResetCompositeFonts();
    if (m_twipsDc != 0)
        DeleteDC(m_twipsDc);
    lc::IgnoreCode(m_resources.Release(), "loaded by Build");
}

HSTORELIST FontFixture::FontList() const
{
    HSTORELIST list = 0;
    lc::IgnoreCode(OpenFontList(&list), "a test that needs it fails on the null handle");
    return list;
}

void FontFixture::UseDisplayTarget()
{
    lc::IgnoreCode(SetPubDevices(m_display, m_display), "the application's record");
}

void FontFixture::UseTwipsTarget()
{
    lc::IgnoreCode(SetPubDevices(m_display, m_twips), "the application's record");
}

std::int16_t FontFixture::AddFont(const char* name, std::uint8_t charSet, std::uint8_t pitch,
                                  std::uint16_t flags)
{
    FontRecord record{};
    // The record starts zeroed and the copy stops one byte short, so a name that is too long is
    // cut and still ends in a null.
    std::strncpy(record.faceName, name, sizeof record.faceName - 1);
    record.charSet = charSet;
    record.pitchAndFamily = pitch;
    record.fontFlags = flags;
    record.otherIndex = kNoOtherFont;
    record.fontKind = kFontKindTrueType;
    const HSTORELIST list = FontList();
    // The count before the insert is the index of the new record, since -2 appends: with three
    // records in the list, the new one is number 3.
    const auto index = static_cast<std::int16_t>(FSGetListElementCount(list));
    if (FSInsertBytes(list, -2, 1, 0, &record) != lc::kNoErr)
        return -1;
    return index;
}

lc::TypeSpec FontFixture::Spec(std::int16_t font, std::uint16_t tenths)
{
    lc::TypeSpec spec{};
    spec.font = font;
    spec.size = tenths;
    spec.leading = lc::kLeadingAuto;
    spec.setWidth = lc::kSetWidthNormal;
    spec.track = lc::kTrackNone;
    spec.smallCapsSize = 700;
    spec.scriptSize = 583;
    return spec;
}

const char* AsciiGlyphName(int c)
{
    static const char* const kNames[95] = {
        "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand",
        "quotesingle", "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen",
        "period", "slash", "zero", "one", "two", "three", "four", "five", "six", "seven",
        "eight", "nine", "colon", "semicolon", "less", "equal", "greater", "question", "at",
        "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q",
        "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "bracketleft", "backslash",
        "bracketright", "asciicircum", "underscore", "grave", "a", "b", "c", "d", "e", "f",
        "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s", "t", "u", "v", "w",
        "x", "y", "z", "braceleft", "bar", "braceright", "asciitilde"};
    // The table starts at the space, code 32, so 'A' (65) is entry 33. Codes outside 32 to 126
    // give null.
    return c >= 32 && c <= 126 ? kNames[c - 32] : nullptr;
}
