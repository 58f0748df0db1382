#include "core/print_layout.h"

#include <cmath>

#include "core/ModVT.h"

namespace vt {

namespace {
bool Positive(Single v) { return std::isfinite(v) && v > 0.0f; }
}  // namespace

std::optional<PrintLayout> LayOutPrint(const PrintPage& page, const PrintPicture& pic) {
  if (!Positive(page.widthTwips) || !Positive(page.heightTwips) || !Positive(pic.scaleWidth) ||
      !Positive(pic.scaleHeight) || !Positive(pic.twipsPerUnitX) || !Positive(pic.twipsPerUnitY) ||
      !std::isfinite(pic.scaleLeft) || !std::isfinite(pic.scaleTop))
    return std::nullopt;

  const Single pageWtw = page.widthTwips, pageHtw = page.heightTwips;
  const Single picW = pic.scaleWidth, picH = pic.scaleHeight;
  // The page in the picture's units, so the two can be compared.
  const Single pageW = pageWtw / pic.twipsPerUnitX;
  const Single pageH = pageHtw / pic.twipsPerUnitY;
  if (!Positive(pageW) || !Positive(pageH)) return std::nullopt;
  // Above 1: the picture is relatively wider than the page.
  const Single r = (picW / picH) / (pageW / pageH);
  if (!std::isfinite(r)) return std::nullopt;

  PrintLayout out;
  if (r > 1.0f) {
    // Reduced to the page width, centred vertically.
    if (picW > pageW) {
      out.scaled = true;
      out.reduction = picW / pageW;
      out.scale = {0, 0, pageW, pageH};
      out.offsetX = 0;
      out.offsetY = std::fabs(pageH - picH / out.reduction) / 2.0f;
    }
  } else {
    // Equal aspect ratios come here: reduced to the page height, centred
    // horizontally.
    if (picH > pageH) {
      out.scaled = true;
      out.reduction = picH / pageH;
      out.scale = {0, 0, pageW, pageH};
      out.offsetY = 0;
      out.offsetX = std::fabs(pageW - picW / out.reduction) / 2.0f;
    }
  }
  if (!out.scaled) {
    // The page is laid around the picture's centre, so the picture painted
    // at (0, 0) at its own size comes out centred at its screen size.
    const Single cx = pic.scaleLeft + picW / 2.0f;
    const Single cy = pic.scaleTop + picH / 2.0f;
    out.scale = {cx - pageW / 2.0f, cy - pageH / 2.0f, cx + pageW / 2.0f, cy + pageH / 2.0f};
  }
  return out;
}

std::optional<PrinterScale> FitToPrinter(const PrintPage& page, const PrintPicture& picture) {
  std::optional<PrintLayout> layout = LayOutPrint(page, picture);
  if (!layout) return std::nullopt;
  ModVT::PrintScaled = layout->scaled;
  if (layout->scaled) {
    ModVT::PrintReduction = layout->reduction;
    ModVT::PrintOffsetX = layout->offsetX;
    ModVT::PrintOffsetY = layout->offsetY;
  }
  return layout->scale;
}

}  // namespace vt
