/*
 * Turns the selected object, or the one at a clicked position, into a link id, then into a path,
 * and hands that file to a program started detached. Both commands take this route and meet in
 * EditOriginal, which picks between the program chooser, the EPS editor of the settings and the
 * desktop's opener; an empty program name stands for the opener. A command that finds no linked
 * file ends silently, while failures to open are reported inside EditOriginal, so the commands
 * drop its result.
 */
#include "exchange/links/manager/EditOriginal.h"

#include "app/framework/Alerts.h"
#include "exchange/links/LinkRecords.h"
#include "exchange/links/LinkStatus.h"
#include "exchange/links/manager/LinkUpdate.h"
#include "platform/base/Process.h"
#include "platform/win/CommonDialogs.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Settings.h"
#include "store/LayoutEvent.h"
#include "store/Scopes.h"
#include "store/Segment.h"
#include "store/SettingsKeys.h"
#include "store/WaitCursor.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>

namespace {

// Where the "%" is looked for when the file does not begin with one: the EPS text then follows a
// binary header of this many bytes.
constexpr std::size_t kEpsBinaryHeader = 30;

// stat follows symbolic links, so a link to a plain file passes; an empty path, a folder or a
// device does not.
bool IsPlainFile(const std::string& path)
{
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Normalizes the text only, without looking at the disk: "/a/b/../c.eps" becomes "/a/c.eps". An
// empty result means failure, which OpenDocumentWith tests for.
std::string AbsolutePath(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return ec ? std::string{} : absolute.lexically_normal().string();
}

// Leaves *out alone unless a string value was read. The query reports a value too long for the
// buffer as an error, so it counts as absent and is never cut short.
bool ReadTextValue(HKEY key, const char* name, std::string* out)
{
    char text[1024] = {};
    DWORD type = 0;
    DWORD size = sizeof text - 1;   // one byte stays 0: the text ends in the buffer
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    *out = text;
    return true;
}

// The program chooser: the user picks the program, which gets the document.
lc::ErrCode ChooseProgramAndOpen(const std::string& document, bool askFirst)
{
    // Declining the question and leaving the chooser without a file both return -1 with no alert;
    // only a program that does not start brings one up.
    if (askFirst && QueryAlert(0, kQueryChooseProgram, {AlertArg(document.c_str())}) != IDYES)
        return -1;
    char chosen[260] = {};
    if (!ChooseAnyFile(chosen, sizeof chosen))
        return -1;
    if (OpenDocumentWith(AbsolutePath(chosen), {}, document) != OpenOutcome::Started) {
        lc::IgnoreCode(static_cast<lc::ErrCode>(
                           QueryAlert(0, kQueryCannotOpen, {AlertArg(document.c_str())})),
                       "a stop message has one answer");
        return -1;
    }
    return lc::kNoErr;
}

}  // namespace

bool IsEpsWithObject(const std::string& path)
{
    if (!IsPlainFile(path))
        return false;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         &std::fclose);
    if (!file)
        return false;
    std::string head(kEpsHeadLimit, '\0');
    // Cut to the bytes really read, so that the search never runs into the zero padding of a short
    // file. An empty file, or one that cannot be read, leaves nothing and is refused below.
    head.resize(std::fread(head.data(), 1, head.size(), file.get()));
    // Byte 30 exists only from 31 bytes on, hence the <= test before it is read: a 30-byte head
    // that does not start with "%" is refused.
    if (head.empty() ||
        (head[0] != '%' && (head.size() <= kEpsBinaryHeader || head[kEpsBinaryHeader] != '%')))
        return false;
    // Bounds the search for the object marker: one that stands after the end of the comments, in
    // the body of the file, does not count.
    const std::size_t end = head.find("%%EndComments");
    if (end == std::string::npos)
        return false;
    // The comments may hold zero bytes (a binary header): the search reads through them.
    return std::string_view(head).substr(0, end).find("%%KELP Object") != std::string_view::npos;
}

// *out is written only when a program is named, and `out` may be null to ask just whether there is
// one. The key is closed on both outcomes.
bool GetEpsObjectEditor(EpsEditor* out)
{
    HKEY key = kNullHandle;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kProgramSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    EpsEditor editor;
    std::string argument;
    const bool found = ReadTextValue(key, kEpsEditorProgramValue, &editor.program) &&
                       !editor.program.empty();
    // The argument is passed on whole, never split: a value of "-a b" reaches the program as one
    // argument with the space in it.
    if (found && ReadTextValue(key, kEpsEditorArgumentValue, &argument) && !argument.empty())
        editor.arguments.push_back(argument);
    lc::IgnoreCode(static_cast<lc::ErrCode>(RegCloseKey(key)), "a read key closes");
    if (found && out)
        *out = std::move(editor);
    return found;
}

lc::ErrCode FindSelectionLinkId(PUBCONTEXT* ctx, std::int32_t* found)
{
    if (!ctx || ctx->pageObjects == 0)
        return lc::Fail(kErrNoLink);
    SEGITER it;
    InitSegIter(&it, ctx->store);
    // Ends the walk on every way out of the function, including the early break below.
    SegWalkEnder ender(&it);
    int selected = 0;
    std::int32_t linkId = -1;
    for (SEGMENT* seg = FirstSegment(&it, ctx, kWalkObjects | kWalkFrameContent | kWalkReadOnly, 0, 1); seg;
         seg = NextSegment(&it, 1)) {
        if ((seg->flags & kSegDeleted) != 0 || !IsSegmentSelected(*seg))
            continue;
        // A second selected object settles the answer, so the walk stops with the count at 2 and
        // the test after the loop refuses it, even when the first object held a link.
        if (++selected > 1)
            break;
        // Only holder kinds keep a link in graphic.linkId. Another kind still counts as selected
        // but leaves linkId at -1, which is refused as well.
        if (IsLinkHolderKind(GetSegKind(*seg)))
            linkId = seg->graphic.linkId;
    }
    if (selected != 1 || linkId < 0)
        return lc::Fail(kErrNoLink);
    *found = linkId;
    return lc::kNoErr;
}

namespace {

// The file that link `linkId` names, as the link keeps it.
lc::ErrCode LinkPathOf(PUBCONTEXT* ctx, std::int32_t linkId, std::string* path)
{
    // The path field must hold its terminating zero before it is copied as a C string, otherwise
    // the copy would read past the field. A missing record, a link without a file spec and an
    // empty path give the same kErrNoLink.
    LINKINFO link{};
    if (GetLinkSpec(ctx, linkId, &link) != lc::kNoErr || (link.rec.flags & kLinkHasSpec) == 0 ||
        !std::memchr(link.rec.spec.path, 0, sizeof link.rec.spec.path) ||
        link.rec.spec.path[0] == '\0')
        return lc::Fail(kErrNoLink);
    *path = link.rec.spec.path;
    return lc::kNoErr;
}

}  // namespace

lc::ErrCode FindSelectionLinkPath(PUBCONTEXT* ctx, std::string* path)
{
    std::int32_t linkId = -1;
    if (lc::ErrCode err = FindSelectionLinkId(ctx, &linkId); err != lc::kNoErr)
        return err;
    return LinkPathOf(ctx, linkId, path);
}

lc::ErrCode FindObjectLinkPath(PUBCONTEXT* ctx, const SEGPOS& pos, std::string* path)
{
    if (!ctx || ctx->pageObjects == 0 || !path)
        return lc::Fail(kErrNoLink);
    std::int32_t linkId = -1;
    {
        // `seg` is used only while the iterator is open: the id is copied out, and the iterator is
        // ended, found or not, before the link record is read.
        SEGITER it;
        const SEGMENT* seg = SegmentAtPos(&it, ctx, &pos);
        if (seg && (seg->flags & kSegDeleted) == 0 && IsLinkHolderKind(GetSegKind(*seg)))
            linkId = seg->graphic.linkId;
        EndSegIter(&it);
    }
    if (linkId < 0)
        return lc::Fail(kErrNoLink);
    return LinkPathOf(ctx, linkId, path);
}

// NoProgram can only come from an empty `program` with no opener on PATH. A named program that
// does not start gives Failed, so EditOriginal offers the chooser for the first case and not for
// the second.
OpenOutcome OpenDocumentWith(const std::string& program, const std::vector<std::string>& arguments,
                             const std::string& document)
{
    const std::string opener = program.empty() ? lc::FindProgramOnPath("xdg-open") : program;
    if (opener.empty())
        return OpenOutcome::NoProgram;
    // An absolute path begins with "/": no program reads it as an option.
    const std::string absolute = AbsolutePath(document);
    if (absolute.empty())
        return OpenOutcome::Failed;
    std::vector<std::string> all = arguments;
    all.push_back(absolute);
    return lc::StartDetachedProgram(opener, all) ? OpenOutcome::Started : OpenOutcome::Failed;
}

lc::ErrCode EditOriginal(const std::string& document, bool choose, bool allowFallback)
{
    if (!IsPlainFile(document)) {
        ErrorAlert(0, kAlertEditOriginal, kErrLinkFileMissing);
        return lc::Fail(kErrLinkFileMissing);
    }
    const std::string absolute = AbsolutePath(document);
    if (choose)
        return ChooseProgramAndOpen(absolute, false);
    // Stays empty, and so selects the desktop's opener, for a file that is not an EPS with an
    // object and for one that is while no editor is set.
    EpsEditor editor;
    if (IsEpsWithObject(absolute) && !GetEpsObjectEditor(&editor))
        editor = {};
    const OpenOutcome outcome = OpenDocumentWith(editor.program, editor.arguments, absolute);
    if (outcome == OpenOutcome::Started)
        return lc::kNoErr;
    if (outcome == OpenOutcome::NoProgram && allowFallback)
        return ChooseProgramAndOpen(absolute, true);
    // Without the fallback the caller gets -1 and no message is shown here.
    if (allowFallback)
        lc::IgnoreCode(static_cast<lc::ErrCode>(
                           QueryAlert(0, kQueryCannotOpen, {AlertArg(absolute.c_str())})),
                       "a stop message has one answer");
    return -1;
}

void EditOriginalCommand(const LayoutEvent* record, std::int16_t* /*toolState*/)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    std::string document;
    if (FindSelectionLinkPath(&ctx, &document) != lc::kNoErr)
        return;   // nothing linked is selected: the command does nothing
    // A null record counts as Shift not held.
    const bool choose = record && (record->flags & kLayoutFlagShift) != 0;
    ScopedWaitCursor wait;
    lc::IgnoreCode(EditOriginal(document, choose, true), "a failure has shown its alert");
}

void EditLinkedSourceAtClick(LayoutEvent* event, std::int16_t* /*toolState*/)
{
    if (!event)
        return;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    std::string document;
    if (FindObjectLinkPath(&ctx, event->pos, &document) != lc::kNoErr)
        return;   // the object links no file: the double click does nothing more
    const bool choose = (event->flags & kLayoutFlagShift) != 0;
    ScopedWaitCursor wait;
    lc::IgnoreCode(EditOriginal(document, choose, true), "a failure has shown its alert");
}
