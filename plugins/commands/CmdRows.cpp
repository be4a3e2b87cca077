#include "plugins/commands/CmdRows.h"

#include "plugins/handlers/AdditionCommands.h"
#include "plugins/handlers/CompatCommands.h"
#include "plugins/handlers/FileCommands.h"
#include "plugins/handlers/FrameCommands.h"
#include "plugins/handlers/ObjectQueries.h"
#include "plugins/handlers/StyleDefCommands.h"
#include "plugins/handlers/TextAttrQueries.h"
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
    case 7: return &CmdPlaceInFrame;
    case 8:
    case 131: return &SetStyleDefLink;
    case 14: return &CmdUnthreadFrames;
    case 15: return &SetCaseCommand;
    case 59: return &CmdDeleteFrameContent;
    case 77: return &SetFontCommand;
    case 79: return &CmdSetFrameOptions;
    case 80: return &CmdSetFrameInsets;
    case 103: return &SetLeadingCommand;
    case 113: return &CmdThreadFrames;
    case 156: return &SetPositionCommand;
    case 197: return &DefineAndApplyStyle;
    case 228: return &SetWidthCommand;
    case 231: return &SetSizeCommand;
    case 240: return &ApplyStyleByName;
    case 241: return &StartStyleDefinition;
    case 242: return &EndStyleDefinition;
    case 255: return &CmdDetachFrameContent;
    case 267: return &SetNoBreakCommand;
    case 268: return &SetTrackCommand;
    case 269:
    case 286: return &SetTypeOptionsCommand;
    case 270:
    case 288: return &SetTypeStyleCommand;
    case 273: return &CmdMakeFrames;
    case 304: return &QueryParaAlignment;
    case 309: return &QueryCharCaseFlags;
    case 314: return &QueryTextColor;
    case 320: return &QueryParseMeasure;
    case 321: return &QueryFormatMeasure;
    case 322:
    case 357: return &QuerySelectionBounds;
    case 324:
    case 358: return &QueryObjectBounds;
    case 341: return &QueryFontName;
    case 344: return &QueryFrameOptions;
    case 345: return &QueryFrameInsets;
    case 346: return &QueryFrameContentKind;
    case 347: return &QueryThreadNeighbour;
    case 348: return &QuerySelectionIsFrame;
    case 496: return &QueryTextTint;
    case 401:
    case 485:
    case 486: return &QuerySelectionFlag;
    // The rows of the other handler families follow as those features of the program are built.
    default: return nullptr;
    }
}
