// The program's own font files, as fontconfig application fonts. Fontconfig can add an
// application font but not take one out, so removing a file clears the application fonts and
// adds the others back. Either way the faces matched so far are forgotten, since a name may
// now find another face.
//
// A scalable font resource is a text file of ours: the line kResourceMagic, then the absolute
// path of the font file it names. Its content is outside input: it is read up to kMaxResource
// bytes and only ever names a file handed to fontconfig (which refuses what is not a font).
#include "platform/win/FontMetrics.h"

#include "platform/win/Files.h"
#include "platform/win/FontsInternal.h"

#include "platform/base/DurableWrite.h"

#include <cstdio>
#include <string>
#include <vector>

#include <fontconfig/fontconfig.h>

namespace lc::win {
namespace {

constexpr char kResourceMagic[] = "LC65K scalable font resource 1";
constexpr std::size_t kMaxResource = 4096;

struct AddedFile {
    std::string path;      // as added, absolute
    std::string fontFile;  // the font file fontconfig was given
    int faces = 0;
};

// Process-wide, as fontconfig's application fonts are; used from the window-manager thread.
std::vector<AddedFile>& AddedFiles()
{
    static std::vector<AddedFile> files;
    return files;
}

std::string Absolute(const char* path)
{
    char buffer[4096];
    const DWORD length = GetFullPathNameA(path, sizeof buffer, buffer, nullptr);
    if (length == 0 || length >= sizeof buffer)
        return {};
    return std::string(buffer, length);
}

// The faces fontconfig finds in the file (0 for a missing file or one that is not a font).
int CountFaces(const std::string& file)
{
    FcFontSet* set = FcFontSetCreate();
    if (!set)
        return 0;
    const unsigned count =
        FcFreeTypeQueryAll(reinterpret_cast<const FcChar8*>(file.c_str()), -1, nullptr, nullptr, set);
    FcFontSetDestroy(set);
    return static_cast<int>(count);
}

// The font file a scalable font resource names; `path` itself when it is not one.
std::string FontFileOf(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return path;
    char buffer[kMaxResource + 1];
    const std::size_t length = std::fread(buffer, 1, kMaxResource, file);
    std::fclose(file);
    const std::string text(buffer, length);
    const std::string head = std::string(kResourceMagic) + "\n";
    if (text.compare(0, head.size(), head) != 0)
        return path;
    const std::size_t end = text.find('\n', head.size());
    if (end == std::string::npos)
        return {};
    return text.substr(head.size(), end - head.size());
}

}  // namespace
}  // namespace lc::win

using namespace lc;
using namespace lc::win;

int AddFontResourceA(const char* file)
{
    if (!file || !*file) {
        IgnoreCode(Fail(kErrRefused), "no font file");
        return 0;
    }
    const std::string path = Absolute(file);
    if (path.empty() || !InitFontconfig()) {
        IgnoreCode(Fail(kErrRefused), "no font file");
        return 0;
    }
    for (const AddedFile& added : AddedFiles())
        if (added.path == path)
            return added.faces;
    const std::string fontFile = FontFileOf(path);
    const int faces = fontFile.empty() ? 0 : CountFaces(fontFile);
    if (faces == 0 ||
        FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(fontFile.c_str())) !=
            FcTrue) {
        IgnoreCode(Fail(kErrRefused), "not a font file");
        return 0;
    }
    AddedFiles().push_back(AddedFile{path, fontFile, faces});
    ForgetMatchedFaces();
    return faces;
}

BOOL RemoveFontResourceA(const char* file)
{
    const std::string path = file && *file ? Absolute(file) : std::string();
    std::vector<AddedFile>& files = AddedFiles();
    auto it = files.begin();
    while (it != files.end() && it->path != path)
        ++it;
    if (path.empty() || it == files.end()) {
        IgnoreCode(Fail(kErrRefused), "the file was not added");
        return FALSE;
    }
    files.erase(it);
    FcConfigAppFontClear(nullptr);
    for (const AddedFile& added : files)
        if (FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(
                                                added.fontFile.c_str())) != FcTrue)
            IgnoreCode(Fail(kErrRefused), "a file gone since it was added stays out");
    ForgetMatchedFaces();
    return TRUE;
}

BOOL CreateScalableFontResourceA(DWORD, const char* resourceFile, const char* fontFile,
                                 const char* path)
{
    if (!resourceFile || !*resourceFile || !fontFile || !*fontFile) {
        IgnoreCode(Fail(kErrRefused), "no file names");
        return FALSE;
    }
    std::string named = fontFile;
    if (path && *path && fontFile[0] != '/')
        named = std::string(path) + "/" + fontFile;
    const std::string font = Absolute(named.c_str());
    const std::string resource = Absolute(resourceFile);
    if (font.empty() || resource.empty() || font.find('\n') != std::string::npos ||
        !InitFontconfig() || CountFaces(font) == 0) {
        IgnoreCode(Fail(kErrRefused), "not a font file");
        return FALSE;
    }
    const std::string text = std::string(kResourceMagic) + "\n" + font + "\n";
    return WriteFileDurably(resource, text.data(), text.size()) == kNoErr ? TRUE : FALSE;
}
