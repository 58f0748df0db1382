// Our help viewer: shows the program's HTML help file, opened on its
// contents page, with Back, Forward and Contents.
#pragma once
#include <QWidget>

class QTextBrowser;

namespace vt::platform {

class HelpViewer : public QWidget {
  Q_OBJECT
 public:
  explicit HelpViewer(QWidget* parent = nullptr);
  // Loads the file; false (and a message in the viewer) when it is missing.
  bool Open(const QString& path, const QString& anchor);
  QTextBrowser* browser() const { return browser_; }

 private:
  QTextBrowser* browser_;
  bool showingError_ = false;
};

}  // namespace vt::platform
