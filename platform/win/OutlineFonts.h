// The outline files behind the machine's faces, as a printer job needs them: the PostScript
// name of a face and style, its outline file and that file's format. The screen's faces are
// found by fontconfig's best match; a printer font is only ever the face of that very family
// (or that very PostScript name), never a stand-in.
//
//   lc::OutlineFont font;
//   if (lc::FindOutlineFont("Nimbus Sans", true, false, &font) && font.type1)
//       send(font.path, font.postScriptName);   // "NimbusSans-Bold"
#pragma once

#include <string>
#include <string_view>

namespace lc {

struct OutlineFont {
    std::string postScriptName;
    std::string path;
    std::string format;   // fontconfig's: "Type 1", "TrueType", "CFF", ...
    bool type1 = false;   // a Type 1 font program (PFB or PFA) that can go into a job as it is
    bool bold = false;    // the style the file has
    bool italic = false;
};

// The face `family` (case and blanks aside) in the style nearest to bold / italic: the exact
// style first, then one of the two asked for, then the plain face. Of files of one style a
// Type 1 file is taken first. False when the machine has no face of that family.
bool FindOutlineFont(std::string_view family, bool bold, bool italic, OutlineFont* out);
// The face whose PostScript name is `postScriptName` (a Type 1 file first); false for none.
bool FindOutlineFontByPostScriptName(std::string_view postScriptName, OutlineFont* out);

}  // namespace lc
