/*
 * Drives one image operation window through apply, undo, redo and commit, with the result
 * previewed before it replaces the slot's image. ReadShown and ReadSlotFile gather file data in
 * local buffers, and only once that has succeeded do ShowRead and ShowApplied move it into the
 * ModVT globals that hold the pixels, histogram counts and header values. The slot's file stays
 * untouched until CommitSaved renames the result file over it, so undo and redo are rereads of one
 * file or the other. Each side also has a histogram picture, number 1 for the slot and 2 for the
 * result, and a saved scale that must change together with it. ModVT::ResultPending and the Redo
 * button together encode the current state.
 */
#include "enhance/preview_cycle.h"

#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>

#include <new>

#include "app/picture_box.h"
#include "app/picture_file.h"
#include "app/twips.h"
#include "core/ModVT.h"
#include "core/image_files.h"
#include "core/fits_save.h"
#include "core/memory_message.h"
#include "core/save_target.h"
#include "core/workfiles.h"
#include "dialogs/FTS_Hist.h"
#include "enhance/ops/preview_fit.h"
#include "formats/file_io.h"
#include "pixels/fresh_buffer.h"

namespace vt {

namespace {
const QColor kRed(255, 0, 0);
const QColor kWhite(255, 255, 255);

Failure NotReadable(const std::string& path) {
  return {"The working image " + TitleOf(path) + " cannot be read whole.", "FILE OPEN ERROR"};
}

// A block of n bytes about to be filled; false when the memory cannot be had.
bool TakeBlock(std::vector<uint8_t>& block, int64_t n) {
  // bad_alloc means the memory is short, length_error that n is beyond what a vector can hold.
  // Both become false, so callers report a single kind of memory failure.
  try {
    ResizeFresh(block, static_cast<size_t>(n));
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

// The result is written aside first and takes the place of "temp.bmp" only
// once its picture could be made, so a refused Apply leaves an earlier
// result for Redo.
std::string StagedResultPath() { return StagedWorkFilePath(kResultFile); }
}  // namespace

std::string PreviewCycle::SlotName() const {
  // A slot number outside 0..kSlotCount-1 gives an empty name instead of an out-of-range index.
  const int slot = ModVT::CurrentSlot;
  return slot >= 0 && slot < kSlotCount ? ModVT::SlotNames[slot] : std::string();
}

// Builds the verb phrase of a failure message, to be followed by the slot's name. Only "open" and
// "apply" need wording of their own; with the operation words "stretch", "undo" becomes "undo the
// stretch of".
std::string PreviewCycle::Doing(const char* verb) const {
  const std::string v = verb;
  if (v == "open") return "open the " + std::string(design_.windowWords) + " window for";
  if (v == "apply") return "apply the " + std::string(design_.operationWords) + " to";
  return v + " the " + design_.operationWords + " of";
}

// Repaints from the stored drawing, so a change to it shows only after an update() such as the one
// that ends Graphscales.
void PanelSurface::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintPanel(p, drawing, palette().color(QPalette::WindowText));
}

PreviewCycle::PreviewCycle(QMainWindow* window, CycleControls& controls, const CycleDesign& design)
    : QObject(window), window_(window), ui_(controls), design_(design) {
  // The controls must exist before the filter is installed, because eventFilter uses cmdApply and
  // cmdCancel without a null test.
  Build();
  window_->installEventFilter(this);
}

void PreviewCycle::Build() {
  window_->setObjectName(design_.objectName);
  // Closing the window deletes it, and this object with it, since the window is its QObject
  // parent. Nothing may keep a pointer to either beyond that.
  window_->setAttribute(Qt::WA_DeleteOnClose);
  // Fixed single border, no maximise button.
  window_->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint);
  surface_ = new PanelSurface(window_);
  UseLayoutFont(surface_);
  window_->setCentralWidget(surface_);

  auto label = [this](const char* name, const char* text, int left, int top, bool centred) {
    auto* l = new QLabel(text, surface_);
    l->setObjectName(name);
    const int w = TextWidth(l, text);
    QRect r(Px(left), Px(top), w, l->sizeHint().height());
    if (centred) r.moveLeft(Px(left));
    l->setGeometry(r);
    return l;
  };
  auto box = [this](const char* name, QRect r) {
    auto* b = new PictureBox(surface_);
    b->setObjectName(name);
    b->setGeometry(r);
    return b;
  };

  ui_.Image1 = box("Image1", Tw(120, 555, 4800, 3600));
  ui_.Image1->SetBorder(true);
  ui_.Image1->SetStretch(true);
  ui_.picHist = box("picHist", Tw(120, 4500, 3855, 2445));
  ui_.picHist->SetBackground(DarkGrey());
  ui_.picHist->SetBorder(design_.histBorder);
  ui_.lblHist = label(design_.histLabelName, "HISTOGRAM", 840, 4275, true);
  // A positive width replaces the measured one, and the text is then centred within it; otherwise
  // the label is as wide as its text.
  if (design_.histLabelWidth > 0) {
    ui_.lblHist->setGeometry(Px(840), Px(4275), Px(design_.histLabelWidth), ui_.lblHist->height());
    ui_.lblHist->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  }
  // The plot is optional, so SetScales, Graphscales and DrawPlot each test picStretch before they
  // use it.
  if (design_.transferPlot) {
    ui_.picStretch = box("picStretch", Tw(6120, 4500, 2400, 2400));
    ui_.picStretch->SetBackground(DarkGrey());
    ui_.Label3 = label("Label3", design_.plotCaption, design_.plotCaptionLeft, 4275, false);
    ui_.lblOrig = label("lblOrig", "INITIAL", 6960, 7020, false);
  }
  ui_.picCBar = box("picCBar", Tw(120, 7275, 3840, design_.colourBarHeight));
  QImage ramp(256, 13, QImage::Format_Grayscale8);
  // Pixel x of every row has grey value x, from black at 0 to white at 255, so a marker for level
  // v belongs at x = v. The 13 rows are the height that Markers draws over.
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 256; ++x) ramp.scanLine(y)[x] = static_cast<uchar>(x);
  ui_.picCBar->SetPicture(ramp);
  ui_.picCBar->SetBackground(window_->palette().color(QPalette::Window));
  ui_.lblBright = label("lblBright", "GRAY  LEVEL", 1560, 7020, false);

  ui_.Frame1 = new QGroupBox(design_.frameCaption, surface_);
  ui_.Frame1->setObjectName("Frame1");
  ui_.Frame1->setGeometry(Tw(design_.frameLeft, 480, design_.frameWidth, design_.frameHeight));
  ui_.Frame2 = new QGroupBox(ui_.Frame1);
  ui_.Frame2->setObjectName("Frame2");
  // Leaves 120 units below the default Frame2, which is 1500 high: a frame of 6000 puts its top at
  // 4380 and its bottom at 5880.
  const int f2top = design_.frameHeight - 1620;
  // Without places from the design, the buttons form a two by two grid inside Frame2, with gaps of
  // 105 units across (120 + 1815 to 2040) and 45 down (240 + 555 to 840).
  const ButtonPlaces places = design_.buttons ? *design_.buttons
                                              : ButtonPlaces{{120, f2top, 3975, 1500},
                                                             {120, 240, 1815, 555},
                                                             {2040, 240, 1815, 555},
                                                             {120, 840, 1815, 555},
                                                             {2040, 840, 1815, 555}};
  auto place = [](const int (&r)[4]) { return Tw(r[0], r[1], r[2], r[3]); };
  ui_.Frame2->setGeometry(place(places.frame2));
  auto button = [this, &place](const char* name, const char* text, const int (&r)[4]) {
    auto* b = new QPushButton(text, ui_.Frame2);
    b->setObjectName(name);
    b->setGeometry(place(r));
    // A focused button takes Enter itself.
    b->setAutoDefault(true);
    return b;
  };
  ui_.cmdApply = button("cmdApply", design_.applyCaption, places.apply);
  QFont bold = ui_.cmdApply->font();
  bold.setBold(true);
  bold.setPointSizeF(9.75);
  ui_.cmdApply->setFont(bold);
  ui_.cmdCancel = button("cmdCancel", "&Undo", places.cancel);
  ui_.cmdCancel->setToolTip("Return to Original Image");
  ui_.cmdRedo = button("cmdRedo", "&Redo", places.redo);
  ui_.cmdRedo->setToolTip(design_.redoTooltip);
  ui_.cmdSave = button("cmdSave", design_.saveCaption, places.save);
  ui_.cmdSave->setToolTip("Save as Working Image");
  // The window it replaces may still have a result pending to commit.
  SetControls(PreviewState::Idle);
}

// No state variable is kept: a pending result wins over the Redo button, and with neither the
// window is idle. Enabling or disabling cmdRedo anywhere therefore changes the state reported
// here.
PreviewState PreviewCycle::state() const {
  if (ModVT::ResultPending) return PreviewState::Applied;
  return ui_.cmdRedo->isEnabled() ? PreviewState::Undone : PreviewState::Idle;
}

void PreviewCycle::SetCaption() {
  window_->setWindowTitle(QString(design_.captionPrefix) + QString::fromStdString(SlotName()));
}

void PreviewCycle::SetScales() {
  ui_.picHist->SetScale(-1, 162, 257, -1);
  if (ui_.picStretch) ui_.picStretch->SetScale(0, 255, 255, 0);
}

// First half of opening: the image is read into opening_ and no ModVT value changes, so a failure
// leaves the globals as they were. There is no earlier picture to bring back, hence the empty last
// argument.
bool PreviewCycle::PrepareOpening(const std::string& path) {
  ShownImage image;
  if (auto f = ReadShown(path, Doing("open"), image, std::string())) {
    ShowFailure(*f);
    return false;
  }
  opening_ = std::move(image);
  return true;
}

// Second half of opening, which does nothing unless PrepareOpening succeeded before it.
void PreviewCycle::AdoptOpening() {
  if (!opening_) return;
  // The slot's header values, as the commit left the slot's file: the
  // bytes that were read.
  ReadBitmapHeader(SlotFilePath(ModVT::CurrentSlot));
  // Uses the width and height that the header read just above put into ModVT, so the two steps
  // cannot be swapped.
  const PreviewFit fit = FitPreview(static_cast<int64_t>(ModVT::ImageWidth),
                                    static_cast<int64_t>(ModVT::ImageHeight), ModVT::AspectRatio);
  ui_.Image1->SetStretch(fit.stretch);
  if (fit.stretch) {
    ui_.Image1->SetAutoSize(false);
    ui_.Image1->resize(static_cast<int>(fit.width), static_cast<int>(fit.height));
  } else {
    // A small image is shown 1:1: the box takes the picture's size.
    ui_.Image1->SetAutoSize(true);
  }
  ShowRead(*opening_);
  // Drops what was prepared, so that a second call cannot add the same counts to the histogram
  // again.
  opening_.reset();
}

// Reads header, pixel block, grey counts and picture into `image` without writing any ModVT value;
// the caller makes them current with ShowRead. Failures before the picture step leave the box as
// it was, later ones reload `onShow` when it is given.
std::optional<Failure> PreviewCycle::ReadShown(const std::string& path, const std::string& doing,
                                               ShownImage& image, const std::string& onShow) {
  image.header = ReadBitmapHeaderOf(path);
  const BitmapHeader& h = image.header;
  // Every size is checked against the file before anything is allocated.
  if (!h.ok()) return NotReadable(path);
  if (!TakeBlock(image.block, h.pixelDataSize)) return NoMemoryFailure(doing, SlotName());
  // A short read counts as failure, so a partly filled block never goes on to be counted or shown.
  if (ReadAt(path, h.pixelOffset, image.block.data(), h.pixelDataSize) != h.pixelDataSize)
    return NotReadable(path);
  image.counts.fill(0.0);
  CountGreyLevels(image.block.data(), image.block.size(), h.width, h.height, h.stride, image.counts);

  // The old picture is let go before the new one is made, so the two need not be in memory
  // together. From here on, a failure has to restore what was on show.
  ui_.Image1->ClearPicture();
  Outcome<QImage> picture = ReadPicture(path, {SlotName(), doing, "Nothing was changed."});
  if (picture) {
    image.picture = picture.take();
    return std::nullopt;
  }
  // The block goes before the picture on show comes back.
  std::vector<uint8_t>().swap(image.block);
  if (!onShow.empty()) ui_.Image1->LoadPicture(QString::fromStdString(onShow));
  return picture.failure();
}

// Makes an image read by ReadShown current. It cannot report a failure, so all checks have to be
// done before the call.
void PreviewCycle::ShowRead(ShownImage& image) {
  ModVT::PixelBytes.swap(image.block);
  // After the swap image.block holds the previous pixels. Swapping with an empty temporary
  // releases their memory at once, where clear() would keep the capacity.
  std::vector<uint8_t>().swap(image.block);
  // The counts are added, not assigned: a level that stands at 10 and is counted 5 times here ends
  // at 15. The totals describe this image alone only if the array was zero before.
  for (size_t i = 0; i < image.counts.size(); ++i) ModVT::LumHistogram[i] += image.counts[i];
  ui_.Image1->SetPicture(image.picture);
  image.picture = QImage();
}

// Reloads the current pixels and counts their levels. Size and offset come from the ModVT header
// values, which must already describe `path`.
std::optional<Failure> PreviewCycle::LumVect(const std::string& path) {
  const int64_t size = ModVT::PixelDataSize, offset = ModVT::PixelDataOffset;
  // The file must reach the end of the pixel block before memory is taken for it: offset 54 with
  // 1000 bytes of pixels needs at least 1054 bytes.
  if (size < 0 || FileLength(path) < offset + size) return NotReadable(path);
  std::vector<uint8_t> bytes;
  if (!TakeBlock(bytes, size)) return NoMemoryFailure("read", SlotName());
  if (ReadAt(path, offset, bytes.data(), size) != size) return NotReadable(path);
  // Only a complete block gets this far, so on failure the previous pixels stay. They are freed
  // with `bytes` on return.
  ModVT::PixelBytes.swap(bytes);
  CountGreyLevels(ModVT::PixelBytes.data(), ModVT::PixelBytes.size(),
                  static_cast<int64_t>(ModVT::ImageWidth), static_cast<int64_t>(ModVT::ImageHeight),
                  ModVT::RowStride, ModVT::LumHistogram);
  return std::nullopt;
}

void PreviewCycle::Histogram() {
  // The scale comes first, because both the bars and the ticks drawn by Graphscales depend on it.
  // The bars are added to whatever picHist holds, so callers that redraw must clear it beforehand.
  PxPerDecade = UpdateHistogramScale();
  const PanelDrawing bars = HistogramBars(ModVT::LogHistogram, ModVT::HistDecades, PxPerDecade);
  for (const PanelLine& l : bars.lines)
    ui_.picHist->AddLine(QPointF(l.x1, l.y1), QPointF(l.x2, l.y2),
                         QColor(l.colour.r, l.colour.g, l.colour.b));
  Graphscales();
}

// Rebuilds all ticks and labels around the boxes from the current PxPerDecade and HistDecades, and
// has to run again after either changes. Clearing the drawing first keeps repeated calls from
// piling up.
void PreviewCycle::Graphscales() {
  PanelDrawing& d = surface_->drawing;
  d.Clear();
  const QRect g = ui_.picHist->geometry();
  const PanelBox box{g.left(), g.top(), g.width(), g.height()};
  AddDecadeTicks(d, box, ModVT::HistDecades, PxPerDecade,
                 QLocale::system().groupSeparator().toStdString());
  // yc is the first pixel row below the histogram box: top 300 and height 163 give 463.
  const int yc = box.top + box.height, xl = box.left + 1;
  AddGreyLevelTicks(d, xl, yc);
  AddPlainGreyLabels(d, xl, yc + 5);
  if (ui_.picStretch) {
    const QRect s = ui_.picStretch->geometry();
    AddStretchAxes(d, s.left(), s.top(), s.height());
  }
  surface_->update();
}

// Saves the drawn histogram as picture 1 and its scale as the Orig values, which UndoShowSlot
// restores. It must follow Histogram, since it stores what the panel shows at that moment.
void PreviewCycle::KeepSlotHistogram() {
  const QString hist1 = QString::fromStdString(HistogramFilePath(1));
  // Without the picture the bars stay drawn; Undo then has no background
  // to bring back, which leaves the panel empty but the window usable.
  if (ui_.picHist->SaveInner(hist1)) ui_.picHist->LoadPicture(hist1);
  OrigPxPerDecade = PxPerDecade;
  // Kept as a whole number, so undo brings back the rounded decade count and not the exact one.
  OrigDecades = static_cast<Integer>(RoundHalfEven(ModVT::HistDecades));
}

// Puts the markers back at the ends of the full range, 0 and 255, and removes any others on the
// colour bar.
void PreviewCycle::ResetLimitMarkers(int height) {
  ui_.picCBar->ClearOverlay();
  for (int v : {0, 255}) ui_.picCBar->AddLine(QPointF(v, 0), QPointF(v, height), kRed);
}

// Marks both limits on the colour bar and the histogram. Earlier markers stay, so a caller moving
// the limits has to clear the overlays first.
void PreviewCycle::Markers(int high, int low) {
  for (int v : {high, low}) {
    ui_.picCBar->AddLine(QPointF(v, 0), QPointF(v, 13), kRed);
    ui_.picHist->AddLine(QPointF(v, 0), QPointF(v, 13), kRed);
  }
}

void PreviewCycle::DrawPlot(const PlotPath& path) {
  if (!ui_.picStretch) return;
  ui_.picStretch->ClearOverlay();
  // An empty path still wipes the old curve, since the overlay was cleared above.
  if (path.points.empty()) return;
  if (path.markStart) ui_.picStretch->AddPoint(QPointF(path.points[0].x, path.points[0].y), kWhite);
  // Joins neighbouring points, so three points give two lines, and a single point gives none, only
  // the start mark if asked for.
  for (size_t i = 1; i < path.points.size(); ++i)
    ui_.picStretch->AddLine(QPointF(path.points[i - 1].x, path.points[i - 1].y),
                            QPointF(path.points[i].x, path.points[i].y), kWhite);
}

// Reads the slot's whole file in two parts and shows any failure itself, so callers just stop on
// nullopt. With readHeader false, the ModVT header values must already belong to this slot.
std::optional<PreviewCycle::SlotFile> PreviewCycle::ReadSlotFile(bool readHeader) {
  const std::string slot = SlotFilePath(ModVT::CurrentSlot);
  if (readHeader) ReadBitmapHeader(slot);
  const int64_t offset = ModVT::PixelDataOffset, size = ModVT::PixelDataSize;
  // The result starts from the slot's file itself, header and block, so it
  // is never made from an earlier result or from a block read short.
  SlotFile file;
  if (size < 0 || offset < 0 || FileLength(slot) < offset + size) {
    ShowFailure(NotReadable(slot));
    return std::nullopt;
  }
  // The header part is everything before the pixels, palette included: with an offset of 1078 it
  // is bytes 0 to 1077. Writing both parts back to back therefore gives a complete file again.
  if (!TakeBlock(file.header, offset) || !TakeBlock(file.block, size)) {
    ShowFailure(NoMemoryFailure(Doing("apply"), SlotName()));
    return std::nullopt;
  }
  if (ReadAt(slot, 0, file.header.data(), offset) != offset ||
      ReadAt(slot, offset, file.block.data(), size) != size) {
    ShowFailure(NotReadable(slot));
    return std::nullopt;
  }
  return file;
}

// Maps every byte of the block through the table in place, then hands it on. Because the source is
// always the slot's file, a second Apply replaces the first result and does not build on it.
bool PreviewCycle::Apply(const LevelTable& table, bool readHeader) {
  std::optional<SlotFile> file = ReadSlotFile(readHeader);
  if (!file) return false;
  MapLevels(file->block.data(), file->block.data(), file->block.size(), table);
  return ShowApplied(file->header, file->block);
}

// Turns a finished block into the pending result. Everything that can be refused (staged file,
// picture, rename) comes before the first change to the ModVT pixels and counts, and each refusal
// after the size test deletes the staged file and shows a message.
bool PreviewCycle::ShowApplied(const std::vector<uint8_t>& header, std::vector<uint8_t>& block) {
  const int64_t offset = ModVT::PixelDataOffset, size = ModVT::PixelDataSize;
  // Both parts must match the current header values, which the counting below relies on. This is
  // the one refusal without a message.
  if (static_cast<int64_t>(header.size()) != offset || static_cast<int64_t>(block.size()) != size) return false;
  const std::string staged = StagedResultPath();
  const std::string slot = SlotFilePath(ModVT::CurrentSlot);
  const std::string error =
      WriteFileReplacing(staged, {{header.data(), header.size()}, {block.data(), block.size()}});
  if (!error.empty()) {
    DeleteFile(staged);
    ShowFailure({error, "DATA SAVE ERROR"});
    return false;
  }
  // The result's picture before anything changes: without the memory for
  // it the slot's image stays on show and nothing is pending.
  ui_.Image1->ClearPicture();
  Outcome<QImage> picture = ReadPicture(staged, {SlotName(), Doing("apply"), "Nothing was changed."});
  if (!picture) {
    DeleteFile(staged);
    ui_.Image1->LoadPicture(QString::fromStdString(slot));
    ShowFailure(picture.failure());
    return false;
  }
  if (!ReplaceFile(staged, ResultFilePath())) {
    DeleteFile(staged);
    // Frees the new picture before the slot's own is loaded again, so both are not held at once.
    picture = Failure{};
    ui_.Image1->LoadPicture(QString::fromStdString(slot));
    ShowFailure({"The result could not be written as " + ResultFilePath() + ".", "DATA SAVE ERROR"});
    return false;
  }
  // The previous pixels end up in the caller's `block` and are released next; the caller gets it
  // back empty.
  ModVT::PixelBytes.swap(block);
  // The slot's block is not needed any more.
  std::vector<uint8_t>().swap(block);

  // The old counts must go first, so that the histogram drawn below describes the result alone.
  ClearHistogramArrays();
  CountGreyLevels(ModVT::PixelBytes.data(), ModVT::PixelBytes.size(),
                  static_cast<int64_t>(ModVT::ImageWidth), static_cast<int64_t>(ModVT::ImageHeight),
                  ModVT::RowStride, ModVT::LumHistogram);
  ui_.picHist->ClearPicture();
  Histogram();
  // Picture 2 is what RedoShowResult loads and what an 8-bit commit turns into picture 1, so
  // neither has to draw the bars again.
  ui_.picHist->SaveInner(QString::fromStdString(HistogramFilePath(2)));
  Graphscales();
  ResultDecades = static_cast<Integer>(RoundHalfEven(ModVT::HistDecades));
  ResultPxPerDecade = PxPerDecade;
  ui_.Image1->SetPicture(picture.take());
  EnterState(PreviewState::Applied);
  return true;
}

// Changes the buttons and the pending flag together; state() reads both, so setting one alone
// could make it report the wrong state.
void PreviewCycle::EnterState(PreviewState s) {
  SetControls(s);
  ModVT::ResultPending = s == PreviewState::Applied;
}

// While a result is pending, the operation's own controls are locked and only Undo and Save are
// offered. Redo is enabled in the undone state alone.
void PreviewCycle::SetControls(PreviewState s) {
  const bool applied = s == PreviewState::Applied;
  // The size tests allow windows with shorter menus: with five file entries, index 4 is set and 5
  // and 6 are skipped.
  for (int i : {0, 1})
    if (static_cast<size_t>(i) < ui_.mnuOptSel.size()) ui_.mnuOptSel[i]->setEnabled(!applied);
  for (int i : {4, 5, 6})
    if (static_cast<size_t>(i) < ui_.mnuFileSel.size()) ui_.mnuFileSel[i]->setEnabled(!applied);
  for (QWidget* w : operation_) w->setEnabled(!applied);
  ui_.cmdApply->setEnabled(!applied);
  ui_.cmdCancel->setEnabled(applied);
  ui_.cmdSave->setEnabled(applied);
  ui_.cmdRedo->setEnabled(s == PreviewState::Undone);
}

// Reads the slot's image before anything is undone. If that fails, the result's picture is loaded
// again and the result stays pending.
std::optional<ShownImage> PreviewCycle::ReadSlotForUndo() {
  ShownImage image;
  if (auto f = ReadShown(SlotFilePath(ModVT::CurrentSlot), Doing("undo"), image, ResultFilePath())) {
    ShowFailure(*f);
    return std::nullopt;
  }
  return image;
}

// Switches scale and state back to the slot, but loads no picture or pixels; those come from
// ReadSlotForUndo. The result file is left in place for Redo.
void PreviewCycle::UndoShowSlot() {
  ModVT::ResultPending = false;
  PxPerDecade = OrigPxPerDecade;
  ModVT::HistDecades = OrigDecades;
  EnterState(PreviewState::Undone);
}

bool PreviewCycle::RedoShowResult() {
  // The result comes back from the file as it is now, not from memory.
  ShownImage image;
  // After an undo the slot's image is on show, so that is the file to fall back on. Nothing else
  // has changed yet if this fails.
  if (auto f = ReadShown(ResultFilePath(), Doing("redo"), image, SlotFilePath(ModVT::CurrentSlot))) {
    ShowFailure(*f);
    return false;
  }
  // The scale kept by ShowApplied belongs to histogram picture 2 loaded below; ticks drawn from
  // here on follow it.
  PxPerDecade = ResultPxPerDecade;
  ModVT::HistDecades = ResultDecades;
  EnterState(PreviewState::Applied);
  ui_.picHist->ClearOverlay();
  ui_.picHist->LoadPicture(QString::fromStdString(HistogramFilePath(2)));
  ShowRead(image);
  return true;
}

// Without a pending result this turns the undone state into idle. The result file itself is not
// deleted.
void PreviewCycle::DisableRedo() { ui_.cmdRedo->setEnabled(false); }

// Makes the pending result the slot's image. The rename comes first, as the only step that can
// refuse the commit; problems after it are at most reported.
bool PreviewCycle::CommitSaved(bool sixteenBit, bool clearDrawings) {
  const std::string slot = SlotFilePath(ModVT::CurrentSlot);
  const std::string hist1 = HistogramFilePath(1), hist2 = HistogramFilePath(2);
  // One atomic rename, only when the result is there: a failed one leaves
  // the slot's image, the pending result and the panel as they were.
  if (!FileExists(ResultFilePath()) || !ReplaceFile(ResultFilePath(), slot)) {
    ReportSaveError("The image was saved, but the result (" + ResultFilePath() +
                    ") could not replace the slot's working copy " + slot + ".");
    return false;
  }
  if (clearDrawings) {
    ui_.picCBar->ClearOverlay();
    ui_.picHist->ClearOverlay();
  }
  ModVT::ResultPending = false;
  DeleteFile(hist1);
  if (!sixteenBit) {
    // In the 8-bit case the result's histogram picture and scale simply become the slot's, so a
    // later undo returns to this committed image.
    ReplaceFile(hist2, hist1);
    OrigPxPerDecade = PxPerDecade;
    OrigDecades = static_cast<Integer>(RoundHalfEven(ModVT::HistDecades));
    ui_.picHist->LoadPicture(QString::fromStdString(hist1));
    Graphscales();
    // The committed block is the result the window holds: counted as it
    // stands, with no second copy of it read.
    CountGreyLevels(ModVT::PixelBytes.data(), ModVT::PixelBytes.size(),
                    static_cast<int64_t>(ModVT::ImageWidth), static_cast<int64_t>(ModVT::ImageHeight),
                    ModVT::RowStride, ModVT::LumHistogram);
  } else {
    // A failure here is reported but does not stop the commit, because the slot's file has already
    // been replaced.
    if (!RefreshDisplayBitmap())
      ReportSaveError("The image was saved, but its picture could not be rebuilt from the saved data; "
                      "the picture on show is the 8-bit result.");
    // Picture 2 shows the 8-bit result, which no longer stands for the rebuilt image, so the panel
    // is cleared and drawn afresh.
    DeleteFile(hist2);
    ui_.picHist->ClearPicture();
    ui_.picHist->ClearOverlay();
    Histogram();
    // Stores the new bars as picture 1 with their scale, in place of the file deleted above.
    KeepSlotHistogram();
    Graphscales();
    // The slot's picture was rebuilt from the saved data.
    ui_.Image1->ShowPicture(slot);
  }
  // Idle also disables Redo, which is needed because the result file was renamed away and there is
  // nothing left to reread.
  EnterState(PreviewState::Idle);
  return true;
}

bool PreviewCycle::eventFilter(QObject* watched, QEvent* event) {
  // Enter and Esc that no focused control took: the default and the cancel
  // button, when enabled.
  if (watched == window_ && event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    // Enter on the numeric keypad arrives with KeypadModifier, so it is accepted too. Combinations
    // with Ctrl, Alt or Shift pass through.
    if (k->modifiers() == Qt::NoModifier || k->modifiers() == Qt::KeypadModifier) {
      if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        // click() takes the same path as the mouse. The key is consumed even when the button is
        // disabled, so it goes no further.
        if (ui_.cmdApply->isEnabled()) ui_.cmdApply->click();
        return true;
      }
      if (k->key() == Qt::Key_Escape) {
        if (ui_.cmdCancel->isEnabled()) ui_.cmdCancel->click();
        return true;
      }
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace vt
