#pragma once
// Conversions between the platform layer's own types and Qt's. Included only
// by the platform layer's sources: code above platform never sees Qt types.

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/fonts.h"
#include "platform/graphics.h"
#include "platform/ospath.h"

class QFileDialog;
class QImage;
class QPainter;
class QWidget;

namespace calvenor::platform {
class TOpenDialog;
}  // namespace calvenor::platform

namespace calvenor::platform::internal {

// Program text (Windows-1252) to and from Qt text. Characters that
// Windows-1252 cannot hold become '?'.
QString FromCp1252(std::string_view text);
std::string ToCp1252(const QString& text);
// Paths for Qt: the file name Qt hands to the system as exactly these bytes,
// and back. Qt takes paths only in this form; FromCp1252 is for text shown.
QString QtPath(const OsPath& path);
OsPath OsPathOfQt(const QString& path);
// The same for a path of program text (OsPath::FromProgramText first).
QString QtPathOf(std::string_view programPath);
// A character of program text as Unicode.
char16_t Cp1252ToUnicode(unsigned char byte);

// Takes out of `text` the characters that program text (and so the office's
// files) cannot hold, and returns them (each once, in the order met).
std::u32string TakeOutUnstorable(QString& text);

// Program text drawn in a face whose glyph set is not Windows-1252
// (the symbol and terminal faces) is read byte by byte in that set.
QString DecodeForFace(std::string_view text, GlyphSet glyphs);

// Colours: the stored COLORREF order (red in the low byte) and system colours.
QColor ToQColor(TColor color);
TColor FromQColor(const QColor& color);

// The Qt font for a font description, with the face mapped to an installed
// metric-compatible one. pixelsPerInch converts a point size.
QFont ToQFont(const TFont& font);
// The same for a control's text: a fixed-pitch face in whole pixels a
// character.
QFont ToWidgetFont(const TFont& font);
GlyphSet GlyphsOf(const TFont& font);

// The image behind a bitmap (any painter on it is ended first).
QImage& BitmapImage(TBitmap& bitmap);
const QImage& BitmapImage(const TBitmap& bitmap);
// The image as drawn with its transparent colour made see-through.
const QImage& BitmapMaskedImage(const TBitmap& bitmap);

// The pictures of an icon file whose every picture is an uncompressed 32-bit
// bitmap with its own alpha, in the file's order, as premultiplied images,
// read straight from the file's bytes (forms.cpp). Empty for any other file,
// which is then read by Qt's picture readers.
QList<QImage> ReadPlainIconFile(const std::string& path);

// Lets a canvas draw through a painter that someone else opened (an
// owner-drawn control's paint, a printer page); Detach ends that.
void AttachCanvas(TCanvas& canvas, QPainter* painter);
void DetachCanvas(TCanvas& canvas);
// Hands the canvas's pending text to its painter (before a new page).
void FlushCanvasText(TCanvas& canvas);
// Points a canvas at an image (the bitmap's); changed is told after every
// drawing call. EndCanvas ends a painter the canvas holds open on its image.
void SetCanvasImage(TCanvas& canvas, QImage* image, std::function<void()> changed);
void EndCanvas(TCanvas& canvas);

// The desktop's file dialog that an open (save false) or save dialog of the
// program runs (dialogs.cpp).
std::unique_ptr<QFileDialog> MakeFileDialog(const TOpenDialog& dialog, bool save);

}  // namespace calvenor::platform::internal
