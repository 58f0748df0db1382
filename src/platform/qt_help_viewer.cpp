#include "platform/qt_help_viewer.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace vt::platform {

HelpViewer::HelpViewer(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle("Vorell Tandry Help");
  setAttribute(Qt::WA_DeleteOnClose);
  // The help stands beside the main windows, it does not keep the program
  // alive: closing the last main window ends the program with the help open.
  setAttribute(Qt::WA_QuitOnClose, false);
  resize(640, 560);
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  auto* contents = new QPushButton("&Contents", this);
  auto* back = new QPushButton("&Back", this);
  auto* forward = new QPushButton("&Forward", this);
  bar->addWidget(contents);
  bar->addWidget(back);
  bar->addWidget(forward);
  bar->addStretch();
  layout->addLayout(bar);
  browser_ = new QTextBrowser(this);
  browser_->setOpenExternalLinks(false);
  layout->addWidget(browser_);
  connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
  connect(forward, &QPushButton::clicked, browser_, &QTextBrowser::forward);
  connect(contents, &QPushButton::clicked, this,
          [this] { browser_->scrollToAnchor("contents"); });
}

bool HelpViewer::Open(const QString& path, const QString& anchor) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    browser_->setPlainText(QString("The help file %1 cannot be found.").arg(path));
    showingError_ = true;
    return false;
  }
  // The help is HTML of our own; it is shown as rich text, never run. It is
  // loaded as the browser's source, so the links inside it go into the
  // history and Back returns to the page they left.
  QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
  if (!anchor.isEmpty()) url.setFragment(anchor);
  const bool sameFile = browser_->source().adjusted(QUrl::RemoveFragment) ==
                        url.adjusted(QUrl::RemoveFragment);
  browser_->setSource(url, QTextDocument::HtmlResource);
  // The browser does not load its own file again; after a "cannot be
  // found" text it must.
  if (sameFile && showingError_) browser_->reload();
  showingError_ = false;
  return true;
}

}  // namespace vt::platform
