// The hyperlinks and online access of the program: the hand tool's link following, the web
// browser the settings name, and File > Send mail.
//
//   InstallHyperlinkWiring();   // at start-up, after the tools' hooks are installed
#pragma once

void InstallHyperlinkWiring();
