#include "platform/win32/font_face.h"

#include <algorithm>
#include <vector>

namespace marulex::win32 {

bool ShowsInFace(HFONT font, const std::wstring& face, const std::wstring& text) {
  HDC dc = GetDC(nullptr);
  if (dc == nullptr) return false;
  const HGDIOBJ old_font = SelectObject(dc, font);
  wchar_t selected[LF_FACESIZE] = {};
  // Face names are compared without regard to case, as the system matches them.
  bool shows = GetTextFaceW(dc, LF_FACESIZE, selected) > 0 &&
               CompareStringOrdinal(selected, -1, face.c_str(), -1, TRUE) == CSTR_EQUAL;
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
