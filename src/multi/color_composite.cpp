// The RGB composite's own operation: the factor boxes with their up-down
// buttons, the three-image size test, Combine, Save and Undo.
#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "app/picture_box.h"
#include "app/picture_file.h"
#include "app/up_down.h"
#include "core/ModVT.h"
#include "core/image_files.h"
#include "core/save_target.h"
#include "core/workfiles.h"
#include "multi/composite_file.h"
#include "multi/frmColor.h"
#include "multi/multi_files.h"
#include "multi/multi_frame.h"
#include "multi/ops/composite_header.h"
#include "multi/ops/multiplier_text.h"
#include "multi/ops/scale_factor_check.h"
#include "platform/platform.h"

namespace vt {

namespace {
constexpr int kPrintItem = 7;
// The composite is in no list: it is named as the caption names it.
const char* const kCompositeImageName = "Color Composite";
const char* const kCompositeCaption =
    "  Vorell Tandry RGB Composite:  Displayed Image =  Color Composite";
}  // namespace

// Combine takes its factors from the text boxes and not from the up-downs, so a change here counts
// only once it is written into the box. The green and blue handlers below work the same way.
void frmColor::udRed_Change() {
  ui_.txbRed->setText(QString::fromStdString(UpDownMultiplierText(ui_.udRed->value())));
}
void frmColor::udGreen_Change() {
  ui_.txbGreen->setText(QString::fromStdString(UpDownMultiplierText(ui_.udGreen->value())));
}
void frmColor::udBlue_Change() {
  ui_.txbBlue->setText(QString::fromStdString(UpDownMultiplierText(ui_.udBlue->value())));
}

bool frmColor::eventFilter(QObject* watched, QEvent* event) {
  for (QLineEdit* box : {ui_.txbRed, ui_.txbGreen, ui_.txbBlue})
    if (watched == box && MenuKeyOverTextBox(this, event)) return true;
  if (event->type() == QEvent::FocusIn) {
    for (QLineEdit* box : {ui_.txbRed, ui_.txbGreen, ui_.txbBlue}) {
      if (watched != box) continue;
      // Now for the keyboard, and once more after a click has placed the
      // cursor.
      box->selectAll();
      QTimer::singleShot(0, box, [box] { box->selectAll(); });
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

// Also stores the three selections in RedIndex, GreenIndex and BlueIndex, which Combine reads
// afterwards. Each list must have a selection, since -1 names no slot. Each header read overwrites
// the shared ModVT sizes, so the red and green sizes are copied out before the next read.
bool frmColor::Compatibility() {
  RedIndex = static_cast<Integer>(ui_.ComboR->currentIndex());
  ReadBitmapHeader(SlotFilePath(RedIndex));
  const Single redWidth = ModVT::ImageWidth, redHeight = ModVT::ImageHeight;
  GreenIndex = static_cast<Integer>(ui_.ComboG->currentIndex());
  ReadBitmapHeader(SlotFilePath(GreenIndex));
  const Single greenWidth = ModVT::ImageWidth, greenHeight = ModVT::ImageHeight;
  BlueIndex = static_cast<Integer>(ui_.ComboB->currentIndex());
  // The blue image's header values stay for Combine, whatever the answer.
  ReadBitmapHeader(SlotFilePath(BlueIndex));
  // Two comparisons per dimension are enough for three images. Sizes 640 x 480, 640 x 480 and 640
  // x 512 pass both widths and the first height, then fail at 480 against 512.
  return redWidth == greenWidth && greenWidth == ModVT::ImageWidth && redHeight == greenHeight &&
         greenHeight == ModVT::ImageHeight;
}

void frmColor::cmdCombine_Click() {
  if (ModVT::OpenImageCount <= 0) return;
  const int r = ui_.ComboR->currentIndex(), g = ui_.ComboG->currentIndex(),
            b = ui_.ComboB->currentIndex();
  if (r < 0 || g < 0 || b < 0) return;
  if (r == g || g == b || r == b) {
    const std::string question = std::string("The three selected images are not all different!") +
                                 "\r" + "Do you want to proceed with the color composite anyway?";
    if (platform::Message(question, "???", platform::Buttons::YesNoCancel) != platform::Answer::Yes)
      return;
  }
  if (!Compatibility()) {
    frame_->OfferAligner();
    return;
  }

  const ScaleFactorCheck check =
      CheckScaleFactors(ui_.txbRed->text().toStdString(), ui_.txbGreen->text().toStdString(),
                        ui_.txbBlue->text().toStdString());
  if (!check.run()) {
    QLineEdit* box = check.box == ColourBox::Red     ? ui_.txbRed
                     : check.box == ColourBox::Green ? ui_.txbGreen
                                                     : ui_.txbBlue;
    UpDown* upDown = check.box == ColourBox::Red     ? ui_.udRed
                     : check.box == ColourBox::Green ? ui_.udGreen
                                                     : ui_.udBlue;
    platform::Message(check.message, check.caption);
    if (check.upDown) {
      box->setText(QString::fromStdString(check.text));
      upDown->SetValue(*check.upDown);
    }
    box->setFocus();
    return;
  }

  platform::PointerScope busy(platform::Pointer::Hourglass);
  RestoreIndex = RedIndex;
  CompositeRequest request;
  request.sources = {SlotFilePath(RedIndex), SlotFilePath(GreenIndex), SlotFilePath(BlueIndex)};
  request.factors = {check.red, check.green, check.blue};
  request.names = {ModVT::SlotNames[static_cast<size_t>(RedIndex)],
                   ModVT::SlotNames[static_cast<size_t>(GreenIndex)],
                   ModVT::SlotNames[static_cast<size_t>(BlueIndex)]};
  request.blockSize = ModVT::PixelDataSize;
  request.width = static_cast<Long>(ModVT::ImageWidth);
  request.height = static_cast<Long>(ModVT::ImageHeight);
  request.rowStride = ModVT::RowStride;
  request.templatePath = DataFilePath(kCompositeTemplateName);
  request.target = ResultFilePath();
  // Nothing is pending after a refusal; the header values describe the
  // image on show again (its pixel block was never touched).
  auto refuse = [](const Failure& refusal) {
    const int s = ModVT::CurrentSlot;
    if (s >= 0 && s < ModVT::OpenImageCount && s < kSlotCount) ReadBitmapHeader(SlotFilePath(s));
    ShowFailure(refusal);
  };
  Outcome<std::vector<uint8_t>> made = WriteCompositeFile(request);
  if (!made) {
    refuse(made.failure());
    return;
  }
  // The slot's picture goes before the composite's is made; a composite
  // the user cannot see is no composite.
  ui_.picColor->ClearPicture();
  Outcome<QImage> picture =
      ReadPicture(request.target, {request.names[0], "show the color composite of", "Nothing was changed."});
  if (!picture) {
    made = Failure{};
    DeleteFile(request.target);
    RestoreShownPicture();
    refuse(picture.failure());
    return;
  }
  // From here the header values and the pixel block describe the composite.
  ReadBitmapHeader(request.target);
  std::vector<uint8_t>().swap(ModVT::PixelBytes);
  ModVT::PixelBytes = made.take();
  ui_.picColor->SetPicture(picture.take());
  shownFile_ = request.target;
  SizeCheck();

  ui_.cmdSave->setEnabled(true);
  ui_.cmdCancel->setEnabled(true);
  ui_.cmdCombine->setEnabled(false);
  for (QComboBox* list : {ui_.ComboR, ui_.ComboB, ui_.ComboG}) list->setEnabled(false);
  frame_->SetUnsavedResult(true);
  setWindowTitle(kCompositeCaption);
}

void frmColor::cmdSave_Click() {
  if (!frame_->UnsavedResult()) return;
  platform::FileDialogRequest request;
  request.fileName.clear();
  request.defaultExt = "bmp";
  request.title = "Save Color Composite Image As...";
  // Linux filters are case-sensitive: both cases of the pattern.
  request.filters = {{"bmp File (*.bmp)", {"*.bmp", "*.BMP"}}};
  request.filterIndex = 1;
  request.overwritePrompt = true;
  request.initialDir = ModVT::SaveDir;
  platform::SetPointer(platform::Pointer::Default);
  const platform::FileDialogResult chosen = CMDialog1_.ShowSave(request);
  if (chosen.error == platform::kCancelError) return;
  if (chosen.error != 0) {
    ReportSaveError("Error Number " + std::to_string(chosen.error));
    return;
  }
  ModVT::SaveDir = chosen.folder;
  // Any name gets the 24-bit bitmap, but never one of the program's own
  // working files ("temp.bmp" would be copied onto itself and deleted).
  const std::string path =
      chosen.path.empty() ? JoinPath(chosen.folder, chosen.title) : chosen.path;
  if (RefuseWorkingFileTarget(path)) return;
  {
    platform::PointerScope busy(platform::Pointer::Hourglass);
    // A failed copy is reported; "temp.bmp" and the composite stay.
    if (!CopyBitmapFile(ResultFilePath(), path, kCompositeImageName, kCompositeHeaderSize)) return;
  }
  DeleteFile(ResultFilePath());
  LeaveComposite();
}

void frmColor::cmdCancel_Click() {
  if (!frame_->UnsavedResult()) return;
  DeleteFile(ResultFilePath());
  LeaveComposite();
}

// Common ending of Save and Undo: reverses the locks Combine set, takes back the pending state and
// shows the slot in RestoreIndex. Both callers delete the result file first.
void frmColor::LeaveComposite() {
  ui_.cmdCombine->setEnabled(true);
  ui_.cmdSave->setEnabled(false);
  ui_.cmdCancel->setEnabled(false);
  ui_.mnuFileSel[kPrintItem]->setEnabled(true);
  for (QComboBox* list : {ui_.ComboR, ui_.ComboB, ui_.ComboG}) list->setEnabled(true);
  frame_->SetUnsavedResult(false);
  SuppressComboEvents = false;
  DisplayImage(RestoreIndex);
  ui_.ComboR->setFocus();
  platform::SetPointer(platform::Pointer::Default);
}

}  // namespace vt
