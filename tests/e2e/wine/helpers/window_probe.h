// What wintool and the hook in window_probe.dll share: the question the hook answers and how a
// font is described.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The registered message that asks a window, through the hook, which font it draws with.
inline constexpr wchar_t kFontQuestion[] = L"MarulexTestFontQuestion";
// The hook procedure window_probe.dll exports.
inline constexpr char kProbeHookName[] = "ProbeHook";
inline constexpr wchar_t kProbeLibrary[] = L"window_probe.dll";

// "<face>\t<character set>\t<height>\t<missing>": the face the system selected for the font (not
// the face asked for), its character set and requested height, and the characters of `text` that
// it has no glyph for (empty when it has them all).
inline std::wstring DescribeFont(HFONT font, const std::wstring& text) {
  LOGFONTW asked{};
  GetObjectW(font, sizeof asked, &asked);
  HDC dc = GetDC(nullptr);
  const HGDIOBJ old_font = SelectObject(dc, font);
  wchar_t face[LF_FACESIZE] = {};
  GetTextFaceW(dc, LF_FACESIZE, face);
  const int charset = GetTextCharset(dc);
  std::vector<WORD> glyphs(text.size());
  std::wstring missing;
  if (GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), glyphs.data(),
                       GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR) {
    missing = text;
  } else {
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (glyphs[i] == 0xFFFF) missing += text[i];
    }
  }
  SelectObject(dc, old_font);
  ReleaseDC(nullptr, dc);
  return std::wstring(face) + L"\t" + std::to_wstring(charset) + L"\t" +
         std::to_wstring(asked.lfHeight) + L"\t" + missing;
}
