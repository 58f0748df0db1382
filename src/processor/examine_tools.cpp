// The Tools menu and the toggled effects of the image processor.
//
// A toggled effect shows a processed copy of the current slot's working
// bitmap, the effect file "dummy.bmp"; the slot's own file is only ever
// read here. Every effect starts again from the slot file, so effects never
// stack. Which effect is on is held in one place, activeEffect_; the check
// marks, the toolbar buttons and EffectActive follow it.
#include <QAction>
#include <QLineEdit>
#include <QToolButton>

#include "app/menu_table.h"
#include "app/picture_box.h"
#include "core/ModVT.h"
#include "core/workfiles.h"
#include "core/image_files.h"
#include "core/effect_state.h"
#include "formats/effect_files.h"
#include "formats/working_bitmap.h"
#include "platform/platform.h"
#include "processor/examine_workfile.h"
#include "processor/frmExamine.h"
#include "processor/ops/effects.h"
#include "processor/ops/geometry.h"

namespace vt {

using Effect = frmExamine::ToolEffect;

namespace {

constexpr const char* kOpenError = "FILE OPEN ERROR";
constexpr const char* kSaveError = "DATA SAVE ERROR";
constexpr const char* kSlotUnreadable =
    "The working image of this slot could not be read. The effect is not shown.";
const std::string kEffectNotWritten = std::string("The effect image \"") + kEffectFile +
                                      "\" could not be written. The effect is not shown.";

std::string TemplateProblem(const std::string& name) {
  return "The bitmap template \"" + name +
         "\" beside the program is missing or damaged. The effect is not shown.";
}

// The toggles: Tools item and effect. Each item's toolbar button is the one
// its row in the Tools menu's table names.
struct ToggleRow {
  int item;
  Effect effect;
};
const ToggleRow kToggles[] = {
    {4, Effect::Raster},        {5, Effect::Edge},      {6, Effect::Negative},
    {7, Effect::PseudoColor},   {8, Effect::Deconvolution}, {13, Effect::Rotate90},
    {14, Effect::Rotate180},    {15, Effect::FlipVert}, {16, Effect::FlipHor}};

// The slot file's name in the working folder, as CopyToDummy takes it.
std::string SlotName() { return SlotFileName(ModVT::CurrentSlot); }

QString Whole(Single v) { return QString::number(static_cast<long long>(v)); }

void WriteFailed(frmExamine& w, TemplateStatus status, const std::string& templateName) {
  if (status != TemplateStatus::Ok)
    w.EffectFailed(TemplateProblem(templateName), kOpenError);
  else
    w.EffectFailed(kEffectNotWritten, kSaveError);
}

// The slot's header values and pixel block, read from the slot file.
bool ReadSlotBlock() {
  const std::string slot = SlotFilePath(ModVT::CurrentSlot);
  bool ok = ReadBitmapHeader(slot);
  ok = ReadWorkingPixels(slot) && ok;
  return ok;
}

// Switched off: the effect file goes, the slot file comes back on show.
// Each step that fails is skipped.
void SwitchOff(frmExamine& w) {
  DeleteFile(EffectFilePath());
  w.ShowSlotFile();
}

}  // namespace

// Raster, edge detection, negative, half turn and flips: the effect file is
// a copy of the slot file, and the operation's block is written over its
// pixels.
template <typename Op>
void frmExamine::ComputeOverCopy(Op op) {
  if (!CopyToDummy(SlotName())) return CopyToDummyFailed();
  WorkBytes = op(BlockFromState()).bytes;
  ModVT::PixelBytes = WorkBytes;
  if (!WriteEffectBlock()) return EffectNotWritten();
  ShowEffectFile();
}

frmExamine::ToolEffect frmExamine::EffectOfToolItem(int index) {
  for (const ToggleRow& t : kToggles)
    if (t.item == index) return t.effect;
  return ToolEffect::None;
}

void frmExamine::SetActiveEffect(ToolEffect e) {
  activeEffect_ = e;
  EffectActive = e != ToolEffect::None;
  MirrorActiveEffect();
}

void frmExamine::MirrorActiveEffect() {
  for (const ToggleRow& t : kToggles) {
    const bool on = activeEffect_ == t.effect;
    if (static_cast<size_t>(t.item) < ui_.mnuToolSel.size() && ui_.mnuToolSel[t.item])
      ui_.mnuToolSel[t.item]->setChecked(on);
    const char* key = ToolMenuTable()[t.item].key;
    if (QToolButton* b = key ? ButtonByKey(key) : nullptr) {
      // The deconvolution's is a plain button whose pressed look is set here.
      if (b->isCheckable())
        b->setChecked(on);
      else
        b->setDown(on);
    }
  }
}

void frmExamine::mnuToolSel_Click(int index) {
  // A checkable item or toolbar button has already flipped itself; until
  // the handler below decides, they show the model again.
  MirrorActiveEffect();
  // Without images only the Preferences item works.
  if (!ActsWithoutImages(ToolMenuTable(), index) && ModVT::OpenImageCount <= 0) return;
  // The window's position, in twips, for the dialogs and windows below.
  ModVT::WindowLeft = static_cast<Single>(pos().x() * 15);
  ModVT::WindowTop = static_cast<Single>(pos().y() * 15);
  DispatchMenu(ToolMenuTable(), *this, index);
}

void frmExamine::StepMagnification(int step) {
  // A step that would be refused changes nothing: the effect and the mark
  // on show stay as they are.
  if (step > 0 && (Magnification > 5 || !EnlargementAllowed(Magnification + 1))) return;
  if (step < 0 && (Magnification == 1 || !EnlargementAllowed(Magnification - 1))) return;
  ClearCheck();
  ClearMark();
  Magnification += step > 0 ? 1 : -1;
  ReSizeImage();
}

void frmExamine::ToggleEffect(int index) {
  const ToolEffect t = EffectOfToolItem(index);
  if (t == ToolEffect::None || t == ToolEffect::Deconvolution) return;
  const bool pixelEffect = index >= 4 && index <= 7;
  // An effect is computed from the slot's own pixels, so it is shown 1:1.
  Magnification = 1;
  // The pixel effects clear the mark; the rotations and flips keep it
  // and set the pointer themselves.
  if (pixelEffect) {
    ClearMark();
    platform::SetPointer(platform::Pointer::Hourglass);
  }
  const bool switchingOff = activeEffect_ == t;
  if (!switchingOff) ClearCheck();
  SetActiveEffect(switchingOff ? ToolEffect::None : t);
  switch (t) {
    case ToolEffect::Raster: Raster(); break;
    case ToolEffect::Edge: Edge(); break;
    case ToolEffect::Negative: Negative(); break;
    case ToolEffect::PseudoColor: PseudoColor(); break;
    case ToolEffect::Rotate90: Rotate90(); break;
    case ToolEffect::Rotate180: Rotate180(); break;
    case ToolEffect::FlipVert: FlipVert(); break;
    case ToolEffect::FlipHor: FlipHor(); break;
    default: break;
  }
  // A rotation by 90 swaps the sizes: the read-outs follow the image now on show.
  ui_.txbWidth->setText(Whole(ModVT::ImageWidth));
  ui_.txbHeight->setText(Whole(ModVT::ImageHeight));
  if (pixelEffect) platform::SetPointer(platform::Pointer::Default);
}

bool frmExamine::CopyToDummy(const std::string& name) {
  // Each step runs even when the one before failed.
  const std::string dummy = EffectFilePath();
  bool ok = DeleteFile(dummy);
  ok = CopyFile(WorkFilePath(name), dummy) && ok;
  ok = ReadBitmapHeader(dummy) && ok;
  ok = ReadWorkingPixels(dummy) && ok;
  return ok;
}

void frmExamine::ShowSlotFile() {
  const std::string slot = SlotFilePath(ModVT::CurrentSlot);
  ReadSlotBlock();
  ui_.picMark->ShowPicture(slot);
  SizeCheck();
  ui_.txbWidth->setText(Whole(ModVT::ImageWidth));
  ui_.txbHeight->setText(Whole(ModVT::ImageHeight));
}

void frmExamine::CopyToDummyFailed() {
  if (!examine_detail::PeekWorkingBitmap(SlotFilePath(ModVT::CurrentSlot)).readable)
    EffectFailed(kSlotUnreadable, kOpenError);
  else
    EffectNotWritten();
}

void frmExamine::EffectNotWritten() { EffectFailed(kEffectNotWritten, kSaveError); }

bool frmExamine::ShowEffectFile() {
  if (!ui_.picMark->LoadPicture(QString::fromStdString(EffectFilePath()))) {
    // The picture's own refusal names the file and says why (no memory for
    // the picture, most likely, since the file was just written).
    EffectFailed(ui_.picMark->loadFailure()->text + " The effect is not shown.", kOpenError);
    return false;
  }
  SizeCheck();
  return true;
}

void frmExamine::EffectFailed(const std::string& text, const std::string& caption) {
  // Nothing half-made stays behind: no effect checked, no effect file a save
  // or a window switch could take, and the slot on show again.
  DeleteFile(EffectFilePath());
  ClearCheck();
  ShowSlotFile();
  platform::SetPointer(platform::Pointer::Default);
  platform::Message(text, caption);
}

void frmExamine::Raster() {
  if (activeEffect_ != ToolEffect::Raster) return SwitchOff(*this);
  // Cycles outside 0..128 are limited by the operation itself.
  ComputeOverCopy([](const PixelBlock& b) { return ::vt::Raster(b, ModVT::RasterCycles); });
}

void frmExamine::Edge() {
  if (activeEffect_ != ToolEffect::Edge) return SwitchOff(*this);
  ComputeOverCopy([](const PixelBlock& b) { return ::vt::Edge(b); });
}

void frmExamine::Negative() {
  if (activeEffect_ != ToolEffect::Negative) return SwitchOff(*this);
  ComputeOverCopy([](const PixelBlock& b) { return ::vt::Negative(b); });
}

void frmExamine::PseudoColor() {
  if (activeEffect_ != ToolEffect::PseudoColor) return SwitchOff(*this);
  // The grey values stay the slot's; only the palette changes.
  if (!ReadSlotBlock()) return EffectFailed(kSlotUnreadable, kOpenError);
  TemplateStatus status = TemplateStatus::Ok;
  if (!WritePseudoColorEffect(&status))
    return WriteFailed(*this, status, PseudoColorTemplateName(ModVT::PseudoColorScheme));
  ShowEffectFile();
}

void frmExamine::Rotate90() {
  platform::PointerScope hourglass(platform::Pointer::Hourglass);
  if (activeEffect_ != ToolEffect::Rotate90) return SwitchOff(*this);
  if (!ReadSlotBlock()) return EffectFailed(kSlotUnreadable, kOpenError);
  PixelBlock turned = ::vt::Rotate90(BlockFromState());
  WorkBytes = turned.bytes;
  // Every header value becomes the turned image's, and the effect file is a
  // new working bitmap of the turned size. A failed write shows the slot
  // again, header values included.
  SetStateFromBlock(std::move(turned));
  TemplateStatus status = TemplateStatus::Ok;
  if (!WriteRotatedEffect(&status)) return WriteFailed(*this, status, kGreyTemplateName);
  if (!ShowEffectFile()) return;
  ui_.txbWidth->setText(Whole(ModVT::ImageWidth));
  ui_.txbHeight->setText(Whole(ModVT::ImageHeight));
}

void frmExamine::Rotate180() {
  platform::PointerScope hourglass(platform::Pointer::Hourglass);
  if (activeEffect_ != ToolEffect::Rotate180) return SwitchOff(*this);
  ComputeOverCopy([](const PixelBlock& b) { return ::vt::Rotate180(b); });
}

void frmExamine::FlipVert() {
  platform::PointerScope hourglass(platform::Pointer::Hourglass);
  if (activeEffect_ != ToolEffect::FlipVert) return SwitchOff(*this);
  ComputeOverCopy([](const PixelBlock& b) { return ::vt::FlipVert(b); });
}

void frmExamine::FlipHor() {
  platform::PointerScope hourglass(platform::Pointer::Hourglass);
  if (activeEffect_ != ToolEffect::FlipHor) return SwitchOff(*this);
  ComputeOverCopy([](const PixelBlock& b) { return ::vt::FlipHor(b); });
}

}  // namespace vt
