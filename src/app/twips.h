// Window geometry in twips: 15 twips make one screen pixel.
#pragma once
#include <QRect>
#include <QWidget>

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

}  // namespace vt
