#pragma once
// Images with their own picture and canvas, shapes, and paint boxes.
//
// An image shows its bitmap. Its canvas is the bitmap's canvas; an image
// without a picture gets a white bitmap of its own size when the canvas is
// first asked for (it keeps that size when the image is resized later: set
// the bitmap's size to follow).

#include <memory>
#include <string>

#include "platform/controls.h"

namespace calvenor::platform {

class TImage : public TControl {
 public:
  explicit TImage(TComponent* AOwner);
  ~TImage() override;
  TCanvas* Canvas();
  // The picture the image shows; its canvas is Canvas().
  TBitmap* Bitmap() {
    ReadPendingPicture();
    return bitmap_.get();
  }
  [[nodiscard]] bool LoadFromFile(const std::string& path);
  // Names the file of the picture and reads it when the image is first
  // painted or its picture or canvas is first asked for: a form that is made
  // and freed unseen (a notice shown while the program starts) reads no file
  // and loads no picture decoder. A file that cannot be read then leaves the
  // picture as it was. An image that takes its picture's size reads the file
  // at once, as its size must be known.
  void LoadFromFileWhenShown(const std::string& path);
  bool Stretch() const { return stretch_; }
  void SetStretch(bool on);
  bool Center() const { return center_; }
  void SetCenter(bool on);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool on);
  // The image takes the picture's size when it changes.
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool on);

 private:
  friend struct ImageAccess;
  void PictureChanged();
  void ReadPendingPicture();
  std::unique_ptr<TBitmap> bitmap_;
  std::string pendingFile_;  // read when first needed (LoadFromFileWhenShown)
  bool painting_ = false;    // the widget paints: a picture read now needs no further repaint
  bool stretch_ = false;
  bool center_ = false;
  bool transparent_ = false;
  bool autoSize_ = false;
};

enum TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };

class TShape : public TControl {
 public:
  explicit TShape(TComponent* AOwner);
  TShapeType Shape() const { return shape_; }
  void SetShape(TShapeType s);
  // Changes to the pen and brush repaint the shape.
  TPen* Pen() { return &pen_; }
  TBrush* Brush() { return &brush_; }

 private:
  friend struct ImageAccess;
  TShapeType shape_ = stRectangle;
  TPen pen_;
  TBrush brush_;
};

// A paint box is drawn by its OnPaint handler on Canvas() whenever it is
// shown, invalidated (Invalidate, Repaint) or resized; it keeps no picture.
// Outside OnPaint the canvas measures text in the box's font.
class TPaintBox : public TControl {
 public:
  explicit TPaintBox(TComponent* AOwner);
  ~TPaintBox() override;
  TCanvas* Canvas() { return canvas_.get(); }
  void SetBounds(int left, int top, int width, int height) override;

  TNotifyEvent OnPaint;

 protected:
  void FontChanged() override;

 private:
  friend struct ImageAccess;
  std::unique_ptr<TCanvas> canvas_;
};

}  // namespace calvenor::platform
