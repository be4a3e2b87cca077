#include "plugins/commands/CmdRows.h"

#include "plugins/handlers/AdditionCommands.h"
#include "plugins/handlers/AppSettingCommands.h"
#include "plugins/handlers/ColorCommands.h"
#include "plugins/handlers/CompatCommands.h"
#include "plugins/handlers/DrawCommands.h"
#include "plugins/handlers/EditCommands.h"
#include "plugins/handlers/FileCommands.h"
#include "plugins/handlers/FillLineQueries.h"
#include "plugins/handlers/FindAttrCommands.h"
#include "plugins/handlers/FindChangeCommands.h"
#include "plugins/handlers/FrameCommands.h"
#include "plugins/handlers/GeometryCommands.h"
#include "plugins/handlers/IndexCommands.h"
#include "plugins/handlers/LayoutViewCommands.h"
#include "plugins/handlers/MasterCommands.h"
#include "plugins/handlers/ObjectQueries.h"
#include "plugins/handlers/PageCommands.h"
#include "plugins/handlers/PaletteCommands.h"
#include "plugins/handlers/PdfExportData.h"
#include "plugins/handlers/PrintInkCommands.h"
#include "plugins/handlers/PrintJobCommands.h"
#include "plugins/handlers/PrintOptionCommands.h"
#include "plugins/handlers/PrintSettingsCommands.h"
#include "plugins/handlers/PrintSettingsQueries.h"
#include "plugins/handlers/PrinterCommands.h"
#include "plugins/handlers/PubPathQueries.h"
#include "plugins/handlers/PubStateQueries.h"
#include "plugins/handlers/SelectionCommands.h"
#include "plugins/handlers/SettingCommands.h"
#include "plugins/handlers/SetupCommands.h"
#include "plugins/handlers/StateQueries.h"
#include "plugins/handlers/StyleDefCommands.h"
#include "plugins/handlers/TextAttrQueries.h"
#include "plugins/privatedata/PrivateDataCommands.h"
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
    case 1: return &QueryNothing;
    case 256: return &CmdMarkErrorPending;
    case 327: return &QueryCurrentDirectory;
    case 372: return &QueryLastError;
    case 373: return &QueryLastErrorText;
    case 308: return &QueryBookList;
    case 419: return &QueryPubPath;
    case 302: return &QueryAdditionsList;
    case 303: return &QueryAdditionsFolders;
    case 462: return &QueryRecorder;
    case 11:
    case 105:
    case 138:
    case 157: return &CmdDrawShape;
    case 81: return &CmdGroup;
    case 276: return &CmdUngroup;
    case 25: return &CmdClear;
    case 32: return &CmdCopy;
    case 38: return &CmdCut;
    case 123: return &CmdPasteMultiple;
    case 124: return &CmdSetPasteOffsets;
    case 149: return &CmdPaste;
    case 220: return &CmdSelectAll;
    case 44:
    case 47: return &CmdRemoveGuide;
    case 46: return &CmdClearGuides;
    case 48: return &CmdSelectPointerTool;
    case 57:
    case 58: return &CmdSelectInRect;
    case 82:
    case 84: return &CmdAddGuide;
    case 219:
    case 221:
    case 222:
    case 223:
    case 278:
    case 279: return &CmdSelectObject;
    case 284: return &CmdSetZeroPoint;
    case 285: return &CmdResetZeroPoint;
    case 96: return &CmdInsertPages;
    case 139: return &CmdGoToPage;
    case 196: return &CmdRemovePages;
    case 280: return &CmdSetViewSize;
    case 140: return &CmdSetMargins;
    case 141: return &CmdSetPageNumbering;
    case 142: return &CmdSetPageSides;
    case 143: return &CmdSetPageSize;
    case 52: return &CmdDeleteMaster;
    case 125: return &CmdApplyMaster;
    case 249: return &CmdNewMaster;
    case 35: return &CmdDragRefPoint;
    case 37: return &CmdSetContentCrop;
    case 264: return &CmdSetPolygonPoints;
    case 121: return &CmdMoveRefPoint;
    case 132: return &CmdMoveBy;
    case 201:
    case 202: return &CmdResizeOrScale;
    case 192:
    case 205:
    case 233: return &CmdTransformSelection;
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
    case 237: return &CmdSpellCheck;
    case 246: return &CmdShowPaletteByType;
    case 95: return &CmdSetInkValue;
    case 263: return &CmdApplyTint;
    case 265: return &CmdShowToolbox;
    case 266: return &CmdSelectTool;
    case 281: return &CmdActivateWindow;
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
    case 361: return &QueryInkDefaults;
    case 362: return &QueryInkSettings;
    case 363: return &QueryInkNames;
    case 415: return &GetVersionInfo;
    case 409: return &GetPubFlags;
    case 410: return &GetCurrentPage;
    case 411: return &GetPageCount;
    case 412: return &GetPubPageSize;
    case 396: return &QueryMasterName;
    case 398: return &QueryMasterList;
    case 487: return &QueryPubFileState;
    case 5: return &CmdDefinePrinterStyle;
    case 54: return &CmdSetPrintColorModel;
    case 160: return &CmdPrint;
    case 162: return &CmdSetPrintPlateOptions;
    case 163: return &CmdSetPrintTiling;
    case 164: return &CmdSetPrintPageOrder;
    case 165: return &CmdSetPrintFileOptions;
    case 166: return &CmdSetPrintPaperOptions;
    case 168: return &CmdSetPrintSeparations;
    case 169: return &CmdSetPrintDocument;
    case 170: return &CmdSetPrintInk;
    case 171: case 289: case 292: return &CmdSetPrintScaling;
    case 172: return &CmdSetPrintOptions;
    case 173: return &CmdSetPrintPaper;
    case 174: return &CmdSelectPrinter;
    case 177: return &CmdSetPrintFeature;
    case 178: return &CmdApplyPrinterStyle;
    case 186: return &CmdSetPrintColorFlag400;
    case 187: return &CmdSetPrintColorFlag800;
    case 189: return &CmdSetPrintColorManagement;
    case 193: return &EndPdfExportData;
    case 212: return &CmdDeletePrinterStyle;
    case 245: return &CmdSetPrintColorFlag20;
    case 301: return &BeginPdfExportData;
    case 331: return &QueryColorModelName;
    case 338: return &QueryFillAndLine;
    case 339: return &CmdFillAndLineDialog;
    case 422: return &QueryPrintCapabilities;
    case 423: return &QueryPrintSeparations;
    case 424: return &QueryPrintDocument;
    case 425: return &QueryInkList;
    case 426: case 525: case 530: return &QueryPrintScaling;
    case 427: return &QueryPrintOptions;
    case 428: return &QueryPrintPaper;
    case 429: return &QueryPSTarget;
    case 431: return &QueryPrinterNames;
    case 325: return &QueryPrinterDevice;
    case 430: return &QueryResolutionList;
    case 432: return &QuerySourceList;
    case 433: return &QueryPaperList;
    case 434: return &QueryPPDList;
    case 435: return &QueryPrinterList;
    case 443: return &QueryPPDOptions;
    case 444: return &QueryPPDChoices;
    case 445: return &QueryPPDChoice;
    case 446: return &QueryPrinterStyles;
    case 447: return &QueryPrintFontKind;
    case 307: return &QueryTrapSettings2;
    case 509: return &QueryTrapSettings;
    case 515: return &QueryPrintColorFlag400;
    case 516: return &QueryPrintColorFlag800;
    case 6: return &CmdTypeTextInFrame;
    case 7: return &CmdPlaceInFrame;
    case 3: return &SetAlignmentCommand;
    case 8:
    case 131: return &SetStyleDefLink;
    case 14: return &CmdUnthreadFrames;
    case 15: return &SetCaseCommand;
    case 59: return &CmdDeleteFrameContent;
    case 77: return &SetFontCommand;
    case 49: return &SetDictionaryCommand;
    case 87: return &SetHyphenationCommand;
    case 91: return &SetIndentsCommand;
    case 79: return &CmdSetFrameOptions;
    case 80: return &CmdSetFrameInsets;
    case 103: return &SetLeadingCommand;
    case 113: return &CmdThreadFrames;
    case 148: return &SetSpacingCommand;
    case 104:
    case 282:
    case 300: return &SetSpacingRangeCommand;
    case 147:
    case 287: return &SetParaOptionsCommand;
    case 208:
    case 209: return &SetRuleCommand;
    case 210: return &SetRuleOptionsCommand;
    case 236: return &SetSpacingOptionsCommand;
    case 156: return &SetPositionCommand;
    case 197: return &DefineAndApplyStyle;
    case 228: return &SetWidthCommand;
    case 231: return &SetSizeCommand;
    case 240: return &ApplyStyleByName;
    case 241: return &StartStyleDefinition;
    case 242: return &EndStyleDefinition;
    case 255: return &CmdDetachFrameContent;
    case 257: return &SetTabsCommand;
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
    case 306: return &QueryParaStyleLink;
    case 328: return &QueryParaLanguage;
    case 342: return &QueryPrefsFlag;
    case 340: return &QueryFillStyle;
    case 323: return &QueryObjectBoundsMapped;
    case 344: return &QueryFrameOptions;
    case 345: return &QueryFrameInsets;
    case 346: return &QueryFrameContentKind;
    case 347: return &QueryThreadNeighbour;
    case 348: return &QuerySelectionIsFrame;
    case 496: return &QueryTextTint;
    case 401:
    case 485:
    case 486: return &QuerySelectionFlag;
    case 134:
    case 248: return &CmdSetObjectFlag;
    case 191: return &CmdDeferRedraw;
    case 229: return &CmdGoToPageDialog;
    case 213: return &CmdRenameMaster;
    case 218: return &CmdSetPubFlag1000;
    case 64: return &CmdEditStory;
    case 217: return &CmdSetViewCenter;
    case 43: return &CmdClearForward;
    case 272: return &CmdWindowArrangeOne;
    case 16: return &CmdWindowArrangeTwo;
    case 122: return &CmdMoveColumnGuide;
    case 351:
    case 517: return &QueryRulerGuides;
    case 318:
    case 523: return &QueryColumnGuides;
    case 440:
    case 441: return &QueryPageIdOrNumber;
    case 40: return &CmdSetCurrentDir;
    case 145: return &CmdRecordToolboxHidden;
    case 146: return &CmdRecordToolboxShown;
    case 252: return &CmdSetPalette4Shown;
    case 230: return &CmdShowErrorAlerts;
    case 137: return &CmdOpenStoryWindow;
    case 92:
    case 93: return &CmdIndexEntry;
    case 21:
    case 74: return &CmdSetFindTypeOptions;
    case 24:
    case 76:
    case 238: return &CmdFindChangeOption;
    // The rows of the other handler families follow as those features of the program are built.
    case 45: case 175: case 176: case 437: case 438: case 439: return &CmdPrivateData;
    default: return nullptr;
    }
}
