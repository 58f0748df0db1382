#include "platform/qt_platform.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QElapsedTimer>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>

#include "core/workfiles.h"
#include "platform/qt_help_viewer.h"

namespace vt::platform {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }

QString FilterText(const FileDialogRequest& r, QString* selected) {
  QStringList parts;
  for (size_t i = 0; i < r.filters.size(); ++i) {
    QStringList pats;
    for (const auto& p : r.filters[i].patterns) pats << Q(p);
    // The patterns go in a last group of their own, which the dialog reads
    // and hides, so the list shows each filter's name as it is given.
    QString text = Q(r.filters[i].name) + " (" + pats.join(' ') + ")";
    parts << text;
    if (static_cast<int>(i) + 1 == r.filterIndex) *selected = text;
  }
  return parts.join(";;");
}

QString StartFolder(const std::string& dir) {
  // A stored folder that does not exist here (the first-run default is a
  // Windows path) starts the dialog in the user's home folder.
  QString d = Q(dir);
  if (d.isEmpty() || !QFileInfo(d).isDir()) return QDir::homePath();
  return d;
}

FileDialogResult Result(const QString& path) {
  FileDialogResult r;
  if (path.isEmpty()) {
    r.error = kCancelError;
    return r;
  }
  QFileInfo info(path);
  r.path = info.absoluteFilePath().toStdString();
  r.title = info.fileName().toStdString();
  r.folder = info.absolutePath().toStdString();
  return r;
}
}  // namespace

QtPlatform::QtPlatform() = default;
QtPlatform::~QtPlatform() {
  if (overridden_ && QApplication::instance()) QApplication::restoreOverrideCursor();
}

Answer QtPlatform::MessageBox(const std::string& text, const std::string& caption,
                              Buttons buttons, Icon icon) {
  // A message box always shows the plain arrow.
  bool hadOverride = overridden_;
  if (overridden_) QApplication::setOverrideCursor(Qt::ArrowCursor);
  QMessageBox box(QApplication::activeWindow());
  box.setWindowTitle(Q(caption));
  box.setTextFormat(Qt::PlainText);
  box.setText(Q(text));
  switch (icon) {
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Icon::Critical: box.setIcon(QMessageBox::Critical); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    case Icon::None: break;
  }
  switch (buttons) {
    case Buttons::OK: box.setStandardButtons(QMessageBox::Ok); break;
    case Buttons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case Buttons::YesNoCancel:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      break;
  }
  int r = box.exec();
  if (hadOverride) QApplication::restoreOverrideCursor();
  switch (r) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Cancel: return Answer::Cancel;
    default: return Answer::OK;
  }
}

FileDialogResult QtPlatform::OpenFileDialog(const FileDialogRequest& request) {
  QString selected;
  QString filter = FilterText(request, &selected);
  QFileDialog dlg(QApplication::activeWindow(), Q(request.title), StartFolder(request.initialDir),
                  filter);
  dlg.setAcceptMode(QFileDialog::AcceptOpen);
  dlg.setOption(QFileDialog::HideNameFilterDetails, true);
  dlg.setFileMode(request.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dlg.setOption(QFileDialog::ReadOnly, true);
  if (!selected.isEmpty()) dlg.selectNameFilter(selected);
  if (!request.fileName.empty()) dlg.selectFile(Q(request.fileName));
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return Result({});
  return Result(dlg.selectedFiles().first());
}

FileDialogResult QtPlatform::SaveFileDialog(const FileDialogRequest& request) {
  QString selected;
  QString filter = FilterText(request, &selected);
  QFileDialog dlg(QApplication::activeWindow(), Q(request.title), StartFolder(request.initialDir),
                  filter);
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setOption(QFileDialog::HideNameFilterDetails, true);
  dlg.setFileMode(QFileDialog::AnyFile);
  if (!request.defaultExt.empty()) dlg.setDefaultSuffix(Q(request.defaultExt));
  dlg.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
  if (!selected.isEmpty()) dlg.selectNameFilter(selected);
  if (!request.fileName.empty()) dlg.selectFile(Q(request.fileName));
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return Result({});
  return Result(dlg.selectedFiles().first());
}

bool QtPlatform::PrinterDialog(QPrinter& printer, QWidget* owner) {
  QPrintDialog dlg(&printer, owner);
  return dlg.exec() == QDialog::Accepted;
}

void QtPlatform::ShowHelp(const std::string& helpFile, int command) {
  if (!help_) help_ = new HelpViewer;
  // Command 11 opens the help finder: our contents page.
  help_->Open(Q(helpFile), command == 11 ? QString("contents") : QString());
  help_->show();
  help_->raise();
  help_->activateWindow();
}

QCursor CursorFor(Pointer pointer) {
  switch (pointer) {
    case Pointer::Hourglass: return QCursor(Qt::WaitCursor);
    case Pointer::ArrowHourglass: return QCursor(Qt::BusyCursor);
    case Pointer::Cross: return QCursor(Qt::CrossCursor);
    case Pointer::Cancel: {
      QPixmap pm(QString::fromStdString(DataFilePath("cancel32.ico")));
      if (pm.isNull()) return QCursor(Qt::ForbiddenCursor);
      return QCursor(pm, 16, 16);
    }
    case Pointer::Default: break;
  }
  return QCursor(Qt::ArrowCursor);
}

void QtPlatform::SetPointer(Pointer pointer) {
  pointer_ = pointer;
  if (!QApplication::instance()) return;
  if (pointer == Pointer::Default) {
    if (overridden_) QApplication::restoreOverrideCursor();
    overridden_ = false;
    return;
  }
  // Hold at most one override: change it in place rather than stacking.
  if (overridden_)
    QApplication::changeOverrideCursor(CursorFor(pointer));
  else
    QApplication::setOverrideCursor(CursorFor(pointer));
  overridden_ = true;
}

int QtPlatform::RunModal(QDialog& dialog) { return dialog.exec(); }

void QtPlatform::Yield() { QCoreApplication::processEvents(); }

void QtPlatform::YieldInLoop() {
  // A full pass of the event loop costs tens to hundreds of microseconds
  // (a repaint of the progress bar each time), far more than a row of pixel
  // work; running it every 10 ms keeps the window as responsive to Cancel
  // as a run per row does.
  static QElapsedTimer clock;
  if (!clock.isValid()) clock.start();
  qint64 now = clock.elapsed();
  if (lastLoopYield_ >= 0 && now - lastLoopYield_ < 10) return;
  lastLoopYield_ = now;
  QCoreApplication::processEvents();
}

}  // namespace vt::platform
