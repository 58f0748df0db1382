// An up-down button: two small arrow buttons that step a whole value within
// a minimum and a maximum. Bound to a text box, it writes its value into the
// box whenever the value changes.
#pragma once
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace vt {

class UpDown : public QWidget {
  Q_OBJECT
 public:
  explicit UpDown(QWidget* parent = nullptr);

  void SetRange(int minimum, int maximum);
  int minimum() const { return min_; }
  int maximum() const { return max_; }
  void SetStep(int step) { step_ = step; }
  // Kept within the range; the buddy box gets the value when it changes.
  void SetValue(int value);
  int value() const { return value_; }
  void SetBuddy(QLineEdit* box) { buddy_ = box; }
  void StepUp() { SetValue(value_ + step_); }
  void StepDown() { SetValue(value_ - step_); }

  QToolButton* upButton() const { return up_; }
  QToolButton* downButton() const { return down_; }

 signals:
  void valueChanged(int value);

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  int min_ = 0, max_ = 100, step_ = 1, value_ = 0;
  QLineEdit* buddy_ = nullptr;
  QToolButton* up_;
  QToolButton* down_;
};

}  // namespace vt
