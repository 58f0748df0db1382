/*
 * Lays out a small progress window with a bar and two pairs of caption and value, and restores the
 * mouse pointer when it closes. Nothing here advances the bar or fills the value labels; the code
 * that runs the save reaches them through ui().
 */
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
  // Qt deletes the window once a close is accepted, so it must be created with new, and pointers
  // to it or its controls are dead afterwards.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(" Saving...");
  // No minimise or maximise button.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(Px(4455), Px(1020));
  UseLayoutFont(this);

  ui_.ProgressBar1 = new QProgressBar(this);
  ui_.ProgressBar1->setObjectName("ProgressBar1");
  ui_.ProgressBar1->setGeometry(Tw(120, 120, 4260, 255));
  // With this range the bar takes its value directly in per cent.
  ui_.ProgressBar1->setRange(0, 100);
  ui_.ProgressBar1->setValue(0);
  ui_.ProgressBar1->setTextVisible(false);
  ui_.Label1 = new QLabel("Iteration", this);
  ui_.Label1->setObjectName("Label1");
  FitToText(ui_.Label1, Tw(120, 600, 615, 255), TextWidth(ui_.Label1, ui_.Label1->text()));
  ui_.Label2 = new QLabel(this);
  ui_.Label2->setObjectName("Label2");
  ui_.Label2->setGeometry(Tw(960, 600, 735, 255));
  ui_.Label2->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  ui_.Label3 = new QLabel("RMS Error", this);
  ui_.Label3->setObjectName("Label3");
  FitToText(ui_.Label3, Tw(2640, 600, 735, 255), TextWidth(ui_.Label3, ui_.Label3->text()));
  ui_.Label4 = new QLabel(this);
  ui_.Label4->setObjectName("Label4");
  // Room for the widest error text the window shows.
  FitToText(ui_.Label4, Tw(3525, 600, 855, 255), TextWidth(ui_.Label4, "888 .888 %"), true);
  ui_.Label4->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  // The values stored last.
  PlaceFromWindowPosition(this, 5070, 305);
}

void frmSave16::closeEvent(QCloseEvent* e) {
  // Runs when the user closes the window as well as when code calls close(), so a busy pointer
  // does not outlast it.
  platform::SetPointer(platform::Pointer::Default);
  e->accept();
}

}  // namespace vt
