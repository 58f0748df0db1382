/*
 * Edits four ModVT preferences. The constructor lays out the controls and sets them from the
 * globals; after that the user's choices live only in the controls and in SchemeChoice, so Cancel
 * has nothing to undo. cmdApply_Click copies them into ModVT through ApplyValues, and
 * cmdSave_Click does the same and then writes the ModVT values to the settings store.
 */
#include "dialogs/frmPref.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>

#include "app/twips.h"
#include "app/settings_store.h"
#include "app/up_down.h"
#include "core/ModVT.h"

namespace vt {

frmPref::frmPref(QWidget* owner) : QDialog(owner) {
  MakeFixedDialog(this, "frmPref", " Preferences", 4530, 4620);
  UseLayoutFont(this);

  // Qt makes radio buttons exclusive among siblings, so each group needs its own box as parent;
  // with a shared one, choosing BMP would clear the magnification mode.
  auto frame = [this](QRect r) {
    auto* f = new QGroupBox(this);
    f->setGeometry(r);
    return f;
  };
  // A caption wider than its place in the fallback font keeps its place
  // and grows to the right, so it is never cut.
  auto fit = [](QWidget* w, QRect r) {
    r.setWidth(std::max(r.width(), w->sizeHint().width()));
    w->setGeometry(r);
  };
  auto label = [&fit](QWidget* parent, const char* text, QRect r) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    fit(l, r);
    return l;
  };
  auto option = [&fit](QWidget* parent, const char* text, QRect r) {
    auto* o = new QRadioButton(text, parent);
    fit(o, r);
    return o;
  };

  ui_.Frame3 = frame(Tw(75, 75, 4380, 855));
  ui_.Label3 = label(ui_.Frame3, "Default File Type", Tw(1410, 165, 1455, 255));
  ui_.optFTS = option(ui_.Frame3, "FITS", Tw(120, 435, 855, 255));
  ui_.optBMP = option(ui_.Frame3, "BMP", Tw(2835, 435, 855, 255));
  // Checked before the stored value is looked at, so a FileTypeIndex other than 1 or 2 still
  // leaves one option on, and ApplyValues then sets 2.
  ui_.optFTS->setChecked(true);

  ui_.Frame1 = frame(Tw(75, 1035, 4380, 855));
  ui_.Label1 = label(ui_.Frame1, "Magnification Mode", Tw(1410, 165, 1695, 255));
  ui_.optInterp = option(ui_.Frame1, "Interpolate Pixels", Tw(120, 435, 1575, 255));
  ui_.optRep = option(ui_.Frame1, "Replicate Pixels", Tw(2835, 435, 1440, 255));
  ui_.optInterp->setChecked(true);

  ui_.Frame2 = frame(Tw(75, 1995, 4380, 855));
  ui_.Label4 = label(ui_.Frame2, "Luminance Raster", Tw(1410, 165, 1335, 255));
  ui_.Label2 = label(ui_.Frame2, "Raster Cycles", Tw(120, 435, 1335, 255));
  ui_.Text1 = new QLineEdit(ui_.Frame2);
  ui_.Text1->setObjectName("Text1");
  ui_.Text1->setGeometry(Tw(2835, 435, 735, 285));
  ui_.Text1->setReadOnly(true);
  ui_.Text1->installEventFilter(this);
  ui_.UpDown1 = new UpDown(ui_.Frame2);
  ui_.UpDown1->setObjectName("UpDown1");
  ui_.UpDown1->setGeometry(Tw(3570, 435, 240, 285));
  ui_.UpDown1->SetRange(2, 10);
  ui_.UpDown1->SetStep(1);

  ui_.Frame5 = frame(Tw(75, 2955, 4380, 855));
  ui_.Label5 = label(ui_.Frame5, "Pseudo-Color", Tw(1440, 165, 1695, 255));
  ui_.Option1 = option(ui_.Frame5, "Blue-Turq.", Tw(120, 435, 1095, 255));
  ui_.Option2 = option(ui_.Frame5, "Red-Yellow", Tw(1520, 435, 1215, 255));
  ui_.Option3 = option(ui_.Frame5, "Blue-Red", Tw(2835, 435, 1095, 255));
  QRadioButton* schemes[] = {ui_.Option1, ui_.Option2, ui_.Option3};
  for (int i = 0; i < 3; ++i)
    connect(schemes[i], &QRadioButton::toggled, this, [this, i](bool on) {
      // A change of scheme toggles two buttons, the old one off and the new one on; only the one
      // switched on counts. The connection has to exist before the stored scheme is checked near
      // the end of the constructor, or SchemeChoice would stay 0 and applying would replace the
      // stored scheme by 0.
      if (on) SchemeChoice = static_cast<Integer>(i);
    });

  ui_.cmdSave = new QPushButton("&Save Settings", this);
  ui_.cmdSave->setGeometry(Tw(75, 3990, 1215, 495));
  ui_.cmdSave->setDefault(true);
  ui_.cmdApply = new QPushButton("&Apply This Session", this);
  ui_.cmdApply->setGeometry(Tw(1470, 3990, 1575, 495));
  ui_.cmdApply->setAutoDefault(false);
  ui_.cmdCancel = new QPushButton("&Cancel", this);
  ui_.cmdCancel->setGeometry(Tw(3240, 3990, 1215, 495));
  ui_.cmdCancel->setAutoDefault(false);
  connect(ui_.cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
  connect(ui_.cmdApply, &QPushButton::clicked, this, [this] { cmdApply_Click(); });
  // Esc and the window frame also cancel: nothing changes.
  connect(ui_.cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

  PlaceFromWindowPosition(this, 5550, 1125);
  // The first click steps from the number shown.
  ui_.Text1->setText(QString::number(ModVT::RasterCycles));
  ui_.UpDown1->SetValue(std::clamp<int>(ModVT::RasterCycles, 2, 10));
  ui_.UpDown1->SetBuddy(ui_.Text1);
  // 0 replicates and 1 interpolates; another value leaves the interpolation checked above.
  if (ModVT::MagMode == 0) ui_.optRep->setChecked(true);
  if (ModVT::MagMode == 1) ui_.optInterp->setChecked(true);
  if (ModVT::FileTypeIndex == 2) ui_.optFTS->setChecked(true);
  if (ModVT::FileTypeIndex == 1) ui_.optBMP->setChecked(true);
  // Another value selects no scheme and leaves SchemeChoice 0.
  if (ModVT::PseudoColorScheme >= 0 && ModVT::PseudoColorScheme <= 2)
    schemes[ModVT::PseudoColorScheme]->setChecked(true);
  ui_.cmdSave->setFocus();
}

// The selection waits for a zero timer so that it runs after the box's own handling of the focus
// event, which this filter precedes.
bool frmPref::eventFilter(QObject* watched, QEvent* event) {
  // The raster box selects its whole text when it gets the focus.
  if (watched == ui_.Text1 && event->type() == QEvent::FocusIn)
    QTimer::singleShot(0, ui_.Text1, [box = ui_.Text1] { box->selectAll(); });
  return QDialog::eventFilter(watched, event);
}

void frmPref::ApplyValues() {
  // Text that gives no number leaves RasterCycles as it was.
  if (std::optional<Integer> cycles = TextToInteger(ui_.Text1->text().toStdString()))
    ModVT::RasterCycles = *cycles;
  if (ui_.optInterp->isChecked()) ModVT::MagMode = 1;
  if (ui_.optRep->isChecked()) ModVT::MagMode = 0;
  if (ui_.optFTS->isChecked()) ModVT::FileTypeIndex = 2;
  if (ui_.optBMP->isChecked()) ModVT::FileTypeIndex = 1;
  // A stored scheme outside 0 to 2 checked no button, so unless the user picked one, 0 is applied
  // here.
  ModVT::PseudoColorScheme = SchemeChoice;
}

void frmPref::cmdApply_Click() {
  ApplyValues();
  accept();
}

void frmPref::cmdSave_Click() {
  // Must come first: the lines below store the ModVT values, which would otherwise still be the
  // old ones.
  ApplyValues();
  WriteSetting("Mag", DecimalText(ModVT::MagMode));
  WriteSetting("FileType", DecimalText(ModVT::FileTypeIndex));
  WriteSetting("Raster", DecimalText(ModVT::RasterCycles));
  WriteSetting("PColor", DecimalText(ModVT::PseudoColorScheme));
  accept();
}

}  // namespace vt
