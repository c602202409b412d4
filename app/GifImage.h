// TGIFImage shows an animated GIF picture read from a file: playing in a loop,
// drawn once at its own size from the control's top-left corner and cut at
// the control's edges (no centring, stretching or tiling). A file that is
// missing or cannot be read as a GIF leaves the control empty and silent, so
// the background shows through. The window may pause the playing.
#pragma once

#include <QString>
#include <QWidget>

class QMovie;

namespace veltrix {

class TGIFImage : public QWidget {
  Q_OBJECT

 public:
  explicit TGIFImage(QWidget* parent = nullptr);

  // Reads the picture and starts it playing; an unreadable file empties the
  // control.
  void SetFileName(const QString& fileName);
  bool IsEmpty() const { return Movie_ == nullptr; }
  // The running animation, or null when the control is empty.
  QMovie* Movie() const { return Movie_; }
  // A paused picture holds its frame, also across the restart of its loop.
  void SetPaused(bool paused);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Clear();

  QMovie* Movie_ = nullptr;
  bool Paused_ = false;
};

}  // namespace veltrix
