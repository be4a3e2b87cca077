// The print command of scripts and plug-ins: copies, a page range and the printer set on the
// publication's print settings, which are stored, then the publication printed with them.
//
//   print 1 2 3 "out.ps"        one copy of pages 2 to 3 into out.ps
//   print -2 0 0 ""             the stored copies, all pages, into the file beside the publication
//
// Answers 0, 7213 when the job was cancelled, 7212 when it failed (after alert 8315 with the
// job's code), 7223 for a bad argument (nothing stored then).
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/plugmgr/PlugInterfaces.h"

struct PRINTREC;

// What the print command needs of the program's shell, set when it starts (a test may put its
// probe in): the current publication printed with its stored settings into `path` (empty: the
// file beside it).
struct PrintCommandHooks {
    lc::ErrCode (*printToFile)(const char* path) = nullptr;
};
[[nodiscard]] PrintCommandHooks& PrintCommandHooksNow();

// The alert of a print job that failed.
inline constexpr std::int16_t kMsgPrintJobFailed = 8315;

lc::ErrCode CmdPrint(CMDCONTEXT* c);
