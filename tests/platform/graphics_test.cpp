#include "platform/graphics.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/fonts.h"
#include "platform/internal/qtbridge.h"

#include <QPainter>
#include <QRawFont>
#include <cmath>
#include <filesystem>
#include "tests/support/tempdir.h"

namespace calvenor::platform {
namespace {

TEST(Colors, StoredOrderAndSystemColours) {
  EXPECT_EQ(RGB(255, 0, 0), clRed);
  EXPECT_EQ(GetBValue(clBlue), 255);
  EXPECT_EQ(ColorToRGB(clBtnFace), RGB(240, 240, 240));
  EXPECT_EQ(ColorToRGB(clWindow), clWhite);
  EXPECT_EQ(ColorToRGB(clHighlightText), clWhite);
  EXPECT_LT(clBtnFace, 0);

  // What is drawn in a colour reads back as that colour.
  TBitmap bmp(4, 4);
  for (TColor c : {clRed, clBlue, RGB(1, 2, 3), clBtnFace}) {
    bmp.Canvas()->Brush()->SetColor(c);
    bmp.Canvas()->FillRect(Rect(0, 0, 4, 4));
    EXPECT_EQ(bmp.Canvas()->Pixels(2, 2), ColorToRGB(c));
  }
}

TEST(Fonts, NamesMapToInstalledFacesAndGlyphs) {
  struct Row {
    const char* name;
    bool fixed;
    const char* family;
    GlyphSet glyphs;
  } rows[] = {
      {"arial", false, "Liberation Sans", GlyphSet::Windows1252},
      {"Courier New", false, "Liberation Mono", GlyphSet::Windows1252},
      {"Lucida Console", false, "DejaVu Sans Mono", GlyphSet::Windows1252},
      {"symbol", false, "DejaVu Sans", GlyphSet::Symbol},
      {"Terminal", false, "DejaVu Sans Mono", GlyphSet::Oem437},
      {"No Such Face", false, "Liberation Sans", GlyphSet::Windows1252},
      {"No Such Face", true, "Liberation Mono", GlyphSet::Windows1252},
      // A fixed pitch asked for wins over a proportional face's name; the
      // symbol and terminal faces keep their glyphs.
      {"arial", true, "Liberation Mono", GlyphSet::Windows1252},
      {"Times New Roman", true, "Liberation Mono", GlyphSet::Windows1252},
      {"Lucida Console", true, "DejaVu Sans Mono", GlyphSet::Windows1252},
      {"symbol", true, "DejaVu Sans", GlyphSet::Symbol},
      {"Terminal", true, "DejaVu Sans Mono", GlyphSet::Oem437},
      {"Times New Roman", false, "Liberation Serif", GlyphSet::Windows1252},
  };
  for (const Row& r : rows) {
    const FontFace face = MapFontName(r.name, r.fixed);
    EXPECT_EQ(face.family, r.family) << r.name;
    EXPECT_EQ(face.glyphs, r.glyphs) << r.name;
  }
  EXPECT_EQ(GlyphsToUtf8("\xD6\xAF", GlyphSet::Symbol), "\u221A\u2193");      // check mark, down arrow
  EXPECT_EQ(GlyphsToUtf8("\x1A\x1B\x18\x19", GlyphSet::Oem437), "\u2192\u2190\u2191\u2193");
  EXPECT_EQ(GlyphsToUtf8("caf\xE9 \x80", GlyphSet::Windows1252), "caf\u00E9 \u20AC");
}

TEST(Canvas, TextWidthsAreWholePixelSumsOfTheMetricCompatibleFace) {
  TCanvas c;
  c.Font()->SetName("Arial");
  c.Font()->SetSize(8);  // 11 pixels at 96 per inch
  EXPECT_EQ(c.Font()->Height(), -11);
  EXPECT_EQ(c.TextWidth("Hello"), 24);
  EXPECT_EQ(c.TextWidth("Hello") + c.TextWidth(" world"), c.TextWidth("Hello world"));
  EXPECT_EQ(c.TextWidth(""), 0);
  c.Font()->SetName("Courier New");
  EXPECT_EQ(c.TextWidth("iiii"), c.TextWidth("WWWW"));  // fixed pitch
  const int plain = c.TextWidth("abc");
  c.Font()->SetStyle({fsBold});
  EXPECT_GE(c.TextWidth("abc"), plain);
  EXPECT_GT(c.TextHeight("A"), 10);
}

// A byte's width is its glyph's advance where the face has a printable glyph
// for it, whichever bytes were measured before it and in whatever order; a
// text's width is the sum of its bytes' widths.
TEST(Canvas, EachBytesWidthIsItsGlyphsAdvanceInAnyOrderOfMeasuring) {
  struct Row {
    const char* name;
    int points;
    TFontStyles style;
  } rows[] = {{"Arial", 8, {}}, {"Courier New", 10, {fsBold}}, {"Times New Roman", 12, {fsItalic}},
              {"Wingdings", 9, {}}, {"MS Sans Serif", 7, {fsBold, fsItalic}}};
  char bytes[256];
  for (int b = 0; b < 256; ++b) bytes[b] = char(b);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TCanvas c;
    c.Font()->SetName(row.name);
    c.Font()->SetSize(row.points);
    c.Font()->SetStyle(row.style);
    QFont qf = internal::ToQFont(*c.Font());
    qf.setStyleStrategy(QFont::NoAntialias);
    const QRawFont raw = QRawFont::fromFont(qf);
    const QString all = internal::DecodeForFace(std::string_view(bytes, 256),
                                                MapFontName(c.Font()->Name(), c.Font()->Pitch() == fpFixed).glyphs);
    ASSERT_EQ(all.size(), 256);
    const QList<quint32> glyphs = raw.glyphIndexesForString(all);
    ASSERT_EQ(glyphs.size(), 256);
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs);
    // A few words first, then every byte alone in a scattered order.
    const int words = c.TextWidth("Meeting 10:30");
    int sum = 0;
    for (int k = 0; k < 256; ++k) {
      const auto b = static_cast<unsigned char>((k * 97 + 13) % 256);
      const int w = c.TextWidth(std::string(1, char(b)));
      if (glyphs[b] != 0 && all[b].isPrint()) {
        EXPECT_EQ(w, int(std::lround(advances[b].x()))) << int(b);
      }
      sum += w;
    }
    EXPECT_EQ(c.TextWidth(std::string(bytes + 1, 255)) + c.TextWidth(std::string(1, '\0')), sum);
    EXPECT_EQ(c.TextWidth("Meeting 10:30"), words);
  }
}

// On a bitmap, with a box behind the text, a line's pieces are drawn as a
// TextOut of each piece at its place in the line.
TEST(Canvas, LinePiecesOnABitmapAreEachPieceAlone) {
  const std::string line = "Fees      120.00  a b";
  const std::vector<TCanvas::TTextPiece> pieces = {{0, 4}, {10, 16}, {18, 21}};
  auto draw = [&](TBitmap& bmp, bool together) {
    TCanvas* c = bmp.Canvas();
    c->Brush()->SetColor(clWhite);
    c->FillRect({0, 0, 400, 40});
    c->Font()->SetName("Courier New");
    c->Font()->SetSize(10);
    c->Brush()->SetColor(clYellow);
    if (together) {
      c->TextOutPieces(3, 5, line, pieces);
    } else {
      for (const auto& p : pieces) c->TextOut(3 + c->TextWidth(line.substr(0, p.Start)), 5, line.substr(p.Start, p.End - p.Start));
    }
    return c->PenPos();
  };
  TBitmap alone(400, 40), together(400, 40);
  const TPoint penAlone = draw(alone, false);
  const TPoint penTogether = draw(together, true);
  EXPECT_EQ(penAlone.X, penTogether.X);
  int inked = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 400; ++x) {
      ASSERT_EQ(alone.Canvas()->Pixels(x, y), together.Canvas()->Pixels(x, y)) << x << "," << y;
      if (alone.Canvas()->Pixels(x, y) != clWhite) ++inked;
    }
  EXPECT_GT(inked, 100);
}

TEST(Canvas, RecordsWhatIsDrawnWithFontAndColours) {
  TBitmap bmp(200, 100);
  TCanvas* c = bmp.Canvas();
  c->SetRecording(true);
  c->Font()->SetName("Courier New");
  c->Font()->SetSize(10);
  c->Font()->SetColor(clNavy);
  c->Font()->SetStyle({fsBold, fsStrikeOut});
  c->Brush()->SetStyle(bsClear);
  c->TextOut(5, 6, "Meeting");
  c->Pen()->SetColor(clRed);
  c->Pen()->SetWidth(2);
  c->Brush()->SetColor(clYellow);
  c->Rectangle(10, 20, 50, 60);
  c->MoveTo(1, 2);
  c->LineTo(30, 2);
  c->Polyline({{0, 0}, {10, 10}, {20, 0}});

  const auto& r = c->Records();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].Op, TDrawOp::TextOut);
  EXPECT_EQ(r[0].Text, "Meeting");
  EXPECT_EQ(r[0].Bounds.Left, 5);
  EXPECT_EQ(r[0].Bounds.Top, 6);
  EXPECT_EQ(r[0].Bounds.Width(), c->TextWidth("Meeting"));
  EXPECT_EQ(r[0].FontName, "Courier New");
  EXPECT_EQ(r[0].FontSize, 10);
  EXPECT_EQ(r[0].FontColor, clNavy);
  EXPECT_TRUE(r[0].FontStyle.Contains(fsStrikeOut));
  EXPECT_EQ(r[0].BrushStyle, bsClear);
  EXPECT_EQ(r[1].Op, TDrawOp::Rectangle);
  EXPECT_EQ(r[1].Bounds, Rect(10, 20, 50, 60));
  EXPECT_EQ(r[1].PenColor, clRed);
  EXPECT_EQ(r[1].PenWidth, 2);
  EXPECT_EQ(r[1].BrushColor, clYellow);
  EXPECT_EQ(r[1].BrushStyle, bsSolid);  // setting a colour makes a clear brush solid
  EXPECT_EQ(r[2].Op, TDrawOp::Line);
  EXPECT_EQ(r[2].Bounds, Rect(1, 2, 30, 2));
  EXPECT_EQ(r[3].Points.size(), 3u);
  EXPECT_EQ(c->PenPos(), Point(30, 2));

  // Drawing went on while recording: the rectangle's outline and fill.
  EXPECT_EQ(c->Pixels(10, 40), clRed);
  EXPECT_EQ(c->Pixels(30, 40), clYellow);
}

TEST(Canvas, TextOutFillsItsCellWithASolidBrush) {
  TBitmap bmp(100, 30);
  TCanvas* c = bmp.Canvas();
  c->Brush()->SetColor(clAqua);
  c->TextOut(0, 0, "   ");
  EXPECT_EQ(c->Pixels(1, 1), clAqua);
  EXPECT_EQ(c->Pixels(c->TextWidth("   ") + 2, 1), clWhite);
}

TEST(Canvas, DrawFocusRectInvertsSoASecondCallRemovesIt) {
  TBitmap bmp(20, 20);
  TCanvas* c = bmp.Canvas();
  c->DrawFocusRect(Rect(2, 2, 12, 12));
  EXPECT_EQ(c->Pixels(2, 2), clBlack);
  c->DrawFocusRect(Rect(2, 2, 12, 12));
  EXPECT_EQ(c->Pixels(2, 2), clWhite);
}

TEST(Bitmap, TransparentDrawLeavesTheKeyColourOutAndFilesRoundTrip) {
  TBitmap glyph(3, 3);
  glyph.Canvas()->SetPixels(1, 1, clRed);
  glyph.SetTransparent(true);
  EXPECT_EQ(glyph.TransparentColor(), clWhite);  // the bottom-left pixel

  TBitmap target(10, 10);
  target.Canvas()->Brush()->SetColor(clBlue);
  target.Canvas()->FillRect(Rect(0, 0, 10, 10));
  target.Canvas()->Draw(2, 2, glyph);
  EXPECT_EQ(target.Canvas()->Pixels(3, 3), clRed);
  EXPECT_EQ(target.Canvas()->Pixels(2, 2), clBlue);
  target.Canvas()->StretchDraw(Rect(0, 0, 9, 9), glyph);
  EXPECT_EQ(target.Canvas()->Pixels(4, 4), clRed);

  test::TempDir dir;
  const std::string file = (dir / "GLYPH.BMP").string();
  ASSERT_TRUE(glyph.SaveToFile(file));
  TBitmap loaded;
  ASSERT_TRUE(loaded.LoadFromFile(file));
  EXPECT_EQ(loaded.Width(), 3);
  EXPECT_EQ(loaded.Canvas()->Pixels(1, 1), clRed);
  EXPECT_FALSE(loaded.LoadFromFile((dir / "MISSING.BMP").string()));

  // Paths are program text (Windows-1252), as everywhere above the layer:
  // a folder "Büro" is "B\xFCro" here and UTF-8 on disk.
  std::filesystem::create_directory(dir / "B\u00fcro");
  const std::string accented = dir.str() + "/B\xFCro/GLYPH.BMP";
  ASSERT_TRUE(glyph.SaveToFile(accented));
  EXPECT_TRUE(std::filesystem::exists(dir / "B\u00fcro" / "GLYPH.BMP"));
  TBitmap again;
  ASSERT_TRUE(again.LoadFromFile(accented));
  EXPECT_EQ(again.Canvas()->Pixels(1, 1), clRed);
}

// A window-sized picture (a megabyte and more, its pixels in memory of its
// own) is white when made, keeps what was drawn when it grows or shrinks,
// and draws exactly as a smaller one does.
TEST(Bitmap, AWindowSizedPictureDrawsAsASmallOneAndKeepsItsPixelsWhenResized) {
  auto draw = [](TCanvas& c) {
    c.Pen()->SetColor(clRed);
    c.MoveTo(3, 5);
    c.LineTo(300, 350);
    c.Brush()->SetColor(clNavy);
    c.Rectangle(40, 20, 90, 60);
    c.Font()->SetName("arial");
    c.Font()->SetSize(9);
    c.Font()->SetColor(clGreen);
    c.Brush()->SetStyle(bsClear);
    c.TextOut(100, 200, "Dentist 930A");
  };
  TBitmap small(640, 400);  // just under a megabyte
  TBitmap large(632, 431);  // the main window's picture
  TBitmap wide(1200, 900);
  for (TBitmap* b : {&small, &large, &wide}) {
    ASSERT_EQ(b->Canvas()->Pixels(0, 0), clWhite);
    ASSERT_EQ(b->Canvas()->Pixels(b->Width() - 1, b->Height() - 1), clWhite);
    draw(*b->Canvas());
  }
  for (int y = 0; y < 400; y += 1)
    for (int x = 0; x < 632; x += 1) {
      ASSERT_EQ(large.Canvas()->Pixels(x, y), small.Canvas()->Pixels(x, y)) << x << "," << y;
      ASSERT_EQ(wide.Canvas()->Pixels(x, y), small.Canvas()->Pixels(x, y)) << x << "," << y;
    }
  // Grown: the drawing stays, the new pixels are white; shrunk: the part
  // that is left stays.
  small.SetSize(700, 500);
  EXPECT_EQ(small.Canvas()->Pixels(699, 499), clWhite);
  EXPECT_EQ(small.Canvas()->Pixels(50, 30), large.Canvas()->Pixels(50, 30));
  wide.SetSize(632, 431);
  for (int y = 0; y < 431; y += 7)
    for (int x = 0; x < 632; x += 3) ASSERT_EQ(wide.Canvas()->Pixels(x, y), large.Canvas()->Pixels(x, y));
  large.SetSize(20, 10);
  EXPECT_EQ(large.Canvas()->Pixels(19, 9), wide.Canvas()->Pixels(19, 9));
}

}  // namespace
}  // namespace calvenor::platform

namespace calvenor::platform {
namespace {

// Draws into `bitmap` through a painter, as controls and the printer draw,
// instead of writing into its pixels.
template <class Draw>
void DrawThroughPainter(TBitmap& bitmap, const Draw& draw) {
  QImage& target = internal::BitmapImage(bitmap);
  QPainter p(&target);
  TCanvas through;
  internal::AttachCanvas(through, &p);
  draw(&through);
  internal::DetachCanvas(through);
}

// The pixels of two w x h bitmaps that differ: none gives "", otherwise how
// many and where the first is.
std::string PixelDifferences(TBitmap& a, TBitmap& b, int w, int h) {
  int differing = 0;
  std::string first;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (a.Canvas()->Pixels(x, y) != b.Canvas()->Pixels(x, y) && differing++ == 0)
        first = std::to_string(x) + "," + std::to_string(y);
  return differing == 0 ? std::string() : std::to_string(differing) + " differ, the first at " + first;
}

TEST(Canvas, TextOnABitmapMatchesTextDrawnThroughAPainter) {
  // Bitmaps get their glyphs written directly; other canvases (controls,
  // the printer) draw through a painter. Both must give the same pixels.
  TBitmap direct(300, 60);
  TBitmap painted(300, 60);
  auto draw = [](TCanvas* c) {
    c->Font()->SetName("Arial");
    c->Font()->SetSize(9);
    c->Font()->SetColor(clMaroon);
    c->Brush()->SetColor(clYellow);
    c->TextOut(3, 4, "Board meeting 10:30a \xE9");
    c->Font()->SetName("Symbol");
    c->Brush()->SetStyle(bsClear);
    c->TextOut(200, 4, "\xD6\xAF");
    c->Font()->SetName("Courier New");
    c->Font()->SetStyle({fsBold});
    c->TextOut(3, 30, "Lunch");
  };
  draw(direct.Canvas());
  DrawThroughPainter(painted, draw);
  int differing = 0, inked = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 300; ++x) {
      const TColor a = direct.Canvas()->Pixels(x, y);
      differing += a != painted.Canvas()->Pixels(x, y);
      inked += a == clMaroon;
    }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(inked, 50);
  const std::filesystem::path png = test::TestImagePath("canvas-text.png");
  EXPECT_TRUE(direct.SaveToFile(png.string()));
}

// Small text keeps the shapes of its characters: at the sizes of the hour
// ruler above the day list a "1" keeps its flag or its centred foot and is
// not drawn as an "L" (a stem with a foot to its right and nothing else).
TEST(Canvas, ASmallOneIsNoL) {
  const auto lShaped = [](TBitmap& bmp) {
    int left = 99, right = -1, top = 99, bottom = -1;
    for (int y = 0; y < bmp.Height(); ++y)
      for (int x = 0; x < bmp.Width(); ++x)
        if (bmp.Canvas()->Pixels(x, y) == clBlack) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
    if (right < 0) return false;
    for (int y = top; y <= bottom; ++y)
      for (int x = left; x <= right; ++x) {
        const bool inked = bmp.Canvas()->Pixels(x, y) == clBlack;
        if (inked != (x == left || y == bottom)) return false;
      }
    return right > left;
  };
  TBitmap l(20, 20);
  l.Canvas()->Font()->SetName("arial");
  l.Canvas()->Font()->SetSize(5);
  l.Canvas()->Font()->SetColor(clBlack);
  l.Canvas()->TextOut(2, 2, "L");
  ASSERT_TRUE(lShaped(l));  // the test's own yardstick
  for (const char* face : {"arial", "courier new"}) {
    for (int points : {5, 6, 7, 8}) {
      SCOPED_TRACE(std::string(face) + " " + std::to_string(points));
      TBitmap one(20, 20);
      one.Canvas()->Font()->SetName(face);
      one.Canvas()->Font()->SetSize(points);
      one.Canvas()->Font()->SetColor(clBlack);
      one.Canvas()->TextOut(2, 2, "1");
      EXPECT_FALSE(lShaped(one));
    }
  }
}

TEST(Canvas, LinesOnABitmapMatchLinesDrawnThroughAPainter) {
  // Lines along a row or a column of a bitmap get their pixels written
  // directly; other canvases draw them through a painter. Both must give the
  // same pixels: each direction, no length, ends outside the picture, and
  // shapes and text drawn between them.
  constexpr int kW = 60, kH = 40;
  TBitmap direct(kW, kH);
  TBitmap painted(kW, kH);
  auto draw = [](TCanvas* c) {
    c->Brush()->SetColor(clWhite);
    c->Pen()->SetColor(clWhite);
    c->Rectangle(0, 0, kW, kH);
    struct Line {
      int x1, y1, x2, y2;
      TColor color;
    } lines[] = {
        {5, 5, 5, 20, clRed},     {8, 20, 8, 5, clBlue},      {10, 3, 30, 3, clGreen}, {30, 6, 10, 6, clMaroon},
        {12, 12, 12, 12, clNavy}, {-5, 9, 70, 9, clPurple},   {40, -9, 40, 99, clTeal}, {-9, 2, -1, 2, clRed},
        {70, 1, 80, 1, clRed},    {50, 30, 50, 45, clOlive},  {1, 39, 1, 45, clFuchsia}, {20, 30, 35, 36, clBlack},
    };
    for (const Line& l : lines) {
      c->Pen()->SetColor(l.color);
      c->MoveTo(l.x1, l.y1);
      c->LineTo(l.x2, l.y2);
      // A shape and text between the lines.
      c->Brush()->SetColor(clYellow);
      c->Rectangle(l.x1 + 2, 32, l.x1 + 5, 35);
    }
    c->Font()->SetName("Arial");
    c->Font()->SetSize(7);
    c->Brush()->SetStyle(bsClear);
    c->TextOut(14, 14, "ab");
    c->Pen()->SetColor(clBlue);
    c->MoveTo(20, 10);
    c->LineTo(20, 28);  // over the text
    c->Pen()->SetWidth(2);
    c->MoveTo(25, 10);
    c->LineTo(25, 28);  // wider: through the painter on both
    c->Pen()->SetWidth(1);
    c->Pen()->SetMode(pmXor);
    c->MoveTo(2, 25);
    c->LineTo(45, 25);  // not copied: through the painter on both
    c->Pen()->SetMode(pmCopy);
    c->Pen()->SetStyle(psDot);
    c->MoveTo(2, 27);
    c->LineTo(45, 27);
  };
  draw(direct.Canvas());
  DrawThroughPainter(painted, draw);
  EXPECT_EQ(PixelDifferences(direct, painted, kW, kH), "");
  // The first line: from its first end up to, not including, its last.
  EXPECT_EQ(direct.Canvas()->Pixels(5, 5), clRed);
  EXPECT_EQ(direct.Canvas()->Pixels(5, 19), clRed);
  EXPECT_EQ(direct.Canvas()->Pixels(5, 20), clWhite);
  EXPECT_EQ(direct.Canvas()->Pixels(12, 12), clNavy);  // a line without length: its one pixel
  EXPECT_EQ(direct.Canvas()->PenPos().X, 45);
}

TEST(Canvas, RectanglesOnABitmapMatchRectanglesDrawnThroughAPainter) {
  // Rectangles with a solid copied pen one pixel wide, filled solid or not
  // at all, get their pixels written directly on a bitmap; other canvases
  // draw them through a painter. Both must give the same pixels: every size
  // from none to a few pixels, either corner first, partly or wholly outside
  // the picture, and the rectangles the painter draws on both.
  constexpr int kW = 90, kH = 70;
  TBitmap direct(kW, kH);
  TBitmap painted(kW, kH);
  auto draw = [](TCanvas* c) {
    c->Brush()->SetColor(clWhite);
    c->Pen()->SetColor(clWhite);
    c->Rectangle(0, -1, kW + 1, kH + 1);
    struct Box {
      int x1, y1, x2, y2;
      TBrushStyle brush;
      int penWidth;
      TPenMode mode;
    } boxes[] = {
        {2, 2, 2, 9, bsSolid, 1, pmCopy},     {4, 2, 5, 9, bsSolid, 1, pmCopy},    {7, 2, 9, 9, bsSolid, 1, pmCopy},
        {11, 2, 14, 9, bsSolid, 1, pmCopy},   {16, 2, 20, 3, bsSolid, 1, pmCopy},  {16, 5, 20, 7, bsSolid, 1, pmCopy},
        {22, 2, 30, 10, bsClear, 1, pmCopy},  {40, 9, 32, 2, bsSolid, 1, pmCopy},  {-5, 12, 6, 20, bsSolid, 1, pmCopy},
        {80, 60, 95, 75, bsSolid, 1, pmCopy}, {-9, -9, -2, -2, bsSolid, 1, pmCopy}, {10, 12, 30, 30, bsSolid, 2, pmCopy},
        {33, 12, 50, 30, bsCross, 1, pmCopy}, {52, 12, 70, 30, bsSolid, 1, pmXor}, {0, 33, kW, kH, bsClear, 1, pmCopy},
        {5, 36, 25, 50, bsSolid, 1, pmCopy},  {8, 40, 60, 45, bsClear, 1, pmCopy},   {0, 0, 6, 6, bsSolid, 1, pmCopy},
        {kW - 7, kH - 9, kW, kH, bsSolid, 1, pmCopy}, {0, 52, kW, 60, bsSolid, 1, pmCopy}, {61, 50, 63, 69, bsSolid, 1, pmCopy},
        {66, 50, 67, 52, bsSolid, 1, pmCopy}, {70, 50, 73, 51, bsSolid, 1, pmCopy}, {75, 50, 75, 50, bsSolid, 1, pmCopy},
    };
    TColor colors[] = {clRed, clBlue, clGreen, clMaroon, clNavy, clPurple, clTeal, clOlive, clBlack};
    int i = 0;
    for (const Box& b : boxes) {
      c->Pen()->SetColor(colors[i % 9]);
      c->Brush()->SetColor(colors[(i + 4) % 9]);
      c->Brush()->SetStyle(b.brush);
      c->Pen()->SetWidth(b.penWidth);
      c->Pen()->SetMode(b.mode);
      c->Rectangle(b.x1, b.y1, b.x2, b.y2);
      // Text and a line between them.
      if (i % 4 == 0) {
        c->Font()->SetName("Arial");
        c->Font()->SetSize(7);
        c->Brush()->SetStyle(bsClear);
        c->TextOut(b.x1 + 1, b.y1 + 1, "x");
        c->MoveTo(b.x1, b.y2);
        c->LineTo(b.x2, b.y2);
      }
      ++i;
    }
    c->Pen()->SetWidth(1);
    c->Pen()->SetMode(pmCopy);
  };
  draw(direct.Canvas());
  DrawThroughPainter(painted, draw);
  EXPECT_EQ(PixelDifferences(direct, painted, kW, kH), "");
  // The fourth box: its outline on x 11..13 and y 2..8, its fill inside.
  EXPECT_EQ(direct.Canvas()->Pixels(11, 2), clMaroon);
  EXPECT_EQ(direct.Canvas()->Pixels(13, 8), clMaroon);
  EXPECT_EQ(direct.Canvas()->Pixels(12, 5), clOlive);
  EXPECT_EQ(direct.Canvas()->Pixels(14, 5), clWhite);
  EXPECT_EQ(direct.Canvas()->Pixels(12, 9), clWhite);
}

}  // namespace
}  // namespace calvenor::platform
