// Font substitution over fontconfig (see FontMap.h for the order of the rules).
//
// Equivalents. Fontconfig's configuration binds the names of well-known faces to installed
// families with the same metrics ("Arial" to "Liberation Sans", "Helvetica" to "Nimbus
// Sans") with a strong binding, while the families it adds only as fallbacks (the generic
// families and their preferred faces) are weakly bound. A missing name is taken as having an
// equivalent when the family fontconfig matches it to is one of the strongly bound ones.
//
// Similarity. With classification data on both sides, the nearest available face by panose
// class, weight, width, pitch and slant; otherwise the first available face in fontconfig's
// own order of similarity (FcFontSort) for the name, language, weight and pitch.
//
// Settings file ("fontmap.txt" in the data folder), lines of key=value:
//   automatic=0|1
//   default=<face>
//   permanent=<missing face><TAB><substitute>
// Unknown lines are skipped; the file is read up to kMaxSettingsBytes. Names holding control
// bytes are never written.
#include "platform/fontmap/FontMap.h"

#include "platform/base/AsciiCase.h"
#include "platform/base/ByteOrder.h"
#include "platform/base/CodePage.h"
#include "platform/base/DurableWrite.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

namespace lc::fontmap {

namespace {

constexpr std::size_t kMaxSettingsBytes = 65536;
constexpr char kSettingsFile[] = "fontmap.txt";
// Character sets from here up count as double-byte, except 255, which the checks below exclude by
// hand.
constexpr BYTE kFirstDoubleByteSet = 128;

struct Procedure {
    AskProc proc = nullptr;
    void* data = nullptr;
};

// One procedure for the whole process, shared by all contexts; `Run` takes its own copy before
// calling it.
Procedure& Asker()
{
    static Procedure procedure;
    return procedure;
}

// A name the system code page cannot decode becomes the empty string, so callers need no error
// path of their own.
std::string ToUtf8(const std::string& bytes)
{
    std::string utf8;
    if (CodePageToUtf8(bytes, GetSystemCodePage(), &utf8) != kNoErr)
        utf8.clear();
    return utf8;
}

// `utf8` in the system code page, or empty when the code page cannot spell it.
std::string FromUtf8(const std::string& utf8)
{
    // The result is converted back and compared because a conversion can succeed while replacing
    // characters. A changed name would then be compared with the available faces as if it were
    // genuine.
    std::string bytes;
    std::string back;
    if (Utf8ToCodePage(utf8, GetSystemCodePage(), &bytes) != kNoErr ||
        CodePageToUtf8(bytes, GetSystemCodePage(), &back) != kNoErr || back != utf8)
        return {};
    return bytes;
}

// Names are handed to fontconfig through `c_str()`, so an embedded NUL would cut them short. The
// limit counts bytes: 63 pass, 64 do not.
bool UsableName(const std::string& name)
{
    return !name.empty() && name.size() <= kMaxFaceName && name.find('\0') == std::string::npos;
}

// Tab and newline separate the fields and lines of the settings file, so a name holding either
// would read back as something else. The cast matters: where char is signed, a double-byte lead
// byte such as 0xB0 is negative and would pass for a control byte.
bool WritableName(const std::string& name)
{
    return UsableName(name) && std::none_of(name.begin(), name.end(), [](char c) {
               return static_cast<unsigned char>(c) < 0x20;
           });
}

// Set 1 takes its language from the system code page, so with code page 949 it gives "ko". An
// empty result means no language is known, and `NamePattern` then leaves it to fontconfig's
// defaults.
const char* LanguageOf(BYTE charSet)
{
    switch (charSet) {
    case 129: return "ko";
    case 134: return "zh-cn";
    case 136: return "zh-tw";
    case 128: return "ja";
    case 1:
        switch (GetSystemCodePage()) {
        case 949: return "ko";
        case 936: return "zh-cn";
        case 950: return "zh-tw";
        case 932: return "ja";
        default: return "en";
        }
    default: return charSet < kFirstDoubleByteSet ? "en" : "";
    }
}

// All single-byte sets stand in for one another, but a double-byte set fits only itself. So 0 and
// 255 agree, 129 and 129 agree, while 129 and 134 do not, nor 0 and 129.
bool SameKindOfSet(BYTE a, BYTE b)
{
    const bool wideA = a >= kFirstDoubleByteSet && a != 255;
    const bool wideB = b >= kFirstDoubleByteSet && b != 255;
    return wideA == wideB && (!wideA || a == b);
}

// A pattern for a face name (UTF-8) as the program asks for it, substituted by the
// configuration. The caller destroys it; null when fontconfig cannot make one.
FcPattern* NamePattern(const std::string& utf8, BYTE charSet, BYTE pitchAndFamily, int weight)
{
    // The order of the steps counts. The name goes in first and strongly bound, the generic family
    // follows weakly, and only then does the configuration add its aliases around them.
    // `StrongFamilies` relies on those bindings to tell an alias from a fallback.
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return nullptr;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(utf8.c_str()));
    const char* lang = LanguageOf(charSet);
    if (*lang)
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(lang));
    if ((pitchAndFamily & 0x03) == 1)
        FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
    // The low two bits hold the pitch, the high four the family. 0x12 gives "serif", 0x31 gives
    // "monospace" through its pitch, 0x30 gives it through its family, and 0x22 adds no generic
    // name at all.
    const char* generic = (pitchAndFamily & 0x03) == 1      ? "monospace"
                          : (pitchAndFamily & 0xF0) == 0x10 ? "serif"
                          : (pitchAndFamily & 0xF0) == 0x30 ? "monospace"
                                                            : nullptr;
    if (generic) {
        FcValue value;
        value.type = FcTypeString;
        value.u.s = reinterpret_cast<const FcChar8*>(generic);
        // Weak, and appended after the name: a strong binding would make the generic family count
        // as an equivalent, and nearly every unknown name would then seem to be installed.
        FcPatternAddWeak(pattern, FC_FAMILY, value, FcTrue);
    }
    if (weight > 0)
        FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // This applies the alias rules and must come before the defaults are filled in, since the
    // configuration's rules test what the caller asked for. Matching and sorting both expect a
    // pattern that has been through the two calls.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    return pattern;
}

// The family names of a face, its English name first.
std::vector<std::string> FamiliesOf(FcPattern* pattern)
{
    std::vector<std::string> out;
    FcChar8* name = nullptr;
    FcChar8* lang = nullptr;
    // Counts the English names placed so far, which is also where the next one goes. Korean A,
    // English B, English C come out as B, C, A: A is appended, B is inserted at 0, C at 1.
    std::size_t english = 0;
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        const bool inEnglish =
            FcPatternGetString(pattern, FC_FAMILYLANG, i, &lang) == FcResultMatch &&
            std::string(reinterpret_cast<const char*>(lang)) == "en";
        const auto at = inEnglish ? out.begin() + static_cast<long>(english++) : out.end();
        out.emplace(at, reinterpret_cast<const char*>(name));
    }
    return out;
}

// The families the configuration binds strongly to the name asked for (the name first).
std::vector<std::string> StrongFamilies(FcPattern* pattern)
{
    // The strings are copied, so the list outlives the pattern, which `MatchName` destroys before
    // it compares.
    std::vector<std::string> out;
    FcPatternIter iter;
    if (!FcPatternFindIter(pattern, &iter, FC_FAMILY))
        return out;
    const int count = FcPatternIterValueCount(pattern, &iter);
    for (int i = 0; i < count; ++i) {
        FcValue value;
        FcValueBinding binding = FcValueBindingWeak;
        if (FcPatternIterGetValue(pattern, &iter, i, &value, &binding) == FcResultMatch &&
            value.type == FcTypeString && binding != FcValueBindingWeak)
            out.emplace_back(reinterpret_cast<const char*>(value.u.s));
    }
    return out;
}

struct Match {
    std::string family;  // of the face found, UTF-8
    std::string file;
    int index = 0;
    bool equivalent = false;  // the name itself or a strongly bound family of it
};

// The face fontconfig gives for the name, and whether it answers to the name.
bool MatchName(const std::string& utf8, BYTE charSet, BYTE pitchAndFamily, Match* out)
{
    // True means only that fontconfig returned some face, which it does for unknown names too by
    // falling back. Callers that need the name itself must also check `equivalent`. "Arial"
    // matched to "Liberation Sans" sets it when that family is strongly bound; an invented name
    // that lands on a generic sans face does not.
    FcPattern* pattern = NamePattern(utf8, charSet, pitchAndFamily, 0);
    if (!pattern)
        return false;
    const std::vector<std::string> strong = StrongFamilies(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return false;
    const std::vector<std::string> families = FamiliesOf(match);
    out->family = families.empty() ? std::string() : families.front();
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
        out->file = reinterpret_cast<const char*>(file);
    FcPatternGetInteger(match, FC_INDEX, 0, &out->index);
    // All family names of the face are tried, not just the first, because a face may carry
    // localized names and the strong one can be any of them.
    out->equivalent = std::any_of(families.begin(), families.end(), [&](const std::string& f) {
        return std::any_of(strong.begin(), strong.end(),
                           [&](const std::string& s) { return SameIgnoringAsciiCase(f, s); });
    });
    FcPatternDestroy(match);
    return true;
}

// Lower is nearer, 0 is no difference found. Panose digits of 0 (any) and, past the first, 1 (no
// fit) say nothing and cost nothing. Regular against bold costs |400 - 700| / 10 = 30; if one of
// the two is also fixed pitch, 60 more makes 90. The eight fine digits add at most 16 together, so
// they mainly separate faces that agree on the larger traits.
int PanoseDistance(const MapData& a, const MapData& b)
{
    int score = 0;
    if (a[1] != 0 && b[1] != 0 && a[1] != b[1])
        score += 100;  // text, script, decorative, pictorial
    auto sans = [](std::uint8_t serifStyle) { return serifStyle >= 11 && serifStyle <= 13; };
    if (a[2] > 1 && b[2] > 1 && sans(a[2]) != sans(b[2]))
        score += 40;
    for (std::size_t i = 3; i <= 10; ++i)
        if (a[i] > 1 && b[i] > 1 && a[i] != b[i])
            score += 2;
    score += std::abs(LoadLE16(&a[11]) - LoadLE16(&b[11])) / 10;
    score += 10 * std::abs(a[13] - b[13]);
    if ((a[16] & 0x01) != (b[16] & 0x01))
        score += 60;
    if ((a[16] & 0x02) != (b[16] & 0x02))
        score += 20;
    return score;
}

// The initial values are what a missing or oversized file yields.
struct Settings {
    bool automatic = true;
    std::string defaultSubstitute;  // empty: the system's
    std::vector<std::pair<std::string, std::string>> permanent;
};

Settings ReadSettings(const std::string& path)
{
    Settings settings;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return settings;
    // One byte beyond the limit, so that a file of exactly 65536 bytes is accepted while a longer
    // one fills the extra byte and is recognized without reading it all.
    std::string text(kMaxSettingsBytes + 1, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), file));
    std::fclose(file);
    if (text.size() > kMaxSettingsBytes)
        return settings;  // not a file of ours
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        // The last line counts even without a newline at its end.
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        // Only the first equals sign separates, so a face name may contain others.
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        // An unusable value leaves the setting as it was, and a later valid line replaces an
        // earlier one. A line ended by CR LF keeps its CR in the value and fails the checks here.
        if (key == "automatic" && (value == "0" || value == "1")) {
            settings.automatic = value == "1";
        } else if (key == "default" && WritableName(value)) {
            settings.defaultSubstitute = value;
        } else if (key == "permanent") {
            // The first tab splits the pair. A second one would stay in the substitute, where
            // `WritableName` rejects it as a control byte.
            const std::size_t tab = value.find('\t');
            if (tab == std::string::npos)
                continue;
            const std::string missing = value.substr(0, tab);
            const std::string face = value.substr(tab + 1);
            if (WritableName(missing) && WritableName(face))
                settings.permanent.emplace_back(missing, face);
        }
    }
    return settings;
}

ErrCode WriteSettings(const std::string& path, const Settings& settings)
{
    std::string text = "automatic=";
    text += settings.automatic ? "1\n" : "0\n";
    // An empty name fails the check, so the system default is stored by leaving the line out,
    // which reads back as empty.
    if (WritableName(settings.defaultSubstitute))
        text += "default=" + settings.defaultSubstitute + "\n";
    for (const auto& [missing, face] : settings.permanent)
        if (WritableName(missing) && WritableName(face))
            text += "permanent=" + missing + "\t" + face + "\n";
    if (WriteFileDurably(path, text.data(), text.size()) != kNoErr)
        return Fail(kErrFontMapSettings);
    return kNoErr;
}

}  // namespace

struct MapContext::State {
    HWND owner = 0;
    // Owned here, null until `Open` has started it; the destructor of `MapContext` releases it.
    FT_Library freetype = nullptr;
    std::string folder;
    Settings settings;
    std::vector<AvailableFace> available;
    std::vector<MissingFace> missing;
    int closeCode = 0;
    // Classification already read, by character set and name.
    std::map<std::pair<BYTE, std::string>, MapData> classified;

    // The first available face, in fontconfig's order of similarity for `face`, whose name
    // and character set fit; -1 when none.
    int SortedChoice(const MissingFace& face) const
    {
        FcPattern* pattern = NamePattern(ToUtf8(face.name), face.charSet, face.pitchAndFamily, 0);
        if (!pattern)
            return -1;
        FcResult result = FcResultNoMatch;
        // FcFalse keeps the list untrimmed. Trimming drops faces that add no new characters, and
        // the one in the available set could be among them.
        FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
        FcPatternDestroy(pattern);
        int chosen = -1;
        // Fontconfig's order is the outer loop, so the most similar face wins, not the one added
        // first. With B before A in the sorted list, B is chosen even if A heads `available`.
        for (int i = 0; sorted && i < sorted->nfont && chosen < 0; ++i)
            for (const std::string& family : FamiliesOf(sorted->fonts[i])) {
                // A family the system code page cannot spell comes back empty and is passed over.
                const std::string bytes = FromUtf8(family);
                for (std::size_t a = 0; a < available.size() && chosen < 0 && !bytes.empty(); ++a)
                    if (SameKindOfSet(available[a].charSet, face.charSet) &&
                        SameIgnoringAsciiCase(available[a].name, bytes))
                        chosen = static_cast<int>(a);
                if (chosen >= 0)
                    break;
            }
        if (sorted)
            FcFontSetDestroy(sorted);
        return chosen;
    }

    // The nearest classified available face; -1 when the face or none of them is classified.
    int NearestChoice(const MissingFace& face) const
    {
        // Without classification there is nothing to measure, and `Propose` goes on to
        // `SortedChoice`.
        if (IsMapDataEmpty(face.mapData))
            return -1;
        int chosen = -1;
        int best = 0;
        for (std::size_t a = 0; a < available.size(); ++a) {
            if (IsMapDataEmpty(available[a].mapData) ||
                !SameKindOfSet(available[a].charSet, face.charSet))
                continue;
            const int score = PanoseDistance(face.mapData, available[a].mapData);
            // The test on `chosen` admits the first candidate, as `best` starts at 0 and no score
            // is below that. The strict comparison keeps the earlier face on a tie: scores 70, 30,
            // 30 choose the second.
            if (chosen < 0 || score < best) {
                chosen = static_cast<int>(a);
                best = score;
            }
        }
        return chosen;
    }

    int FindAvailable(const std::string& name) const
    {
        // The first of several faces with the same name is returned. An empty name finds nothing,
        // because `AddAvailable` refuses empty names; `Propose` counts on this when there is no
        // default substitute.
        for (std::size_t a = 0; a < available.size(); ++a)
            if (SameIgnoringAsciiCase(available[a].name, name))
                return static_cast<int>(a);
        return -1;
    }

    std::string DefaultSubstitute() const
    {
        // A name from the settings is returned without checking that it is installed; `Propose`
        // looks it up in the available set itself.
        if (!settings.defaultSubstitute.empty())
            return settings.defaultSubstitute;
        Match match;
        const BYTE system = 1;  // the system code page's character set
        // `equivalent` is not consulted: "sans-serif" is a generic name, so whatever face answers
        // it is wanted.
        if (!MatchName("sans-serif", system, 0, &match))
            return {};
        std::string bytes = FromUtf8(match.family);
        return bytes.size() <= kMaxFaceName ? bytes : std::string();
    }

    bool Propose(const MissingFace& face, MapResult* out) const
    {
        out->recordIndex = face.recordIndex;
        out->permanent = false;
        // A recorded substitute that is not available does not end the search; the face goes on to
        // the rules below with `permanent` still false.
        for (const auto& [missing, substitute] : settings.permanent)
            if (SameIgnoringAsciiCase(missing, face.name)) {
                if (const int a = FindAvailable(substitute); a >= 0) {
                    out->faceName = available[static_cast<std::size_t>(a)].name;
                    out->permanent = true;
                    out->kind = kKindSubstitute;
                    return true;
                }
            }
        Match match;
        if (MatchName(ToUtf8(face.name), face.charSet, face.pitchAndFamily, &match) &&
            match.equivalent) {
            // Fontconfig resolves this name by itself, so it need not be in the available set.
            // `Run` exempts this kind from its final check for the same reason.
            out->faceName = face.name;
            out->kind = kKindEquivalent;
            return true;
        }
        int chosen = NearestChoice(face);
        if (chosen < 0)
            chosen = SortedChoice(face);
        if (chosen >= 0) {
            out->faceName = available[static_cast<std::size_t>(chosen)].name;
            out->kind = kKindSubstitute;
            return true;
        }
        // The kind of character set is not compared here, so a missing face of set 129 can still
        // receive a single-byte default when no available face fits its set.
        if (const int a = FindAvailable(DefaultSubstitute()); a >= 0) {
            out->faceName = available[static_cast<std::size_t>(a)].name;
            out->kind = kKindDefault;
            return true;
        }
        return false;
    }

    // Records the permanent choices of the ask procedure (and drops those it turned off).
    ErrCode Remember(const std::vector<MapResult>& results)
    {
        bool changed = false;
        for (const MapResult& r : results) {
            // Results are tied to faces by record index, not by position, since faces without a
            // proposal leave gaps.
            const auto it = std::find_if(missing.begin(), missing.end(), [&](const MissingFace& m) {
                return m.recordIndex == r.recordIndex;
            });
            if (it == missing.end() || r.kind == kKindEquivalent)
                continue;
            auto& table = settings.permanent;
            const auto entry = std::find_if(table.begin(), table.end(), [&](const auto& p) {
                return SameIgnoringAsciiCase(p.first, it->name);
            });
            // An unchanged choice is left alone, so it causes no write. A new face for a recorded
            // name replaces the entry: the old one is erased and the new one appended, which keeps
            // a second entry from shadowing it in `Propose`.
            if (r.permanent && (entry == table.end() || entry->second != r.faceName)) {
                if (entry != table.end())
                    table.erase(entry);
                table.emplace_back(it->name, r.faceName);
                changed = true;
            } else if (!r.permanent && entry != table.end()) {
                table.erase(entry);
                changed = true;
            }
        }
        // Without a folder the choices last only in memory, until the next `SetDataPath` replaces
        // the settings.
        if (!changed || folder.empty())
            return kNoErr;
        return WriteSettings(folder + "/" + kSettingsFile, settings);
    }
};

bool IsMapDataEmpty(const MapData& data)
{
    return data[0] == 0;
}

// `data` is kept as a bare pointer and stays the caller's; it must remain valid for as long as
// asking runs can happen.
void SetAskProc(AskProc proc, void* data)
{
    Asker() = Procedure{proc, data};
}

// Constructor and destructor are defined here because the header only declares `State`, and the
// unique_ptr needs the complete type to delete it.
MapContext::MapContext() : m_state(std::make_unique<State>()) {}

MapContext::~MapContext()
{
    if (m_state->freetype)
        FT_Done_FreeType(m_state->freetype);
}

namespace {

// Fontconfig for the life of the process, finished at exit so that what loading its
// configuration allocates is given back (leak checks see it otherwise). Finishing is
// idempotent, so the window layer's own session finishing it too does no harm.
bool StartFontconfig()
{
    // Built on the first call and destroyed at process exit. A failed start is remembered too:
    // later calls return false without trying again.
    static const struct Session {
        bool ok = FcInit() == FcTrue;
        ~Session()
        {
            if (ok)
                FcFini();
        }
    } session;
    return session.ok;
}

}  // namespace

ErrCode MapContext::Open(HWND owner, std::unique_ptr<MapContext>* out)
{
    // Cleared first, so on failure the caller holds null and not an earlier context.
    out->reset();
    if (!StartFontconfig())
        return Fail(kErrFontMapNoFontconfig);
    // The constructor is private, which rules out make_unique.
    std::unique_ptr<MapContext> context(new MapContext());
    context->m_state->owner = owner;
    if (FT_Init_FreeType(&context->m_state->freetype) != 0) {
        // Null tells the destructor, which runs on this return, that there is no library to
        // release.
        context->m_state->freetype = nullptr;
        return Fail(kErrFontMapNoFontconfig);
    }
    *out = std::move(context);
    return kNoErr;
}

std::string MapContext::DefaultSubstitute() const
{
    return m_state->DefaultSubstitute();
}

bool MapContext::AutomaticMapping() const
{
    // Reported for the caller's use; `Run` maps the faces whatever the value.
    return m_state->settings.automatic;
}

ErrCode MapContext::FillMapData(const std::string& name, BYTE charSet, MapData* out)
{
    if (!out || !UsableName(name))
        return Fail(kErrFontMapBadName);
    // The character set belongs to the key because it affects both the match and the double-byte
    // bit. The name is compared exactly, so two spellings of one face get an entry each.
    const auto key = std::make_pair(charSet, name);
    if (const auto it = m_state->classified.find(key); it != m_state->classified.end()) {
        *out = it->second;
        return kNoErr;
    }
    Match match;
    if (!MatchName(ToUtf8(name), charSet, 0, &match) || !match.equivalent || match.file.empty())
        return Fail(kErrFontMapNoFace);
    FT_Face face = nullptr;
    if (FT_New_Face(m_state->freetype, match.file.c_str(), match.index, &face) != 0)
        return Fail(kErrFontMapNoFace);
    MapData data{};
    data[0] = 1;
    // FreeType marks an absent OS/2 table with version 0xFFFF. The table belongs to the face, so
    // its values are copied out before the face is closed.
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        os2 && os2->version != 0xFFFF) {
        std::copy(os2->panose, os2->panose + 10, data.begin() + 1);
        StoreLE16(&data[11], os2->usWeightClass);
        // Clamped before narrowing to a byte: a stray 500 becomes 9, where the cast alone would
        // leave 244 and swamp the distance.
        data[13] = static_cast<std::uint8_t>(std::min<unsigned>(os2->usWidthClass, 9));
        StoreLE16(&data[14], static_cast<std::uint16_t>(os2->sFamilyClass));
    } else {
        // Without the table, weight comes from the style flag and width is taken as normal. The
        // panose bytes stay 0, which `PanoseDistance` ignores.
        StoreLE16(&data[11], (face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400);
        data[13] = 5;
    }
    data[16] = static_cast<std::uint8_t>((FT_IS_FIXED_WIDTH(face) ? 0x01 : 0) |
                                         ((face->style_flags & FT_STYLE_FLAG_ITALIC) ? 0x02 : 0) |
                                         (charSet >= kFirstDoubleByteSet && charSet != 255 ? 0x04 : 0));
    FT_Done_Face(face);
    // Only successes are remembered, so a name that was not found is looked up again next time.
    // The entry lives as long as the context; `ClearSets` does not touch it.
    m_state->classified.emplace(key, data);
    *out = data;
    return kNoErr;
}

void MapContext::AddAvailable(AvailableFace face)
{
    // A refused name is dropped without a report to the caller. Duplicates are kept.
    if (UsableName(face.name))
        m_state->available.push_back(std::move(face));
}

void MapContext::AddMissing(MissingFace face)
{
    if (UsableName(face.name))
        m_state->missing.push_back(std::move(face));
}

void MapContext::ClearSets()
{
    m_state->available.clear();
    m_state->missing.clear();
}

ErrCode MapContext::SetDataPath(const std::string& folder)
{
    m_state->folder = folder;
    // Replaces the settings as a whole, including permanent choices held only in memory. An empty
    // folder restores the defaults and turns off writing.
    m_state->settings = folder.empty() ? Settings{} : ReadSettings(folder + "/" + kSettingsFile);
    return kNoErr;
}

ErrCode MapContext::Run(int mode, std::vector<MapResult>* results)
{
    if (!results)
        return Fail(kErrRefused);
    results->clear();
    std::vector<MapResult> proposals;
    // A face that no rule fits adds nothing, so results may be fewer than the missing faces;
    // callers pair them by `recordIndex`.
    for (const MissingFace& face : m_state->missing) {
        MapResult result;
        if (m_state->Propose(face, &result))
            proposals.push_back(std::move(result));
    }
    // A copy, so a procedure that calls `SetAskProc` while it runs does not alter this run.
    const Procedure asker = Asker();
    if (mode == kModeAsk && asker.proc) {
        if (ErrCode err = asker.proc(m_state->owner, m_state->missing, m_state->available,
                                     &proposals, asker.data);
            err != kNoErr)
            return err == kErrFontMapCancelled ? kErrFontMapCancelled : Fail(err);
        // Only faces of the available set may be chosen.
        proposals.erase(std::remove_if(proposals.begin(), proposals.end(),
                                       [&](const MapResult& r) {
                                           return r.kind != kKindEquivalent &&
                                                  m_state->FindAvailable(r.faceName) < 0;
                                       }),
                        proposals.end());
        *results = proposals;
        // The results were stored just before, so the caller has them even when the write fails.
        return m_state->Remember(proposals);
    }
    *results = std::move(proposals);
    return kNoErr;
}

ErrCode MapContext::Close(int code)
{
    // Only the two sets are emptied; settings, classification cache and FreeType stay until the
    // context is destroyed.
    m_state->closeCode = code;
    ClearSets();
    return kNoErr;
}

}  // namespace lc::fontmap
