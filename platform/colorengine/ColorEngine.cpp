// The colour engine on lcms2 (ColorEngine.h).
#include "platform/colorengine/ColorEngine.h"

#include "platform/base/ByteOrder.h"
#include "platform/base/HandleSeeds.h"
#include "platform/base/HandleTable.h"

#include <lcms2.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr char kDefaultCmykProfile[] = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
// A profile file larger than this is not a profile anyone prints with.
constexpr long long kMaxProfileBytes = 16ll << 20;

// The flattened settings block, little-endian:
//   0   4  "LCCE"
//   4   2  version (1)
//   6   2  rendering intent (0-3)
//   8   2  management on (0, 1)
//   10  2  length of the profile path (0: the default profile), at most kMaxPathLength
//   12  4  the next entry id (1 ... 0x7FFFFFFF)
//   16     the profile path, no NUL
constexpr std::uint8_t kMagic[4] = {'L', 'C', 'C', 'E'};
constexpr std::uint16_t kVersion = 1;
constexpr std::uint32_t kHeaderSize = 16;
// CELoadSettings and CESetCmykProfile both enforce this limit, so the path length fits its 16-bit
// field and a block written by CEFlattenSettings passes the length check when it is loaded.
constexpr std::uint16_t kMaxPathLength = 1024;
// The counter may reach this value but the id is not handed out: CECreateEntry refuses here, so
// the last id is 0x7FFFFFFE and adding one cannot overflow.
constexpr std::int32_t kLastEntryId = 0x7FFFFFFF;

// Drops the messages of lcms2; the functions here report failure through their return codes.
void SilentLcmsErrors(cmsContext, cmsUInt32Number, const char*) {}

// An open profile shared by settings and their copies.
struct Profile {
    cmsHPROFILE handle = nullptr;
    explicit Profile(cmsHPROFILE h) : handle(h) {}
    Profile(const Profile&) = delete;
    Profile& operator=(const Profile&) = delete;
    ~Profile()
    {
        if (handle)
            cmsCloseProfile(handle);
    }
};

// The profile file read whole, so that a path naming a device or a pipe never blocks and a
// file that is not a CMYK profile is refused here rather than at the first conversion.
lc::ErrCode OpenCmykProfile(const std::string& path, std::shared_ptr<Profile>* out)
{
    // An empty path stands for the default profile. The conditional makes a temporary string,
    // which the reference keeps alive to the end of the function.
    const std::string& file = path.empty() ? std::string(kDefaultCmykProfile) : path;
    struct stat info {};
    // The type is checked before fopen, since opening a pipe can wait for a writer. An empty file
    // is refused, and one of exactly 16777216 bytes is still accepted.
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
        info.st_size > kMaxProfileBytes)
        return lc::Fail(kErrCmsProfile);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f)
        return lc::Fail(kErrCmsProfile);
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    // The file may have shrunk since stat, and a partial profile is not passed on.
    if (got != bytes.size())
        return lc::Fail(kErrCmsProfile);
    // lcms2 copies the block when it opens a profile for reading, so the buffer may go when this
    // function returns.
    cmsHPROFILE handle = cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(got));
    if (!handle)
        return lc::Fail(kErrCmsProfile);
    // From here the Profile owns the handle, so the refusal below closes it too.
    auto profile = std::make_shared<Profile>(handle);
    if (cmsGetColorSpace(handle) != cmsSigCmykData)
        return lc::Fail(kErrCmsProfile);
    *out = std::move(profile);
    return lc::kNoErr;
}

struct Session;
struct Settings;

// One colour of a settings object, found by its id. It owns the handles cached in it: DropHandles
// has to run before an entry is erased, or they would stay in the handle table with no owner.
struct Entry {
    std::uint16_t modelKind = 0;
    std::uint16_t entryKind = 0;
    std::array<HCMSCOLOR, 4> handles{};   // cached, by handle kind - 1
};

// What an HCMSCOLOR refers to. The settings pointer does not own anything; it stays valid because
// deleting the entry or disposing of the settings removes the handle from the table first.
struct ColorHandle {
    Settings* settings = nullptr;
    std::int32_t entry = 0;
    std::uint16_t kind = 0;
    std::uint32_t refs = 0;
};

// The spaces a transform joins, as indexes into the cache.
enum SpaceIndex { kIndexRgb, kIndexCmyk, kIndexLab, kSpaceCount };

// One set of colour settings with its entries and its cached transforms. It belongs to one
// session, whose RGB and Lab profiles it borrows, and it cannot be copied because the transforms
// have a single owner; CECopySettings builds a copy field by field.
struct Settings {
    Session* session = nullptr;
    // Raised by CERetainSettings and lowered by CEDisposeSettings, which frees the settings at
    // zero. Being selected does not count as a holder.
    std::uint32_t holders = 1;
    std::uint16_t intent = kCmsIntentPerceptual;
    // Stored as 0 or 1, reported by CEGetState and written into the flattened block. CEConvert
    // does not read it.
    std::int16_t on = 1;
    std::int32_t nextEntryId = 1;
    std::string profilePath;              // empty: the default profile
    // Shared with copies of these settings, so a new profile in one of them leaves the others on
    // the old one.
    std::shared_ptr<Profile> cmyk;
    std::unordered_map<std::int32_t, Entry> entries;
    // Filled on demand by CEConvert as [from][to]. A transform has the profile and the intent
    // built in, so a change of either has to drop them all.
    cmsHTRANSFORM transforms[kSpaceCount][kSpaceCount] = {};

    Settings() = default;
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;
    ~Settings() { DropTransforms(); }

    // Clears each slot after deleting, so that the next conversion builds a new transform and the
    // destructor cannot delete one twice.
    void DropTransforms()
    {
        for (auto& row : transforms)
            for (cmsHTRANSFORM& t : row) {
                if (t)
                    cmsDeleteTransform(t);
                t = nullptr;
            }
    }
};

// Owns the RGB and Lab profiles that all its settings use, and lists the ids of those settings so
// that closing it can dispose of them.
struct Session {
    // Kept at or above the counters of the settings loaded or used for new entries here, so an id
    // deleted in one settings object is not given out again in another.
    std::int32_t nextEntryId = 1;
    // 0 when nothing is selected. Functions that work on entries or on the on/off state go through
    // this.
    HCMSSETTINGS selected = 0;
    std::vector<HCMSSETTINGS> settings;
    cmsHPROFILE srgb = nullptr;
    cmsHPROFILE lab = nullptr;

    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session()
    {
        if (srgb)
            cmsCloseProfile(srgb);
        if (lab)
            cmsCloseProfile(lab);
    }
};

// The tables are local statics, so each is built on its first use.
lc::HandleTable<Session>& Sessions()
{
    static lc::HandleTable<Session> table{lc::kCmsSessionSeed};
    return table;
}

lc::HandleTable<Settings>& SettingsTable()
{
    static lc::HandleTable<Settings> table{lc::kCmsSettingsSeed};
    return table;
}

lc::HandleTable<ColorHandle>& Handles()
{
    static lc::HandleTable<ColorHandle> table{lc::kCmsColorHandleSeed};
    return table;
}

lc::ErrCode FindSession(HCMSSESSION id, Session** out)
{
    return Sessions().Find(id, out);
}

// Settings of this session only.
lc::ErrCode FindSettings(Session* session, HCMSSETTINGS id, Settings** out)
{
    Settings* settings = SettingsTable().Lookup(id);
    // An id that is live but belongs to another session gets the same answer as an unknown one.
    if (!settings || settings->session != session)
        return lc::Fail(lc::kErrBadHandle);
    *out = settings;
    return lc::kNoErr;
}

lc::ErrCode SettingsOf(HCMSSESSION id, HCMSSETTINGS settingsId, Session** session,
                       Settings** settings)
{
    if (lc::ErrCode err = FindSession(id, session); err != lc::kNoErr)
        return err;
    return FindSettings(*session, settingsId, settings);
}

// Fails with kErrCmsNoSettings when nothing is selected, which callers can tell from a bad session
// id.
lc::ErrCode SelectedOf(HCMSSESSION id, Session** session, Settings** settings)
{
    if (lc::ErrCode err = FindSession(id, session); err != lc::kNoErr)
        return err;
    *settings = SettingsTable().Lookup((*session)->selected);
    return *settings ? lc::kNoErr : lc::Fail(kErrCmsNoSettings);
}

// Removes the handles whatever their reference count, so an id that a caller still keeps is
// refused from then on. The slots are zeroed, which makes a second call harmless.
void DropHandles(Entry& entry)
{
    for (HCMSCOLOR& h : entry.handles) {
        if (h)
            lc::IgnoreCode(Handles().Remove(h), "the entry's own cached handle");
        h = 0;
    }
}

// Frees the settings without looking at the holder count. CEDisposeSettings calls it when the
// count reaches zero, CECloseSession for everything that is left.
void DisposeSettingsNow(Session* session, HCMSSETTINGS id)
{
    // Taking the settings out retires the id, while the object lives on to the end of this
    // function, after the handles that point to it are gone.
    std::unique_ptr<Settings> settings = SettingsTable().Take(id);
    if (!settings)
        return;
    for (auto& [key, entry] : settings->entries)
        DropHandles(entry);
    std::erase(session->settings, id);
    // A selection must not outlive its settings; later calls then answer kErrCmsNoSettings.
    if (session->selected == id)
        session->selected = 0;
}

// Hands the settings over to the table and lists their id in the session. Callers zero *out
// beforehand, so a failure leaves 0 there.
lc::ErrCode AddSettings(Session* session, std::unique_ptr<Settings> settings, HCMSSETTINGS* out)
{
    // This has to come before the move, after which the pointer is empty.
    settings->session = session;
    const HCMSSETTINGS id = SettingsTable().Add(std::move(settings));
    if (id == 0)
        return lc::Fail(lc::kErrNoMemory);
    session->settings.push_back(id);
    *out = id;
    return lc::kNoErr;
}

// A range test, so it relies on the entry models having adjacent values from kCmsModelRgb to
// kCmsModelInkMix.
bool IsEntryModel(std::uint16_t kind)
{
    return kind >= kCmsModelRgb && kind <= kCmsModelInkMix;
}

// The cache index and lcms2 format of a space's values (ink sets convert as CMYK).
bool SpaceOf(std::uint16_t space, SpaceIndex* index, cmsUInt32Number* format)
{
    switch (space) {
    case kCmsSpaceRgb:
        *index = kIndexRgb;
        *format = TYPE_RGB_8;
        return true;
    case kCmsSpaceCmyk:
        *index = kIndexCmyk;
        *format = TYPE_CMYK_16;
        return true;
    case kCmsSpaceLab:
        *index = kIndexLab;
        *format = TYPE_Lab_8;
        return true;
    default:
        // An ink set shares the CMYK slot because CEConvert reduces it to four process values
        // before any transform sees it.
        if (space >= kCmsSpaceInks2 && space <= kCmsSpaceInks8) {
            *index = kIndexCmyk;
            *format = TYPE_CMYK_16;
            return true;
        }
        return false;
    }
}

// The handle is borrowed from the session or the settings, so callers must not close it.
cmsHPROFILE ProfileOf(const Settings& settings, SpaceIndex index)
{
    switch (index) {
    case kIndexRgb:
        return settings.session->srgb;
    case kIndexCmyk:
        return settings.cmyk ? settings.cmyk->handle : nullptr;
    default:
        return settings.session->lab;
    }
}

// CMYK is four 16-bit values, 8 bytes; RGB and Lab are three 8-bit values. This has to agree with
// the formats in SpaceOf.
std::size_t ValueBytes(SpaceIndex index)
{
    return index == kIndexCmyk ? 8 : 3;
}

// The ink set's amounts over their process values: each channel the sum, at most full.
void CombineInks(const CmsInk* inks, int count, std::uint16_t* cmyk)
{
    for (int c = 0; c < 4; ++c) {
        // Each product is scaled back with rounding, so an amount of 0x8000 of an ink whose
        // channel is 0xFFFF adds 0x8000. Two inks adding 0xC000 each make 0x18000, which needs the
        // 32-bit sum and is cut to 0xFFFF.
        std::uint32_t sum = 0;
        for (int i = 0; i < count; ++i)
            sum += (std::uint32_t{inks[i].amount} * inks[i].cmyk[c] + 0x7FFF) / 0xFFFF;
        cmyk[c] = static_cast<std::uint16_t>(std::min<std::uint32_t>(sum, 0xFFFF));
    }
}

}  // namespace

const char* CEDefaultCmykProfilePath()
{
    return kDefaultCmykProfile;
}

lc::ErrCode CEOpenSession(HCMSSESSION* out)
{
    if (!out)
        return lc::Fail(lc::kErrRefused);
    *out = 0;
    cmsSetLogErrorHandler(&SilentLcmsErrors);
    // The session owns the profiles as soon as they are made, so if one of them fails the other is
    // closed on return.
    auto session = std::make_unique<Session>();
    session->srgb = cmsCreate_sRGBProfile();
    session->lab = cmsCreateLab4Profile(nullptr);
    if (!session->srgb || !session->lab)
        return lc::Fail(lc::kErrNoMemory);
    const HCMSSESSION id = Sessions().Add(std::move(session));
    if (id == 0)
        return lc::Fail(lc::kErrNoMemory);
    *out = id;
    return lc::kNoErr;
}

lc::ErrCode CECloseSession(HCMSSESSION id)
{
    Session* session = nullptr;
    if (lc::ErrCode err = FindSession(id, &session); err != lc::kNoErr)
        return err;
    // Each pass has to shorten the list, and it does because DisposeSettingsNow erases the id it
    // was given. Settings that still have several holders go as well.
    while (!session->settings.empty())
        DisposeSettingsNow(session, session->settings.back());
    return Sessions().Remove(id);
}

lc::ErrCode CENewSettings(HCMSSESSION id, HCMSSETTINGS* out)
{
    Session* session = nullptr;
    if (!out)
        return lc::Fail(lc::kErrRefused);
    *out = 0;
    if (lc::ErrCode err = FindSession(id, &session); err != lc::kNoErr)
        return err;
    auto settings = std::make_unique<Settings>();
    // The empty path opens the default profile, so new settings cannot be made on a machine where
    // that file is missing or is not CMYK.
    if (lc::ErrCode err = OpenCmykProfile({}, &settings->cmyk); err != lc::kNoErr)
        return err;
    // Starting from the session's counter keeps the new entries clear of ids already handed out.
    settings->nextEntryId = session->nextEntryId;
    return AddSettings(session, std::move(settings), out);
}

// Reads a block written by CEFlattenSettings. Only the settings and the id counter come back, not
// the entries, so the new object starts without colours. The profile is opened again by its path,
// and the load fails if that is no longer possible.
lc::ErrCode CELoadSettings(HCMSSESSION id, const void* data, std::uint32_t size,
                           HCMSSETTINGS* out)
{
    Session* session = nullptr;
    if (!out)
        return lc::Fail(lc::kErrRefused);
    *out = 0;
    if (lc::ErrCode err = FindSession(id, &session); err != lc::kNoErr)
        return err;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (!bytes || size < kHeaderSize || std::memcmp(bytes, kMagic, sizeof kMagic) != 0)
        return lc::Fail(kErrCmsSettingsDamaged);
    const std::uint16_t version = lc::LoadLE16(bytes + 4);
    const std::uint16_t intent = lc::LoadLE16(bytes + 6);
    const std::uint16_t on = lc::LoadLE16(bytes + 8);
    const std::uint16_t pathLength = lc::LoadLE16(bytes + 10);
    // A stored value above 0x7FFFFFFF turns negative here and is caught by the test for less than
    // 1.
    const auto next = static_cast<std::int32_t>(lc::LoadLE32(bytes + 12));
    // The size has to match exactly: a path of 20 bytes needs a block of 36, and trailing bytes
    // are refused as much as missing ones.
    if (version != kVersion || intent > kCmsIntentAbsolute || on > 1 ||
        pathLength > kMaxPathLength || size != kHeaderSize + pathLength || next < 1)
        return lc::Fail(kErrCmsSettingsDamaged);
    const char* path = reinterpret_cast<const char*>(bytes + kHeaderSize);
    // A NUL inside would cut the path short when it is passed on as a C string, so the file opened
    // would not be the one recorded.
    if (std::memchr(path, 0, pathLength) != nullptr)
        return lc::Fail(kErrCmsSettingsDamaged);
    auto settings = std::make_unique<Settings>();
    settings->intent = intent;
    settings->on = static_cast<std::int16_t>(on);
    settings->profilePath.assign(path, pathLength);
    if (lc::ErrCode err = OpenCmykProfile(settings->profilePath, &settings->cmyk);
        err != lc::kNoErr)
        return err;
    settings->nextEntryId = next;
    if (lc::ErrCode err = AddSettings(session, std::move(settings), out); err != lc::kNoErr)
        return err;
    // The session moves up too, and only once the load has succeeded. With the session at 5 and a
    // block saying 9, the next entry in any settings of this session gets 9 or more.
    session->nextEntryId = std::max(session->nextEntryId, next);
    return lc::kNoErr;
}

// Call it with a null buffer to learn the size, then again with a buffer. *size is also set when
// the buffer turns out too small.
lc::ErrCode CEFlattenSettings(HCMSSESSION id, HCMSSETTINGS settingsId, void* out,
                              std::uint32_t capacity, std::uint32_t* size)
{
    Session* session = nullptr;
    Settings* settings = nullptr;
    if (!size)
        return lc::Fail(lc::kErrRefused);
    if (lc::ErrCode err = SettingsOf(id, settingsId, &session, &settings); err != lc::kNoErr)
        return err;
    const auto length = static_cast<std::uint16_t>(settings->profilePath.size());
    *size = kHeaderSize + length;
    if (!out)
        return lc::kNoErr;
    if (capacity < *size)
        return lc::Fail(lc::kErrRefused);
    auto* bytes = static_cast<std::uint8_t*>(out);
    std::memcpy(bytes, kMagic, sizeof kMagic);
    lc::StoreLE16(bytes + 4, kVersion);
    lc::StoreLE16(bytes + 6, settings->intent);
    lc::StoreLE16(bytes + 8, static_cast<std::uint16_t>(settings->on));
    lc::StoreLE16(bytes + 10, length);
    // Every id handed out in this session lies below the counter written, so a colour that
    // keeps an id from before is never taken for a colour made after the block is read again.
    lc::StoreLE32(bytes + 12, static_cast<std::uint32_t>(
                                  std::max(session->nextEntryId, settings->nextEntryId)));
    std::memcpy(bytes + kHeaderSize, settings->profilePath.data(), length);
    return lc::kNoErr;
}

// The copy has the same entries under the same ids and shares the open profile. It starts with one
// holder and no transforms, which it builds for itself when needed.
lc::ErrCode CECopySettings(HCMSSESSION id, HCMSSETTINGS settingsId, HCMSSETTINGS* out)
{
    Session* session = nullptr;
    Settings* settings = nullptr;
    if (!out)
        return lc::Fail(lc::kErrRefused);
    *out = 0;
    if (lc::ErrCode err = SettingsOf(id, settingsId, &session, &settings); err != lc::kNoErr)
        return err;
    auto copy = std::make_unique<Settings>();
    copy->intent = settings->intent;
    copy->on = settings->on;
    copy->nextEntryId = settings->nextEntryId;
    copy->profilePath = settings->profilePath;
    copy->cmyk = settings->cmyk;
    copy->entries = settings->entries;
    // A cached handle points to the original settings, so sharing it would convert with the wrong
    // profile and let either object remove the other's handle.
    for (auto& [key, entry] : copy->entries)
        entry.handles = {};
    return AddSettings(session, std::move(copy), out);
}

lc::ErrCode CERetainSettings(HCMSSESSION id, HCMSSETTINGS settingsId)
{
    Session* session = nullptr;
    Settings* settings = nullptr;
    if (lc::ErrCode err = SettingsOf(id, settingsId, &session, &settings); err != lc::kNoErr)
        return err;
    ++settings->holders;
    return lc::kNoErr;
}

// Gives up one hold. After the last one the id is dead, and so are the colour handles of its
// entries.
lc::ErrCode CEDisposeSettings(HCMSSESSION id, HCMSSETTINGS settingsId)
{
    Session* session = nullptr;
    Settings* settings = nullptr;
    if (lc::ErrCode err = SettingsOf(id, settingsId, &session, &settings); err != lc::kNoErr)
        return err;
    if (--settings->holders == 0)
        DisposeSettingsNow(session, settingsId);
    return lc::kNoErr;
}

lc::ErrCode CESelectSettings(HCMSSESSION id, HCMSSETTINGS settingsId)
{
    Session* session = nullptr;
    Settings* settings = nullptr;
    if (lc::ErrCode err = FindSession(id, &session); err != lc::kNoErr)
        return err;
    // 0 skips the lookup and clears the selection.
    if (settingsId != 0)
        if (lc::ErrCode err = FindSettings(session, settingsId, &settings); err != lc::kNoErr)
            return err;
    session->selected = settingsId;
    return lc::kNoErr;
}

HCMSSETTINGS CESelectedSettings(HCMSSESSION id)
{
    Session* session = Sessions().Lookup(id);
    return session ? session->selected : 0;
}

lc::ErrCode CESetCmykProfile(HCMSSESSION id, HCMSSETTINGS settingsId, const char* path)
{
    Session* session = nullptr;
    Settings* settings = nullptr;
    if (lc::ErrCode err = SettingsOf(id, settingsId, &session, &settings); err != lc::kNoErr)
        return err;
    std::string wanted = path ? path : "";
    if (wanted.size() > kMaxPathLength)
        return lc::Fail(kErrCmsProfile);
    std::shared_ptr<Profile> profile;
    // The new profile is opened before anything changes, so a bad path leaves the settings as they
    // were.
    if (lc::ErrCode err = OpenCmykProfile(wanted, &profile); err != lc::kNoErr)
        return err;
    settings->DropTransforms();
    settings->profilePath = std::move(wanted);
    settings->cmyk = std::move(profile);
    return lc::kNoErr;
}

lc::ErrCode CESetIntent(HCMSSESSION id, HCMSSETTINGS settingsId, std::uint16_t intent)
{
    Session* session = nullptr;
    Settings* settings = nullptr;
    if (lc::ErrCode err = SettingsOf(id, settingsId, &session, &settings); err != lc::kNoErr)
        return err;
    if (intent > kCmsIntentAbsolute)
        return lc::Fail(lc::kErrRefused);
    // The cached transforms were built with the old intent.
    settings->DropTransforms();
    settings->intent = intent;
    return lc::kNoErr;
}

lc::ErrCode CEGetState(HCMSSESSION id, std::int16_t* on)
{
    Session* session = nullptr;
    Settings* settings = nullptr;
    if (!on)
        return lc::Fail(lc::kErrRefused);
    if (lc::ErrCode err = SelectedOf(id, &session, &settings); err != lc::kNoErr)
        return err;
    *on = settings->on;
    return lc::kNoErr;
}

lc::ErrCode CESetState(HCMSSESSION id, std::int16_t on)
{
    Session* session = nullptr;
    Settings* settings = nullptr;
    if (lc::ErrCode err = SelectedOf(id, &session, &settings); err != lc::kNoErr)
        return err;
    // Any non-zero value is stored as 1, the only other value that CELoadSettings accepts.
    settings->on = on ? 1 : 0;
    return lc::kNoErr;
}

lc::ErrCode CECreateEntry(HCMSSESSION id, std::uint16_t modelKind, std::uint16_t entryKind,
                          std::int32_t* out)
{
    Session* session = nullptr;
    Settings* settings = nullptr;
    if (!out)
        return lc::Fail(lc::kErrRefused);
    if (!IsEntryModel(modelKind))
        return lc::Fail(kErrCmsUnknownModel);
    if (lc::ErrCode err = SelectedOf(id, &session, &settings); err != lc::kNoErr)
        return err;
    // Either counter can be ahead: a copy may still stand at 3 while its session has reached 8.
    // The entry then gets 8 and both counters move to 9.
    const std::int32_t next = std::max(session->nextEntryId, settings->nextEntryId);
    if (next >= kLastEntryId)
        return lc::Fail(kErrCmsIdsUsedUp);
    Entry entry;
    entry.modelKind = modelKind;
    entry.entryKind = entryKind;
    settings->entries[next] = entry;
    session->nextEntryId = settings->nextEntryId = next + 1;
    *out = next;
    return lc::kNoErr;
}

lc::ErrCode CEEntryModel(HCMSSESSION id, std::int32_t entryId, std::uint16_t* modelKind)
{
    Session* session = nullptr;
    Settings* settings = nullptr;
    if (!modelKind)
        return lc::Fail(lc::kErrRefused);
    if (lc::ErrCode err = SelectedOf(id, &session, &settings); err != lc::kNoErr)
        return err;
    const auto found = settings->entries.find(entryId);
    if (found == settings->entries.end())
        return lc::Fail(kErrCmsUnknownEntry);
    *modelKind = found->second.modelKind;
    return lc::kNoErr;
}

lc::ErrCode CEDeleteEntry(HCMSSESSION id, std::int32_t entryId)
{
    Session* session = nullptr;
    Settings* settings = nullptr;
    if (lc::ErrCode err = SelectedOf(id, &session, &settings); err != lc::kNoErr)
        return err;
    const auto found = settings->entries.find(entryId);
    if (found == settings->entries.end())
        return lc::Fail(kErrCmsUnknownEntry);
    // The handles have to go first, since they name this entry and its settings.
    DropHandles(found->second);
    settings->entries.erase(found);
    return lc::kNoErr;
}

// Returns the entry's handle of the given kind, made on the first request and shared afterwards.
// Each successful call that returns a handle adds one reference.
lc::ErrCode CEGetColorHandle(HCMSSESSION id, std::int32_t entryId, std::uint16_t modelKind,
                             std::uint16_t handleKind, HCMSCOLOR* out)
{
    Session* session = nullptr;
    Settings* settings = nullptr;
    if (!out)
        return lc::Fail(lc::kErrRefused);
    *out = 0;
    if (handleKind < kCmsHandleScreen || handleKind > kCmsHandleLab)
        return lc::Fail(kErrCmsUnknownModel);
    if (lc::ErrCode err = SelectedOf(id, &session, &settings); err != lc::kNoErr)
        return err;
    const auto found = settings->entries.find(entryId);
    // The caller has to name the model the entry was made with; a mismatch is treated as an
    // unknown entry.
    if (found == settings->entries.end() || found->second.modelKind != modelKind)
        return lc::Fail(kErrCmsUnknownEntry);
    // Inks have no handle: the call succeeds and *out stays 0. The test comes after the entry
    // check, so an unknown entry is still reported.
    if (handleKind == kCmsHandleInks)
        return lc::kNoErr;
    HCMSCOLOR& cached = found->second.handles[handleKind - 1];
    // An empty slot holds 0, which the table never finds, so it falls through to making a new
    // handle.
    if (ColorHandle* handle = Handles().Lookup(cached)) {
        ++handle->refs;
        *out = cached;
        return lc::kNoErr;
    }
    auto handle = std::make_unique<ColorHandle>();
    handle->settings = settings;
    handle->entry = entryId;
    handle->kind = handleKind;
    handle->refs = 1;
    cached = Handles().Add(std::move(handle));
    // The slot now holds 0 again, so a later call can try once more.
    if (cached == 0)
        return lc::Fail(lc::kErrNoMemory);
    *out = cached;
    return lc::kNoErr;
}

lc::ErrCode CERetainColorHandle(HCMSCOLOR id)
{
    ColorHandle* handle = nullptr;
    if (lc::ErrCode err = Handles().Find(id, &handle); err != lc::kNoErr)
        return err;
    ++handle->refs;
    return lc::kNoErr;
}

// Only lowers the count and never below zero. The handle stays cached at zero for the next
// CEGetColorHandle and is removed with its entry or its settings.
lc::ErrCode CEReleaseColorHandle(HCMSCOLOR id)
{
    ColorHandle* handle = nullptr;
    if (lc::ErrCode err = Handles().Find(id, &handle); err != lc::kNoErr)
        return err;
    if (handle->refs > 0)
        --handle->refs;
    return lc::kNoErr;
}

lc::ErrCode CEHandleClass(HCMSCOLOR id, std::uint16_t* colorClass)
{
    ColorHandle* handle = nullptr;
    if (!colorClass)
        return lc::Fail(lc::kErrRefused);
    if (lc::ErrCode err = Handles().Find(id, &handle); err != lc::kNoErr)
        return err;
    switch (handle->kind) {
    case kCmsHandleScreen:
        *colorClass = kCmsClassRgb;
        break;
    case kCmsHandleOutput:
        *colorClass = kCmsClassCmyk;
        break;
    case kCmsHandleLab:
        *colorClass = kCmsClassLab;
        break;
    default:
        *colorClass = kCmsClassNone;
        break;
    }
    return lc::kNoErr;
}

// Converts a single colour with the settings the handle belongs to, whatever is selected at the
// moment. The handle only picks the settings; its kind and its entry play no part.
lc::ErrCode CEConvert(HCMSCOLOR id, std::uint16_t from, const void* source, std::uint16_t to,
                      void* target)
{
    ColorHandle* handle = Handles().Lookup(id);
    if (!handle)
        return lc::Fail(lc::kErrBadHandle);
    if (!source || !target)
        return lc::Fail(lc::kErrRefused);
    SpaceIndex in{};
    SpaceIndex out{};
    cmsUInt32Number inFormat = 0;
    cmsUInt32Number outFormat = 0;
    // An ink set can be a source but not a target.
    if (!SpaceOf(from, &in, &inFormat) || !SpaceOf(to, &out, &outFormat) ||
        (to >= kCmsSpaceInks2 && to <= kCmsSpaceInks8))
        return lc::Fail(kErrCmsUnknownModel);
    // Declared outside the branch because source may point to it until the end of the function.
    std::uint16_t combined[4];
    if (from >= kCmsSpaceInks2) {
        // The set's place in the range gives the number of inks, so kCmsSpaceInks2 reads 2
        // elements from source.
        CombineInks(static_cast<const CmsInk*>(source), from - kCmsSpaceInks2 + 2, combined);
        source = combined;
    }
    // No transform is needed within one space. Inks to CMYK end here too, as the sum of their
    // process values.
    if (in == out) {
        std::memcpy(target, source, ValueBytes(in));
        return lc::kNoErr;
    }
    Settings& settings = *handle->settings;
    // A reference to the slot, so the transform created below is cached by the assignment. If
    // creation fails the slot stays null and the next call tries again.
    cmsHTRANSFORM& transform = settings.transforms[in][out];
    if (!transform) {
        cmsHPROFILE inProfile = ProfileOf(settings, in);
        cmsHPROFILE outProfile = ProfileOf(settings, out);
        if (!inProfile || !outProfile)
            return lc::Fail(kErrCmsProfile);
        transform = cmsCreateTransform(inProfile, inFormat, outProfile, outFormat,
                                       settings.intent, 0);
        if (!transform)
            return lc::Fail(kErrCmsProfile);
    }
    cmsDoTransform(transform, source, target, 1);
    return lc::kNoErr;
}

namespace {

// The text lcms2 writes of one profile: asked for its size first, then filled.
lc::ErrCode PostScriptText(cmsHPROFILE profile, std::uint16_t intent, bool crd, std::string* text)
{
    if (!profile)
        return lc::Fail(kErrCmsProfile);
    const cmsContext context = cmsGetProfileContextID(profile);
    const cmsUInt32Number flags = cmsFLAGS_NODEFAULTRESOURCEDEF;
    // A null buffer makes lcms2 return the length needed. Both calls have to use the same intent
    // and flags, or the size would not fit the text.
    const cmsUInt32Number size =
        crd ? cmsGetPostScriptCRD(context, profile, intent, flags, nullptr, 0)
            : cmsGetPostScriptCSA(context, profile, intent, flags, nullptr, 0);
    if (size == 0)
        return lc::Fail(kErrCmsProfile);
    std::string out(size, '\0');
    const cmsUInt32Number got =
        crd ? cmsGetPostScriptCRD(context, profile, intent, flags, out.data(), size)
            : cmsGetPostScriptCSA(context, profile, intent, flags, out.data(), size);
    // Checked before the resize, which would otherwise pad the text with NULs. The caller's string
    // is replaced only after this, so a failure leaves it alone.
    if (got == 0 || got > size)
        return lc::Fail(kErrCmsProfile);
    out.resize(got);
    *text = std::move(out);
    return lc::kNoErr;
}

// The handle `id`, for a text to replace *text.
lc::ErrCode FindTextHandle(HCMSCOLOR id, std::string* text, ColorHandle** out)
{
    if (!text)
        return lc::Fail(lc::kErrRefused);
    return Handles().Find(id, out);
}

}  // namespace

// Writes the PostScript colour space array for the colour behind the handle, using the profile of
// the space its values are in.
lc::ErrCode CEGetPostScriptCSA(HCMSCOLOR id, std::string* text)
{
    ColorHandle* handle = nullptr;
    if (lc::ErrCode err = FindTextHandle(id, text, &handle); err != lc::kNoErr)
        return err;
    const Settings& settings = *handle->settings;
    // A Lab handle is described as Lab whatever the entry's model. Otherwise the model decides:
    // RGB and Lab use their own profiles, every other model the CMYK one, and an entry that is not
    // found counts as Lab.
    SpaceIndex space = kIndexLab;
    if (handle->kind != kCmsHandleLab) {
        const auto found = settings.entries.find(handle->entry);
        const std::uint16_t model =
            found == settings.entries.end() ? kCmsModelLab : found->second.modelKind;
        space = model == kCmsModelRgb ? kIndexRgb : model == kCmsModelLab ? kIndexLab : kIndexCmyk;
    }
    return PostScriptText(ProfileOf(settings, space), settings.intent, false, text);
}

// A rendering dictionary describes the output device, so this uses the CMYK profile for every kind
// of handle.
lc::ErrCode CEGetPostScriptCRD(HCMSCOLOR id, std::string* text)
{
    ColorHandle* handle = nullptr;
    if (lc::ErrCode err = FindTextHandle(id, text, &handle); err != lc::kNoErr)
        return err;
    const Settings& settings = *handle->settings;
    return PostScriptText(ProfileOf(settings, kIndexCmyk), settings.intent, true, text);
}
