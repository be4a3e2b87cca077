// Embedded and linked objects in the program: Edit > Insert Object (our dialog 781: a file to
// embed, or to link with its box checked), the selection's link kind that the Edit menu's verb
// item asks, and the verb run on the selected object.
#pragma once

#include <cstdint>
#include <string>

// Puts the selected object's link record and its verb item into the command state's table.
void InstallOleCommands();

// Edit > Insert Object: dialog 781, then the object made from the file (embedded, or linked
// with the box checked), selected alone; a failure shows its alert.
void InsertObjectCommand();
// The link kind of the selected OLE object (0x1000 or 0x2000), 0 when none is selected.
[[nodiscard]] std::uint16_t SelectionLinkKind();
// Verb `verb` run on the selected OLE object; a failure shows its alert.
void DoOleVerb(std::int16_t verb);

// What the dialog leaves: the path typed or browsed to, and the link box.
struct InsertObjectChoice {
    std::string path;
    bool link = false;
};
// Runs dialog 781 with `choice` as its start (the last use's choice); true after OK with a
// path.
[[nodiscard]] bool RunInsertObjectDialog(InsertObjectChoice* choice);
