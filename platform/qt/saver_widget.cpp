#include "platform/qt/saver_widget.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>
#include <cmath>

#include "platform/qt/present_region.h"
#include "platform/x11/xcb_reply.h"

namespace marulex::qt {

SaverWidget::SaverWidget(SaverWindowEvents& events) : events_(events) {
  // Every pixel comes from the picture: nothing to clear first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  QPalette black = palette();
  black.setColor(QPalette::Window, Qt::black);
  setPalette(black);
  setMouseTracking(true);
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, [this] { events_.Tick(); });
}

void SaverWidget::StartTimer(std::int32_t milliseconds) {
  timer_.start(milliseconds);
}

void SaverWidget::Present(std::span<const Rect> rectangles) {
  TryGrab();
  if (rectangles.empty()) return;
  const Surface& picture = events_.Picture();
  if (direct_ && !direct_->Shows(picture)) {
    direct_.reset();
    direct_tried_ = false;
  }
  const auto* on_x = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!direct_tried_ && isVisible()) {
    direct_tried_ = true;
    // A picture in plain memory goes through Qt, whose own way (into its shared backing store)
    // costs the saver and the server less than image requests once many rectangles change.
    if (on_x != nullptr && x11::Presenter::Shared(picture)) {
      direct_ =
          x11::Presenter::Create(on_x->connection(), static_cast<xcb_window_t>(winId()), picture);
    }
  }
  if (direct_) {
    // Qt paints an exposed window over its own connection; what it sent must reach the window
    // before newer pixels do over another.
    if (painted_by_qt_ && direct_->AnswerConnection() != on_x->connection()) {
      x11::RoundTrip(on_x->connection());
    }
    painted_by_qt_ = false;
    direct_->Put(rectangles);
  } else {
    repaint(present_.Set(few_pieces_.Cover(rectangles, picture.width, picture.height)));
  }
}

void SaverWidget::WaitForPresent() {
  if (direct_) direct_->WaitUntilTaken();
}

void SaverWidget::SetGrabWanted(bool wanted) {
  grab_wanted_ = wanted;
  if (wanted) {
    TryGrab();
  } else {
    Release();
  }
}

void SaverWidget::TryGrab() {
  if (!grab_wanted_ || (keyboard_grabbed_ && pointer_grabbed_) || !isVisible()) return;
  QWindow* window = windowHandle();
  if (window == nullptr) return;
  if (!keyboard_grabbed_ && window->setKeyboardGrabEnabled(true)) {
    keyboard_grabbed_ = true;
    grabKeyboard();  // and Qt sends every key to this widget
  }
  if (!pointer_grabbed_ && window->setMouseGrabEnabled(true)) {
    pointer_grabbed_ = true;
    grabMouse();
  }
}

void SaverWidget::Release() {
  if (keyboard_grabbed_) releaseKeyboard();
  if (pointer_grabbed_) releaseMouse();
  keyboard_grabbed_ = false;
  pointer_grabbed_ = false;
}

const QImage& SaverWidget::Picture() {
  const Surface& picture = events_.Picture();
  if (picture.pixels.data() != image_pixels_ || picture.width != image_.width() ||
      picture.height != image_.height()) {
    image_pixels_ = picture.pixels.data();
    image_ = picture.pixels.empty()
                 ? QImage()
                 : QImage(reinterpret_cast<const uchar*>(picture.pixels.data()), picture.width,
                          picture.height, picture.width * 4, QImage::Format_RGB32);
  }
  return image_;
}

bool SaverWidget::event(QEvent* event) {
  // Keys go to the program before Qt uses Tab and the like to move the focus.
  if (event->type() == QEvent::KeyPress) {
    events_.KeyDown(static_cast<std::int32_t>(static_cast<QKeyEvent*>(event)->nativeVirtualKey()));
    return true;
  }
  return QWidget::event(event);
}

void SaverWidget::paintEvent(QPaintEvent* event) {
  painted_by_qt_ = true;
  QPainter painter(this);
  const QImage& picture = Picture();
  const QRect shown = picture.rect();
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  for (const QRect& area : event->region()) {
    const QRect inside = area.intersected(shown);
    // Beyond the picture (a host that grew the window) the window is black.
    if (inside != area) painter.fillRect(area, Qt::black);
    if (!inside.isEmpty()) painter.drawImage(inside.topLeft(), picture, inside);
  }
}

void SaverWidget::mouseMoveEvent(QMouseEvent* event) {
  const qreal ratio = devicePixelRatioF();
  events_.MouseMove(static_cast<std::int32_t>(std::floor(event->position().x() * ratio)),
                    static_cast<std::int32_t>(std::floor(event->position().y() * ratio)));
}

void SaverWidget::mousePressEvent(QMouseEvent*) {
  events_.MouseDown();
}

}  // namespace marulex::qt
