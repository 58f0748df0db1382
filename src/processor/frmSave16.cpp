#include "processor/frmSave16.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>

#include "app/twips.h"
#include "core/ModVT.h"
#include "platform/platform.h"

namespace vt {

frmSave16::frmSave16() : QWidget(nullptr) {
  setObjectName("frmSave16");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(" Saving...");
  // No minimise or maximise button.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(Px(4455), Px(1020));
  UseLayoutFont(this);

  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setGeometry(Tw(120, 120, 4260, 255));
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
  Label1 = new QLabel("Iteration", this);
  Label1->setObjectName("Label1");
  FitToText(Label1, Tw(120, 600, 615, 255), TextWidth(Label1, Label1->text()));
  Label2 = new QLabel(this);
  Label2->setObjectName("Label2");
  Label2->setGeometry(Tw(960, 600, 735, 255));
  Label2->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  Label3 = new QLabel("RMS Error", this);
  Label3->setObjectName("Label3");
  FitToText(Label3, Tw(2640, 600, 735, 255), TextWidth(Label3, Label3->text()));
  Label4 = new QLabel(this);
  Label4->setObjectName("Label4");
  // Room for the widest error text the window shows.
  FitToText(Label4, Tw(3525, 600, 855, 255), TextWidth(Label4, "888 .888 %"), true);
  Label4->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  // The values stored last.
  PlaceFromWindowPosition(this, 5070, 305);
}

void frmSave16::closeEvent(QCloseEvent* e) {
  platform::SetPointer(platform::Pointer::Default);
  e->accept();
}

}  // namespace vt
