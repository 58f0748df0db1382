// Printing a picture on one page: 1:1 centred when it fits, else reduced to
// the page by the print layout (core/print_layout.h), which also sets the
// shared print placement (PrintScaled, PrintReduction, PrintOffsetX/Y).
#pragma once
#include <QImage>

class QWidget;

namespace vt {

enum class PrintOutcome { Printed, Cancelled, Failed };

// Shows the printer dialog (owned by owner) and prints picture: the image
// alone, without the marks drawn over it. Cancelled when the user cancels
// the dialog; Failed when the printer or its page cannot be used.
PrintOutcome PrintPictureOnPage(QWidget* owner, const QImage& picture);

}  // namespace vt
