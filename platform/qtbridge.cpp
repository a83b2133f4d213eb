// Conversions between the platform layer's own types and Qt's.
#include "platform/internal/qtbridge.h"

#include <QFile>

#include "platform/codepage.h"

namespace calvenor::platform::internal {

char16_t Cp1252ToUnicode(unsigned char byte) { return char16_t(platform::Cp1252ToUnicode(uint8_t(byte))); }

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
    out.push_back(b < 0 ? '?' : char(b));
  }
  return out;
}

QString QtPath(const OsPath& path) {
  const std::string& b = path.Bytes();
  return QFile::decodeName(QByteArray(b.data(), qsizetype(b.size())));
}

OsPath OsPathOfQt(const QString& path) { return OsPath::FromSystem(QFile::encodeName(path).toStdString()); }

QString QtPathOf(std::string_view programPath) { return QtPath(OsPath::FromProgramText(programPath)); }

QColor ToQColor(TColor color) {
  const TColor c = ColorToRGB(color);
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

TColor FromQColor(const QColor& color) { return RGB(color.red(), color.green(), color.blue()); }

}  // namespace calvenor::platform::internal
