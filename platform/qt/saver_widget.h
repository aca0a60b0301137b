// The saver window on Qt: shows the program's picture, reports input and ticks, and holds the
// pointer and keyboard while the saver wants all input.
#pragma once

#include <QImage>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <span>
#include <vector>

#include "platform/platform.h"
#include "platform/qt/present_region.h"
#include "platform/x11/presenter.h"
#include "scene/few_pieces.h"

namespace marulex::qt {

class SaverWidget final : public QWidget {
 public:
  explicit SaverWidget(SaverWindowEvents& events);

  SaverWindowEvents& events() const { return events_; }

  // Starts the ticks.
  void StartTimer(std::int32_t milliseconds);
  // Shows these rectangles of the picture: straight from the picture's memory when it is shared
  // with the X server, through Qt's repaint (done before returning) otherwise.
  void Present(std::span<const Rect> rectangles);
  // Returns once the X server has read what the last Present() sent, so the picture may change.
  void WaitForPresent();
  // While wanted, the window grabs the pointer and the keyboard, retrying at every tick until the
  // X server grants both (it refuses until the window is viewable, or while another client holds
  // a grab).
  void SetGrabWanted(bool wanted);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  const QImage& Picture();
  void TryGrab();
  void Release();

  SaverWindowEvents& events_;
  QTimer timer_;
  // The picture's pixels, wrapped without a copy; rewrapped only if its buffer changes.
  QImage image_;
  const Pixel* image_pixels_ = nullptr;
  PresentRegion present_;
  FewPieces few_pieces_;                    // Qt's repaint costs more per piece than per pixel
  std::unique_ptr<x11::Presenter> direct_;  // presents without Qt's painting, where X allows
  bool direct_tried_ = false;
  bool painted_by_qt_ = false;  // since the last direct present
  bool grab_wanted_ = false;
  bool keyboard_grabbed_ = false;
  bool pointer_grabbed_ = false;
};

}  // namespace marulex::qt
