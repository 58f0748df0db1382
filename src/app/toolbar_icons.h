// The toolbar pictures of every main window, drawn by the program itself.
#pragma once
#include <QIcon>
#include <QString>

namespace vt {
QIcon ToolbarIcon(const QString& key);
}
