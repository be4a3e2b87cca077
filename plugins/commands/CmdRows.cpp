#include "plugins/commands/CmdRows.h"

#include "plugins/handlers/AdditionCommands.h"
#include "plugins/handlers/CompatCommands.h"
#include "plugins/handlers/FileCommands.h"
#include "plugins/handlers/PdfExportData.h"
#include "plugins/handlers/PrintJobCommands.h"
#include "plugins/handlers/PrintOptionCommands.h"
#include "plugins/handlers/PrintSettingsCommands.h"
#include "plugins/handlers/PrintSettingsQueries.h"
#include "plugins/handlers/PrinterCommands.h"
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
    case 422: return &QueryPrintCapabilities;
    case 423: return &QueryPrintSeparations;
    case 424: return &QueryPrintDocument;
    case 426: case 525: case 530: return &QueryPrintScaling;
    case 427: return &QueryPrintOptions;
    case 428: return &QueryPrintPaper;
    case 429: return &QueryPSTarget;
    case 431: return &QueryPrinterNames;
    case 433: return &QueryPaperList;
    case 434: return &QueryPPDList;
    case 435: return &QueryPrinterList;
    case 443: return &QueryPPDOptions;
    case 444: return &QueryPPDChoices;
    case 445: return &QueryPPDChoice;
    case 446: return &QueryPrinterStyles;
    case 515: return &QueryPrintColorFlag400;
    case 516: return &QueryPrintColorFlag800;
    // The rows of the other handler families follow as those features of the program are built.
    default: return nullptr;
    }
}
