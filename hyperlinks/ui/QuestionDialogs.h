// The hyperlinks' two small modal dialogs: the question (113) over an item the user is about
// to change or delete, and the notice (114) shown before a document is downloaded, whose check
// box switches the notice off for good.
#pragma once

#include <string>

// Dialog 113 with `question` in its message line: true when the user answered OK.
[[nodiscard]] bool AskHyperlinksQuestion(const std::string& question);

// Dialog 114 over *skipNotice (the online preferences' switch, toggled by its check box).
void RunDownloadNotice(bool* skipNotice);
// The notice's text: string 13048 and then 13049-13053, each at most 255 characters, all at
// most 1,023.
[[nodiscard]] std::string DownloadNoticeText();

// Installs the two dialogs' procedures with the dialog framework.
void InstallQuestionDialogs();
