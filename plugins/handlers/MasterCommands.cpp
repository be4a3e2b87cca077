/*
 * Turns script arguments into calls on the master page operations that create a master, apply
 * masters to a page range or delete one. The handlers take the same path: Opening refuses a call
 * that cannot run, the names are copied out of the parameter block, and a MasterInfo filled from
 * them goes to the operation that does the work. A bad argument is reported by its number counted
 * from 1, while NameArg and ShortArg count from 0. Nothing is kept here between calls.
 */
#include "plugins/handlers/MasterCommands.h"

#include "plugins/commands/HandlerFrame.h"

#include "color/MasterRecords.h"
#include "store/PageRecords.h"
#include "storyeditor/StoryWindow.h"
#include "tools/ToolState.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr std::uint16_t kOptionDoubleSided = 0x0001;

// Called before any argument is read: with the block known to be there, the handlers use c->params
// without a test of their own.
lc::ErrCode Opening(const CMDCONTEXT* c)
{
    if (CurrentToolState() < kToolTextIdle)
        return kErrNotAvailable;
    if (!c->params)
        return kErrNoParamBlock;
    return lc::kNoErr;
}

// The name of argument `index`, copied before anything else is read; empty when none.
std::string NameArg(const CMDCONTEXT* c, std::int16_t index)
{
    const char* text = StringArg(c, index);
    return text ? std::string(text) : std::string();
}

// The record ids of master `name`; 6051 when the publication has no master of that name.
lc::ErrCode MasterIds(const std::string& name, std::int32_t* leftId, std::int32_t* rightId)
{
    std::int32_t leftIndex = -1, rightIndex = -1;
    if (lc::ErrCode err = FindMasterByName(name.c_str(), leftId, rightId, &leftIndex, &rightIndex);
        err != lc::kNoErr)
        return err;
    // A search that finds nothing is no error by itself: it shows as both ids being -1.
    if (*leftId == -1 && *rightId == -1)
        return kErrMasterNotFound;
    // A one-page master serves both sides.
    if (*rightId == -1 || *rightId == kNoneMasterId)
        *rightId = *leftId;
    else if (*leftId == -1 || *leftId == kNoneMasterId)
        *leftId = *rightId;
    return lc::kNoErr;
}

// Takes one to five digits and nothing else, so a sign or a space is refused. The cap keeps the
// value at 99999 at most, which atoi converts without overflow.
bool Number(const std::string& text, std::int32_t* out)
{
    if (text.empty() || text.size() > 5)
        return false;
    for (char ch : text)
        if (!std::isdigit(static_cast<unsigned char>(ch)))
            return false;
    *out = std::atoi(text.c_str());
    return true;
}

}  // namespace

bool ParseScriptPageRange(const char* text, std::int32_t first, std::int32_t last,
                          std::int32_t* from, std::int32_t* to)
{
    if (!text)
        return false;
    const std::string range(text);
    if (range == "all" || range == "All" || range == "ALL") {
        *from = first;
        *to = last;
        return first <= last;
    }
    // Split at the first dash: "2-5" gives 2 and 5, "-5" fails on its empty left half and "2-5-7"
    // on the dash left in "5-7".
    const std::size_t dash = range.find('-');
    std::int32_t a = 0, b = 0;
    if (dash == std::string::npos) {
        if (!Number(range, &a))
            return false;
        b = a;
    } else if (!Number(range.substr(0, dash), &a) || !Number(range.substr(dash + 1), &b)) {
        return false;
    }
    if (a < first || b > last || a > b)
        return false;
    *from = a;
    *to = b;
    return true;
}

lc::ErrCode CmdNewMaster(CMDCONTEXT* c)
{
    if (IsStoryEditorActive())
        return kErrNotInStoryEditor;
    if (lc::ErrCode err = Opening(c); err != lc::kNoErr)
        return err;
    const std::string name = NameArg(c, 0);
    if (name.empty())
        return ReportBadArg(1);
    if (c->params->CountParms() < 2)
        return ReportBadArg(2);
    std::int16_t keep = 0;
    if (lc::ErrCode err = ShortArg(c, 1, &keep); err != lc::kNoErr)
        return err;
    MasterInfo info{};
    CopyMasterName(info.leftName, name.c_str());
    const lc::ErrCode check = CheckMasterName(info.leftName, -1, false, nullptr);
    if (check == kErrMasterNameInUse && keep == 1)
        return lc::kNoErr;   // asked for a master that is there already
    if (check != lc::kNoErr)
        return check == kErrMasterNameUnusable ? ReportBadArg(1) : check;
    // A double-sided publication gets a master of two pages, a single-sided one a master of one.
    info.onePage = (CurrentPub().settings.options & kOptionDoubleSided) != 0 ? 0 : 1;
    return CreateMasterFromInfo(&info);
}

lc::ErrCode CmdApplyMaster(CMDCONTEXT* c)
{
    if (lc::ErrCode err = Opening(c); err != lc::kNoErr)
        return err;
    const std::string left = NameArg(c, 0);
    const std::string right = NameArg(c, 1);
    const std::string range = c->params->CountParms() > 2 ? NameArg(c, 2) : std::string();
    const DEFAULTSREC& s = CurrentPub().settings;
    const bool twoSided = (s.options & kOptionDoubleSided) != 0;
    MasterInfo info{};
    // -1 stands for a side that no master was named for.
    info.leftId = info.rightId = -1;
    // A single-sided publication has one master: the first name's.
    const std::string& only = left.empty() ? right : left;
    // Without a name there is nothing to apply: success, before the range is even looked at.
    if ((twoSided && left.empty() && right.empty()) || (!twoSided && only.empty()))
        return lc::kNoErr;
    // In a double-sided publication each name gives one side: "A" and "B" give the left id of A
    // and the right id of B. The ids of their other sides land here and go no further.
    std::int32_t ids[2] = {-1, -1};
    if (!twoSided) {
        if (lc::ErrCode err = MasterIds(only, &info.leftId, &info.rightId); err != lc::kNoErr)
            return err;
    } else {
        if (!left.empty()) {
            if (lc::ErrCode err = MasterIds(left, &info.leftId, &ids[1]); err != lc::kNoErr)
                return err;
        }
        if (!right.empty()) {
            if (lc::ErrCode err = MasterIds(right, &ids[0], &info.rightId); err != lc::kNoErr)
                return err;
        }
    }
    std::int32_t from = s.currentPage, to = s.currentPage;
    // The last page number, inclusive: 10 pages from 5 end at 14.
    const std::int32_t last = s.firstPageNumber + s.pageCount - 1;
    if (!range.empty() && !ParseScriptPageRange(range.c_str(), s.firstPageNumber, last, &from, &to))
        return ReportBadArg(3);
    return ApplyMastersToPages(from, to, info);
}

lc::ErrCode CmdDeleteMaster(CMDCONTEXT* c)
{
    if (lc::ErrCode err = Opening(c); err != lc::kNoErr)
        return err;
    const std::string name = NameArg(c, 0);
    if (name.empty())
        return ReportBadArg(1);
    MasterInfo info{};
    CopyMasterName(info.leftName, name.c_str());
    return DeleteMasterByInfo(info);
}
