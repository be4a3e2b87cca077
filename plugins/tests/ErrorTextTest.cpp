// lasterrortext?: the texts of the alerts routed to the current plug-in call, one reply text.
#include "plugins/handlers/AdditionCommands.h"

#include "platform/plugmgr/ParamBlock.h"
#include "platform/plugmgr/XvtMgr.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string ErrorText()
{
    XLCData reply;
    CMDCONTEXT c{};
    c.reply = &reply;
    EXPECT_EQ(QueryLastErrorText(&c), lc::kNoErr);
    const char* text = reply.StringAt(0);
    return text ? text : "<none>";
}

TEST(LastErrorText, JoinsTheAlertTextsWithBlanksAndForgetsThemWithTheError)
{
    LCXvtMgr_clearErr();
    EXPECT_EQ(ErrorText(), "");
    LCXvtMgr_setErrMessage("The file cannot be opened.");
    LCXvtMgr_appendErrMessage("");
    LCXvtMgr_appendErrMessage("It is in use.");
    EXPECT_EQ(std::string(LCXvtMgr_getErrMessage()), std::string("The file cannot be opened.\0It is in use.\0\0", 42));
    EXPECT_EQ(ErrorText(), "The file cannot be opened. It is in use.");
    // A later alert starts the list afresh.
    LCXvtMgr_setErrMessage("No room.");
    EXPECT_EQ(ErrorText(), "No room.");
    LCXvtMgr_clearErr();
    EXPECT_EQ(ErrorText(), "");
}

}  // namespace
