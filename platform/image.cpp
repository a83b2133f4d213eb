/*
 * Paints images, shapes and paint boxes through one widget class, whose paint event picks the
 * painter by the kind its control's constructor gave it. Changes to a picture, pen or brush only
 * ask the widget for an update; the drawing happens in the paint event that follows. An image's
 * file may wait in pendingFile_ until a paint, a canvas request or automatic sizing needs the
 * picture.
 */
#include "platform/image.h"

#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include "platform/internal/controlimpl.h"
#include "platform/internal/qtbridge.h"

namespace calvenor::platform {

struct ImageAccess {
  static void PaintImage(TImage* image, QWidget* w, const QRect& area) {
    if (!image->pendingFile_.empty()) {
      // The picture read now is painted at once where this paint reaches;
      // the rest of the image is painted anew after it.
      image->painting_ = true;
      // Loading may report a change to PictureChanged, which painting_ keeps from asking for
      // another paint. No resize can start here: with autoSize_ on, a file is read at once and
      // none is left waiting.
      image->ReadPendingPicture();
      image->painting_ = false;
      if (!area.contains(w->rect())) w->update();
    }
    TBitmap* bmp = image->bitmap_.get();
    if (bmp->Empty()) return;
    QPainter p(w);
    const QImage& img = image->transparent_ ? internal::BitmapMaskedImage(*bmp) : internal::BitmapImage(*bmp);
    // Stretching wins over centring when both are set.
    if (image->stretch_) {
      p.drawImage(w->rect(), img);
    } else if (image->center_) {
      // A picture 65 wide in an image 105 wide starts at 20; one 125 wide starts at -10 and is cut
      // on both sides.
      p.drawImage(QPoint((w->width() - img.width()) / 2, (w->height() - img.height()) / 2), img);
    } else {
      p.drawImage(QPoint(0, 0), img);
    }
  }
  static void PaintShape(TShape* shape, QWidget* w) {
    // Drawn on a transparent image first, so what the shape leaves uncovered lets the background
    // through.
    QImage img(w->size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    TCanvas canvas;
    {
      QPainter p(&img);
      internal::AttachCanvas(canvas, &p);
      canvas.Pen()->Assign(shape->pen_);
      canvas.Brush()->Assign(shape->brush_);
      int x1 = 0, y1 = 0, x2 = w->width(), y2 = w->height();
      // These shapes take the largest centred square: in 100 x 60 the side is 60, from x 20 to 80
      // and y 0 to 60.
      if (shape->shape_ == stSquare || shape->shape_ == stRoundSquare || shape->shape_ == stCircle) {
        const int side = std::min(x2, y2);
        x1 = (x2 - side) / 2;
        y1 = (y2 - side) / 2;
        x2 = x1 + side;
        y2 = y1 + side;
      }
      if (shape->shape_ == stEllipse || shape->shape_ == stCircle) canvas.Ellipse(x1, y1, x2, y2);
      else canvas.Rectangle(x1, y1, x2, y2);
      // The canvas outlives the painter, so it lets go of it before the block ends.
      internal::DetachCanvas(canvas);
    }
    QPainter wp(w);
    wp.drawImage(0, 0, img);
  }
  static void PaintBox(TPaintBox* box, QWidget* w) {
    if (!box->OnPaint) return;
    QPainter p(w);
    TCanvas* canvas = box->canvas_.get();
    internal::AttachCanvas(*canvas, &p);
    // Each paint starts with the box's font and a brush of its colour.
    canvas->Font()->Assign(*box->Font());
    canvas->Brush()->SetColor(box->Color() == clDefault ? clBtnFace : box->Color());
    canvas->Brush()->SetStyle(bsSolid);
    box->OnPaint(box);
    // canvas_ lives on after this paint, but p does not.
    internal::DetachCanvas(*canvas);
  }
};

namespace {

enum class Painted { Image, Shape, Box };

class ImageWidget : public internal::Hooked<QWidget> {
 public:
  // The kind must match the control's class, because paintEvent casts by it without a check.
  ImageWidget(TControl* c, Painted kind) : Hooked<QWidget>(c), kind_(kind) {}

 protected:
  void paintEvent(QPaintEvent* e) override {
    if (control == nullptr) return;
    switch (kind_) {
      case Painted::Image: ImageAccess::PaintImage(static_cast<TImage*>(control), this, e->rect()); break;
      case Painted::Shape: ImageAccess::PaintShape(static_cast<TShape*>(control), this); break;
      case Painted::Box: ImageAccess::PaintBox(static_cast<TPaintBox*>(control), this); break;
    }
  }

 private:
  Painted kind_;
};

}  // namespace

TImage::TImage(TComponent* AOwner) : TControl(AOwner), bitmap_(std::make_unique<TBitmap>()) {
  auto* w = new ImageWidget(this, Painted::Image);
  w->setFocusPolicy(Qt::NoFocus);
  internal::InitControl(this, w);
  bitmap_->OnChange = [this] { PictureChanged(); };
  TControl::SetBounds(0, 0, 105, 105);
}

// The handler holds this image, so it is removed before the members are destroyed.
TImage::~TImage() { bitmap_->OnChange = nullptr; }

// Runs on changes to the bitmap and to the display settings. The size is adjusted before the
// painting_ test, and an empty bitmap leaves the size alone.
void TImage::PictureChanged() {
  if (autoSize_ && !bitmap_->Empty() && (bitmap_->Width() != width_ || bitmap_->Height() != height_))
    SetBounds(left_, top_, bitmap_->Width(), bitmap_->Height());
  if (painting_) return;
  if (QWidget* w = internal::Widget(this)) w->update();
}

void TImage::ReadPendingPicture() {
  if (pendingFile_.empty()) return;
  // The name is taken out before loading, so a call back into this method finds nothing waiting,
  // and a file that fails is not tried again at each paint.
  const std::string path = std::move(pendingFile_);
  pendingFile_.clear();
  (void)bitmap_->LoadFromFile(path);  // a file that cannot be read leaves the picture as it was
}

void TImage::LoadFromFileWhenShown(const std::string& path) {
  pendingFile_ = path;
  if (autoSize_) ReadPendingPicture();
}

TCanvas* TImage::Canvas() {
  // Read before the test for an empty bitmap; otherwise the file would later replace what was
  // drawn on a blank one.
  ReadPendingPicture();
  // At least 1 x 1, so an image of no size still gets a bitmap to draw on.
  if (bitmap_->Empty()) bitmap_->SetSize(std::max(1, width_), std::max(1, height_));
  return bitmap_->Canvas();
}

bool TImage::LoadFromFile(const std::string& path) {
  // Drops a waiting file, which would otherwise replace this picture at the next paint.
  pendingFile_.clear();
  return bitmap_->LoadFromFile(path);
}

void TImage::SetStretch(bool on) {
  stretch_ = on;
  PictureChanged();
}
void TImage::SetCenter(bool on) {
  center_ = on;
  PictureChanged();
}
void TImage::SetTransparent(bool on) {
  transparent_ = on;
  PictureChanged();
}
void TImage::SetAutoSize(bool on) {
  autoSize_ = on;
  // autoSize_ is already set, so the size can follow the picture as it loads.
  if (on) ReadPendingPicture();
  PictureChanged();
}

TShape::TShape(TComponent* AOwner) : TControl(AOwner) {
  auto* w = new ImageWidget(this, Painted::Shape);
  w->setFocusPolicy(Qt::NoFocus);
  internal::InitControl(this, w);
  auto repaint = [this] {
    if (QWidget* widget = internal::Widget(this)) widget->update();
  };
  pen_.OnChange = repaint;
  brush_.OnChange = repaint;
  TControl::SetBounds(0, 0, 65, 65);
}

void TShape::SetShape(TShapeType s) {
  shape_ = s;
  if (QWidget* w = internal::Widget(this)) w->update();
}

TPaintBox::TPaintBox(TComponent* AOwner) : TControl(AOwner), canvas_(std::make_unique<TCanvas>()) {
  auto* w = new ImageWidget(this, Painted::Box);
  w->setFocusPolicy(Qt::NoFocus);
  internal::InitControl(this, w);
  canvas_->Font()->Assign(*Font());
  // The base version is named to bypass this class's SetBounds and its Invalidate during
  // construction.
  TControl::SetBounds(0, 0, 105, 105);
}

TPaintBox::~TPaintBox() = default;

void TPaintBox::FontChanged() {
  TControl::FontChanged();
  // Keeps text measured outside OnPaint in step with the box's font.
  canvas_->Font()->Assign(*Font());
}

void TPaintBox::SetBounds(int left, int top, int width, int height) {
  // Compared before the base call, while width_ and height_ still hold the old size; a mere move
  // asks for no repaint here.
  const bool resized = width != width_ || height != height_;
  TControl::SetBounds(left, top, width, height);
  if (resized) Invalidate();  // the handler draws the new size whole
}

}  // namespace calvenor::platform
