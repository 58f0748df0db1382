// Opening and closing images in the aligner, the combiner and the
// composite: the steps the three share, with each window's differences
// given as data (its lists, its road options, how it shows the new image,
// the controls it sets, its failure ending).
#pragma once
#include <functional>
#include <utility>
#include <vector>

#include "core/open_image.h"

class QAction;
class QWidget;

namespace vt {

class ImageList;

struct OpenSteps {
  OpenRoadOptions road;
  // The lists that get the new entry at its slot's index, without a handler.
  std::vector<ImageList*> lists;
  // Runs once the entry is listed, SlotNames holds the title and the slot
  // is counted: the window's own success steps (its selections, its show).
  std::function<void(int n)> show;
  // Controls set on success: enabled (true) or disabled (false).
  std::vector<std::pair<QAction*, bool>> items;
  std::vector<std::pair<QWidget*, bool>> controls;
  // Runs after a refused or cancelled open.
  std::function<void()> failureEnding;
};

// The open of a multi-image window. Returns the new slot, or -1.
int OpenIntoWindow(const OpenSteps& steps);

// Reads the current slot's header values and pixel block again, so that a
// refused open leaves them describing the image on show.
void RereadCurrentSlot();

// Removes entry `entry` from each list without running a handler.
void RemoveListEntry(const std::vector<ImageList*>& lists, int entry);

}  // namespace vt
