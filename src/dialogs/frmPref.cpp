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

using namespace ModVT;

frmPref::frmPref(QWidget* owner) : QDialog(owner) {
  MakeFixedDialog(this, "frmPref", " Preferences", 4530, 4620);
  UseLayoutFont(this);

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

  Frame3 = frame(Tw(75, 75, 4380, 855));
  Label3 = label(Frame3, "Default File Type", Tw(1410, 165, 1455, 255));
  optFTS = option(Frame3, "FITS", Tw(120, 435, 855, 255));
  optBMP = option(Frame3, "BMP", Tw(2835, 435, 855, 255));
  optFTS->setChecked(true);

  Frame1 = frame(Tw(75, 1035, 4380, 855));
  Label1 = label(Frame1, "Magnification Mode", Tw(1410, 165, 1695, 255));
  optInterp = option(Frame1, "Interpolate Pixels", Tw(120, 435, 1575, 255));
  optRep = option(Frame1, "Replicate Pixels", Tw(2835, 435, 1440, 255));
  optInterp->setChecked(true);

  Frame2 = frame(Tw(75, 1995, 4380, 855));
  Label4 = label(Frame2, "Luminance Raster", Tw(1410, 165, 1335, 255));
  Label2 = label(Frame2, "Raster Cycles", Tw(120, 435, 1335, 255));
  Text1 = new QLineEdit(Frame2);
  Text1->setObjectName("Text1");
  Text1->setGeometry(Tw(2835, 435, 735, 285));
  Text1->setReadOnly(true);
  Text1->installEventFilter(this);
  UpDown1 = new UpDown(Frame2);
  UpDown1->setObjectName("UpDown1");
  UpDown1->setGeometry(Tw(3570, 435, 240, 285));
  UpDown1->SetRange(2, 10);
  UpDown1->SetStep(1);

  Frame5 = frame(Tw(75, 2955, 4380, 855));
  Label5 = label(Frame5, "Pseudo-Color", Tw(1440, 165, 1695, 255));
  Option1 = option(Frame5, "Blue-Turq.", Tw(120, 435, 1095, 255));
  Option2 = option(Frame5, "Red-Yellow", Tw(1520, 435, 1215, 255));
  Option3 = option(Frame5, "Blue-Red", Tw(2835, 435, 1095, 255));
  QRadioButton* schemes[] = {Option1, Option2, Option3};
  for (int i = 0; i < 3; ++i)
    connect(schemes[i], &QRadioButton::toggled, this, [this, i](bool on) {
      if (on) SchemeChoice = static_cast<Integer>(i);
    });

  cmdSave = new QPushButton("&Save Settings", this);
  cmdSave->setGeometry(Tw(75, 3990, 1215, 495));
  cmdSave->setDefault(true);
  cmdApply = new QPushButton("&Apply This Session", this);
  cmdApply->setGeometry(Tw(1470, 3990, 1575, 495));
  cmdApply->setAutoDefault(false);
  cmdCancel = new QPushButton("&Cancel", this);
  cmdCancel->setGeometry(Tw(3240, 3990, 1215, 495));
  cmdCancel->setAutoDefault(false);
  connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
  connect(cmdApply, &QPushButton::clicked, this, [this] { cmdApply_Click(); });
  // Esc and the window frame also cancel: nothing changes.
  connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

  // 1.
  PlaceFromWindowPosition(this, 5550, 1125);
  // 2. The first click steps from the number shown.
  Text1->setText(QString::number(RasterCycles));
  UpDown1->SetValue(std::clamp<int>(RasterCycles, 2, 10));
  UpDown1->SetBuddy(Text1);
  // 3.
  if (MagMode == 0) optRep->setChecked(true);
  if (MagMode == 1) optInterp->setChecked(true);
  // 4.
  if (FileTypeIndex == 2) optFTS->setChecked(true);
  if (FileTypeIndex == 1) optBMP->setChecked(true);
  // 5. Another value selects no scheme and leaves SchemeChoice 0.
  if (PseudoColorScheme >= 0 && PseudoColorScheme <= 2) schemes[PseudoColorScheme]->setChecked(true);
  cmdSave->setFocus();
}

bool frmPref::eventFilter(QObject* watched, QEvent* event) {
  // The raster box selects its whole text when it gets the focus.
  if (watched == Text1 && event->type() == QEvent::FocusIn)
    QTimer::singleShot(0, Text1, [box = Text1] { box->selectAll(); });
  return QDialog::eventFilter(watched, event);
}

void frmPref::ApplyValues() {
  if (std::optional<Integer> cycles = TextToInteger(Text1->text().toStdString()))
    RasterCycles = *cycles;
  if (optInterp->isChecked()) MagMode = 1;
  if (optRep->isChecked()) MagMode = 0;
  if (optFTS->isChecked()) FileTypeIndex = 2;
  if (optBMP->isChecked()) FileTypeIndex = 1;
  PseudoColorScheme = SchemeChoice;
}

void frmPref::cmdApply_Click() {
  ApplyValues();
  accept();
}

void frmPref::cmdSave_Click() {
  ApplyValues();
  WriteSetting("Mag", DecimalText(MagMode));
  WriteSetting("FileType", DecimalText(FileTypeIndex));
  WriteSetting("Raster", DecimalText(RasterCycles));
  WriteSetting("PColor", DecimalText(PseudoColorScheme));
  accept();
}

}  // namespace vt
