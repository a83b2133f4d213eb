// Conversions between the platform layer's own types and Qt's.
#include "platform/internal/qtbridge.h"

#include <QFile>

#include "platform/codepage.h"

namespace calvenor::platform::internal {

char16_t Cp1252ToUnicode(unsigned char byte) { return char16_t(platform::Cp1252ToUnicode(uint8_t(byte))); }

QString FromCp1252(std::string_view text) {
  // Each byte becomes one QChar, so the length is known beforehand and the loop fills the whole
  // uninitialised buffer.
  QString out(qsizetype(text.size()), Qt::Uninitialized);
  QChar* d = out.data();
  for (size_t i = 0; i < text.size(); ++i) d[i] = QChar(Cp1252ToUnicode(static_cast<unsigned char>(text[i])));
  return out;
}

std::string ToCp1252(const QString& text) {
  std::string out;
  out.reserve(size_t(text.size()));
  // Goes by code points, not UTF-16 units, so a surrogate pair gives one '?' and not two.
  for (char32_t code : text.toUcs4()) {
    const int b = UnicodeToCp1252(code);
    out.push_back(b < 0 ? '?' : char(b));
  }
  return out;
}

// Removes from the text what Windows-1252 cannot hold and returns each such character once, in
// order of first appearance: "aЖbЖ" becomes "ab" and "Ж" is returned. Control codes below 0x20
// stay in the text.
std::u32string TakeOutUnstorable(QString& text) {
  std::u32string refused;
  bool any = false;
  for (char32_t code : text.toUcs4())
    if (UnicodeToCp1252(code) < 0 && code >= 0x20) any = true;
  // With nothing to refuse, the caller's string is left untouched.
  if (!any) return refused;
  QString kept;
  kept.reserve(text.size());
  for (char32_t code : text.toUcs4()) {
    if (UnicodeToCp1252(code) < 0 && code >= 0x20) {
      if (refused.find(code) == std::u32string::npos) refused.push_back(code);
      continue;
    }
    kept.append(QString::fromUcs4(&code, 1));
  }
  text = kept;
  return refused;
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

// Alpha is dropped, so a translucent colour comes back from ToQColor opaque.
TColor FromQColor(const QColor& color) { return RGB(color.red(), color.green(), color.blue()); }

}  // namespace calvenor::platform::internal
