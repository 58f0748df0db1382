/*
 * Runs a stage of a pass as numbered tickets that threads draw from a shared counter. In a blur
 * stage a ticket becomes a row task, which fills h, or a column task, which waits for the row
 * flags around its chunk and then reads h; the Update stage has one task per chunk. A task
 * publishes its results by storing the stage's stamp in a flag, so stage, stamp and counters must
 * be set before any ticket is drawn.
 */
#include "processor/ops/deconv_schedule.h"

#include <algorithm>
#include <cstring>
#include <thread>
#include <type_traits>

namespace vt::deconv_detail {

// The acquire load in Done pairs with the tasks' release stores, so what a task wrote before
// stamping is visible on return.
void WaitFlag(const Flag& f, uint32_t want) {
  int spins = 0;
  while (!Done(f, want)) {
    if (++spins < 256) {
      CpuRelax();
    } else {
      std::this_thread::yield();
    }
  }
}

template <class T>
void PassJob<T>::Work(int worker) {
  while (HelpOnce(worker)) {
  }
}

// Takes and runs one ticket; false when none is left.
template <class T>
bool PassJob<T>::HelpOnce(int self) {
  // Relaxed order is enough: the addition alone makes each ticket unique, and the flags order the
  // pixel data. The counter may run past nTickets.
  const Long k = ticket.fetch_add(1, std::memory_order_relaxed);
  if (k >= nTickets) return false;
  RunTicket(k, scratch[self]);
  return true;
}

template <class T>
void PassJob<T>::RunTicket(Long k, Scratch& s) {
  if (stage == Stage::Update) {
    UpdateTask(k, s);
    colFlag[k].v.store(stamp, std::memory_order_release);
    colsDone.fetch_add(1, std::memory_order_acq_rel);
    return;
  }
  // Row 0, Row 1, Col 0, Row 2, Col 1, ..., Row nC-1, Col nC-2, Col nC-1.
  if (k == 0) {
    RowTask(0, s);
  } else if (k == 2 * nC - 1) {
    // With nC = 3, tickets 0 to 5 are Row 0, Row 1, Col 0, Row 2, Col 1, Col 2. The last is odd
    // and would otherwise map to Row 3, which does not exist.
    ColTask(nC - 1, s);
  } else if (k % 2 == 1) {
    RowTask((k + 1) / 2, s);
  } else {
    ColTask(k / 2 - 1, s);
  }
}

template <class T>
void PassJob<T>::RowTask(Long m, Scratch& s) {
  const Long y0 = m * C, y1 = std::min(H, y0 + C);
  if (W > 0) {
    float* ext = s.ext.data();
    const Long extLen = static_cast<Long>(s.ext.size());
    for (Long y = y0; y < y1; ++y) {
      const T* src = cur + static_cast<size_t>(y) * curStride;
      const float first = static_cast<float>(src[0]);
      const float last = static_cast<float>(src[W - 1]);
      for (Long i = 0; i < R; ++i) ext[i] = first;
      for (Long x = 0; x < W; ++x) ext[R + x] = static_cast<float>(src[x]);
      // Goes beyond R copies when W < Wp, since RowKernel covers the padded width and reads up to
      // ext[Wp - 1 + 2R].
      for (Long i = R + W; i < extLen; ++i) ext[i] = last;
      RowKernel(ext, h + static_cast<size_t>(y) * Wp, Wp, gs, 2 * R + 1);
    }
  }
  // Stamped even when W is 0, or the column tasks would wait forever.
  rowFlag[m].v.store(stamp, std::memory_order_release);
}

// The update of the pixels [xs, xs + n) of row y from the blurred values
// bv; the squared residuals go to sqOut.
template <class T>
void PassJob<T>::UpdateSegment(Long y, Long xs, Long n, const float* bv, float* sqOut, Scratch& s) {
  const size_t row = static_cast<size_t>(y) * Wp + static_cast<size_t>(xs);
  const Long n16 = RoundUp(n, kStdPixels);
  if constexpr (std::is_same_v<T, uint8_t>) {
    const Long nb = RoundUp(n, kBlock);  // stays inside the padded row
    BytesToFloats(O + row, s.of.data(), nb);
    BytesToFloats(cur + row, s.cf.data(), nb);
    s.sinCalls += UpdateRow8(bv, s.of.data(), s.cf.data(), s.nf.data(), sqOut, n16, standard, D, bracket);
    // Truncation loses nothing here, as UpdateRow8 has already rounded.
    FloatsToBytes(s.nf.data(), out + row, nb);
  } else {
    s.sinCalls += UpdateRow16(bv, O + row, cur + row, out + row, sqOut, n16, standard, D, bracket);
  }
}

// The squared residuals of the pixels [xs, xs + n) of row y.
template <class T>
void PassJob<T>::SquaresSegment(Long y, Long xs, Long n, Scratch& s) {
  const size_t row = static_cast<size_t>(y) * Wp + static_cast<size_t>(xs);
  const Long nb = RoundUp(n, kBlock);
  if constexpr (std::is_same_v<T, uint8_t>) {
    BytesToFloats(O + row, s.of.data(), nb);
    ResidualSquares(b + row, s.of.data(), sq + row, nb);
  } else {
    ResidualSquares(b + row, O + row, sq + row, nb);
  }
}

template <class T>
void PassJob<T>::ColTask(Long c, Scratch& s) {
  // No deadlock: Row c+1 has ticket 2c+1, drawn before Col c's 2c+2, and row tasks wait for
  // nothing. Three chunks suffice because C >= R.
  for (Long n = c - 1; n <= c + 1; ++n)
    if (n >= 0 && n < nC) WaitFlag(rowFlag[n], stamp);
  const Long y0 = c * C, y1 = std::min(H, y0 + C);
  const Long taps = 2 * R + 1;
  float chunkBest = 0.0f;
  for (Long xs = 0; xs < Wp; xs += strip) {
    const Long xe = std::min(Wp, xs + strip);
    // Zero or negative when the strip lies wholly in the padding; ColKernel still runs there on
    // whole blocks, but nothing is updated or handed out.
    const Long n = std::min(xe, W) - xs;  // pixels of the strip
    for (Long y = y0; y < y1; ++y) {
      for (Long i = 0; i < taps; ++i) {
        Long yy = y - R + i;
        yy = yy < 0 ? 0 : (yy > H - 1 ? H - 1 : yy);
        s.rows[static_cast<size_t>(i)] = h + static_cast<size_t>(yy) * Wp;
      }
      const size_t row = static_cast<size_t>(y) * Wp;
      switch (stage) {
        case Stage::BlurUpdate: {
          float* v = s.vrow.data();
          ColKernel(s.rows.data(), taps, gs, e, clip, xs, xe, v);
          if (n > 0) UpdateSegment(y, xs, n, v + xs, sq + row + xs, s);
          break;
        }
        case Stage::BlurStore: {
          ColKernel(s.rows.data(), taps, gs, e, clip, xs, xe, b + row);
          if (n > 0) {
            // Takes the n real pixels, so padding cannot raise the maximum.
            const float m = MaxAboveZero(b + row + xs, n);
            if (m > chunkBest) chunkBest = m;
            SquaresSegment(y, xs, n, s);
          }
          break;
        }
        case Stage::BlurOut: {
          float* v = s.vrow.data();
          ColKernel(s.rows.data(), taps, gs, e, clip, xs, xe, v);
          if (n > 0 && sink)
            (*sink)(y, xs, n, v + xs);
          else if (n > 0)
            std::memcpy(bout + static_cast<size_t>(y) * W + xs, v + xs, static_cast<size_t>(n) * sizeof(float));
          break;
        }
        case Stage::Update:
          break;
      }
    }
  }
  // Must precede the release store below, so that whoever sees the flag can read the maximum.
  if (stage == Stage::BlurStore) chunkMax[c] = chunkBest;
  colFlag[c].v.store(stamp, std::memory_order_release);
  colsDone.fetch_add(1, std::memory_order_acq_rel);
}

template <class T>
void PassJob<T>::UpdateTask(Long c, Scratch& s) {
  const Long y0 = c * C, y1 = std::min(H, y0 + C);
  if (W <= 0) return;
  // The squared residuals were taken (and summed) with the blur.
  for (Long y = y0; y < y1; ++y) UpdateSegment(y, 0, W, b + static_cast<size_t>(y) * Wp, s.sqrow.data(), s);
}

// Matches the extern declarations in the header; another pixel type needs a line in both places.
template struct PassJob<uint8_t>;
template struct PassJob<float>;

}  // namespace vt::deconv_detail
