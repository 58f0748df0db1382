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

#include "platform/qt_help_viewer.h"

namespace vt::platform {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }

// One Qt filter per entry, "name (patterns)"; *selected is the entry that
// filterIndex (1-based) names, empty when it names none.
QStringList FilterList(const FileDialogRequest& r, QString* selected) {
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
  return parts;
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

// Qt's own file dialog, never a desktop's native one, so every computer
// behaves as tested: the default extension, the overwrite prompt and the
// refusal of missing files are its doing (native dialogs honour them
// unevenly). It never hands back a file in a folder that does not exist: a
// name typed with a wrong folder would otherwise reach a reader or writer as
// if chosen.
class FileDialog : public QFileDialog {
 public:
  FileDialog(const QString& title, const QString& folder)
      : QFileDialog(QApplication::activeWindow(), title, folder) {
    setOption(QFileDialog::DontUseNativeDialog, true);
  }
  void accept() override {
    const QStringList files = selectedFiles();
    if (!files.isEmpty()) {
      QFileInfo info(files.first());
      if (!info.isDir() && !QFileInfo(info.absolutePath()).isDir()) {
        QMessageBox::warning(this, windowTitle(),
                             QString("%1\nThe folder does not exist.\n"
                                     "Please check the folder and try again.")
                                 .arg(QDir::toNativeSeparators(info.absolutePath())));
        return;
      }
    }
    QFileDialog::accept();
  }
};

// Sets up what the open and save dialogs share.
void Prepare(QFileDialog& dlg, const FileDialogRequest& request) {
  // The filter list shows each entry's name as written; the patterns stay
  // behind it, as they do in the Windows dialog.
  dlg.setOption(QFileDialog::HideNameFilterDetails, true);
  QString selected;
  dlg.setNameFilters(FilterList(request, &selected));
  if (!selected.isEmpty()) dlg.selectNameFilter(selected);
  // A name typed without an extension is given the default one.
  if (!request.defaultExt.empty()) dlg.setDefaultSuffix(Q(request.defaultExt));
  if (!request.fileName.empty()) dlg.selectFile(Q(request.fileName));
}

FileDialogResult Run(QFileDialog& dlg) {
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return Result({});
  return Result(dlg.selectedFiles().first());
}
}  // namespace

QtPlatform::QtPlatform(std::string cancelPointerFile)
    : cancelPointerFile_(std::move(cancelPointerFile)) {}
QtPlatform::~QtPlatform() {
  if (overridden_ && QApplication::instance()) QApplication::restoreOverrideCursor();
  delete help_.data();
}

Answer QtPlatform::MessageBox(const std::string& text, const std::string& caption,
                              Buttons buttons, Icon icon) {
  QMessageBox box(QApplication::activeWindow());
  box.setWindowTitle(Q(caption));
  box.setTextFormat(Qt::PlainText);
  // Texts join their sentences with a carriage return, which a Windows box
  // shows as a line break; a Qt label breaks lines only at a line feed.
  QString lines = Q(text);
  lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  box.setText(lines);
  switch (icon) {
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Icon::Critical: box.setIcon(QMessageBox::Critical); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    case Icon::None: break;
  }
  // Enter answers with the first button, as a Windows message box does;
  // Escape (or the frame's close) with OK, No or Cancel.
  Answer escape = Answer::OK;
  switch (buttons) {
    case Buttons::OK:
      box.setStandardButtons(QMessageBox::Ok);
      box.setDefaultButton(QMessageBox::Ok);
      break;
    case Buttons::YesNo:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      box.setDefaultButton(QMessageBox::Yes);
      box.setEscapeButton(QMessageBox::No);
      escape = Answer::No;
      break;
    case Buttons::YesNoCancel:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      box.setDefaultButton(QMessageBox::Yes);
      box.setEscapeButton(QMessageBox::Cancel);
      escape = Answer::Cancel;
      break;
  }
  // A message box always shows the plain arrow, also when the pointer is
  // changed while it is up; the pointer comes back when the last box goes.
  struct Shown {
    QtPlatform* self;
    explicit Shown(QtPlatform* p) : self(p) {
      ++self->boxesShown_;
      self->ApplyPointer();
    }
    ~Shown() {
      --self->boxesShown_;
      self->ApplyPointer();
    }
  } shown(this);
  const int r = box.exec();
  switch (r) {
    case QMessageBox::Ok: return Answer::OK;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Cancel: return Answer::Cancel;
    default: return escape;
  }
}

FileDialogResult QtPlatform::OpenFileDialog(const FileDialogRequest& request) {
  FileDialog dlg(Q(request.title), StartFolder(request.initialDir));
  dlg.setAcceptMode(QFileDialog::AcceptOpen);
  dlg.setOption(QFileDialog::HideNameFilterDetails, true);
  dlg.setFileMode(request.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dlg.setOption(QFileDialog::ReadOnly, true);
  Prepare(dlg, request);
  return Run(dlg);
}

FileDialogResult QtPlatform::SaveFileDialog(const FileDialogRequest& request) {
  FileDialog dlg(Q(request.title), StartFolder(request.initialDir));
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setOption(QFileDialog::HideNameFilterDetails, true);
  dlg.setFileMode(QFileDialog::AnyFile);
  dlg.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
  Prepare(dlg, request);
  return Run(dlg);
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

QCursor CursorFor(Pointer pointer, const std::string& cancelPointerFile) {
  switch (pointer) {
    case Pointer::Hourglass: return QCursor(Qt::WaitCursor);
    case Pointer::ArrowHourglass: return QCursor(Qt::BusyCursor);
    case Pointer::Cross: return QCursor(Qt::CrossCursor);
    case Pointer::Cancel: {
      QPixmap pm(QString::fromStdString(cancelPointerFile));
      if (pm.isNull()) return QCursor(Qt::ForbiddenCursor);
      return QCursor(pm, 16, 16);
    }
    case Pointer::Default: break;
  }
  return QCursor(Qt::ArrowCursor);
}

void QtPlatform::SetPointer(Pointer pointer) {
  pointer_ = pointer;
  ApplyPointer();
}

void QtPlatform::ApplyPointer() {
  if (!QApplication::instance()) return;
  if (pointer_ == Pointer::Default) {
    if (overridden_) QApplication::restoreOverrideCursor();
    overridden_ = false;
    return;
  }
  // Hold at most one override and change it in place rather than stacking;
  // while a message box is up it shows the arrow.
  const QCursor cursor = boxesShown_ > 0 ? QCursor(Qt::ArrowCursor) : CursorFor(pointer_, cancelPointerFile_);
  if (overridden_)
    QApplication::changeOverrideCursor(cursor);
  else
    QApplication::setOverrideCursor(cursor);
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
