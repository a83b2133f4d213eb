#pragma once
// Colours, fonts, pens, brushes, bitmaps and the one canvas that draws on
// window images, bitmaps and printer pages.
//
// Colours are stored as 32-bit colour values: red in the low byte, then
// green, then blue (0x00BBGGRR). Negative values are system colours
// (clBtnFace ...), resolved to fixed values by ColorToRGB.
//
// A canvas can record what is drawn on it (SetRecording): each call is kept
// with its place, text, font and colours so that tests can read back what a
// paint routine did without comparing pixels.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/classes.h"

namespace calvenor::platform {

using TColor = int32_t;

constexpr TColor RGB(int r, int g, int b) { return TColor((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16)); }
constexpr int GetRValue(TColor c) { return c & 0xFF; }
constexpr int GetGValue(TColor c) { return (c >> 8) & 0xFF; }
constexpr int GetBValue(TColor c) { return (c >> 16) & 0xFF; }

constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080,
                 clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080,
                 clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                 clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clWhite = 0xFFFFFF,
                 clLtGray = 0xC0C0C0, clDkGray = 0x808080, clMoneyGreen = 0xC0DCC0, clSkyBlue = 0xF0CAA6,
                 clCream = 0xF0FBFF, clMedGray = 0xA4A0A0;
constexpr TColor clNone = 0x1FFFFFFF, clDefault = 0x20000000;

constexpr TColor SystemColor(int index) { return TColor(uint32_t(0x80000000u) | uint32_t(index)); }
constexpr TColor clScrollBar = SystemColor(0), clBackground = SystemColor(1), clActiveCaption = SystemColor(2),
                 clInactiveCaption = SystemColor(3), clMenu = SystemColor(4), clWindow = SystemColor(5),
                 clWindowFrame = SystemColor(6), clMenuText = SystemColor(7), clWindowText = SystemColor(8),
                 clCaptionText = SystemColor(9), clActiveBorder = SystemColor(10),
                 clInactiveBorder = SystemColor(11), clAppWorkSpace = SystemColor(12),
                 clHighlight = SystemColor(13), clHighlightText = SystemColor(14), clBtnFace = SystemColor(15),
                 clBtnShadow = SystemColor(16), clGrayText = SystemColor(17), clBtnText = SystemColor(18),
                 clInactiveCaptionText = SystemColor(19), clBtnHighlight = SystemColor(20),
                 cl3DDkShadow = SystemColor(21), cl3DLight = SystemColor(22), clInfoText = SystemColor(23),
                 clInfoBk = SystemColor(24);

// The plain colour value of a colour (system colours resolved).
TColor ColorToRGB(TColor color);

struct TPoint {
  int X = 0;
  int Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

// Right and bottom are outside the rectangle.
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool Contains(const TPoint& p) const { return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

inline TPoint Point(int x, int y) { return {x, y}; }
inline TRect Rect(int left, int top, int right, int bottom) { return {left, top, right, bottom}; }
inline TRect Bounds(int left, int top, int width, int height) { return {left, top, left + width, top + height}; }

// Font styles as a small set: TFontStyles{fsBold} | fsItalic, s.Contains(fsBold).
enum TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
struct TFontStyles {
  uint8_t bits = 0;
  TFontStyles() = default;
  TFontStyles(std::initializer_list<TFontStyle> styles) {
    for (TFontStyle s : styles) bits |= s;
  }
  bool Contains(TFontStyle s) const { return (bits & s) != 0; }
  TFontStyles& operator<<(TFontStyle s) { bits |= s; return *this; }
  TFontStyles& operator>>(TFontStyle s) { bits &= uint8_t(~s); return *this; }
  friend TFontStyles operator|(TFontStyles a, TFontStyle s) { a.bits |= s; return a; }
  friend bool operator==(const TFontStyles&, const TFontStyles&) = default;
};

enum TFontPitch { fpDefault, fpVariable, fpFixed };

// A font: face name as the program writes it, size in points or height in
// pixels (negative: the character height without leading), colour, style and
// pitch. Size and Height convert through PixelsPerInch (96 on the screen,
// the printer's resolution on the printer's canvas).
class TFont : public TObject {
 public:
  TFont();
  const std::string& Name() const { return name_; }
  void SetName(const std::string& name);
  int Size() const;
  void SetSize(int points);
  int Height() const { return height_; }
  void SetHeight(int pixels);
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles style);
  TFontPitch Pitch() const { return pitch_; }
  void SetPitch(TFontPitch pitch);
  int PixelsPerInch() const { return ppi_; }
  void SetPixelsPerInch(int ppi);
  // Pixels of the character height (always positive).
  int PixelHeight() const { return height_ < 0 ? -height_ : height_; }
  void Assign(const TFont& other);

  std::function<void()> OnChange;  // set by the owner of the font

 private:
  void Changed() {
    if (OnChange) OnChange();
  }
  std::string name_ = "Arial";
  int height_ = -11;
  TColor color_ = clWindowText;
  TFontStyles style_;
  TFontPitch pitch_ = fpDefault;
  int ppi_ = 96;
};

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };
enum TPenMode { pmCopy, pmNot, pmXor, pmNotXor };

class TPen : public TObject {
 public:
  TColor Color() const { return color_; }
  void SetColor(TColor c) { color_ = c; Changed(); }
  int Width() const { return width_; }
  void SetWidth(int w) { width_ = w < 1 ? 1 : w; Changed(); }
  TPenStyle Style() const { return style_; }
  void SetStyle(TPenStyle s) { style_ = s; Changed(); }
  TPenMode Mode() const { return mode_; }
  void SetMode(TPenMode m) { mode_ = m; Changed(); }
  void Assign(const TPen& o) { color_ = o.color_; width_ = o.width_; style_ = o.style_; mode_ = o.mode_; Changed(); }
  std::function<void()> OnChange;

 private:
  void Changed() {
    if (OnChange) OnChange();
  }
  TColor color_ = clBlack;
  int width_ = 1;
  TPenStyle style_ = psSolid;
  TPenMode mode_ = pmCopy;
};

enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

class TBrush : public TObject {
 public:
  TColor Color() const { return color_; }
  void SetColor(TColor c) { color_ = c; if (style_ == bsClear) style_ = bsSolid; Changed(); }
  TBrushStyle Style() const { return style_; }
  void SetStyle(TBrushStyle s) { style_ = s; Changed(); }
  void Assign(const TBrush& o) { color_ = o.color_; style_ = o.style_; Changed(); }
  std::function<void()> OnChange;

 private:
  void Changed() {
    if (OnChange) OnChange();
  }
  TColor color_ = clWhite;
  TBrushStyle style_ = bsSolid;
};

enum TCopyMode { cmSrcCopy, cmMergeCopy, cmSrcAnd, cmSrcPaint, cmSrcInvert, cmWhiteness, cmBlackness };

class TBitmap;

// One drawing call as a recording canvas keeps it.
enum class TDrawOp { TextOut, TextRect, Rectangle, FillRect, FrameRect, Line, Polyline, Polygon, Ellipse,
                     Draw, StretchDraw, CopyRect, FocusRect, Pixel };

struct TDrawRecord {
  TDrawOp Op = TDrawOp::TextOut;
  TRect Bounds;               // the area drawn (for a line: from and to)
  std::string Text;           // TextOut, TextRect
  std::vector<TPoint> Points; // Polyline, Polygon
  std::string FontName;
  int FontSize = 0;
  int FontHeight = 0;
  TFontStyles FontStyle;
  TColor FontColor = clBlack;
  TColor PenColor = clBlack;
  int PenWidth = 1;
  TColor BrushColor = clWhite;
  TBrushStyle BrushStyle = bsSolid;
  std::string Source;         // Draw, StretchDraw: the bitmap's file name, if it was loaded from one
};

class TCanvas : public TObject {
 public:
  TCanvas();
  ~TCanvas() override;

  TFont* Font() { return &font_; }
  TPen* Pen() { return &pen_; }
  TBrush* Brush() { return &brush_; }
  TCopyMode CopyMode() const { return copyMode_; }
  void SetCopyMode(TCopyMode mode) { copyMode_ = mode; }
  TPoint PenPos() const { return penPos_; }
  void SetPenPos(TPoint p) { penPos_ = p; }

  void MoveTo(int x, int y) { penPos_ = {x, y}; }
  void LineTo(int x, int y);
  void Rectangle(int x1, int y1, int x2, int y2);
  void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
  void FillRect(const TRect& r);
  void FrameRect(const TRect& r);
  void Ellipse(int x1, int y1, int x2, int y2);
  void Polyline(const std::vector<TPoint>& points);
  void Polygon(const std::vector<TPoint>& points);
  // Text with its top-left corner at (x, y); a solid brush fills the text's
  // cell first. The pen position moves to the end of the text.
  void TextOut(int x, int y, const std::string& text);
  // Pieces of one line of text, each where TextOut(x, y, line) would put
  // it: piece k is the characters Starts[k] .. Ends[k] - 1 of the line. The
  // same as a TextOut of each piece at its place (and recorded so), drawn
  // as one text of the line: a printer gets one run of glyphs for the whole
  // line instead of one per piece, and no glyphs for its blanks, which draw
  // nothing. The pen position moves to the end of the last piece.
  struct TTextPiece {
    size_t Start = 0, End = 0;
  };
  void TextOutPieces(int x, int y, std::string_view line, const std::vector<TTextPiece>& pieces);
  // Text at (x, y) clipped to the rectangle, which a solid brush fills first.
  void TextRect(const TRect& r, int x, int y, const std::string& text);
  int TextWidth(const std::string& text);
  int TextHeight(const std::string& text);
  void Draw(int x, int y, const TBitmap& bitmap);
  void StretchDraw(const TRect& r, const TBitmap& bitmap);
  void CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect);
  void DrawFocusRect(const TRect& r);
  TColor Pixels(int x, int y);
  void SetPixels(int x, int y, TColor color);
  // The drawable area (the bitmap's or the page's size).
  TRect ClipRect() const;

  // Recording: while on, every call above is kept (and still drawn unless
  // drawing is switched off). Records() reads them back.
  void SetRecording(bool on, bool draw = true);
  bool Recording() const { return recording_; }
  const std::vector<TDrawRecord>& Records() const { return records_; }
  void ClearRecords() { records_.clear(); }

  struct Impl;
  Impl* impl() const { return impl_.get(); }

 private:
  TDrawRecord Record(TDrawOp op, const TRect& bounds);
  bool Drawing() const { return !recording_ || drawWhileRecording_; }

  TFont font_;
  TPen pen_;
  TBrush brush_;
  TCopyMode copyMode_ = cmSrcCopy;
  TPoint penPos_;
  bool recording_ = false;
  bool drawWhileRecording_ = true;
  std::vector<TDrawRecord> records_;
  std::unique_ptr<Impl> impl_;
};

enum TTransparentMode { tmAuto, tmFixed };

// An image in memory with its own canvas.
class TBitmap : public TObject {
 public:
  TBitmap();
  TBitmap(int width, int height);
  ~TBitmap() override;
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  int Width() const;
  int Height() const;
  void SetWidth(int w) { SetSize(w, Height()); }
  void SetHeight(int h) { SetSize(Width(), h); }
  // New pixels are white; existing ones are kept.
  void SetSize(int w, int h);
  bool Empty() const { return Width() == 0 || Height() == 0; }
  TCanvas* Canvas();

  // BMP and PNG files (false when the file is missing or not a picture).
  [[nodiscard]] bool LoadFromFile(const std::string& path);
  // The format follows the extension (.bmp, .png ...); false on failure.
  [[nodiscard]] bool SaveToFile(const std::string& path) const;
  const std::string& FileName() const { return fileName_; }
  void Assign(const TBitmap& source);

  bool Transparent() const { return transparent_; }
  void SetTransparent(bool t);
  // The colour left out when drawn transparent: fixed, or (tmAuto) the
  // bottom-left pixel.
  TColor TransparentColor() const;
  void SetTransparentColor(TColor c);
  TTransparentMode TransparentMode() const { return transparentMode_; }
  void SetTransparentMode(TTransparentMode m);

  // Told after the picture changed (drawing, loading, resizing).
  std::function<void()> OnChange;

  // Kept for the program's calls; memory is managed by the bitmap itself.
  void Dormant() {}
  void FreeImage() {}
  void ReleaseHandle() {}

  struct Impl;
  Impl* impl() const { return impl_.get(); }

 private:
  std::unique_ptr<Impl> impl_;
  std::unique_ptr<TCanvas> canvas_;
  std::string fileName_;
  bool transparent_ = false;
  TColor transparentColor_ = clDefault;
  TTransparentMode transparentMode_ = tmAuto;
};

}  // namespace calvenor::platform
