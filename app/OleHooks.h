// Embedded and linked objects in the program: Edit > Insert Object (our dialog 781: a file to
// embed, or to link with its box checked), the selection's link kind that the Edit menu's verb
// item asks, and the verb run on the selected object.
#pragma once

#include <string>

// Puts Insert Object, the selection's link kind and the verb into the program's hook tables.
void InstallOleCommands();

// What the dialog leaves: the path typed or browsed to, and the link box.
struct InsertObjectChoice {
    std::string path;
    bool link = false;
};
// Runs dialog 781 with `choice` as its start (the last use's choice); true after OK with a
// path.
[[nodiscard]] bool RunInsertObjectDialog(InsertObjectChoice* choice);
