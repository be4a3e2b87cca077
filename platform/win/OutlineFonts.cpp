/*
 * Searches the faces fontconfig lists for the outline file of a family and style or of a
 * PostScript name. Both public searches hand Best a filter and a score; Best walks the list, turns
 * each accepted pattern into an OutlineFont and keeps the highest score. Fontconfig is started on
 * the first search that gets that far. The result is reset before searching, so a failed search
 * leaves an empty OutlineFont.
 */
#include "platform/win/OutlineFonts.h"

#include <fontconfig/fontconfig.h>

#include <cctype>
#include <memory>
#include <string>

namespace lc {
namespace {

struct PatternFree {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct ObjectSetFree {
    void operator()(FcObjectSet* s) const { FcObjectSetDestroy(s); }
};
struct FontSetFree {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};

// Drops blanks, hyphens and underscores and lowers the case, so "Nimbus Sans" and "nimbus-sans"
// both become "nimbussans".
std::string Folded(std::string_view name)
{
    std::string out;
    for (const char c : name)
        if (c != ' ' && c != '-' && c != '_')
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string StringOf(FcPattern* font, const char* object, int index = 0)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(font, object, index, &value) != FcResultMatch || !value)
        return {};
    // Copied here because the text belongs to the pattern, which is freed with its font set.
    return reinterpret_cast<const char*>(value);
}

bool HasFamily(FcPattern* font, const std::string& folded)
{
    FcChar8* value = nullptr;
    // A face can list several family names, such as translated ones; a match on one of them is
    // enough.
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &value) == FcResultMatch; ++i)
        if (value && Folded(reinterpret_cast<const char*>(value)) == folded)
            return true;
    return false;
}

// The format alone does not settle it: the file must also end in pfb, pfa or t1. Case is ignored,
// and a name without a dot fails.
bool IsType1File(const std::string& format, const std::string& path)
{
    if (format != "Type 1")
        return false;
    const std::size_t dot = path.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : Folded(path.substr(dot + 1));
    return ext == "pfb" || ext == "pfa" || ext == "t1";
}

OutlineFont Describe(FcPattern* font)
{
    OutlineFont f;
    f.postScriptName = StringOf(font, FC_POSTSCRIPT_NAME);
    f.path = StringOf(font, FC_FILE);
    f.format = StringOf(font, FC_FONTFORMAT);
    f.type1 = IsType1File(f.format, f.path);
    // These defaults stand when the pattern has no weight or slant, as a failed get leaves the
    // variable alone.
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(font, FC_SLANT, 0, &slant);
    f.bold = weight >= FC_WEIGHT_DEMIBOLD;
    f.italic = slant != FC_SLANT_ROMAN;
    return f;
}

// Fontconfig for the life of the process, finished at exit so that what loading its
// configuration allocates is given back (leak checks see it otherwise); finishing is
// idempotent, so the other sessions of the process finishing it too do no harm.
bool StartFontconfigForOutlines()
{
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

// Every installed face that `keep` accepts, as fontconfig lists them (no match, no fallback).
template <typename Keep, typename Score>
bool Best(Keep keep, Score score, OutlineFont* out)
{
    if (!StartFontconfigForOutlines())
        return false;
    // An empty pattern matches every face; the object set names the properties each listed pattern
    // carries.
    std::unique_ptr<FcPattern, PatternFree> all(FcPatternCreate());
    std::unique_ptr<FcObjectSet, ObjectSetFree> objects(
        FcObjectSetBuild(FC_FAMILY, FC_POSTSCRIPT_NAME, FC_FILE, FC_FONTFORMAT, FC_WEIGHT,
                         FC_SLANT, static_cast<char*>(nullptr)));
    if (!all || !objects)
        return false;
    std::unique_ptr<FcFontSet, FontSetFree> set(FcFontList(nullptr, all.get(), objects.get()));
    if (!set)
        return false;
    // Below the lowest possible score, so even a face scoring 0 is taken when nothing better
    // exists.
    int bestScore = -1;
    for (int i = 0; i < set->nfont; ++i) {
        FcPattern* font = set->fonts[i];
        if (!keep(font))
            continue;
        const OutlineFont f = Describe(font);
        if (f.path.empty() || f.postScriptName.empty())
            continue;
        // Style outweighs format: an exact TrueType face gets 3 * 2 = 6, a next-best Type 1 face 2
        // * 2 + 1 = 5. The extra 1 only decides between equal styles.
        const int s = score(f) * 2 + (f.type1 ? 1 : 0);
        // Of equal scores the first file by path, so that the answer does not depend on the
        // order fontconfig lists its cache in.
        if (s > bestScore || (s == bestScore && f.path < out->path)) {
            bestScore = s;
            *out = f;
        }
    }
    return bestScore >= 0;
}

}  // namespace

bool FindOutlineFont(std::string_view family, bool bold, bool italic, OutlineFont* out)
{
    *out = OutlineFont{};
    const std::string folded = Folded(family);
    if (folded.empty())
        return false;
    return Best([&](FcPattern* font) { return HasFamily(font, folded); },
                [&](const OutlineFont& f) {
                    if (f.bold == bold && f.italic == italic)
                        return 3;
                    // Reached only when bold and italic are both asked for, since a single style
                    // that fits has already scored 3.
                    if ((bold && f.bold && !f.italic) || (italic && f.italic && !f.bold))
                        return 2;
                    // Other styles score 0 but still count, so a family with only a bold face
                    // answers a request for the plain one.
                    return !f.bold && !f.italic ? 1 : 0;
                },
                out);
}

bool FindOutlineFontByPostScriptName(std::string_view postScriptName, OutlineFont* out)
{
    *out = OutlineFont{};
    if (postScriptName.empty())
        return false;
    // Compared exactly, without folding. All style scores are 0, so a Type 1 file wins with 1 and
    // then the path decides.
    return Best([&](FcPattern* font) { return StringOf(font, FC_POSTSCRIPT_NAME) == postScriptName; },
                [](const OutlineFont&) { return 0; }, out);
}

}  // namespace lc
