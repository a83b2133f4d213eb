#include "platform/graphics.h"

#include <QFontMetricsF>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QGlyphRun>
#include <QPolygon>
#include <QRawFont>
#include <algorithm>
#include <bitset>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>

#include "platform/internal/qtbridge.h"
#include "platform/memory.h"

namespace calvenor::platform {

// ---- colours

TColor ColorToRGB(TColor color) {
  if (color >= 0) return color & 0xFFFFFF;
  // Fixed values for the system colours, so that drawings are the same on
  // every desktop.
  static constexpr TColor kSystem[25] = {
      RGB(200, 200, 200), RGB(0, 0, 0),       RGB(153, 180, 209), RGB(191, 205, 219), RGB(240, 240, 240),
      RGB(255, 255, 255), RGB(100, 100, 100), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),
      RGB(180, 180, 180), RGB(244, 247, 252), RGB(171, 171, 171), RGB(0, 120, 215),   RGB(255, 255, 255),
      RGB(240, 240, 240), RGB(160, 160, 160), RGB(109, 109, 109), RGB(0, 0, 0),       RGB(0, 0, 0),
      RGB(255, 255, 255), RGB(105, 105, 105), RGB(227, 227, 227), RGB(0, 0, 0),       RGB(255, 255, 225)};
  const int index = color & 0xFF;
  return index < 25 ? kSystem[index] : clBlack;
}

// ---- fonts

namespace {

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const double v = double(a) * double(b) / double(c);
  return int(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5));
}

// A mapped face at one pixel size, with the advance of every byte of its
// glyph set, so that text widths are sums of whole pixels per character.
struct FontEntry {
  QFont font;
  QRawFont raw;
  GlyphSet glyphs = GlyphSet::Windows1252;
  int widths[256] = {};
  quint32 glyphIndex[256] = {};
  int height = 0;
  int ascent = 0;
  // The pixels each byte's glyph sets, relative to the top-left corner of
  // its cell (made on first use), for writing text straight into bitmaps.
  std::vector<std::pair<int16_t, int16_t>> dots[256];
  bool dotsReady[256] = {};
  int underlineY = 0;   // from the top of the cell
  int strikeY = 0;
  int lineThickness = 1;
  // Bytes whose width is not known yet: each is measured when first used.
  // A byte with a printable glyph of its own (`ownGlyph`) takes the glyph's
  // advance from the raw font; reading an advance loads the glyph, so a
  // face measures only the bytes it is asked about. Other bytes (control
  // characters, gaps of the face) are measured as text, as the painter
  // would lay them out.
  std::bitset<256> unmeasured;
  std::bitset<256> ownGlyph;
  std::optional<QFontMetricsF> metrics;
};

// Measures the bytes of `text` that are still unmeasured.
void MeasureRest(FontEntry& e, std::string_view text) {
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (!e.unmeasured.test(b)) continue;
    e.unmeasured.reset(b);
    if (e.ownGlyph.test(b)) {
      QPointF advance;
      if (e.raw.advancesForGlyphIndexes(&e.glyphIndex[b], &advance, 1)) {
        e.widths[b] = int(std::lround(advance.x()));
        continue;
      }
      e.ownGlyph.reset(b);
    }
    const QString s = internal::DecodeForFace(std::string_view(&c, 1), e.glyphs);
    e.widths[b] = int(std::lround(e.metrics->horizontalAdvance(s)));
    const QList<quint32> index = e.raw.glyphIndexesForString(s);
    e.glyphIndex[b] = index.isEmpty() ? 0 : index.first();
  }
}

// The entry, with every byte of `text` measured.
FontEntry& Measured(FontEntry& e, std::string_view text) {
  if (e.unmeasured.any()) MeasureRest(e, text);
  return e;
}

const std::vector<std::pair<int16_t, int16_t>>& GlyphDots(FontEntry& e, unsigned char b) {
  if (e.dotsReady[b]) return e.dots[b];
  e.dotsReady[b] = true;
  const int pad = e.height + 4;
  QImage img(e.widths[b] + 2 * pad, e.height + 2 * pad, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  {
    QPainter p(&img);
    p.setPen(Qt::black);
    QGlyphRun run;
    run.setRawFont(e.raw);
    const quint32 glyph = e.glyphIndex[b];
    const QPointF origin(0, 0);
    run.setRawData(&glyph, &origin, 1);
    p.drawGlyphRun(QPointF(pad, pad + e.ascent), run);
  }
  // A pixel is a dot when its alpha is 128 or more (the alpha's top bit);
  // most rows of the padded picture have none and are passed over whole.
  const int width = img.width(), height = img.height();
  for (int y = 0; y < height; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    QRgb any = 0;
    for (int x = 0; x < width; ++x) any |= line[x];
    if ((any & 0x80000000u) == 0) continue;
    for (int x = 0; x < width; ++x)
      if (qAlpha(line[x]) >= 128) e.dots[b].emplace_back(int16_t(x - pad), int16_t(y - pad));
  }
  return e.dots[b];
}

using FontKey = std::tuple<std::string, int, uint8_t, int>;

FontEntry& FontFor(const TFont& f) {
  static std::map<FontKey, FontEntry> cache;
  const FontFace face = MapFontName(f.Name(), f.Pitch() == fpFixed);
  const FontKey key{face.family, f.PixelHeight(), f.Style().bits, int(face.glyphs)};
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  FontEntry& e = cache[key];
  e.font = internal::ToQFont(f);
  // Canvas text is drawn without smoothing: crisp as the program's painters
  // expect, the same pixels on every machine, and fast to draw. Its glyphs
  // are fitted to the rows of pixels (a small "1" or "8" keeps its shape
  // instead of coming out as an "L" or a "B"), its advances are not: text
  // widths stay those of the face's design.
  e.font.setStyleStrategy(QFont::NoAntialias);
  e.font.setHintingPreference(QFont::PreferVerticalHinting);
  e.glyphs = face.glyphs;
  e.metrics.emplace(e.font);
  const QFontMetricsF& m = *e.metrics;
  e.ascent = int(std::lround(m.ascent()));
  e.height = e.ascent + int(std::lround(m.descent()));
  e.raw = QRawFont::fromFont(e.font);
  e.lineThickness = std::max(1, int(std::lround(e.raw.lineThickness())));
  e.underlineY = e.ascent + std::max(1, int(std::lround(e.raw.underlinePosition())));
  e.strikeY = e.ascent - std::max(1, int(std::lround(e.raw.xHeight() / 2)));
  // The glyph of every byte in one pass over the raw font; every width is
  // measured when its byte is first used (MeasureRest): from the glyph's
  // advance where the byte has a printable glyph of its own, else as text.
  char bytes[256];
  for (int b = 0; b < 256; ++b) bytes[b] = char(b);
  const QString all = internal::DecodeForFace(std::string_view(bytes, 256), e.glyphs);
  QList<quint32> glyphs;
  if (all.size() == 256 && e.raw.isValid()) glyphs = e.raw.glyphIndexesForString(all);
  for (int b = 0; b < 256; ++b) {
    if (glyphs.size() == 256 && glyphs[b] != 0 && all[b].isPrint()) {
      e.glyphIndex[b] = glyphs[b];
      e.ownGlyph.set(size_t(b));
    }
  }
  e.unmeasured.set();
  return e;
}

}  // namespace

TFont::TFont() = default;

void TFont::SetName(const std::string& name) {
  if (name_ == name) return;
  name_ = name;
  Changed();
}
int TFont::Size() const { return -MulDiv(height_, 72, ppi_); }
void TFont::SetSize(int points) { SetHeight(-MulDiv(points, ppi_, 72)); }
void TFont::SetHeight(int pixels) {
  if (height_ == pixels) return;
  height_ = pixels;
  Changed();
}
void TFont::SetColor(TColor color) {
  if (color_ == color) return;
  color_ = color;
  Changed();
}
void TFont::SetStyle(TFontStyles style) {
  if (style_ == style) return;
  style_ = style;
  Changed();
}
void TFont::SetPitch(TFontPitch pitch) {
  if (pitch_ == pitch) return;
  pitch_ = pitch;
  Changed();
}
void TFont::SetPixelsPerInch(int ppi) {
  // Keeps the point size: the height follows the new resolution.
  const int size = Size();
  ppi_ = ppi > 0 ? ppi : 96;
  SetSize(size);
}
void TFont::Assign(const TFont& other) {
  name_ = other.name_;
  height_ = other.ppi_ == ppi_ ? other.height_ : -MulDiv(other.Size(), ppi_, 72);
  color_ = other.color_;
  style_ = other.style_;
  pitch_ = other.pitch_;
  Changed();
}

namespace internal {

QFont ToQFont(const TFont& f) {
  const FontFace face = MapFontName(f.Name(), f.Pitch() == fpFixed);
  QFont q(QString::fromStdString(face.family));
  q.setPixelSize(std::max(1, f.PixelHeight()));
  q.setBold(f.Style().Contains(fsBold));
  q.setItalic(f.Style().Contains(fsItalic));
  q.setUnderline(f.Style().Contains(fsUnderline));
  q.setStrikeOut(f.Style().Contains(fsStrikeOut));
  q.setKerning(false);
  q.setHintingPreference(QFont::PreferNoHinting);
  return q;
}

QFont ToWidgetFont(const TFont& f) {
  QFont q = ToQFont(f);
  // A control's text in a fixed-pitch face takes whole pixels a character,
  // as the canvas measures it: columns of text in a list line up with
  // widths counted in character cells.
  if (FixedPitchFamily(MapFontName(f.Name(), f.Pitch() == fpFixed).family))
    q.setHintingPreference(QFont::PreferFullHinting);
  return q;
}

GlyphSet GlyphsOf(const TFont& font) { return MapFontName(font.Name(), font.Pitch() == fpFixed).glyphs; }

}  // namespace internal

// ---- bitmaps

struct TBitmap::Impl {
  QImage image;
  QImage masked;
  bool maskedValid = false;
};

// ---- canvas

struct TCanvas::Impl {
  QImage* image = nullptr;             // the bitmap drawn on, when the canvas has one
  std::function<void()> changed;       // told after every drawing call
  QPainter* external = nullptr;        // a painter someone else opened
  QPainter own;
  bool ownActive = false;
  bool penDirty = true;    // the painter's pen is not the canvas pen
  bool brushDirty = true;  // the painter's brush is not the canvas brush
  FontEntry* fontEntry = nullptr;
  // Glyph runs reused from one text call to the next.
  QList<quint32> glyphs;
  QList<QPointF> positions;
  QGlyphRun run;
  bool textPen = false;   // the painter's pen is the text colour below
  TColor textColor = 0;
  // Lines of TextOutPieces not handed to the painter yet: on a painter (a
  // printer's page) the lines that follow one another in one font and
  // colour go to it together as one run of glyphs, each glyph at its own
  // place on the page (a PDF page then holds one text object instead of one
  // per line). Any other drawing, a new page and the painter's end hand
  // them over first, so what is drawn later still covers them.
  const FontEntry* pendingFont = nullptr;
  TColor pendingColor = 0;
  QPointF pendingOrigin;
  qsizetype pendingGlyphs = 0;

  QPainter* Painter() {
    if (external != nullptr) return external;
    if (image == nullptr || image->isNull()) return nullptr;
    if (!ownActive) {
      own.begin(image);
      ownActive = true;
      penDirty = brushDirty = true;
    }
    return &own;
  }
  void End() {
    if (ownActive) {
      own.end();
      ownActive = false;
    }
  }
  void Changed() {
    if (changed) changed();
  }
  // Hands the pending lines to the painter.
  void FlushText() {
    if (pendingGlyphs == 0) return;
    const qsizetype n = pendingGlyphs;
    pendingGlyphs = 0;
    QPainter* p = external;
    if (p == nullptr || pendingFont == nullptr) return;
    run.setRawFont(pendingFont->raw);
    run.setRawData(glyphs.constData(), positions.constData(), int(n));
    run.setUnderline(false);
    run.setStrikeOut(false);
    if (!textPen || textColor != pendingColor) {
      p->setPen(internal::ToQColor(pendingColor));
      textPen = true;
      textColor = pendingColor;
      penDirty = true;  // shapes set their pen again
    }
    p->drawGlyphRun(pendingOrigin, run);
    Changed();
  }
};

TCanvas::TCanvas() : impl_(std::make_unique<Impl>()) {
  font_.OnChange = [this] { impl_->fontEntry = nullptr; };
  pen_.OnChange = [this] { impl_->penDirty = true; };
  brush_.OnChange = [this] { impl_->brushDirty = true; };
}

TCanvas::~TCanvas() { impl_->End(); }

namespace {

Qt::PenStyle QtPenStyle(TPenStyle s) {
  switch (s) {
    case psDash: return Qt::DashLine;
    case psDot: return Qt::DotLine;
    case psDashDot: return Qt::DashDotLine;
    case psDashDotDot: return Qt::DashDotDotLine;
    case psClear: return Qt::NoPen;
    default: return Qt::SolidLine;
  }
}

Qt::BrushStyle QtBrushStyle(TBrushStyle s) {
  switch (s) {
    case bsClear: return Qt::NoBrush;
    case bsHorizontal: return Qt::HorPattern;
    case bsVertical: return Qt::VerPattern;
    case bsFDiagonal: return Qt::FDiagPattern;
    case bsBDiagonal: return Qt::BDiagPattern;
    case bsCross: return Qt::CrossPattern;
    case bsDiagCross: return Qt::DiagCrossPattern;
    default: return Qt::SolidPattern;
  }
}

QPainter::CompositionMode PenComposition(TPenMode m) {
  switch (m) {
    case pmNot: return QPainter::RasterOp_NotDestination;
    case pmXor: return QPainter::RasterOp_SourceXorDestination;
    case pmNotXor: return QPainter::RasterOp_NotSourceXorDestination;
    default: return QPainter::CompositionMode_SourceOver;
  }
}

void ApplyPen(QPainter* p, TPen& pen) {
  QPen qpen(internal::ToQColor(pen.Color()));
  qpen.setWidth(pen.Width());
  qpen.setStyle(QtPenStyle(pen.Style()));
  qpen.setCapStyle(Qt::FlatCap);
  qpen.setJoinStyle(Qt::MiterJoin);
  p->setPen(qpen);
  p->setCompositionMode(PenComposition(pen.Mode()));
}

void ApplyBrush(QPainter* p, TBrush& brush) {
  p->setBrush(QBrush(internal::ToQColor(brush.Color()), QtBrushStyle(brush.Style())));
}

}  // namespace

TDrawRecord TCanvas::Record(TDrawOp op, const TRect& bounds) {
  TDrawRecord r;
  r.Op = op;
  r.Bounds = bounds;
  r.FontName = font_.Name();
  r.FontSize = font_.Size();
  r.FontHeight = font_.Height();
  r.FontStyle = font_.Style();
  r.FontColor = font_.Color();
  r.PenColor = pen_.Color();
  r.PenWidth = pen_.Width();
  r.BrushColor = brush_.Color();
  r.BrushStyle = brush_.Style();
  return r;
}

void TCanvas::SetRecording(bool on, bool draw) {
  recording_ = on;
  drawWhileRecording_ = draw;
}

// The painter with the canvas pen and brush in force (for shapes), and with
// the brush only (for text, which sets its own pen).
#define CANVAS_PAINTER()                                \
  impl_->FlushText();                                   \
  QPainter* p = Drawing() ? impl_->Painter() : nullptr; \
  if (p != nullptr && impl_->penDirty) {                \
    ApplyPen(p, pen_);                                  \
    impl_->penDirty = false;                            \
    impl_->textPen = false;                             \
  }                                                     \
  if (p != nullptr && impl_->brushDirty) {              \
    ApplyBrush(p, brush_);                              \
    impl_->brushDirty = false;                          \
  }
#define TEXT_PAINTER()                                  \
  impl_->FlushText();                                   \
  QPainter* p = Drawing() ? impl_->Painter() : nullptr; \
  if (p != nullptr && impl_->brushDirty) {              \
    ApplyBrush(p, brush_);                              \
    impl_->brushDirty = false;                          \
  }

namespace {

// The bitmap of a canvas whose drawing calls may write its pixels directly:
// an RGB32 bitmap without a painter of someone else's. The canvas's own
// painter is ended first, so that what it drew is in the pixels. Null for
// any other canvas (nothing is ended then).
QImage* DirectImage(TCanvas::Impl& impl) {
  if (impl.external != nullptr || impl.image == nullptr || impl.image->isNull() ||
      impl.image->format() != QImage::Format_RGB32)
    return nullptr;
  impl.End();
  return impl.image;
}

// Sets the pixels left <= x < right, top <= y < bottom of `img` (clipped to
// it) to `color`.
void FillPixels(QImage& img, int left, int top, int right, int bottom, QRgb color) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, img.width());
  bottom = std::min(bottom, img.height());
  if (left >= right || top >= bottom) return;
  uchar* bits = img.bits();
  const qsizetype stride = img.bytesPerLine();
  for (int y = top; y < bottom; ++y) {
    auto* line = reinterpret_cast<QRgb*>(bits + y * stride);
    std::fill(line + left, line + right, color);
  }
}

// A pen the pixels of whose lines are written straight into a bitmap: solid,
// copied and one pixel wide.
bool PlainPen(const TPen& pen) { return pen.Width() == 1 && pen.Style() == psSolid && pen.Mode() == pmCopy; }

// A line along a row or a column of a bitmap, one pixel wide, solid and
// copied, has its pixels written straight into the bitmap: the pixels the
// painter sets for it, from its lower end up to but not including its
// higher end, or the one pixel of a line without length. False, with
// nothing drawn, for any other line or canvas.
bool DrawAxisLine(TCanvas::Impl& impl, const TPen& pen, TPoint from, TPoint to) {
  if ((from.X != to.X && from.Y != to.Y) || !PlainPen(pen)) return false;
  QImage* img = DirectImage(impl);
  if (img == nullptr) return false;
  const QRgb ink = internal::ToQColor(pen.Color()).rgb();
  int x1 = std::min(from.X, to.X), x2 = std::max(from.X, to.X);
  int y1 = std::min(from.Y, to.Y), y2 = std::max(from.Y, to.Y);
  if (x1 == x2 && y1 == y2) {
    ++x2;
    ++y2;
  } else if (x1 == x2) {
    ++x2;
  } else {
    ++y2;
  }
  FillPixels(*img, x1, y1, x2, y2, ink);
  return true;
}

// A rectangle inside a bitmap drawn with such a pen and a solid brush or
// none has its pixels written straight into the bitmap, as the painter sets
// them: the outline on the outermost pixels of x1 <= x < x2, y1 <= y < y2,
// the brush's colour inside it. False, with nothing drawn, for any other
// rectangle or canvas (the painter leaves out a corner of some rectangles
// that reach past the picture's edge).
bool DrawPlainRectangle(TCanvas::Impl& impl, const TPen& pen, const TBrush& brush, int x1, int y1, int x2, int y2) {
  if (!PlainPen(pen) || (brush.Style() != bsSolid && brush.Style() != bsClear) || x2 - x1 < 2 || y2 - y1 < 2 ||
      x1 < 0 || y1 < 0)
    return false;
  if (impl.image == nullptr || x2 > impl.image->width() || y2 > impl.image->height()) return false;
  QImage* img = DirectImage(impl);
  if (img == nullptr) return false;
  if (brush.Style() == bsSolid) FillPixels(*img, x1 + 1, y1 + 1, x2 - 1, y2 - 1, internal::ToQColor(brush.Color()).rgb());
  const QRgb ink = internal::ToQColor(pen.Color()).rgb();
  FillPixels(*img, x1, y1, x2, y1 + 1, ink);
  FillPixels(*img, x1, y2 - 1, x2, y2, ink);
  FillPixels(*img, x1, y1 + 1, x1 + 1, y2 - 1, ink);
  FillPixels(*img, x2 - 1, y1 + 1, x2, y2 - 1, ink);
  return true;
}

}  // namespace

void TCanvas::LineTo(int x, int y) {
  const TPoint from = penPos_;
  if (recording_) records_.push_back(Record(TDrawOp::Line, {from.X, from.Y, x, y}));
  impl_->FlushText();
  if (Drawing() && DrawAxisLine(*impl_, pen_, from, {x, y})) {
    impl_->Changed();
    penPos_ = {x, y};
    return;
  }
  CANVAS_PAINTER();
  if (p != nullptr) {
    p->drawLine(from.X, from.Y, x, y);
    impl_->Changed();
  }
  penPos_ = {x, y};
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  if (recording_) records_.push_back(Record(TDrawOp::Rectangle, {x1, y1, x2, y2}));
  impl_->FlushText();
  if (Drawing() && DrawPlainRectangle(*impl_, pen_, brush_, x1, y1, x2, y2)) {
    impl_->Changed();
    return;
  }
  CANVAS_PAINTER();
  if (p == nullptr || x2 <= x1 || y2 <= y1) return;
  if (pen_.Style() == psClear) {
    if (brush_.Style() != bsClear) p->fillRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1), p->brush());
  } else {
    // The outline runs on the outermost pixels of the rectangle; a pen wider
    // than one pixel grows inwards.
    const int w = pen_.Width();
    const int inset = w / 2;
    p->drawRect(QRect(x1 + inset, y1 + inset, x2 - x1 - w, y2 - y1 - w));
  }
  impl_->Changed();
}

void TCanvas::FillRect(const TRect& r) {
  if (recording_) records_.push_back(Record(TDrawOp::FillRect, r));
  CANVAS_PAINTER();
  if (p == nullptr || r.Right <= r.Left || r.Bottom <= r.Top || brush_.Style() == bsClear) return;
  p->fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), p->brush());
  impl_->Changed();
}

void TCanvas::FrameRect(const TRect& r) {
  if (recording_) records_.push_back(Record(TDrawOp::FrameRect, r));
  CANVAS_PAINTER();
  if (p == nullptr || r.Right <= r.Left || r.Bottom <= r.Top) return;
  const QColor c = internal::ToQColor(brush_.Color());
  p->fillRect(QRect(r.Left, r.Top, r.Width(), 1), c);
  p->fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), c);
  p->fillRect(QRect(r.Left, r.Top, 1, r.Height()), c);
  p->fillRect(QRect(r.Right - 1, r.Top, 1, r.Height()), c);
  impl_->Changed();
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  if (recording_) records_.push_back(Record(TDrawOp::Ellipse, {x1, y1, x2, y2}));
  CANVAS_PAINTER();
  if (p == nullptr) return;
  p->drawEllipse(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
  impl_->Changed();
}

namespace {
TRect PointsBounds(const std::vector<TPoint>& points) {
  if (points.empty()) return {};
  TRect r{points[0].X, points[0].Y, points[0].X, points[0].Y};
  for (const TPoint& pt : points) {
    r.Left = std::min(r.Left, pt.X);
    r.Top = std::min(r.Top, pt.Y);
    r.Right = std::max(r.Right, pt.X);
    r.Bottom = std::max(r.Bottom, pt.Y);
  }
  return r;
}
QPolygon ToPolygon(const std::vector<TPoint>& points) {
  QPolygon poly;
  poly.reserve(qsizetype(points.size()));
  for (const TPoint& pt : points) poly.append(QPoint(pt.X, pt.Y));
  return poly;
}
}  // namespace

void TCanvas::Polyline(const std::vector<TPoint>& points) {
  if (recording_) {
    TDrawRecord r = Record(TDrawOp::Polyline, PointsBounds(points));
    r.Points = points;
    records_.push_back(std::move(r));
  }
  CANVAS_PAINTER();
  if (p == nullptr || points.size() < 2) return;
  p->drawPolyline(ToPolygon(points));
  impl_->Changed();
}

void TCanvas::Polygon(const std::vector<TPoint>& points) {
  if (recording_) {
    TDrawRecord r = Record(TDrawOp::Polygon, PointsBounds(points));
    r.Points = points;
    records_.push_back(std::move(r));
  }
  CANVAS_PAINTER();
  if (p == nullptr || points.size() < 2) return;
  p->drawPolygon(ToPolygon(points));
  impl_->Changed();
}

int TCanvas::TextWidth(const std::string& text) {
  if (impl_->fontEntry == nullptr) impl_->fontEntry = &FontFor(font_);
  int w = 0;
  const int* widths = Measured(*impl_->fontEntry, text).widths;
  for (char c : text) w += widths[static_cast<unsigned char>(c)];
  return w;
}

int TCanvas::TextHeight(const std::string&) {
  if (impl_->fontEntry == nullptr) impl_->fontEntry = &FontFor(font_);
  return impl_->fontEntry->height;
}

namespace {

// Draws text as a run of the face's glyphs placed at the whole-pixel
// advances TextWidth adds up, so that drawn text and measured text agree.
// The painter keeps the text colour as its pen until a shape needs its own.
void DrawGlyphs(QPainter* p, TCanvas::Impl* impl, const FontEntry& fe, const TFont& font, int x, int y,
                const std::string& text) {
  const qsizetype n = qsizetype(text.size());
  if (impl->glyphs.size() < n) {
    impl->glyphs.resize(n);
    impl->positions.resize(n);
  }
  int advance = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const auto b = static_cast<unsigned char>(text[size_t(i)]);
    impl->glyphs[i] = fe.glyphIndex[b];
    impl->positions[i] = QPointF(advance, 0);
    advance += fe.widths[b];
  }
  impl->run.setRawFont(fe.raw);
  impl->run.setRawData(impl->glyphs.constData(), impl->positions.constData(), int(n));
  const TColor color = ColorToRGB(font.Color());
  if (!impl->textPen || impl->textColor != color) {
    p->setPen(internal::ToQColor(color));
    impl->textPen = true;
    impl->textColor = color;
    impl->penDirty = true;  // shapes set their pen again
  }
  p->drawGlyphRun(QPointF(x, y + fe.ascent), impl->run);
  // The lines under and through the text are drawn here, at the places a
  // bitmap gets them: a glyph run drawn by the painter leaves them out.
  const QColor ink = internal::ToQColor(color);
  if (font.Style().Contains(fsUnderline)) p->fillRect(QRect(x, y + fe.underlineY, advance, fe.lineThickness), ink);
  if (font.Style().Contains(fsStrikeOut)) p->fillRect(QRect(x, y + fe.strikeY, advance, fe.lineThickness), ink);
}

}  // namespace

void TCanvas::TextOut(int x, int y, const std::string& text) {
  const int w = TextWidth(text);
  const FontEntry& fe = *impl_->fontEntry;
  if (recording_) {
    TDrawRecord r = Record(TDrawOp::TextOut, {x, y, x + w, y + fe.height});
    r.Text = text;
    records_.push_back(std::move(r));
  }
  penPos_ = {x + w, y};
  if (!Drawing() || text.empty()) return;
  if (impl_->external == nullptr && impl_->image != nullptr && !impl_->image->isNull() &&
      impl_->image->format() == QImage::Format_RGB32) {
    // A bitmap: the glyphs' pixels are written straight into it.
    impl_->End();
    QImage& img = *impl_->image;
    const int iw = img.width(), ih = img.height();
    const QRgb ink = internal::ToQColor(font_.Color()).rgb();
    auto fill = [&](int left, int top, int right, int bottom, QRgb color) { FillPixels(img, left, top, right, bottom, color); };
    if (brush_.Style() != bsClear) fill(x, y, x + w, y + fe.height, internal::ToQColor(brush_.Color()).rgb());
    FontEntry& entry = *impl_->fontEntry;
    uchar* bits = img.bits();
    const qsizetype stride = img.bytesPerLine();
    int pen = x;
    for (char ch : text) {
      const auto b = static_cast<unsigned char>(ch);
      for (const auto& [dx, dy] : GlyphDots(entry, b)) {
        const int px = pen + dx, py = y + dy;
        if (unsigned(px) < unsigned(iw) && unsigned(py) < unsigned(ih))
          reinterpret_cast<QRgb*>(bits + py * stride)[px] = ink;
      }
      pen += entry.widths[b];
    }
    if (font_.Style().Contains(fsUnderline)) fill(x, y + entry.underlineY, x + w, y + entry.underlineY + entry.lineThickness, ink);
    if (font_.Style().Contains(fsStrikeOut)) fill(x, y + entry.strikeY, x + w, y + entry.strikeY + entry.lineThickness, ink);
    impl_->Changed();
    return;
  }
  TEXT_PAINTER();
  if (p == nullptr) return;
  if (brush_.Style() != bsClear) p->fillRect(QRect(x, y, w, fe.height), p->brush());
  DrawGlyphs(p, impl_.get(), fe, font_, x, y, text);
  impl_->Changed();
}

void TCanvas::TextOutPieces(int x, int y, std::string_view line, const std::vector<TTextPiece>& pieces) {
  if (impl_->fontEntry == nullptr) impl_->fontEntry = &FontFor(font_);
  const FontEntry& fe = Measured(*impl_->fontEntry, line);
  const bool underlined = font_.Style().Contains(fsUnderline) || font_.Style().Contains(fsStrikeOut);
  QPainter* painter = Drawing() && impl_->external != nullptr ? impl_->Painter() : nullptr;
  if (painter == nullptr || brush_.Style() != bsClear || underlined) {
    // A bitmap, a filled box behind the text or a line under it: each piece
    // on its own, as TextOut draws it.
    for (const TTextPiece& piece : pieces) {
      if (piece.End <= piece.Start || piece.Start >= line.size()) continue;
      const std::string before(line.substr(0, piece.Start));
      TextOut(x + TextWidth(before), y, std::string(line.substr(piece.Start, piece.End - piece.Start)));
    }
    return;
  }
  // The glyphs of the pieces' characters but their blanks, each at the
  // advance the whole line gives it, after the pending lines of the same
  // font and colour.
  Impl& im = *impl_;
  const TColor color = ColorToRGB(font_.Color());
  if (im.pendingGlyphs > 0 && (im.pendingFont != &fe || im.pendingColor != color)) im.FlushText();
  if (im.pendingGlyphs == 0) {
    im.pendingFont = &fe;
    im.pendingColor = color;
    im.pendingOrigin = QPointF(x, y + fe.ascent);
  }
  const qsizetype need = im.pendingGlyphs + qsizetype(line.size());
  if (im.glyphs.size() < need) {
    im.glyphs.resize(need);
    im.positions.resize(need);
  }
  const qreal dx = x - im.pendingOrigin.x();
  const qreal dy = y + fe.ascent - im.pendingOrigin.y();
  qsizetype n = im.pendingGlyphs;
  int advance = 0;
  size_t at = 0;
  for (const TTextPiece& piece : pieces) {
    const size_t end = std::min(piece.End, line.size());
    if (end <= piece.Start) continue;
    for (; at < piece.Start; ++at) advance += fe.widths[static_cast<unsigned char>(line[at])];
    const int left = advance;
    for (; at < end; ++at) {
      const auto b = static_cast<unsigned char>(line[at]);
      if (b != ' ') {
        im.glyphs[n] = fe.glyphIndex[b];
        im.positions[n] = QPointF(dx + advance, dy);
        ++n;
      }
      advance += fe.widths[b];
    }
    if (recording_) {
      TDrawRecord r = Record(TDrawOp::TextOut, {x + left, y, x + advance, y + fe.height});
      r.Text = std::string(line.substr(piece.Start, end - piece.Start));
      records_.push_back(std::move(r));
    }
    penPos_ = {x + advance, y};
  }
  im.pendingGlyphs = n;
}

void TCanvas::TextRect(const TRect& r, int x, int y, const std::string& text) {
  if (impl_->fontEntry == nullptr) impl_->fontEntry = &FontFor(font_);
  const FontEntry& fe = Measured(*impl_->fontEntry, text);
  if (recording_) {
    TDrawRecord rec = Record(TDrawOp::TextRect, r);
    rec.Text = text;
    records_.push_back(std::move(rec));
  }
  TEXT_PAINTER();
  if (p == nullptr) return;
  p->save();
  p->setClipRect(QRect(r.Left, r.Top, r.Width(), r.Height()));
  if (brush_.Style() != bsClear) p->fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), p->brush());
  DrawGlyphs(p, impl_.get(), fe, font_, x, y, text);
  p->restore();
  impl_->penDirty = true;  // the restore brought back the pen before the text
  impl_->textPen = false;
  impl_->Changed();
}

void TCanvas::Draw(int x, int y, const TBitmap& bitmap) {
  if (recording_) {
    TDrawRecord r = Record(TDrawOp::Draw, Bounds(x, y, bitmap.Width(), bitmap.Height()));
    r.Source = bitmap.FileName();
    records_.push_back(std::move(r));
  }
  CANVAS_PAINTER();
  if (p == nullptr || bitmap.Empty()) return;
  const QImage& img = bitmap.Transparent() ? internal::BitmapMaskedImage(bitmap) : internal::BitmapImage(bitmap);
  p->drawImage(QPoint(x, y), img);
  impl_->Changed();
}

void TCanvas::StretchDraw(const TRect& r, const TBitmap& bitmap) {
  if (recording_) {
    TDrawRecord rec = Record(TDrawOp::StretchDraw, r);
    rec.Source = bitmap.FileName();
    records_.push_back(std::move(rec));
  }
  CANVAS_PAINTER();
  if (p == nullptr || bitmap.Empty() || r.Width() <= 0 || r.Height() <= 0) return;
  const QImage& img = bitmap.Transparent() ? internal::BitmapMaskedImage(bitmap) : internal::BitmapImage(bitmap);
  const auto mode = p->compositionMode();
  if (copyMode_ == cmSrcAnd) p->setCompositionMode(QPainter::RasterOp_SourceAndDestination);
  p->drawImage(QRect(r.Left, r.Top, r.Width(), r.Height()), img);
  p->setCompositionMode(mode);
  impl_->Changed();
}

void TCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect) {
  if (recording_) records_.push_back(Record(TDrawOp::CopyRect, dest));
  CANVAS_PAINTER();
  if (p == nullptr || source.impl_->image == nullptr) return;
  source.impl_->End();
  const QImage part = source.impl_->image->copy(
      QRect(sourceRect.Left, sourceRect.Top, sourceRect.Width(), sourceRect.Height()));
  p->drawImage(QRect(dest.Left, dest.Top, dest.Width(), dest.Height()), part);
  impl_->Changed();
}

void TCanvas::DrawFocusRect(const TRect& r) {
  if (recording_) records_.push_back(Record(TDrawOp::FocusRect, r));
  CANVAS_PAINTER();
  if (p == nullptr || r.Width() <= 0 || r.Height() <= 0) return;
  // A dotted frame drawn by inverting, so that a second call removes it.
  p->save();
  p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  p->setPen(Qt::NoPen);
  const QColor white(255, 255, 255);
  auto dot = [&](int x, int y) { p->fillRect(QRect(x, y, 1, 1), white); };
  for (int x = r.Left; x < r.Right; x += 2) {
    dot(x, r.Top);
    if (r.Bottom - 1 > r.Top) dot(x, r.Bottom - 1);
  }
  for (int y = r.Top + 2; y < r.Bottom - 1; y += 2) {
    dot(r.Left, y);
    if (r.Right - 1 > r.Left) dot(r.Right - 1, y);
  }
  p->restore();
  impl_->penDirty = impl_->brushDirty = true;
  impl_->textPen = false;
  impl_->Changed();
}

TColor TCanvas::Pixels(int x, int y) {
  if (impl_->image == nullptr) return clBlack;
  impl_->End();
  if (!impl_->image->valid(x, y)) return clBlack;
  return internal::FromQColor(impl_->image->pixelColor(x, y));
}

void TCanvas::SetPixels(int x, int y, TColor color) {
  if (recording_) {
    TDrawRecord r = Record(TDrawOp::Pixel, {x, y, x + 1, y + 1});
    r.PenColor = color;
    records_.push_back(std::move(r));
  }
  if (!Drawing() || impl_->image == nullptr) return;
  impl_->End();
  if (impl_->image->valid(x, y)) impl_->image->setPixelColor(x, y, internal::ToQColor(color));
  impl_->Changed();
}

TRect TCanvas::ClipRect() const {
  if (impl_->external != nullptr && impl_->external->device() != nullptr) {
    const auto* d = impl_->external->device();
    return {0, 0, d->width(), d->height()};
  }
  if (impl_->image != nullptr) return {0, 0, impl_->image->width(), impl_->image->height()};
  return {};
}

namespace internal {

void AttachCanvas(TCanvas& canvas, QPainter* painter) {
  canvas.impl()->FlushText();
  canvas.impl()->End();
  canvas.impl()->external = painter;
  canvas.impl()->penDirty = canvas.impl()->brushDirty = true;
  canvas.impl()->textPen = false;
}

void DetachCanvas(TCanvas& canvas) {
  canvas.impl()->FlushText();
  canvas.impl()->external = nullptr;
  canvas.impl()->penDirty = canvas.impl()->brushDirty = true;
}

void FlushCanvasText(TCanvas& canvas) { canvas.impl()->FlushText(); }

void SetCanvasImage(TCanvas& canvas, QImage* image, std::function<void()> changed) {
  canvas.impl()->End();
  canvas.impl()->image = image;
  canvas.impl()->changed = std::move(changed);
}

void EndCanvas(TCanvas& canvas) { canvas.impl()->End(); }

}  // namespace internal

// ---- bitmaps

TBitmap::TBitmap() : impl_(std::make_unique<Impl>()) {}

TBitmap::TBitmap(int width, int height) : TBitmap() { SetSize(width, height); }

TBitmap::~TBitmap() { canvas_.reset(); }

int TBitmap::Width() const { return impl_->image.width(); }
int TBitmap::Height() const { return impl_->image.height(); }

TCanvas* TBitmap::Canvas() {
  if (!canvas_) {
    canvas_ = std::make_unique<TCanvas>();
    internal::SetCanvasImage(*canvas_, &impl_->image, [this] {
      impl_->maskedValid = false;
      if (OnChange) OnChange();
    });
  }
  return canvas_.get();
}

namespace {

// The pixels of a picture in memory of its own, given back when the last
// image sharing them goes.
struct TPixelBlock {
  void* Data;
  size_t Bytes;
};

// The pixels of the last large picture freed, kept for the next one: a
// window that opens again (the week and day screens are made afresh at each
// opening) takes the pixels its last showing had, whose pages are present,
// instead of a block of fresh pages, each of which costs a fault and the
// zeroing of the page as it is made present (about 8 ms for the week
// screen's picture). One block of at most kKeptPixelBytes is kept.
struct TKeptPixels {
  std::mutex Lock;
  TPixelBlock Block{nullptr, 0};
};
TKeptPixels& KeptPixels() {
  static TKeptPixels* const kept = new TKeptPixels;  // never destroyed: pictures may go after it
  return *kept;
}
constexpr size_t kKeptPixelBytes = size_t(64) << 20;

// The kept block when it holds `bytes` and is not much larger; else none.
TPixelBlock TakeKeptPixels(size_t bytes) {
  TKeptPixels& kept = KeptPixels();
  const std::lock_guard<std::mutex> held(kept.Lock);
  if (kept.Block.Data == nullptr || kept.Block.Bytes < bytes || kept.Block.Bytes / 2 > bytes) return {nullptr, 0};
  const TPixelBlock block = kept.Block;
  kept.Block = {nullptr, 0};
  return block;
}

void FreePixelBlock(void* info) {
  auto* block = static_cast<TPixelBlock*>(info);
  TPixelBlock gone = *block;
  delete block;
  if (gone.Bytes <= kKeptPixelBytes) {
    // The larger of the two is kept (the block of a window-sized picture
    // rather than one of a smaller picture freed after it).
    TKeptPixels& kept = KeptPixels();
    const std::lock_guard<std::mutex> held(kept.Lock);
    if (gone.Bytes >= kept.Block.Bytes) std::swap(gone, kept.Block);
  }
  FreeLargeBlock(gone.Data, gone.Bytes);
}

// A new RGB32 picture of w x h pixels (contents undefined). A picture of a
// megabyte and more (a window-sized one) takes the kept pixels of a picture
// freed before, or else a large block made present at once: one page fault
// per 4 KB page as the picture is first drawn would cost more than the
// drawing. The rows lie as in any
// RGB32 picture, so that what is drawn on it is the same.
QImage NewPicture(int w, int h) {
  const qsizetype rowBytes = qsizetype(w) * 4;
  const size_t bytes = size_t(rowBytes) * size_t(h);
  constexpr size_t kLargePicture = size_t(1) << 20;
  if (bytes < kLargePicture) return QImage(w, h, QImage::Format_RGB32);
  TPixelBlock pixels = TakeKeptPixels(bytes);
  if (pixels.Data == nullptr) {
    try {
      pixels = {AllocateLargeBlock(bytes), bytes};
    } catch (const std::bad_alloc&) {
      return QImage(w, h, QImage::Format_RGB32);  // as any picture: null when memory is short
    }
  }
  auto* block = new TPixelBlock(pixels);
  return QImage(static_cast<uchar*>(block->Data), w, h, rowBytes, QImage::Format_RGB32, &FreePixelBlock, block);
}

}  // namespace

void TBitmap::SetSize(int w, int h) {
  w = std::max(0, w);
  h = std::max(0, h);
  if (w == Width() && h == Height()) return;
  if (canvas_) internal::EndCanvas(*canvas_);
  QImage next = NewPicture(w, h);
  next.fill(Qt::white);
  if (!impl_->image.isNull()) {
    QPainter p(&next);
    p.drawImage(0, 0, impl_->image);
  }
  impl_->image = std::move(next);
  impl_->maskedValid = false;
  if (OnChange) OnChange();
}

bool TBitmap::LoadFromFile(const std::string& path) {
  QImageReader reader(internal::QtPathOf(path));
  QImage img = reader.read();
  if (img.isNull()) return false;
  if (canvas_) internal::EndCanvas(*canvas_);
  impl_->image = img.convertToFormat(QImage::Format_RGB32);
  impl_->maskedValid = false;
  fileName_ = path;
  if (OnChange) OnChange();
  return true;
}

bool TBitmap::SaveToFile(const std::string& path) const {
  if (canvas_) internal::EndCanvas(*canvas_);
  const QString name = internal::QtPathOf(path);
  const QString lower = name.toLower();
  const char* format = lower.endsWith(".png") ? "PNG" : lower.endsWith(".jpg") ? "JPG" : "BMP";
  return impl_->image.save(name, format);
}

void TBitmap::Assign(const TBitmap& source) {
  if (&source == this) return;
  if (canvas_) internal::EndCanvas(*canvas_);
  impl_->image = internal::BitmapImage(source).copy();
  impl_->maskedValid = false;
  fileName_ = source.fileName_;
  transparent_ = source.transparent_;
  transparentColor_ = source.transparentColor_;
  transparentMode_ = source.transparentMode_;
  if (OnChange) OnChange();
}

void TBitmap::SetTransparent(bool t) {
  transparent_ = t;
  impl_->maskedValid = false;
}

TColor TBitmap::TransparentColor() const {
  if (transparentMode_ == tmFixed && transparentColor_ != clDefault) return transparentColor_;
  if (Empty()) return clWhite;
  if (canvas_) internal::EndCanvas(*canvas_);
  return internal::FromQColor(impl_->image.pixelColor(0, Height() - 1));
}

void TBitmap::SetTransparentColor(TColor c) {
  transparentColor_ = c;
  transparentMode_ = c == clDefault ? tmAuto : tmFixed;
  impl_->maskedValid = false;
}

void TBitmap::SetTransparentMode(TTransparentMode m) {
  transparentMode_ = m;
  impl_->maskedValid = false;
}

namespace internal {

QImage& BitmapImage(TBitmap& bitmap) {
  if (bitmap.Canvas() != nullptr) EndCanvas(*bitmap.Canvas());
  return bitmap.impl()->image;
}

const QImage& BitmapImage(const TBitmap& bitmap) {
  return BitmapImage(const_cast<TBitmap&>(bitmap));
}

const QImage& BitmapMaskedImage(const TBitmap& bitmap) {
  TBitmap::Impl* impl = bitmap.impl();
  const QImage& source = BitmapImage(bitmap);
  if (!impl->maskedValid) {
    const QRgb key = ToQColor(bitmap.TransparentColor()).rgb() & 0xFFFFFF;
    QImage masked = source.convertToFormat(QImage::Format_ARGB32);
    const int width = masked.width(), height = masked.height();
    for (int y = 0; y < height; ++y) {
      auto* line = reinterpret_cast<QRgb*>(masked.scanLine(y));
      for (int x = 0; x < width; ++x)
        if ((line[x] & 0xFFFFFF) == key) line[x] = 0;
    }
    impl->masked = std::move(masked);
    impl->maskedValid = true;
  }
  return impl->masked;
}

}  // namespace internal

}  // namespace calvenor::platform
