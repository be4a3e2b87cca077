#!/usr/bin/env python3
"""Writes the command table's resources, resources/ko/commands.lcr, from the tables here.

The program's command table (resource 301/400) has 538 entries of 62 bytes: chain links (-1,
rebuilt at load), the command id, the script name (47 bytes), the kind (1 command, 2 query),
four spare bytes and the handler word (the row index once loaded). Beside it the plug-in
manager's command manager reads each row's parameter letters (301/402, one zero-terminated
text a row) and the script words (301/401, 30-byte records: word[24], id i16, value i32).

Each row's handler is fixed by its position; the ids, names and letters are ours. Ids that the
handlers test are kept where they belong; every other command takes a free id below 2000 and
every other query 4600 plus its row.

    make_cmdtable.py [--check FILE]    writes FILE (default: resources/ko/commands.lcr), or
                                       with --check exits 1 when FILE differs from what it writes
"""

import argparse
import os
import sys

ROWS = 538

# The handler of each row, in row order ("-": no handler is specified for the row).
HANDLERS = """
    CmdInvokeAddition QueryNothing CmdCheckWord SetAlignmentCommand CmdSetStoryViewFlag CmdDefinePrinterStyle
    CmdTypeTextInFrame CmdPlaceInFrame SetStyleDefLink CmdSetColorOutputLimits CmdSetBookList CmdDrawShape
    - - CmdUnthreadFrames SetCaseCommand CmdWindowArrangeTwo CmdChange
    CmdChangeAll CmdSetFindParaAttrs CmdSetFindCharAttrs CmdSetFindTypeOptions CmdReloadServices CmdChangeNext
    CmdFindChangeOption CmdClear CmdClosePub CmdSetStoryOption CmdApplyColor CmdShowPalette
    CmdSetColumnGuides CmdShowControlPalette CmdCopy CmdCreateIndex CmdGenerateTableStory CmdDragRefPoint
    CmdCropContentToFrame CmdSetContentCrop CmdCut CmdUpdateSelObjects CmdSetCurrentDir -
    - CmdClear CmdRemoveGuide CmdPrivateData CmdClearGuides CmdRemoveGuide
    CmdSelectPointerTool SetDictionaryCommand CmdStoryWindowToggleA CmdStoryWindowToggleB CmdDeleteMaster CmdDefineMaster
    CmdSetPrintColorModel - - CmdSelectInRect CmdSelectInRect CmdDeleteFrameContent
    CmdOpenUrl CmdDefineColorCompat CmdStoryEditorAction - CmdEditStory CmdUnsupported
    CmdUnsupported CmdQuit - - - CmdFind
    CmdSetFindParaAttrs CmdSetFindCharAttrs CmdSetFindTypeOptions CmdFindNext CmdFindChangeOption SetFontCommand
    - CmdSetFrameOptions CmdSetFrameInsets CmdGroup CmdAddGuide CmdSetPubFlag100
    CmdAddGuide CmdHistoryBack CmdHistoryForward SetHyphenationCommand CmdFollowLinkAt CmdShowPalette
    CmdPlaceFile SetIndentsCommand CmdIndexEntry CmdIndexEntry CmdSetIndexFormat CmdSetInkValue
    CmdInsertPages CmdSetWindowFrames - - - -
    - SetLeadingCommand SetSpacingRangeCommand CmdDrawShape - -
    - CmdSetPubFlag80 - - CmdSetPubOptions CmdThreadFrames
    CmdShowPalette - - CmdRedrawPageLayout CmdSetPageFlag8 -
    CmdReloadPage CmdMoveRefPoint CmdMoveColumnGuide CmdPasteMultiple CmdSetPasteOffsets CmdApplyMaster
    CmdShowPalette - CmdNewPub - - SetStyleDefLink
    CmdMoveBy CmdSetPubFlagB852 CmdSetObjectFlag - CmdOpenPub CmdOpenStoryWindow
    CmdDrawShape CmdGoToPage CmdSetMargins CmdSetPageNumbering CmdSetPageSides CmdSetPageSize
    CmdWindowOperation CmdRecordToolboxHidden CmdRecordToolboxShown SetParaOptionsCommand SetSpacingCommand CmdPaste
    - - - - - CmdPickUpBlockText
    SetPositionCommand CmdDrawShape - - CmdPrint CmdSetTargetResolution
    CmdSetPrintPlateOptions CmdSetPrintTiling CmdSetPrintPageOrder CmdSetPrintFileOptions CmdSetPrintPaperOptions CmdUnsupported
    CmdSetPrintSeparations CmdSetPrintDocument CmdSetPrintInk CmdSetPrintScaling CmdSetPrintOptions CmdSetPrintPaper
    CmdSelectPrinter CmdPrivateData CmdPrivateData CmdSetPrintFeature CmdApplyPrinterStyle -
    - - - - - -
    CmdSetPrintColorFlag400 CmdSetPrintColorFlag800 - CmdSetPrintColorManagement CmdQuit CmdDeferRedraw
    CmdTransformSelection EndPdfExportData - - CmdRemovePages DefineAndApplyStyle
    - CmdCheckWord - CmdResizeOrScale CmdResizeOrScale -
    CmdRevertPub CmdTransformSelection CmdSetValueCompat - SetRuleCommand SetRuleCommand
    SetRuleOptionsCommand CmdSetPubFlag08 CmdDeletePrinterStyle CmdRenameMaster CmdRecorder CmdSavePub
    CmdSavePubAs CmdSetViewCenter CmdSetPubFlag1000 CmdSelectObject CmdSelectAll CmdSelectObject
    CmdSelectObject CmdSelectObject - - CmdMoveLayerToPage -
    SetWidthCommand CmdGoToPageDialog CmdShowErrorAlerts SetSizeCommand - CmdTransformSelection
    CmdSetPubFlag20 CmdSetPubFlag40 SetSpacingOptionsCommand CmdSpellCheck CmdFindChangeOption -
    ApplyStyleByName StartStyleDefinition EndStyleDefinition CmdShowPalette CmdSetPubListHold CmdSetPrintColorFlag20
    CmdShowPaletteByType CmdSetPrintJobWord CmdSetObjectFlag CmdNewMaster CmdSetPrintAppOption CmdCommitPub
    CmdSetPalette4Shown - - CmdDetachFrameContent CmdMarkErrorPending SetTabsCommand
    - - - - - CmdApplyTint
    CmdSetPolygonPoints CmdShowToolbox CmdSelectTool SetNoBreakCommand SetTrackCommand SetTypeOptionsCommand
    SetTypeStyleCommand CmdSetColorOutputOptions CmdWindowArrangeOne CmdMakeFrames - -
    CmdUngroup - CmdSelectObject CmdSelectObject CmdSetViewSize CmdActivateWindow
    SetSpacingRangeCommand CmdSetPubFlag10 CmdSetZeroPoint CmdResetZeroPoint SetTypeOptionsCommand SetParaOptionsCommand
    SetTypeStyleCommand CmdSetPrintScaling CmdSetIndexFormat CmdSetPageSides CmdSetPrintScaling -
    - - - - - -
    SetSpacingRangeCommand BeginPdfExportData QueryAdditionsList QueryAdditionsFolders QueryParaAlignment QueryStateFlag
    QueryParaStyleLink QueryTrapSettings2 QueryBookList QueryCharCaseFlags QueryFindChangeParaAttrs QueryFindChangeCharAttrs
    QueryFindChangeCharAttrs2 QueryFindChangeFlag QueryTextColor QueryColorDefinition QueryColorNames QueryStateFlag
    QueryColumnGuides QueryStateFlag QueryParseMeasure QueryFormatMeasure QuerySelectionBounds QueryObjectBoundsMapped
    QueryObjectBounds QueryPrinterDevice QueryColorManagementOn QueryCurrentDirectory QueryParaLanguage QueryStoryWindowWord152
    QueryStoryWindowWord126 QueryColorModelName QueryFiltersKind2 QueryPrescanValues QueryFindChangeParaAttrs QueryFindChangeCharAttrs
    QueryFindChangeCharAttrs2 QueryFindChangeFlag QueryFillAndLine CmdFillAndLineDialog QueryFillStyle QueryFontName
    QueryPrefsFlag QueryFontList QueryFrameOptions QueryFrameInsets QueryFrameContentKind QueryThreadNeighbour
    QuerySelectionIsFrame QueryStateFlag GetObjectList QueryRulerGuides QueryParaFlagValues -
    QueryStateFlag GetPdfExportCounts ListPdfExportEntries QuerySelectionBounds QueryObjectBounds QueryFiltersKind1
    QueryParaMeasures QueryInkDefaults QueryInkSettings QueryInkNames - ListPdfExportEntries
    CountPdfExportEntries ListPdfExportEntries CountPdfExportEntries ListPdfExportEntries QueryCharWordValue QueryCharWordValue
    QueryLastError QueryLastErrorText - - GetLeading GetSpacingRange
    ColorPickerCommand ListColorPicker GetTextFlow GetTextFlow GetSelectionLine GetTextLinks
    GetTextLinks GetLinks QueryStateFlag QuerySelectionWrapFlag QueryPubOptionFlags QueryStateFlag
    - QueryStateFlag GetPrefUnits GetPubLongPair QueryStateFlag QuerySpreadMasterNames
    QueryMasterName QueryMasterInfo QueryMasterList GetLinkedStyleName QueryStateFlag QuerySelectionFlag
    GetObjectList GetObjectList - RenderSelectionBitmap QueryMargins GetPageNumberFormat
    GetPageOptions GetPubFlags GetCurrentPage GetPageCount GetPubPageSize GetParaOptionsQuery
    GetParaSpacingQuery GetVersionInfo GetCurrentTool GetPreferences GetPubValue QueryPubPath
    GetWindowBounds GetPluginWindows QueryPrintCapabilities QueryPrintSeparations QueryPrintDocument QueryInkList
    QueryPrintScaling QueryPrintOptions QueryPrintPaper QueryPSTarget QueryResolutionList QueryPrinterNames
    QuerySourceList QueryPaperList QueryPPDList QueryPrinterList QuerySelectionLineFill CmdPrivateData
    CmdPrivateData CmdPrivateData QueryPageIdOrNumber QueryPageIdOrNumber QueryColorLibraries QueryPPDOptions
    QueryPPDChoices QueryPPDChoice QueryPrinterStyles QueryPrintFontKind GetProgramString -
    QueryPolygonKind QueryPolygonSides QueryPolygonPoints QueryPageLinkInfo QueryPaletteFont GetReservedWord
    CmdUnsupported GetLineWeight GetRuleQuery GetRuleQuery GetRuleOptionsQuery QueryStateFlag
    QueryRecorder GetPubWordPair QueryStateFlag GetObjectList GetObjectList GetSelectionBoundsQuery
    GetShowErrorAlert GetTypeSizeQuery QueryStateFlag QueryStateFlag GetSpacingOptionsQuery QuerySpellingText
    QueryFindChangeFlag GetDisplayPrefs GetSelectedTextBlockValue - - -
    - - QueryStateFlag QueryOpenPubCount PaletteManagerCommand QuerySelectionFlag
    QuerySelectionFlag QueryPubFileState - - - -
    - - - - QueryTextTint ListPdfExportEntries
    CountPdfExportEntries ListPdfExportEntries CountPdfExportEntries - ListPdfExportEntries QueryStateFlag
    - - GetToolboxButtonCode GetObjectList GetObjectList QueryTrapSettings
    - - - - - QueryPrintColorFlag400
    QueryPrintColorFlag800 QueryRulerGuides - - - QueryStateFlag
    - QueryColumnGuides GetParaOptionsQuery QueryPrintScaling QueryTextRuleList -
    - GetPubFlags QueryPrintScaling QueryTextFeature QueryTextFeature QueryTextFeature
    - QueryTextFeature GetPubFlags GetSpacingRange""".split()

# Script names of the rows the program's scripts use first; the others are made from their
# handler's name.
NAMES = {
    10: "booklist", 26: "close", 60: "openurl", 67: "quit", 90: "place", 120: "reloadpage",
    128: "new", 136: "open", 190: "exit", 204: "revert", 214: "recorder", 215: "save",
    216: "saveas", 302: "additions", 303: "additionsfolders", 462: "recorder", 61: "definecolor", 206: "setvalue",
    28: "color", 415: "version",
    29: "stylespalette", 89: "colorspalette", 114: "hyperlinkspalette", 126: "layerspalette",
    243: "masterspalette", 317: "colorspalette", 319: "controlpalette", 354: "hyperlinkspalette",
    389: "layerspalette", 394: "masterspalette", 482: "stylespalette", 503: "toolbox", 265: "toolbox",
    31: "controlpalette", 211: "rulers", 506: "toolboxbutton",
    231: "size", 103: "leading", 268: "track", 269: "typeoptions", 270: "typestyle", 156: "position",
    15: "case", 77: "font", 267: "nobreak", 241: "styledef", 242: "endstyledef", 8: "basedon",
    240: "applystyle",
}

# The layout commands: drawing, geometry, selection and guides, pages, setup and masters.
NAMES.update({
    11: "line", 105: "box", 138: "oval", 157: "polygon", 192: "flip", 205: "skew", 233: "rotate",
    201: "resize", 202: "scale", 82: "addvguide", 84: "addhguide", 44: "removevguide",
    208: "setruleabove", 209: "setrulebelow",
    47: "removehguide", 123: "pastemultiple", 124: "setpasteoffsets",
})

# Parameter letters (see plugins/commands/ScriptParse.h).
LETTERS = {
    0: "SN", 10: "NCS:", 26: "S", 60: "SN", 90: "SNNNNNCSS:", 128: "N", 136: "SN", 204: "N",
    214: "SN", 216: "SNNN", 206: "L", 61: "SNNNNN",
    41: "SNNNNNNN", 28: "SD", 263: "D", 315: "NS", 71: "SNNNNN", 17: "SSNNNNN", 18: "SSNNNN", 22: "L",
    83: "B", 109: "B", 211: "B", 234: "B", 235: "B", 283: "B",
    29: "N", 89: "N", 114: "N", 126: "N", 243: "N", 265: "N", 31: "N", 246: "NN", 266: "N", 33: "SNNNN",
    231: "R", 103: "D", 228: "R", 268: "N", 269: "DDDDDN", 270: "N", 156: "N", 15: "N", 77: "S",
    267: "B", 241: "S", 197: "S", 320: "SN", 321: "LN",
    8: "S", 131: "S", 240: "S",
    6: "S", 7: "L", 79: "NNNN", 3: "N", 87: "NNM", 91: "MMM", 148: "MM", 257: "CNMS:", 80: "AAAA", 113: "CL:", 347: "N", 324: "L", 358: "L",
    49: "S", 286: "SDDDDDNNNNNN", 288: "N",
    208: "NNSNAANND", 209: "NNSNAANND", 104: "DDD", 282: "DDD", 300: "DDD", 147: "BBBBNNN", 287: "NNNLLLLL", 210: "AABD", 236: "BDND",
}
LETTERS.update({160: "NNNSS", 162: "NN", 163: "NNLNL", 164: "NNNN", 165: "N" * 9, 166: "N" * 6, 169: "NNNNS" + "N" * 8, 171: "N" * 6 + "L", 172: "N" * 10, 54: "SN", 186: "N", 187: "N", 245: "N", 289: "N", 292: "N", 174: "SS", 5: "S", 178: "S", 212: "S", 189: "N", 168: "NNNNNNSN", 301: "N", 193: "L", 177: "SS", 173: "SSLLLLNNNLNNN", 444: "S", 445: "S"})  # print settings

LETTERS.update({
    11: "XYXY", 105: "XYXY", 138: "XYXY", 157: "XYXYN", 124: "LL", 123: "NLL",
    121: "NXY", 132: "LL", 35: "NXY", 201: "NXYNN", 202: "NNNNN", 192: "NN", 205: "NT", 233: "NT",
    37: "LLLLL", 219: "NLL", 221: "NLL", 222: "L", 223: "L", 278: "NLL", 279: "L", 57: "XYXY",
    58: "XYXY", 82: "X", 84: "Y", 44: "X", 47: "Y", 284: "XY", 139: "NS", 96: "NNSS", 196: "NN",
    143: "LLN", 140: "LLLLN", 142: "NN", 141: "NNNNS",
    52: "S", 125: "SSSNNN", 249: "SN", 264: "CXY:", 280: "NN", 281: "S",
})
LETTERS.update({170: "SNSS", 361: "S", 362: "S", 95: "SNN"})  # inks
LETTERS.update({176: "SSNLCLNS:", 45: "SSNLCL:", 437: "SSNL", 438: "SSNL", 439: "SSNL"})  # private data
LETTERS.update({134: "N", 248: "N", 191: "N", 213: "SSN", 218: "B", 440: "L", 441: "N",
                217: "XY", 122: "NNXN"})  # layout view
LETTERS.update({21: "NNSN", 74: "NNSN", 238: "N", 24: "N", 76: "N"})  # find and change
NAMES.update({238: "findwindow", 24: "changewindow", 76: "spellingwindow"})
LETTERS.update({40: "S", 252: "N", 230: "B", 137: "L"})  # program settings
LETTERS.update({237: "NNNNN"})  # spelling: scope, wrap, suggestions, repeated words, ignore
LETTERS.update({339: "NSNNNDNSNDD"})  # the fill-and-line dialog: the eleven values of fillandline?
LETTERS.update({396: "L"})  # a master record's name by its id

# Command ids the handlers test, by row.
FIXED_IDS = {
    143: 11, 140: 12, 142: 13, 141: 14, 291: 51, 161: 1630,      # document setup items
    289: 52, 292: 53,                                            # print scaling variants
    92: 208, 93: 209, 250: 250,                                  # index entries
    208: 412, 209: 186,                                          # rules above and below
    104: 415, 282: 351, 300: 451,                                # word, letter, CJK spacing
    286: 453, 287: 454, 288: 455,                                # CJK type and paragraph options
    29: 602, 89: 603, 114: 1346, 126: 1490, 243: 1527,           # palettes
    11: 800, 105: 801, 138: 802, 157: 803,                       # line, box, ellipse, polygon
    219: 902, 221: 903, 222: 1730, 223: 1731, 278: 1801, 279: 1802,
    201: 906, 202: 907, 192: 928, 205: 929, 233: 934,            # resize, scale, transforms
    45: 1207, 175: 1625, 176: 1626,                              # private data
    437: 3530, 438: 3531, 439: 3532,
    82: 1003, 44: 1005,                                          # vertical guides
    128: 222,                                                    # new: the sample Addition's
    305: 2002, 317: 2204, 319: 2206, 349: 2600, 354: 2702, 386: 3110, 389: 3117, 391: 3200,  # states
    394: 3204, 400: 3301, 461: 3705, 464: 3801, 470: 3804, 471: 3805, 482: 3812, 503: 3905, 521: 4501,
    357: 2800, 358: 2812,                                        # graphics' second rectangle
    523: 2250, 517: 2700, 440: 3534, 441: 3533,                  # column words, vertical guides, pages
    21: 1280, 74: 1177,                                          # find and change type options
    238: 1278, 24: 1175, 76: 1733,                               # find, change, spelling windows
}
# Ids the handlers test whose rows are not settled yet: no other row takes them.
RESERVED = {425, 1003, 1005, 1215, 1100, 1695, 1173, 1175, 1176,
            1177, 1276, 1278, 1279, 1280, 1733, 7000}
# Ids that rows held before their own ids were fixed: kept free so that no other row's id moves.
RESERVED |= {185, 197, 355, 356, 357, 366}
RESERVED |= {119, 169, 122, 171, 311}

# Rows below 302 are commands but row 1; beyond, queries but these.
QUERY_ROWS_BELOW = {1}
COMMAND_ROWS_ABOVE = {339, 456, 484}

KEYWORDS = [
    ("off", 1, 0), ("on", 2, 1), ("no", 3, 0), ("yes", 4, 1), ("false", 5, 0), ("true", 6, 1),
    ("bottom", 5108, 0), ("column", 5207, 0), ("guide", 5601, 0), ("selection", 6100, 0),
    ("leftpage", 6103, 0), ("right", 6706, 0), ("rightpage", 6708, 0),
    ("normal", 101, 0), ("auto", 102, -1), ("up", 103, 0), ("down", 104, 1),
    ("notrack", 105, 0), ("veryloose", 106, 1), ("loose", 107, 2), ("normaltrack", 108, 3),
    ("tight", 109, 4), ("verytight", 110, 5), ("bold", 111, 1), ("italic", 112, 2),
    ("underline", 113, 3), ("shadow", 114, 4), ("outline", 115, 5), ("strikethru", 116, 6),
    ("reverse", 117, 7), ("superscript", 118, 1), ("subscript", 119, 2), ("allcaps", 120, 1),
    ("smallcaps", 121, 2),
]


def kind_of(row):
    if row < 302:
        return 2 if row in QUERY_ROWS_BELOW else 1
    return 1 if row in COMMAND_ROWS_ABOVE else 2


def name_of(row, handler):
    if row in NAMES:
        return NAMES[row]
    if handler == "-":
        return "row%03d" % row
    name = handler
    for prefix in ("Cmd", "Query"):
        if name.startswith(prefix) and len(name) > len(prefix):
            name = name[len(prefix):]
    for suffix in ("Command", "Query"):
        if name.endswith(suffix) and len(name) > len(suffix):
            name = name[: -len(suffix)]
    return name.lower()


def build_rows():
    assert len(HANDLERS) == ROWS, len(HANDLERS)
    used = set(FIXED_IDS.values()) | RESERVED
    free = (i for i in range(100, 2000) if i not in used)
    rows = []
    taken = set()
    for row, handler in enumerate(HANDLERS):
        kind = kind_of(row)
        name = name_of(row, handler)
        base, n = name, 2
        while (name, kind) in taken:
            name = "%s%d" % (base, n)
            n += 1
        taken.add((name, kind))
        if row in FIXED_IDS:
            ident = FIXED_IDS[row]
        elif kind == 1:
            ident = next(free)
        else:
            ident = 4600 + row
        assert len(name) <= 46
        rows.append((row, ident, name, kind, LETTERS.get(row, "")))
    ids = [r[1] for r in rows]
    assert len(ids) == len(set(ids)), "two rows share an id"
    return rows


def render():
    out = []
    out.append("# The command table, its parameter letters and the script words: written by")
    out.append("# devtools/cmdtable/make_cmdtable.py, do not edit.")
    out.append("codepage 949")
    out.append("")
    out.append("# 538 entries of 62 bytes: links, id, name[47], kind, spare[4], handler word.")
    out.append("data 301 400 {")
    for row, ident, name, kind, _ in build_rows():
        pad = 47 - len(name)
        out.append('    i16 -1 -1 %d text "%s" hex "%s" u8 %d hex "00 00 00 00" u32 0   # %d'
                   % (ident, name, " ".join(["00"] * pad), kind, row))
    out.append("}")
    out.append("")
    out.append("# The parameter letters of each row, in row order.")
    out.append("data 301 402 {")
    for row, _, _, _, letters in build_rows():
        out.append('    textz "%s"   # %d' % (letters, row))
    out.append("}")
    out.append("")
    out.append("# Script words: word[24], keyword id, value.")
    out.append("data 301 401 {")
    for word, ident, value in KEYWORDS:
        out.append('    text "%s" hex "%s" i16 %d i32 %d'
                   % (word, " ".join(["00"] * (24 - len(word))), ident, value))
    out.append("}")
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true")
    parser.add_argument("file", nargs="?", default=os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources", "ko", "commands.lcr"))
    args = parser.parse_args()
    text = render()
    if args.check:
        try:
            with open(args.file, encoding="utf-8") as f:
                current = f.read()
        except OSError as err:
            print(err, file=sys.stderr)
            return 2
        if current != text:
            print("%s is not what make_cmdtable.py writes" % args.file, file=sys.stderr)
            return 1
        return 0
    with open(args.file, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
