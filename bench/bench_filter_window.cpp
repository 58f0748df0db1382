// The filter window at 4096 x 4096, offscreen: Apply through the window
// (the filter and the steps around it: the slot's file read whole, the copy
// and the result written as "temp.bmp", the count, the panel, the pictures,
// the magnifier) beside the filter alone and a memcpy of the pixel block;
// the preview's repaint once its picture is scaled; and the 16-bit FITS
// save with nothing pending, with the median 3 x 3 and with the Gaussian at
// radius 3 applied again to the full-depth data.
//
//   build/bin/bench_filter_window --benchmark_min_time=1
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>

#include "app/picture_box.h"
#include "bench_support.h"
#include "core/ModVT.h"
#include "core/image_files.h"
#include "core/slots.h"
#include "core/startup.h"
#include "core/workfiles.h"
#include "dialogs/frmFITS.h"
#include "enhance/frmFilter.h"
#include "enhance/ops/filters8.h"
#include "formats/working_bitmap.h"
#include "support/scripted_platform.h"

namespace {

namespace M = vt::ModVT;
const int kSide = bench::Side();

// The events run at most every 10 ms inside a loop, as the program's own
// platform lets them.
void ThrottledYield() {
  static QElapsedTimer clock;
  static qint64 last = -1;
  if (!clock.isValid()) clock.start();
  const qint64 now = clock.elapsed();
  if (last >= 0 && now - last < 10) return;
  last = now;
  QCoreApplication::processEvents();
}

struct Setup {
  Setup() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench_filter_window";
    static char* argv[] = {name, nullptr};
    app = new QApplication(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    vt::platform::Install(&ui);
    ui.onYield = ThrottledYield;
    ui.modalRunner = [](QDialog& d, std::function<void(QDialog&)> script) {
      d.show();
      if (script) script(d);
      if (d.isVisible()) d.reject();
      return d.result();
    };
  }
  // Slot 0: a 16-bit image of kSide x kSide and its picture.
  void PutSlot() {
    vt::SetStartValues(QCoreApplication::applicationDirPath().toStdString());
    M::WorkPath = work.path;
    M::SaveDir = work.path;
    vt::SingleArray2D data;
    data.Resize(kSide, kSide);
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x)
        data(x, y) = static_cast<vt::Single>((x * 7 + y * 13 + (x ^ y) * 3) % 30000);
    M::ImageData = data;
    M::PixelType = 2;
    M::ImageWidth = kSide;
    M::ImageHeight = kSide;
    M::OpenImageCount = 0;
    vt::MakeDisplayBitmap();
    M::FitsHeaderCards = {"SIMPLE  =                    T", "END"};
    M::FitsFileSizeText = "0";
    vt::StoreSlot(0);
    M::SlotNames[0] = "bench.fts";
    M::OpenImageCount = 1;
    M::CurrentSlot = 0;
  }
  QApplication* app = nullptr;
  vt::platform::ScriptedPlatform ui;
  bench::TempFolder work{"vt_bench_filterwin_XXXXXX"};
  bench::TempFolder saved{"vt_bench_filterwin_out_XXXXXX"};
};

Setup& S() {
  static Setup s;
  return s;
}

vt::frmFilter* OpenWindow(int mode, int radius) {
  auto* w = new vt::frmFilter;
  w->show();
  QCoreApplication::processEvents();
  w->ui().Combo1->setCurrentIndex(mode);
  if (vt::FilterTakesRadius(static_cast<vt::Integer>(mode)))
    w->ui().Opt[static_cast<size_t>(radius - 1)]->click();
  return w;
}

void CloseWindow(vt::frmFilter* w) {
  w->close();
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_Memcpy_PixelBlock(benchmark::State& state) {
  bench::MemcpyBaseline(state, static_cast<size_t>(kSide) * kSide);
}
BENCHMARK(BM_Memcpy_PixelBlock)->Unit(benchmark::kMillisecond);

void BM_Filter8_Alone(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  vt::PixelBlock in;
  in.width = in.height = in.stride = kSide;
  in.bytes.resize(static_cast<size_t>(kSide) * kSide);
  for (size_t i = 0; i < in.bytes.size(); ++i) in.bytes[i] = static_cast<uint8_t>((i * 7 + i / kSide * 13) % 251);
  vt::PixelBlock out;
  for (auto _ : state) {
    auto r = vt::RunFilter8(static_cast<vt::Integer>(mode), 1, in, out, {});
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_Filter8_Alone)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Apply through the window; Undo between the runs is not timed. The yield
// once a row does nothing here, so the filter costs what it costs alone and
// the difference to BM_Filter8_Alone is the steps around it.
void BM_Window_Apply(benchmark::State& state) {
  S().PutSlot();
  vt::frmFilter* w = OpenWindow(static_cast<int>(state.range(0)), 1);
  S().ui.onYield = nullptr;
  for (auto _ : state) {
    w->cmdApply_Click();
    state.PauseTiming();
    const bool applied = w->state() == vt::PreviewState::Applied;
    w->cmdCancel_Click();
    state.ResumeTiming();
    if (!applied) {
      state.SkipWithError("Apply gave no result");
      break;
    }
  }
  S().ui.onYield = ThrottledYield;
  CloseWindow(w);
}
BENCHMARK(BM_Window_Apply)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The preview painted again once its picture is scaled.
void BM_Window_PreviewRepaint(benchmark::State& state) {
  S().PutSlot();
  vt::frmFilter* w = OpenWindow(0, 1);
  QPixmap target(w->ui().Image1->size());
  w->ui().Image1->render(&target);
  for (auto _ : state) {
    w->ui().Image1->render(&target);
    benchmark::DoNotOptimize(target);
  }
  CloseWindow(w);
}
BENCHMARK(BM_Window_PreviewRepaint)->Unit(benchmark::kMillisecond);

// The 16-bit save: arg 0 nothing pending; 1 the median at radius 1; 3 the
// Gaussian at radius 3. The window's set-up and Apply are not timed.
void BM_Window_Save16(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  const int radius = static_cast<int>(state.range(1));
  const std::string path = S().saved.path + "/bench_out.fts";
  for (auto _ : state) {
    state.PauseTiming();
    S().PutSlot();
    vt::frmFilter* w = OpenWindow(mode < 0 ? 0 : mode, radius);
    if (mode >= 0) w->cmdApply_Click();
    S().ui.saveResults.push_back(vt::platform::ScriptedPlatform::Chosen(path));
    S().ui.modalScripts.push_back([](QDialog& d) {
      auto* f = qobject_cast<vt::frmFITS*>(&d);
      if (!f) return;
      f->ui().Option2->click();
      f->ui().cmdClose->click();
    });
    S().ui.messages.clear();
    state.ResumeTiming();
    w->cmdSave_Click();
    state.PauseTiming();
    const bool saved = S().ui.messages.empty() && M::SlotPixelType[0] == 2 && !M::ResultPending;
    CloseWindow(w);
    state.ResumeTiming();
    if (!saved) {
      state.SkipWithError(S().ui.messages.empty() ? "the save failed" : S().ui.messages.back().text.c_str());
      break;
    }
  }
}
BENCHMARK(BM_Window_Save16)
    ->Args({-1, 1})
    ->Args({1, 1})
    ->Args({3, 3})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
