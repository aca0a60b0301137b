#include "platform/win32/font_face.h"

#include <algorithm>
#include <vector>

namespace marulex::win32 {

namespace {

int CALLBACK FoundFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;  // one is enough
}

// Whether the system has a family under `face`. A family is listed under each of its names, so a
// face that reports itself selected by its name in another language still counts as present.
bool HasFamily(HDC dc, const std::wstring& face) {
  if (face.size() >= LF_FACESIZE) return false;
  LOGFONTW wanted = {};
  wanted.lfCharSet = DEFAULT_CHARSET;
  face.copy(wanted.lfFaceName, face.size());
  bool found = false;
  EnumFontFamiliesExW(dc, &wanted, FoundFamily, reinterpret_cast<LPARAM>(&found), 0);
  return found;
}

}  // namespace

bool ShowsInFace(HFONT font, const std::wstring& face, const std::wstring& text) {
  HDC dc = GetDC(nullptr);
  if (dc == nullptr) return false;
  const HGDIOBJ old_font = SelectObject(dc, font);
  wchar_t selected[LF_FACESIZE] = {};
  // Face names are compared without regard to case, as the system matches them.
  bool shows = (GetTextFaceW(dc, LF_FACESIZE, selected) > 0 &&
                CompareStringOrdinal(selected, -1, face.c_str(), -1, TRUE) == CSTR_EQUAL) ||
               HasFamily(dc, face);
  if (shows && !text.empty()) {
    std::vector<WORD> glyphs(text.size());
    shows = GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), glyphs.data(),
                             GGI_MARK_NONEXISTING_GLYPHS) != GDI_ERROR &&
            std::find(glyphs.begin(), glyphs.end(), WORD{0xFFFF}) == glyphs.end();
  }
  SelectObject(dc, old_font);
  ReleaseDC(nullptr, dc);
  return shows;
}

}  // namespace marulex::win32
