#include "plugins/commands/CmdRows.h"

#include "plugins/handlers/AdditionCommands.h"
#include "plugins/handlers/ColorCommands.h"
#include "plugins/handlers/CompatCommands.h"
#include "plugins/handlers/FileCommands.h"
#include "plugins/handlers/FindChangeCommands.h"
#include "plugins/handlers/IndexCommands.h"
#include "plugins/handlers/PaletteCommands.h"
#include "plugins/handlers/SettingCommands.h"
#include "plugins/handlers/StateQueries.h"
#include "plugins/recorder/Recorder.h"

CmdHandler HandlerOfRow(std::int16_t row)
{
    switch (row) {
    case 0: return &CmdInvokeAddition;
    case 10: return &CmdSetBookList;
    case 26: return &CmdClosePub;
    case 60: return &CmdOpenUrl;
    case 61: return &CmdDefineColorCompat;
    case 65:
    case 66:
    case 167:
    case 456: return &CmdUnsupported;
    case 67:
    case 190: return &CmdQuit;
    case 90: return &CmdPlaceFile;
    case 120: return &CmdReloadPage;
    case 128: return &CmdNewPub;
    case 136: return &CmdOpenPub;
    case 204: return &CmdRevertPub;
    case 206: return &CmdSetValueCompat;
    case 214: return &CmdRecorder;
    case 215: return &CmdSavePub;
    case 216: return &CmdSavePubAs;
    case 302: return &QueryAdditionsList;
    case 303: return &QueryAdditionsFolders;
    case 462: return &QueryRecorder;
    case 17: return &CmdChange;
    case 18: return &CmdChangeAll;
    case 22: return &CmdReloadServices;
    case 23: return &CmdChangeNext;
    case 28: return &CmdApplyColor;
    case 29:
    case 89:
    case 114:
    case 126:
    case 243: return &CmdShowPalette;
    case 31: return &CmdShowControlPalette;
    case 33: return &CmdCreateIndex;
    case 83: return &CmdSetPubFlag100;
    case 109: return &CmdSetPubFlag80;
    case 211: return &CmdSetPubFlag08;
    case 41: return &CmdDefineColor;
    case 71: return &CmdFind;
    case 75: return &CmdFindNext;
    case 234: return &CmdSetPubFlag20;
    case 235: return &CmdSetPubFlag40;
    case 246: return &CmdShowPaletteByType;
    case 263: return &CmdApplyTint;
    case 265: return &CmdShowToolbox;
    case 266: return &CmdSelectTool;
    case 283: return &CmdSetPubFlag10;
    case 305:
    case 317:
    case 319:
    case 349:
    case 354:
    case 386:
    case 389:
    case 391:
    case 394:
    case 400:
    case 461:
    case 464:
    case 470:
    case 471:
    case 482:
    case 503:
    case 521: return &QueryStateFlag;
    case 506: return &GetToolboxButtonCode;
    case 315: return &QueryColorDefinition;
    case 316: return &QueryColorNames;
    case 363: return &QueryInkNames;
    case 415: return &GetVersionInfo;
    // The rows of the other handler families follow as those features of the program are built.
    default: return nullptr;
    }
}
