// Conversions between the platform layer's own types and Qt's.
#include "platform/internal/qtbridge.h"

#include <array>

namespace calvenor::platform::internal {

namespace {

// Windows-1252 0x80..0x9F; the rest of the code page is Latin-1.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

char16_t Cp1252ToUnicode(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kCp1252High[byte - 0x80];
  return char16_t(byte);
}

int UnicodeToCp1252(char32_t code) {
  if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return int(code);
  for (size_t i = 0; i < kCp1252High.size(); ++i)
    if (kCp1252High[i] == code) return int(0x80 + i);
  return 0;
}

QString FromCp1252(std::string_view text) {
  QString out(qsizetype(text.size()), Qt::Uninitialized);
  QChar* d = out.data();
  for (size_t i = 0; i < text.size(); ++i) d[i] = QChar(Cp1252ToUnicode(static_cast<unsigned char>(text[i])));
  return out;
}

std::string ToCp1252(const QString& text) {
  std::string out;
  out.reserve(size_t(text.size()));
  for (char32_t code : text.toUcs4()) {
    const int b = UnicodeToCp1252(code);
    out.push_back(b == 0 && code != 0 ? '?' : char(b));
  }
  return out;
}

QColor ToQColor(TColor color) {
  const TColor c = ColorToRGB(color);
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

TColor FromQColor(const QColor& color) { return RGB(color.red(), color.green(), color.blue()); }

}  // namespace calvenor::platform::internal
