#include "platform/clipboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <functional>

#include "platform/forms.h"
#include "platform/stdcontrols.h"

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

// A memo pastes (Shift+Insert, Ctrl+V or the program's Paste) whatever the
// desktop's clipboard holds: nothing at all (nothing was copied since the
// desktop started), text, text with a richer form beside it, or a picture.
TEST(Clipboard, AMemoPastesTheTextOfWhatTheClipboardHoldsAndNothingElse) {
  struct Row {
    const char* holds;
    std::function<QMimeData*()> make;
    const char* pasted;
  } rows[] = {
      {"nothing", [] { return new QMimeData; }, ""},
      {"text", [] {
         auto* m = new QMimeData;
         m->setText("x y");
         return m;
       }, "x y"},
      {"html and text", [] {
         auto* m = new QMimeData;
         m->setHtml("<b>bold</b>");
         m->setText("bold");
         return m;
       }, "bold"},
      {"a picture", [] {
         auto* m = new QMimeData;
         m->setImageData(QImage(4, 4, QImage::Format_RGB32));
         return m;
       }, ""},
  };
  auto* form = CreateForm<TForm>(nullptr);
  auto* memo = new TMemo(form);
  form->Show();
  for (const Row& row : rows) {
    for (const bool byKey : {true, false}) {
      memo->SetText("ab");
      memo->SetFocus();
      memo->SetSelStart(1);
      QGuiApplication::clipboard()->setMimeData(row.make());
      if (byKey) SimulateKey(memo, VK_INSERT, TShiftState{ssShift});
      else memo->PasteFromClipboard();
      EXPECT_EQ(memo->Text(), std::string("a") + row.pasted + "b") << row.holds << (byKey ? " by key" : " by Paste");
    }
  }
  form->Free();
}

}  // namespace
}  // namespace calvenor::platform
