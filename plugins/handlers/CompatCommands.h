// Older command forms: commands no longer supported answer with an alert and go on; two older
// argument lists are converted and run by the newer handler with a block of their own.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/plugmgr/PlugInterfaces.h"

// Alert 9008/7228; 0, so that a script goes on.
lc::ErrCode CmdUnsupported(CMDCONTEXT* c);
// {long value}: runs command 934 (the transform handler) with {short 1, long value / 10}.
lc::ErrCode CmdSetValueCompat(CMDCONTEXT* c);
// {name, model, four percentages}: runs the colour definition with the components x 10
// (-1 kept); model 2 is refused (7228).
lc::ErrCode CmdDefineColorCompat(CMDCONTEXT* c);
