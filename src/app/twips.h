// Window geometry in twips: 15 twips make one screen pixel.
#pragma once
#include <QDialog>
#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>

#include <algorithm>

#include "core/ModVT.h"

namespace vt {

constexpr int Px(int twips) { return twips / 15; }
inline QRect Tw(int left, int top, int width, int height) {
  return QRect(Px(left), Px(top), Px(width), Px(height));
}

// A dialog places itself at a fixed offset (twips) from the stored window
// position.
inline void PlaceFromWindowPosition(QWidget* w, int dxTwips, int dyTwips) {
  w->move(static_cast<int>((ModVT::WindowLeft + static_cast<float>(dxTwips)) / 15),
          static_cast<int>((ModVT::WindowTop + static_cast<float>(dyTwips)) / 15));
}

// A small dialog with a fixed single border and no minimise or maximise
// button, sized in twips.
inline void MakeFixedDialog(QDialog* d, const char* objectName, const char* caption,
                            int widthTwips, int heightTwips) {
  d->setObjectName(objectName);
  d->setWindowTitle(caption);
  d->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                    Qt::WindowCloseButtonHint);
  d->setFixedSize(Px(widthTwips), Px(heightTwips));
}

// The dialogs' layouts were made for an 8-point sans font.
inline void UseLayoutFont(QWidget* w) {
  QFont small = w->font();
  small.setPointSizeF(7.5);
  w->setFont(small);
}

// A text wider than its place in the fallback font keeps its place and
// grows (to the right, or to the left when it is right-aligned), so it is
// never cut.
inline void FitToText(QWidget* w, QRect r, int needed, bool growLeft = false) {
  const int width = std::max(r.width(), needed);
  if (growLeft) r.setLeft(r.right() + 1 - width);
  r.setWidth(width);
  w->setGeometry(r);
}
inline int TextWidth(const QWidget* w, const QString& text) {
  return w->fontMetrics().horizontalAdvance(text) + 2;
}

}  // namespace vt
