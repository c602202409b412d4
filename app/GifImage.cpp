#include "GifImage.h"

#include <QFileInfo>
#include <QMovie>
#include <QPainter>

namespace veltrix {

TGIFImage::TGIFImage(QWidget* parent) : QWidget(parent) {}

void TGIFImage::SetFileName(const QString& fileName) {
  Clear();
  if (!QFileInfo(fileName).isFile()) return;
  auto* movie = new QMovie(fileName, QByteArrayLiteral("gif"), this);
  // Every frame is kept after the first pass: the file is read once, and a
  // later change to it does not reach the window.
  movie->setCacheMode(QMovie::CacheAll);
  // A file with a GIF header but no picture after it passes isValid.
  if (!movie->isValid() || !movie->jumpToFrame(0) || movie->currentImage().isNull()) {
    delete movie;
    return;
  }
  Movie_ = movie;
  connect(movie, &QMovie::frameChanged, this, [this] { update(); });
  // A frame that fails to decode halfway leaves the control empty.
  connect(movie, &QMovie::error, this, [this] { Clear(); });
  // The picture loops for ever, whatever loop count the file itself gives.
  // Queued, so that a restart never runs inside the signal of the last stop.
  connect(
      movie, &QMovie::finished, movie,
      [this, movie] {
        movie->start();
        movie->setPaused(Paused_);
      },
      Qt::QueuedConnection);
  movie->start();
  movie->setPaused(Paused_);
}

void TGIFImage::SetPaused(bool paused) {
  Paused_ = paused;
  if (Movie_ != nullptr && Movie_->state() != QMovie::NotRunning) Movie_->setPaused(paused);
}

void TGIFImage::Clear() {
  if (Movie_ == nullptr) return;
  Movie_->disconnect();
  Movie_->stop();
  Movie_->deleteLater();
  Movie_ = nullptr;
  update();
}

void TGIFImage::paintEvent(QPaintEvent*) {
  if (Movie_ == nullptr) return;
  QPainter painter(this);
  painter.drawPixmap(0, 0, Movie_->currentPixmap());
}

}  // namespace veltrix
