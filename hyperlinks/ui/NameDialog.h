// The name dialog (112) of the hyperlinks palette: a new or edited item's name, or a URL
// destination's URL; OK stays greyed until the text can stand for the item.
#pragma once

#include <string>

struct NameDialogData {
    std::string title;
    std::string label;
    std::string text;      // in: the initial text; out: the text typed
    bool urlMode = false;  // the text must be an acceptable URL
};

// True on OK with data->text the text typed.
[[nodiscard]] bool RunNameDialog(NameDialogData* data);
// Installs the dialog's procedure with the dialog framework.
void InstallNameDialog();

// Whether the typed text may be taken: not empty, and in URL mode an acceptable URL.
[[nodiscard]] bool NameDialogAccepts(const std::string& text, bool urlMode);
