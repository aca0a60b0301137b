#include "platform/qt/setup_dialog.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <functional>

#include "platform/dialog_layout.h"
#include "platform/qt/program_icon.h"
#include "platform/qt/qt_platform.h"

namespace marulex::qt {

QValidator::State LengthLimit::validate(QString& input, int& position) const {
  if (input.size() <= limit_ || input == current_ || input.size() < current_.size()) {
    return Acceptable;
  }
  // Text typed or pasted into a field within the limit is cut to what still fits, as a paste into
  // a limited edit control keeps its first characters. Text already past the limit only shrinks.
  const int excess = static_cast<int>(input.size()) - limit_;
  if (current_.size() > limit_ || position < excess) return Invalid;
  input.remove(position - excess, excess);
  position -= excess;
  return Acceptable;
}

class DialogWidget final : public QWidget {
 public:
  explicit DialogWidget(std::function<void()> on_close_box)
      : on_close_box_(std::move(on_close_box)) {}

 protected:
  void closeEvent(QCloseEvent* event) override {
    event->accept();
    // The close box (the window manager's close request): the dialog ends without writing.
    if (event->spontaneous()) on_close_box_();
  }

 private:
  std::function<void()> on_close_box_;
};

namespace {

QFont FontFor(const ControlFont& font) {
  // The layout's faces are Windows fonts; Qt falls back on what this system has.
  QFont result(QString::fromUtf8(font.face));
  result.setPixelSize(font.pixel_height);
  return result;
}

}  // namespace

QtSetupDialog::QtSetupDialog(QtPlatform& platform, const DialogLayout& layout,
                             SetupDialogEvents& events)
    : platform_(platform),
      widget_(std::make_unique<DialogWidget>([this] { platform_.QuitMessageLoop(); })),
      // A close request by signal ends the dialog as its close box does: nothing is written.
      signals_([this] { Close(); }) {
  QWidget& form = *widget_;
  form.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                      Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  form.setWindowTitle(QString::fromUtf8(layout.caption));
  // Qt's pixels here are the screen's own: the layout's 96 pixels per inch stand as they are.
  const Rect client = ClientBox(layout, kLayoutDpi);
  form.setFixedSize(client.width, client.height);
  form.setFont(FontFor(layout.font));

  QWidget* previous_stop = nullptr;
  for (const std::size_t index : CreationOrder(layout.controls)) {
    const DialogControl& control = layout.controls[index];
    QWidget* made = MakeControl(control, form);
    if (auto* button = qobject_cast<QPushButton*>(made)) {
      QObject::connect(button, &QPushButton::clicked,
                       [&events, index] { events.ButtonClicked(index); });
    }
    made->setObjectName(QString::fromUtf8(control.name));
    made->setFont(FontFor(control.font));
    const QSize text = made->sizeHint();
    const Rect box = ControlBox(control, kLayoutDpi, text.width(), text.height());
    made->setGeometry(box.x, box.y, box.width, box.height);
    if (control.tab_order < 0) continue;
    made->setFocusPolicy(Qt::StrongFocus);
    if (previous_stop == nullptr) {
      made->setFocus();  // the first tab stop has the focus when the dialog opens
    } else {
      QWidget::setTabOrder(previous_stop, made);
    }
    previous_stop = made;
  }
}

QWidget* QtSetupDialog::MakeControl(const DialogControl& control, QWidget& form) {
  const QString text = QString::fromUtf8(control.text);
  switch (control.kind) {
    case ControlKind::kLabel: {
      auto* label = new QLabel(text, &form);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      return label;
    }
    case ControlKind::kImage: {
      auto* image = new QLabel(&form);
      image->setPixmap(QPixmap::fromImage(ProgramIconImage()));
      image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      return image;
    }
    case ControlKind::kButton: {
      auto* button = new QPushButton(text, &form);
      button->setAutoDefault(false);
      return button;
    }
    case ControlKind::kRadioButton: {
      auto* radio = new QRadioButton(text, &form);
      radios_.push_back({control.radio_number, radio});
      return radio;
    }
    case ControlKind::kEdit:
      edit_ = new QLineEdit(&form);
      if (control.max_length > 0) {
        limit_ = new LengthLimit(control.max_length);
        limit_->setParent(edit_);
        edit_->setValidator(limit_);
        QObject::connect(edit_, &QLineEdit::textChanged,
                         [this](const QString& now) { limit_->SetCurrent(now); });
      }
      return edit_;
  }
  return new QWidget(&form);
}

QtSetupDialog::~QtSetupDialog() {
  platform_.DialogGone(widget_.get());
}

QWidget* QtSetupDialog::widget() const {
  return widget_.get();
}

std::int32_t QtSetupDialog::CheckedRadio() const {
  for (const auto& [number, radio] : radios_) {
    if (radio->isChecked()) return number;
  }
  return 0;
}

void QtSetupDialog::CheckRadio(std::int32_t number) {
  // The buttons form one group: checking one unchecks the others.
  for (const auto& [each, radio] : radios_) {
    if (each == number) radio->setChecked(true);
  }
}

std::string QtSetupDialog::EditText() const {
  return edit_ != nullptr ? edit_->text().toStdString() : std::string();
}

void QtSetupDialog::SetEditText(const std::string& text) {
  if (edit_ == nullptr) return;
  const QString value = QString::fromStdString(text);
  if (limit_ != nullptr) limit_->SetCurrent(value);
  edit_->setText(value);
}

void QtSetupDialog::Show() {
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    const Rect place = CentredIn({area.x(), area.y(), area.width(), area.height()},
                                 widget_->width(), widget_->height());
    widget_->move(place.x, place.y);
  }
  widget_->show();
  widget_->raise();
  widget_->activateWindow();
}

void QtSetupDialog::Close() {
  widget_->hide();
  platform_.QuitMessageLoop();
}

}  // namespace marulex::qt
