#include "platform/qt_help_viewer.h"

#include <QFile>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace vt::platform {

HelpViewer::HelpViewer(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle("Vorell Tandry Help");
  setAttribute(Qt::WA_DeleteOnClose);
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
    return false;
  }
  // The help is HTML of our own; it is shown as rich text, never run.
  browser_->setHtml(QString::fromUtf8(f.readAll()));
  if (!anchor.isEmpty()) browser_->scrollToAnchor(anchor);
  return true;
}

}  // namespace vt::platform
