/*
 * Clicks and range changes all end in SetValue, which clamps, stores, updates the text box and
 * then emits valueChanged.
 */
#include "app/up_down.h"

#include <QLineEdit>
#include <QToolButton>
#include <algorithm>

namespace vt {

UpDown::UpDown(QWidget* parent) : QWidget(parent) {
  up_ = new QToolButton(this);
  up_->setArrowType(Qt::UpArrow);
  up_->setAutoRepeat(true);
  up_->setFocusPolicy(Qt::NoFocus);
  down_ = new QToolButton(this);
  down_->setArrowType(Qt::DownArrow);
  down_->setAutoRepeat(true);
  down_->setFocusPolicy(Qt::NoFocus);
  connect(up_, &QToolButton::clicked, this, [this] { StepUp(); });
  connect(down_, &QToolButton::clicked, this, [this] { StepDown(); });
}

void UpDown::SetRange(int minimum, int maximum) {
  min_ = minimum;
  // std::clamp needs ordered bounds, so SetRange(10, 5) becomes 10 to 10.
  max_ = std::max(minimum, maximum);
  SetValue(value_);
}

void UpDown::SetValue(int value) {
  const int v = std::clamp(value, min_, max_);
  // Stopping here keeps a valueChanged handler that sets the same value from looping.
  if (v == value_) return;
  value_ = v;
  if (buddy_) buddy_->setText(QString::number(value_));
  emit valueChanged(value_);
}

void UpDown::resizeEvent(QResizeEvent*) {
  const int h = height() / 2;
  up_->setGeometry(0, 0, width(), h);
  // The lower button takes the odd pixel: a height of 21 splits into 10 and 11.
  down_->setGeometry(0, h, width(), height() - h);
}

}  // namespace vt
