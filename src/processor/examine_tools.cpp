// The Tools menu and the toggled effects of the image processor.
//
// A toggled effect shows a processed copy of the current slot's working
// bitmap, the effect file "dummy.bmp"; the slot's own file is only ever
// read here. Every effect starts again from the slot file, so effects never
// stack. Which effect is on is held in one place, activeEffect_; the check
// marks, the toolbar buttons and EffectActive follow it.
//
// Each effect is made in full (its pixel block, its file under a staging
// name, its picture) before it replaces the view on show. Where memory runs
// out on the way the click is refused with one message, and the toggles,
// the magnification, the mark, the picture and the pixel block stay as they
// were before it; the effect file on disk is still the one they describe.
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
#include "processor/examine_stage.h"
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

// What could not be done, for a refusal for lack of memory.
const char* DoingOf(Effect e) {
  switch (e) {
    case Effect::Raster: return "show the luminance raster of";
    case Effect::Edge: return "show the edge detection of";
    case Effect::Negative: return "show the negative of";
    case Effect::PseudoColor: return "show the pseudo-colours of";
    case Effect::Deconvolution: return "deconvolve";
    case Effect::Rotate90: return "show the quarter turn of";
    case Effect::Rotate180: return "show the half turn of";
    case Effect::FlipVert: return "show the vertical flip of";
    case Effect::FlipHor: return "show the horizontal flip of";
    default: return "show";
  }
}

// op's block made from the slot's own block, each refused for lack of
// memory as doing (or, for a slot file that cannot be read, as such).
template <typename Op>
Outcome<PixelBlock> FromSlotBlock(Op op, std::string_view doing) {
  Outcome<PixelBlock> source =
      examine_detail::ReadBlockOf(SlotFilePath(ModVT::CurrentSlot), doing, kSlotUnreadable);
  if (!source) return source;
  return examine_detail::Computed([&] { return op(source.value()); }, doing);
}

// An effect's file, written under its staging name, and its picture.
Outcome<examine_detail::StagedView> WithPicture(PixelBlock block, const std::string& file,
                                                std::string_view doing) {
  Outcome<QImage> picture = examine_detail::PictureOf(file, doing, "The effect is not shown.");
  if (!picture) {
    DeleteFile(file);
    return picture.failure();
  }
  return examine_detail::StagedView{std::move(block), file, picture.take()};
}

}  // namespace

// Raster, edge detection, negative, half turn and flips: the effect file is
// a copy of the slot file, and the operation's block is written over its
// pixels.
template <typename Op>
void frmExamine::ComputeOverCopy(Op op) {
  const char* doing = DoingOf(activeEffect_);
  const std::string slot = SlotFilePath(ModVT::CurrentSlot);
  Outcome<PixelBlock> made = FromSlotBlock(op, doing);
  if (!made) return StagingFailed(made.failure());
  const std::string staged = examine_detail::StagingPath(kEffectFile);
  if (!CopyFile(slot, staged) || !WriteEffectPixels(staged, made.value().bytes)) {
    DeleteFile(staged);
    return EffectNotWritten();
  }
  ShowStagedEffect(WithPicture(made.take(), staged, doing), false);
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
  BeginClick();
  ClearCheck();
  ClearMark();
  Magnification += step > 0 ? 1 : -1;
  ReSizeImage();
}

void frmExamine::ToggleEffect(int index) {
  const ToolEffect t = EffectOfToolItem(index);
  if (t == ToolEffect::None || t == ToolEffect::Deconvolution) return;
  const bool pixelEffect = index >= 4 && index <= 7;
  BeginClick();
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

void frmExamine::EffectFailed(const std::string& text, const std::string& caption) {
  // Nothing half-made stays behind: no effect checked, no effect file a save
  // or a window switch could take, and the slot on show again.
  DeleteFile(EffectFilePath());
  ClearCheck();
  ShowSlotFile();
  platform::SetPointer(platform::Pointer::Default);
  platform::Message(text, caption);
}

void frmExamine::StagingFailed(const Failure& f) {
  if (ShortOfMemory(f)) return RefuseForMemory(f);
  EffectFailed(f.text, f.caption);
}

void frmExamine::ShowStagedEffect(Outcome<examine_detail::StagedView> staged, bool turned) {
  if (!staged) return StagingFailed(staged.failure());
  examine_detail::StagedView& v = staged.value();
  if (!ReplaceFile(v.file, EffectFilePath())) {
    DeleteFile(v.file);
    return EffectNotWritten();
  }
  // The quarter turn's header values are the turned image's; every other
  // effect keeps the slot's size and header.
  if (turned) {
    SetStateFromBlock(std::move(v.block));
  } else {
    ReadBitmapHeader(SlotFilePath(ModVT::CurrentSlot));
    ModVT::PixelBytes = std::move(v.block.bytes);
  }
  ui_.picMark->SetPicture(v.picture);
  v.picture = QImage();
  SizeCheck();
}

void frmExamine::ShowStagedSlot(examine_detail::StagedView& v) {
  ReadBitmapHeader(v.file);
  ModVT::PixelBytes = std::move(v.block.bytes);
  ui_.picMark->SetPicture(v.picture);
  v.picture = QImage();
  SizeCheck();
  ui_.txbWidth->setText(Whole(ModVT::ImageWidth));
  ui_.txbHeight->setText(Whole(ModVT::ImageHeight));
}

void frmExamine::BeginClick() { beforeClick_ = {activeEffect_, Magnification, MarkActive}; }

void frmExamine::RefuseForMemory(const Failure& f) {
  // The picture, the pixel block and the header values were never replaced:
  // only what the click set before the memory was asked for goes back.
  SetActiveEffect(beforeClick_.effect);
  Magnification = beforeClick_.magnification;
  MarkActive = beforeClick_.markActive;
  if (MarkActive) ShowMarkReadouts();
  ShowFailure(f);
}

void frmExamine::SwitchOff() {
  // The slot's own view is made before the effect's goes; without the
  // memory for it the effect stays on. Any other failing step is skipped.
  Outcome<examine_detail::StagedView> slot = examine_detail::StageSlotView("show", kSlotUnreadable);
  if (!slot && ShortOfMemory(slot.failure())) return RefuseForMemory(slot.failure());
  DeleteFile(EffectFilePath());
  if (slot)
    ShowStagedSlot(slot.value());
  else
    ShowSlotFile();
}

void frmExamine::Raster() {
  if (activeEffect_ != ToolEffect::Raster) return SwitchOff();
  // Cycles outside 0..128 are limited by the operation itself.
  ComputeOverCopy([](const PixelBlock& b) { return ::vt::Raster(b, ModVT::RasterCycles); });
}

void frmExamine::Edge() {
  if (activeEffect_ != ToolEffect::Edge) return SwitchOff();
  ComputeOverCopy([](const PixelBlock& b) { return ::vt::Edge(b); });
}

void frmExamine::Negative() {
  if (activeEffect_ != ToolEffect::Negative) return SwitchOff();
  ComputeOverCopy([](const PixelBlock& b) { return ::vt::Negative(b); });
}

void frmExamine::PseudoColor() {
  if (activeEffect_ != ToolEffect::PseudoColor) return SwitchOff();
  // The grey values stay the slot's; only the palette changes.
  const char* doing = DoingOf(activeEffect_);
  Outcome<PixelBlock> slot =
      examine_detail::ReadBlockOf(SlotFilePath(ModVT::CurrentSlot), doing, kSlotUnreadable);
  if (!slot) return StagingFailed(slot.failure());
  const std::string staged = examine_detail::StagingPath(kEffectFile);
  TemplateStatus status = TemplateStatus::Ok;
  if (!WritePseudoColorFile(staged, ModVT::AppPath, slot.value(), ModVT::PseudoColorScheme,
                            &status)) {
    DeleteFile(staged);
    return WriteFailed(*this, status, PseudoColorTemplateName(ModVT::PseudoColorScheme));
  }
  ShowStagedEffect(WithPicture(slot.take(), staged, doing), false);
}

void frmExamine::Rotate90() {
  platform::PointerScope hourglass(platform::Pointer::Hourglass);
  if (activeEffect_ != ToolEffect::Rotate90) return SwitchOff();
  const char* doing = DoingOf(activeEffect_);
  Outcome<PixelBlock> turned = FromSlotBlock([](const PixelBlock& b) { return ::vt::Rotate90(b); }, doing);
  if (!turned) return StagingFailed(turned.failure());
  // The effect file is a new working bitmap of the turned size, and every
  // header value becomes the turned image's once it is shown.
  const std::string staged = examine_detail::StagingPath(kEffectFile);
  TemplateStatus status = TemplateStatus::Ok;
  if (!WriteNewWorkingBitmap(staged, ModVT::AppPath, turned.value(), &status)) {
    DeleteFile(staged);
    return WriteFailed(*this, status, kGreyTemplateName);
  }
  ShowStagedEffect(WithPicture(turned.take(), staged, doing), true);
}

void frmExamine::Rotate180() {
  platform::PointerScope hourglass(platform::Pointer::Hourglass);
  if (activeEffect_ != ToolEffect::Rotate180) return SwitchOff();
  ComputeOverCopy([](const PixelBlock& b) { return ::vt::Rotate180(b); });
}

void frmExamine::FlipVert() {
  platform::PointerScope hourglass(platform::Pointer::Hourglass);
  if (activeEffect_ != ToolEffect::FlipVert) return SwitchOff();
  ComputeOverCopy([](const PixelBlock& b) { return ::vt::FlipVert(b); });
}

void frmExamine::FlipHor() {
  platform::PointerScope hourglass(platform::Pointer::Hourglass);
  if (activeEffect_ != ToolEffect::FlipHor) return SwitchOff();
  ComputeOverCopy([](const PixelBlock& b) { return ::vt::FlipHor(b); });
}

}  // namespace vt
