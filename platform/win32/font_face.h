// What the system really made of a font request. Where it has no face of the name asked for, it
// hands back a stand-in of its own choosing, which may lack the glyphs of the text to be shown.
#pragma once

#include <windows.h>

#include <string>

namespace marulex::win32 {

// True when the system has the face named `face` (the face it reports selected for `font`, or a
// family it lists under that name) and `font` has a glyph for every character of `text`.
bool ShowsInFace(HFONT font, const std::wstring& face, const std::wstring& text);

}  // namespace marulex::win32
