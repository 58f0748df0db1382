// Opening and closing images in the aligner, the combiner and the
// composite: the steps the three share, with each window's differences
// given as data (its lists, its road options, how it shows the new image,
// the controls it sets, its failure ending).
#pragma once
#include <QImage>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/open_image.h"
#include "formats/outcome.h"

class QAction;
class QWidget;

namespace vt {

class ImageList;
class PictureBox;

struct OpenSteps {
  OpenRoadOptions road;
  // The lists that get the new entry at its slot's index, without a handler.
  std::vector<ImageList*> lists;
  // Runs once the entry is listed, SlotNames holds the title and the slot
  // is counted: the window's own success steps (its selections, its show).
  // False when the window could not show the new image for want of memory
  // (it has said so and put its own state back): the open is then taken
  // back whole, the new slot and its working bitmap gone.
  std::function<bool(int n)> show;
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

// What showing a slot needs, read whole before anything on show changes:
// its pixel block and its picture. A window that cannot have both keeps
// what it shows, and the shared header values and pixel block stay those
// of the image the user was looking at.
struct StagedSlot {
  std::string file;
  std::vector<uint8_t> bytes;
  QImage picture;
};
// Reads slot n's working bitmap for a show. The refusal is the one memory
// message naming the slot's image when the memory runs short, or the
// damaged-file message naming the working bitmap.
Outcome<StagedSlot> StageSlot(int n);
// The same read of `path`, the working bitmap that is about to become slot
// n's (a window being switched to reads the image its caller's commit will
// give the slot, before the commit runs); file is path.
Outcome<StagedSlot> StageSlotFrom(int n, const std::string& path);
// A multi-image window's PrepareImage: the current slot's image read from
// `image` into `read` (left empty with no image open). A damaged file
// leaves it empty too: the window's show reads the slot again and says so
// then, as a window made directly does. False after the memory message.
bool PrepareCurrentSlot(const std::string& image, std::optional<StagedSlot>& read);
// Takes the staged slot's header values and pixel block into the shared
// state (the old block goes); its picture stays with the caller.
void CommitStagedPixels(StagedSlot& staged);

// How a show of a slot's picture in one box ended.
enum class SlotShow { Shown, Damaged, Refused };
// The show of slot n's picture in `box` that the aligner and the composite
// share. The picture on show goes before the new one is read: two pictures
// of the largest images need not fit in memory at once. Lack of memory:
// the one message, `restore` puts the picture on show back, and nothing
// changes (Refused). A damaged slot file shows nothing rather than the
// picture before, with the slot's header values and no pixel block, after
// its message (Damaged). Shown: the slot's header values and pixel block are
// the shared ones. shownFile is the file on show afterwards (empty: none).
SlotShow ShowSlotPicture(int n, PictureBox& box, const std::function<void()>& restore, std::string& shownFile);
// The same show of a read made already (PrepareCurrentSlot), whose file
// has since become slot n's; with none, slot n is read here.
SlotShow ShowSlotPicture(int n, PictureBox& box, std::optional<StagedSlot> read,
                         const std::function<void()>& restore, std::string& shownFile);

}  // namespace vt
