#include "platform/clipboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

namespace calvenor::platform {
namespace {

TEST(Clipboard, TextRoundTripsThroughUtf8) {
  const std::string text = "ABC 05.03.97 0830 caf\xE9 \x80 \x93quoted\x94\r\nline 2";
  SetClipboardText(text);
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
            "ABC 05.03.97 0830 caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9Cquoted\xE2\x80\x9D\r\nline 2");
  EXPECT_EQ(ClipboardText(), text);
  // Text another program put there, partly outside the code page.
  QGuiApplication::clipboard()->setText(QString::fromUtf8("na\xC3\xAFve \xE4\xB8\xAD"));
  EXPECT_EQ(ClipboardText(), "na\xEFve ?");
  SetClipboardText("");
  EXPECT_EQ(ClipboardText(), "");
}

}  // namespace
}  // namespace calvenor::platform
