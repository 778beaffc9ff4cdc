#include "hosts/desktop/sdl_canvas.h"
#include "hosts/desktop/sdl_canvas_wide.h"

#include "engine/core/worker_cores.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace lumo {

namespace {

using wide::kAlphaShift;

constexpr std::uint32_t kLanes = 0x00ff00ffu;  // two 8-bit channels, each in a 16-bit lane

std::uint32_t pack(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  const std::uint8_t bytes[4] = {r, g, b, a};
  std::uint32_t p;
  std::memcpy(&p, bytes, 4);
  return p;
}

std::uint32_t alphaOf(std::uint32_t p) { return (p >> kAlphaShift) & 0xffu; }

// x / 255, rounded, in both lanes (each at most 255 * 255).
std::uint32_t div255Lanes(std::uint32_t x) {
  x += 0x00800080u;
  return ((x + ((x >> 8) & kLanes)) >> 8) & kLanes;
}

std::uint32_t div255(std::uint32_t x) {
  x += 128;
  return (x + (x >> 8)) >> 8;
}

// Every channel times m / 255.
std::uint32_t scaled(std::uint32_t p, std::uint32_t m) {
  return div255Lanes((p & kLanes) * m) | (div255Lanes(((p >> 8) & kLanes) * m) << 8);
}

// Each channel times its own factor / 255 (factors by the channel's byte in memory).
std::uint32_t modulated(std::uint32_t p, const std::uint8_t (&m)[4]) {
  std::uint8_t c[4];
  std::memcpy(c, &p, 4);
  for (int i = 0; i < 4; ++i) c[i] = static_cast<std::uint8_t>(div255(std::uint32_t{c[i]} * m[i]));
  std::memcpy(&p, c, 4);
  return p;
}

// Premultiplied source over the destination.
std::uint32_t over(std::uint32_t dst, std::uint32_t src) {
  return src + scaled(dst, 255 - alphaOf(src));
}

// p + (q - p) * f / 256 per channel, f in 0..256.
std::uint32_t lerp(std::uint32_t p, std::uint32_t q, std::uint32_t f) {
  const std::uint32_t g = 256 - f;
  const std::uint32_t lo = (((p & kLanes) * g + (q & kLanes) * f + 0x00800080u) >> 8) & kLanes;
  const std::uint32_t hi = ((((p >> 8) & kLanes) * g + ((q >> 8) & kLanes) * f + 0x00800080u) >> 8) & kLanes;
  return lo | (hi << 8);
}

// The texel pair a bilinear sample at f (16.16) mixes, starting at a, and the weight of its second texel;
// past the edges of [first, last] the edge texel alone.
int texelPair(std::int32_t f, int first, int last, int& a) {
  const int i = f >> 16;
  if (i < first) {
    a = first;
    return 0;
  }
  if (i >= last) {
    a = last - 1;
    return 256;
  }
  a = i;
  return (f >> 8) & 0xff;
}

// A lane's row of sampled texels for a buffer this wide: with room for a last part-group of eight.
std::size_t scratchFor(int width) { return static_cast<std::size_t>(std::max(width, 0)) + 8; }

// How many rows on a turned draw asks for the texels it will read.
constexpr int kAheadRows = 4;

// Draws at least this large (in pixels), scaled or turned, are made from a copy resampled to their size.
constexpr int kResizeMinArea = 32 * 32;
constexpr int kResizeMaxSide = 2048;
constexpr std::size_t kCopiesPerPicture = 4;

// Folds v into the hash h (order matters).
constexpr std::uint64_t kHashSeed = 0x6a09e667f3bcc909ull;
std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
  h = (h ^ v) * 0x9e3779b97f4a7c15ull;
  return h ^ (h >> 29);
}

template <typename T>
std::uint64_t bitsOf(T v) {
  static_assert(sizeof(T) <= 8);
  std::uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof v);
  return bits;
}

bool isIdentity(Modulation m) { return m.r == 255 && m.g == 255 && m.b == 255 && m.a == 255; }

#if defined(__SSE2__)
// One bilinear sample from the 2 x 2 texels at r0[0], r0[1], r1[0], r1[1] (weights of the second column and
// row fx, fy in 0..256), 16 bits a channel in the low half.
__m128i bilinear(const std::uint32_t* r0, const std::uint32_t* r1, int fx, int fy) {
  const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128);
  const __m128i top = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0)), zero);
  const __m128i bottom = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r1)), zero);
  const __m128i down = _mm_srli_epi16(
      _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(top, _mm_set1_epi16(static_cast<short>(256 - fy))),
                                  _mm_mullo_epi16(bottom, _mm_set1_epi16(static_cast<short>(fy)))),
                    half),
      8);
  const __m128i across = _mm_mullo_epi16(
      down, _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<short>(256 - fx)), _mm_set1_epi16(static_cast<short>(fx))));
  return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(across, _mm_unpackhi_epi64(across, across)), half), 8);
}

// Bilinear samples along a span (16.16 sample points), two texels of a row read at once; answers how many
// it did. Needs a source at least two texels wide and high.
int sampleBilinearSse2(std::uint32_t* out, int n, const std::uint32_t* px, int w, std::int32_t fu, std::int32_t fv,
                       std::int32_t dfu, std::int32_t dfv, int left, int right, int top, int bottom) {
  if (right <= left || bottom <= top) return 0;
  int i = 0;
  for (; i + 2 <= n; i += 2) {
    int xa, ya, xb, yb;
    const int fx0 = texelPair(fu, left, right, xa), fy0 = texelPair(fv, top, bottom, ya);
    const int fx1 = texelPair(fu + dfu, left, right, xb), fy1 = texelPair(fv + dfv, top, bottom, yb);
    const std::uint32_t* a0 = px + static_cast<std::size_t>(ya) * w + xa;
    const std::uint32_t* b0 = px + static_cast<std::size_t>(yb) * w + xb;
    const __m128i two = _mm_unpacklo_epi64(bilinear(a0, a0 + w, fx0, fy0), bilinear(b0, b0 + w, fx1, fy1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(two, two));
    fu += 2 * dfu;
    fv += 2 * dfv;
  }
  return i;
}
#endif

// dst[i] = src[i] x mod over dst[i], four pixels at a time where SSE2 is there (see wide::blendRow for `room`).
void blendRowPortable(std::uint32_t* dst, const std::uint32_t* src, int n, int room, Modulation mod) {
  const bool identity = isIdentity(mod);
#if defined(__SSE2__)
  int i = wide::blendRow<wide::Sse2>(dst, src, n, room, mod.r, mod.g, mod.b, mod.a);
#else
  int i = 0;
#endif
  if (identity) {
    for (; i < n; ++i) {
      if (src[i] != 0) dst[i] = over(dst[i], src[i]);
    }
    return;
  }
  const std::uint8_t m4[4] = {mod.r, mod.g, mod.b, mod.a};
  const bool even = mod.r == mod.a && mod.g == mod.a && mod.b == mod.a;
  for (; i < n; ++i) {
    if (src[i] == 0) continue;
    dst[i] = over(dst[i], even ? scaled(src[i], mod.a) : modulated(src[i], m4));
  }
}

// A premultiplied colour over n pixels.
void fillRowPortable(std::uint32_t* dst, int n, std::uint32_t colour) {
#if defined(__SSE2__)
  int i = wide::fillRow<wide::Sse2>(dst, n, colour);
#else
  int i = 0;
#endif
  for (; i < n; ++i) dst[i] = over(dst[i], colour);
}

#if defined(__x86_64__) && defined(__GNUC__)
// The loops below run on processors with AVX2 (chosen when the program starts).
#define LUMO_AVX2 __attribute__((target("avx2")))

// Nearest texels along a span, eight gathered at a time; answers how many it did (a multiple of eight).
// The texels (aheadU, aheadV) on from these (where a row a few rows on reads) are asked for ahead: a large
// turned picture is read across its rows, which the processor does not foresee.
LUMO_AVX2 int sampleNearestAvx2(std::uint32_t* out, int n, const std::uint32_t* px, int w, std::int32_t fu,
                                std::int32_t fv, std::int32_t dfu, std::int32_t dfv, int left, int right, int top,
                                int bottom, std::int32_t aheadU, std::int32_t aheadV) {
  const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  __m256i u = _mm256_add_epi32(_mm256_set1_epi32(fu), _mm256_mullo_epi32(steps, _mm256_set1_epi32(dfu)));
  __m256i v = _mm256_add_epi32(_mm256_set1_epi32(fv), _mm256_mullo_epi32(steps, _mm256_set1_epi32(dfv)));
  const __m256i du8 = _mm256_set1_epi32(dfu * 8), dv8 = _mm256_set1_epi32(dfv * 8);
  const __m256i lo = _mm256_set1_epi32(left), hi = _mm256_set1_epi32(right);
  const __m256i top8 = _mm256_set1_epi32(top), bottom8 = _mm256_set1_epi32(bottom), width = _mm256_set1_epi32(w);
  const __m256i au = _mm256_set1_epi32(aheadU), av = _mm256_set1_epi32(aheadV);
  auto at = [&](__m256i fu8, __m256i fv8) LUMO_AVX2 {
    const __m256i x = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(fu8, 16), lo), hi);
    const __m256i y = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(fv8, 16), top8), bottom8);
    return _mm256_add_epi32(_mm256_mullo_epi32(y, width), x);
  };
  alignas(32) std::int32_t ahead[8];
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(ahead), at(_mm256_add_epi32(u, au), _mm256_add_epi32(v, av)));
    for (int k = 0; k < 8; k += 2) _mm_prefetch(reinterpret_cast<const char*>(px + ahead[k]), _MM_HINT_T0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                        _mm256_i32gather_epi32(reinterpret_cast<const int*>(px), at(u, v), 4));
    u = _mm256_add_epi32(u, du8);
    v = _mm256_add_epi32(v, dv8);
  }
  return i;
}

// Texel rows r0 and r1 mixed into one, the second by fy / 256, per channel: the first half of a bilinear
// sample, eight texels at a time.
// (x w0 + y w1 + 128) >> 8 in 16-bit lanes.
LUMO_AVX2 __m256i mix16(__m256i x, __m256i w0, __m256i y, __m256i w1) {
  return _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(x, w0), _mm256_mullo_epi16(y, w1)), _mm256_set1_epi16(128)), 8);
}

// Answers how many pixels it mixed: whole groups of eight, the last past n where `room` (the texels that r0,
// r1 and out have room for from there) lets it; the caller mixes the rest.
LUMO_AVX2 int mixRowsAvx2(std::uint32_t* out, const std::uint32_t* r0, const std::uint32_t* r1, int n, int room, int fy) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i w0 = _mm256_set1_epi16(static_cast<short>(256 - fy)), w1 = _mm256_set1_epi16(static_cast<short>(fy));
  const auto mix = [&](__m256i t, __m256i b) LUMO_AVX2 {
    const __m256i lo = mix16(_mm256_unpacklo_epi8(t, zero), w0, _mm256_unpacklo_epi8(b, zero), w1);
    const __m256i hi = mix16(_mm256_unpackhi_epi8(t, zero), w0, _mm256_unpackhi_epi8(b, zero), w1);
    return _mm256_packus_epi16(lo, hi);
  };
  int i = 0;
  for (; i < n && i + 8 <= room; i += 8) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), mix(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(r0 + i)),
                                                                 _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r1 + i))));
  }
  return i;
}

// The second half: out[i] mixes mixed[index[i]] and the texel after it by the weights of pixel i (four of
// 256 - f, then four of f); four pixels at a time.
// The two texels' weighted shares (lanes 0-3 and 4-7 of each half) added and rounded, in lanes 0-3.
LUMO_AVX2 __m256i sumPairs(__m256i texels, const std::uint16_t* weightsLow, const std::uint16_t* weightsHigh) {
  const __m256i w = _mm256_set_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(weightsHigh)),
                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(weightsLow)));
  const __m256i x = _mm256_mullo_epi16(texels, w);
  return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(x, _mm256_srli_si256(x, 8)), _mm256_set1_epi16(128)), 8);
}

// Eight pixels from their texel pairs' first and second texels, `fractions` holding each pixel's f.
LUMO_AVX2 void mixPicked(std::uint32_t* out, __m256i first, __m256i second, const std::uint16_t* fractions) {
  const __m256i zero = _mm256_setzero_si256();
  // Each pixel's f over its four channel lanes, as unpacking lays them out: pixels 0, 1 | 4, 5 (low), 2, 3 | 6, 7.
  const __m256i f = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(fractions)));
  const __m256i fLow = _mm256_shuffle_epi8(f, _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3, 8, 9, 8, 9, 8,
                                                                9, 8, 9, 10, 11, 10, 11, 10, 11, 10, 11));
  const __m256i fHigh = _mm256_shuffle_epi8(f, _mm256_setr_epi8(4, 5, 4, 5, 4, 5, 4, 5, 6, 7, 6, 7, 6, 7, 6, 7, 12, 13, 12, 13,
                                                                 12, 13, 12, 13, 14, 15, 14, 15, 14, 15, 14, 15));
  const __m256i full = _mm256_set1_epi16(256);
  const __m256i low = mix16(_mm256_unpacklo_epi8(first, zero), _mm256_sub_epi16(full, fLow), _mm256_unpacklo_epi8(second, zero), fLow);
  const __m256i high = mix16(_mm256_unpackhi_epi8(first, zero), _mm256_sub_epi16(full, fHigh), _mm256_unpackhi_epi8(second, zero), fHigh);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_packus_epi16(low, high));
}

// Eight pixels whose texel pairs start within eight texels of index[0] (a draw at its size or larger):
// the pairs are picked out of two runs of eight texels instead of gathered.
LUMO_AVX2 void mixEightNear(std::uint32_t* out, const std::uint32_t* mixed, const std::int32_t* index,
                            const std::uint16_t* fractions, int base) {
  const __m256i at = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(index)), _mm256_set1_epi32(base));
  const __m256i first = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(mixed + base)), at);
  const __m256i second = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(mixed + base + 1)), at);
  mixPicked(out, first, second, fractions);
}

// Eight pixels whose texel pairs start within fifteen texels of index[0] (a draw down to half its size):
// each pair's texels picked out of two runs of eight, the run each lies in chosen per pixel.
LUMO_AVX2 void mixEightSpread(std::uint32_t* out, const std::uint32_t* mixed, const std::int32_t* index,
                              const std::uint16_t* fractions, int base) {
  const __m256i at = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(index)), _mm256_set1_epi32(base));
  const __m256i later = _mm256_cmpgt_epi32(at, _mm256_set1_epi32(7));
  auto pick = [&](const std::uint32_t* from) LUMO_AVX2 {
    const __m256i near = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)), at);
    const __m256i far = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 8)), at);
    return _mm256_blendv_epi8(near, far, later);
  };
  mixPicked(out, pick(mixed + base), pick(mixed + base + 1), fractions);
}

// Four pixels, their texel pairs gathered.
LUMO_AVX2 void mixFour(std::uint32_t* out, const std::uint32_t* mixed, const std::int32_t* index, const std::uint16_t* w) {
  const __m256i zero = _mm256_setzero_si256();
  const __m128i at = _mm_loadu_si128(reinterpret_cast<const __m128i*>(index));
  const __m256i pairs = _mm256_i32gather_epi64(reinterpret_cast<const long long*>(mixed), at, 4);
  // Pixels 0 and 2 in the low halves of the two lanes, 1 and 3 in the high ones.
  const __m256i even = sumPairs(_mm256_unpacklo_epi8(pairs, zero), w, w + 16);
  const __m256i odd = sumPairs(_mm256_unpackhi_epi8(pairs, zero), w + 8, w + 24);
  const __m256i bytes = _mm256_packus_epi16(_mm256_unpacklo_epi64(even, odd), zero);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(_mm256_permute4x64_epi64(bytes, _MM_SHUFFLE(3, 1, 2, 0))));
}

// Answers how many pixels it mixed (whole groups of four, past n where `room`, the pixels that out, index
// and the weights have room for, lets it); the caller mixes the rest. `mixed` has room for sixteen texels
// past the last pair.
LUMO_AVX2 int mixColumnsAvx2(std::uint32_t* out, int n, int room, const std::uint32_t* mixed, const std::int32_t* index,
                             const std::uint16_t* weights, const std::uint16_t* fractions) {
  int i = 0;
  for (; i < n && i + 8 <= room; i += 8) {
    // Indices run one way across a span.
    const int lo = std::min(index[i], index[i + 7]), hi = std::max(index[i], index[i + 7]);
    if (hi - lo <= 7) {
      mixEightNear(out + i, mixed, index + i, fractions + i, lo);
    } else if (hi - lo <= 15) {
      mixEightSpread(out + i, mixed, index + i, fractions + i, lo);
    } else {
      mixFour(out + i, mixed, index + i, weights + 8 * i);
      mixFour(out + i + 4, mixed, index + i + 4, weights + 8 * (i + 4));
    }
  }
  for (; i < n && i + 4 <= room; i += 4) mixFour(out + i, mixed, index + i, weights + 8 * i);
  return i;
}

// texelPair() for four sample points at once: the first texel a and the second texel's weight.
LUMO_AVX2 __m128i texelPairs(__m128i f, int first, int last, __m128i& a) {
  const __m128i i = _mm_srai_epi32(f, 16);
  const __m128i below = _mm_cmpgt_epi32(_mm_set1_epi32(first), i), beyond = _mm_cmpgt_epi32(i, _mm_set1_epi32(last - 1));
  a = _mm_blendv_epi8(_mm_blendv_epi8(i, _mm_set1_epi32(first), below), _mm_set1_epi32(last - 1), beyond);
  const __m128i weight = _mm_andnot_si128(below, _mm_and_si128(_mm_srai_epi32(f, 8), _mm_set1_epi32(0xff)));
  return _mm_blendv_epi8(weight, _mm_set1_epi32(256), beyond);
}

// Bilinear samples along any span (16.16 sample points), four at a time, with the sums of bilinear();
// answers how many it did (a multiple of four). Needs a source at least two texels wide and high.
LUMO_AVX2 int sampleBilinearAvx2(std::uint32_t* out, int n, const std::uint32_t* px, int w, std::int32_t fu,
                                 std::int32_t fv, std::int32_t dfu, std::int32_t dfv, int left, int right, int top,
                                 int bottom) {
  if (right <= left || bottom <= top) return 0;
  const __m128i steps = _mm_setr_epi32(0, 1, 2, 3);
  __m128i u = _mm_add_epi32(_mm_set1_epi32(fu), _mm_mullo_epi32(steps, _mm_set1_epi32(dfu)));
  __m128i v = _mm_add_epi32(_mm_set1_epi32(fv), _mm_mullo_epi32(steps, _mm_set1_epi32(dfv)));
  const __m128i du4 = _mm_set1_epi32(dfu * 4), dv4 = _mm_set1_epi32(dfv * 4);
  const __m256i zero = _mm256_setzero_si256();
  // Byte picks spreading a pixel's 16-bit weight over its lanes: pixels 0 and 2 (even), 1 and 3 (odd); for
  // the rows every lane, for the columns four of 256 - f and four of f.
  const __m256i rowsEven = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 8, 9, 8, 9, 8, 9, 8, 9, 8,
                                            9, 8, 9, 8, 9, 8, 9);
  const __m256i rowsOdd = _mm256_add_epi8(rowsEven, _mm256_set1_epi8(4));
  const __m256i columnsEven = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3, 8, 9, 8, 9, 8, 9, 8, 9,
                                               10, 11, 10, 11, 10, 11, 10, 11);
  const __m256i columnsOdd = _mm256_add_epi8(columnsEven, _mm256_set1_epi8(4));
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128i xa, ya;
    const __m128i fx = texelPairs(u, left, right, xa), fy = texelPairs(v, top, bottom, ya);
    const __m128i at = _mm_add_epi32(_mm_mullo_epi32(ya, _mm_set1_epi32(w)), xa);
    const __m256i up = _mm256_i32gather_epi64(reinterpret_cast<const long long*>(px), at, 4);
    const __m256i down = _mm256_i32gather_epi64(reinterpret_cast<const long long*>(px), _mm_add_epi32(at, _mm_set1_epi32(w)), 4);
    const __m256i fy2 = _mm256_broadcastsi128_si256(fy);
    const __m256i fy1 = _mm256_broadcastsi128_si256(_mm_sub_epi32(_mm_set1_epi32(256), fy));
    // (256 - fx) in the low 16 bits of each pixel's word, fx in the high.
    const __m256i fxs = _mm256_broadcastsi128_si256(_mm_or_si128(_mm_sub_epi32(_mm_set1_epi32(256), fx), _mm_slli_epi32(fx, 16)));
    auto sample = [&](__m256i t, __m256i b, __m256i rows, __m256i columns) LUMO_AVX2 {
      const __m256i mixed = mix16(t, _mm256_shuffle_epi8(fy1, rows), b, _mm256_shuffle_epi8(fy2, rows));
      const __m256i x = _mm256_mullo_epi16(mixed, _mm256_shuffle_epi8(fxs, columns));
      return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(x, _mm256_srli_si256(x, 8)), _mm256_set1_epi16(128)), 8);
    };
    const __m256i even = sample(_mm256_unpacklo_epi8(up, zero), _mm256_unpacklo_epi8(down, zero), rowsEven, columnsEven);
    const __m256i odd = sample(_mm256_unpackhi_epi8(up, zero), _mm256_unpackhi_epi8(down, zero), rowsOdd, columnsOdd);
    const __m256i bytes = _mm256_packus_epi16(_mm256_unpacklo_epi64(even, odd), zero);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm256_castsi256_si128(_mm256_permute4x64_epi64(bytes, _MM_SHUFFLE(3, 1, 2, 0))));
    u = _mm_add_epi32(u, du4);
    v = _mm_add_epi32(v, dv4);
  }
  return i;
}

#undef LUMO_AVX2

const bool kAvx2 = __builtin_cpu_supports("avx2");
#else
constexpr bool kAvx2 = false;
int sampleNearestAvx2(std::uint32_t*, int, const std::uint32_t*, int, std::int32_t, std::int32_t, std::int32_t,
                      std::int32_t, int, int, int, int, std::int32_t, std::int32_t) {
  return 0;
}
int mixRowsAvx2(std::uint32_t*, const std::uint32_t*, const std::uint32_t*, int, int, int) { return 0; }
int sampleBilinearAvx2(std::uint32_t*, int, const std::uint32_t*, int, std::int32_t, std::int32_t, std::int32_t,
                       std::int32_t, int, int, int, int) {
  return 0;
}
int mixColumnsAvx2(std::uint32_t*, int, int, const std::uint32_t*, const std::int32_t*, const std::uint16_t*,
                   const std::uint16_t*) {
  return 0;
}

#endif

void mixRows(std::uint32_t* out, const std::uint32_t* r0, const std::uint32_t* r1, int n, int room, int fy) {
  int i = kAvx2 ? mixRowsAvx2(out, r0, r1, n, room, fy) : 0;
  for (; i < n; ++i) out[i] = lerp(r0[i], r1[i], static_cast<std::uint32_t>(fy));
}

void mixColumns(std::uint32_t* out, int n, int room, const std::uint32_t* mixed, const std::int32_t* index,
                const std::uint16_t* weights, const std::uint16_t* fractions) {
  int i = kAvx2 ? mixColumnsAvx2(out, n, room, mixed, index, weights, fractions) : 0;
  for (; i < n; ++i) out[i] = lerp(mixed[index[i]], mixed[index[i] + 1], weights[8 * i + 4]);
}

// `room`: the pixels that dst and src may be read from and dst written from there (at least n): what is left
// of a row that one thread draws, where pixels past n are written back unchanged.
void blendRow(std::uint32_t* dst, const std::uint32_t* src, int n, int room, Modulation mod, bool srcOpaque) {
  if (srcOpaque && isIdentity(mod)) {
    std::memcpy(dst, src, static_cast<std::size_t>(n) * 4);
  } else if (kAvx2) {
    const int done = wide::blendRowAvx2(dst, src, n, room, mod.r, mod.g, mod.b, mod.a);
    if (done < n) blendRowPortable(dst + done, src + done, n - done, room - done, mod);
  } else {
    blendRowPortable(dst, src, n, room, mod);
  }
}

void fillRow(std::uint32_t* dst, int n, std::uint32_t colour) {
  if (alphaOf(colour) == 255) {
    std::fill(dst, dst + n, colour);
  } else if (kAvx2) {
    const int done = wide::fillRowAvx2(dst, n, colour);
    fillRowPortable(dst + done, n - done, colour);
  } else {
    fillRowPortable(dst, n, colour);
  }
}

// floor(x) as a whole number, without a library call.
int floorInt(double x) {
  const auto i = static_cast<int>(x);
  return i - (x < i ? 1 : 0);
}

// x in 16.16 fixed point, rounded.
std::int32_t toFixed(double x) { return floorInt(x * 65536.0 + 0.5); }

// The whole numbers X with lo <= g + dg * X < hi, narrowed into [from, to).
void narrow(double g, double dg, double lo, double hi, int& from, int& to) {
  if (std::abs(dg) < 1e-12) {
    if (g < lo || g >= hi) to = from;
    return;
  }
  const double t1 = (lo - g) / dg, t2 = (hi - g) / dg;
  double a, b;  // X in [a, b)
  if (dg > 0) {
    a = std::ceil(t1);
    b = std::ceil(t2);
  } else {
    a = std::floor(t2) + 1;
    b = std::floor(t1) + 1;
  }
  from = static_cast<int>(std::max<double>(from, a));
  to = static_cast<int>(std::min<double>(to, b));
}

// How many texels from row[0] on (at most n, at least one) share row[0]'s kind: transparent, opaque or
// between; four at a time where SSE2 is there.
int runOfKind(const std::uint32_t* row, int n) {
  const std::uint32_t a = alphaOf(row[0]);
  int i = 1;
  if (a != 0 && a != 255) {
    while (i < n && alphaOf(row[i]) != 0 && alphaOf(row[i]) != 255) ++i;
    return i;
  }
#if defined(__SSE2__)
  const __m128i mask = _mm_set1_epi32(static_cast<int>(0xffu << kAlphaShift));
  const __m128i want = a == 0 ? _mm_setzero_si128() : mask;
  for (; i + 4 <= n; i += 4) {
    const __m128i v = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i)), mask);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(v, want)) != 0xffff) break;
  }
#endif
  while (i < n && alphaOf(row[i]) == a) ++i;
  return i;
}

// Row y's extent of texels that show, its longest opaque run and its widest holes (the row's measures
// sized already), walking runs of texels of one kind.
void measureRow(CanvasPicture& pic, std::size_t y) {
  const std::uint32_t* row = pic.px.data() + y * static_cast<std::size_t>(pic.width);
  int first = pic.width, end = 0, solidFirst = 0, solidEnd = 0;
  constexpr int kHoles = CanvasPicture::kHoles;
  std::int32_t holes[2 * kHoles] = {};  // the longest so far, longest first
  // The row's blocks with a texel that shows are marked (summed up in sumUpRows).
  const auto stride = static_cast<std::size_t>((pic.width + CanvasPicture::kBlock - 1) / CanvasPicture::kBlock + 1);
  std::int32_t* shows = pic.showing.data() + (y / CanvasPicture::kBlock + 1) * stride + 1;
  for (int x = 0, n = 0; x < pic.width; x += n) {
    n = runOfKind(row + x, pic.width - x);
    const std::uint32_t a = alphaOf(row[x]);
    if (a == 0) continue;
    for (int b = x / CanvasPicture::kBlock; b <= (x + n - 1) / CanvasPicture::kBlock; ++b) shows[b] = 1;
    if (end > 0 && x - end >= CanvasPicture::kHoleMin && x - end > holes[2 * kHoles - 1] - holes[2 * kHoles - 2]) {
      int k = kHoles - 1;  // a hole between texels that show, among the longest
      for (; k > 0 && x - end > holes[2 * k - 1] - holes[2 * k - 2]; --k) {
        holes[2 * k] = holes[2 * k - 2];
        holes[2 * k + 1] = holes[2 * k - 1];
      }
      holes[2 * k] = end;
      holes[2 * k + 1] = x;
    }
    first = std::min(first, x);
    end = x + n;
    if (a == 255 && n > solidEnd - solidFirst) {
      solidFirst = x;
      solidEnd = x + n;
    }
  }
  pic.rowFirst[y] = end > 0 ? first : 0;
  pic.rowEnd[y] = end;
  pic.solidFirst[y] = solidFirst;
  pic.solidEnd[y] = solidEnd;
  // In order of columns; unused ones (0, 0) go first and pass over nothing.
  std::pair<std::int32_t, std::int32_t> sorted[kHoles];
  for (int k = 0; k < kHoles; ++k) sorted[k] = {holes[2 * k], holes[2 * k + 1]};
  std::sort(sorted, sorted + kHoles);
  std::int32_t* out = pic.holes.data() + y * 2 * kHoles;
  for (int k = 0; k < kHoles; ++k) {
    out[2 * k] = sorted[k].first;
    out[2 * k + 1] = sorted[k].second;
  }
}

void sizeRowMeasures(CanvasPicture& pic) {
  const auto rows = static_cast<std::size_t>(pic.height);
  pic.rowFirst.assign(rows, 0);
  pic.rowEnd.assign(rows, 0);
  pic.solidFirst.assign(rows, 0);
  pic.solidEnd.assign(rows, 0);
  pic.holes.assign(rows * 2 * CanvasPicture::kHoles, 0);
  constexpr int kB = CanvasPicture::kBlock;
  pic.showing.assign(static_cast<std::size_t>((pic.width + kB - 1) / kB + 1) * static_cast<std::size_t>((pic.height + kB - 1) / kB + 1), 0);
}

// From the rows' measures: whether every texel is opaque, the longest opaque run, the reach.
void sumUpRows(CanvasPicture& pic) {
  double reach = 0;
  pic.solidWidest = 0;
  pic.opaque = true;
  const double cx = pic.width / 2.0, cy = pic.height / 2.0;
  for (std::size_t y = 0; y < static_cast<std::size_t>(pic.height); ++y) {
    pic.opaque = pic.opaque && pic.solidEnd[y] - pic.solidFirst[y] == pic.width;
    pic.solidWidest = std::max(pic.solidWidest, pic.solidEnd[y] - pic.solidFirst[y]);
    if (pic.rowEnd[y] > 0) {
      // The farthest corner of the row's showing texels from the middle.
      const double dx = std::max(std::abs(pic.rowFirst[y] - cx), std::abs(pic.rowEnd[y] - cx));
      const double dy = std::max(std::abs(static_cast<double>(y) - cy), std::abs(y + 1.0 - cy));
      reach = std::max(reach, dx * dx + dy * dy);
    }
  }
  pic.reach = std::sqrt(reach);
  // The marked blocks summed up from the top left.
  const auto stride = static_cast<std::size_t>((pic.width + CanvasPicture::kBlock - 1) / CanvasPicture::kBlock + 1);
  const std::size_t blockRows = pic.showing.size() / stride;
  for (std::size_t r = 1; r < blockRows; ++r) {
    std::int32_t* row = pic.showing.data() + r * stride;
    const std::int32_t* above = row - stride;
    for (std::size_t b = 1; b < stride; ++b) row[b] += row[b - 1] + above[b] - above[b - 1];
  }
}

// Each row's extent of texels that show and its longest opaque run; whether every texel is opaque.
void measureRows(CanvasPicture& pic) {
  sizeRowMeasures(pic);
  for (std::size_t y = 0; y < static_cast<std::size_t>(pic.height); ++y) measureRow(pic, y);
  sumUpRows(pic);
}

}  // namespace

CanvasPicture makeCanvasPicture(const std::uint8_t* straightRgba, int width, int height, int pitch) {
  static std::atomic<std::uint64_t> made{0};
  CanvasPicture pic;
  pic.id = ++made;
  if (width <= 0 || height <= 0 || straightRgba == nullptr) return pic;
  pic.width = width;
  pic.height = height;
  pic.px.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  pic.uniform = true;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = straightRgba + static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch);
    std::uint32_t* out = pic.px.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    for (int x = 0; x < width; ++x, in += 4) {
      const unsigned a = in[3];
      out[x] = pack(static_cast<std::uint8_t>((in[0] * a + 127) / 255), static_cast<std::uint8_t>((in[1] * a + 127) / 255),
                    static_cast<std::uint8_t>((in[2] * a + 127) / 255), static_cast<std::uint8_t>(a));
    }
    for (int x = 0; x < width && pic.uniform; ++x) pic.uniform = out[x] == pic.px[0];
  }
  measureRows(pic);
  return pic;
}

// Threads that take a share of the caller's drawing jobs. Started once; between jobs they sleep on the
// generation number, which each job moves on. A job's pieces are claimed one at a time from one word that
// holds the job's generation, its number of pieces and the next piece, so a thread that wakes late claims
// nothing of a job gone by; the caller waits for its pieces to be drawn, not for the threads to wake.
class Canvas::Pool {
 public:
  using Piece = void (*)(const void* job, std::size_t piece, Lane& lane);

  Pool(std::vector<Lane>& lanes, int workers) : lanes_(lanes) {
    threads_.reserve(static_cast<std::size_t>(workers));
    for (int i = 1; i <= workers; ++i) threads_.emplace_back([this, i] { serve(static_cast<std::size_t>(i)); });
  }
  ~Pool() {
    stop_.store(true);
    generation_.fetch_add(1);
    generation_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  // Runs piece(job, k, lane) for k = 0 .. count - 1, each once, on the caller's lane and the workers';
  // answers when all are drawn.
  void run(Piece piece, const void* job, std::size_t count) {
    piece_ = piece;
    job_ = job;
    done_.store(0);
    const std::uint32_t generation = generation_.load() + 1;
    claims_.store(std::uint64_t{generation} << 32 | std::uint64_t{count} << 16);
    generation_.store(generation);
    generation_.notify_all();
    take(0);
    for (std::size_t d = done_.load(); d != count; d = done_.load()) done_.wait(d);
  }

  static constexpr std::size_t kMaxPieces = 0xffff;

 private:
  // Claims and draws pieces while the job has any left.
  void take(std::size_t lane) {
    std::uint64_t word = claims_.load();
    for (;;) {
      const std::uint64_t count = (word >> 16) & kMaxPieces, next = word & kMaxPieces;
      if (next >= count) return;
      if (!claims_.compare_exchange_weak(word, word + 1)) continue;
      piece_(job_, next, lanes_[lane]);
      if (done_.fetch_add(1) + 1 == count) done_.notify_one();
      word = claims_.load();
    }
  }
  void serve(std::size_t lane) {
    const eng::FrameThread frameThread;
    std::uint32_t seen = 0;
    for (;;) {
      generation_.wait(seen);
      seen = generation_.load();
      if (stop_.load()) return;
      take(lane);
    }
  }

  std::vector<Lane>& lanes_;
  std::vector<std::thread> threads_;
  std::atomic<std::uint32_t> generation_{0};
  std::atomic<std::uint64_t> claims_{0};  // generation << 32 | pieces << 16 | next piece
  std::atomic<std::size_t> done_{0};
  std::atomic<bool> stop_{false};
  // The job: written before its claims word, read by a thread after it claimed a piece of it.
  Piece piece_ = nullptr;
  const void* job_ = nullptr;
};

Canvas::Canvas(int threads) { setThreads(threads); }

Canvas::~Canvas() = default;

int Canvas::threadsForThisMachine() {
  int cores = static_cast<int>(std::thread::hardware_concurrency());
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) cores = CPU_COUNT(&set);
#endif
  return std::clamp(cores, 1, 4);
}

void Canvas::setThreads(int threads) {
  threads = std::max(threads, 1);
  if (threads == this->threads()) return;
  settle();
  pool_.reset();  // its threads hold their lanes
  lanes_.resize(static_cast<std::size_t>(threads));
  for (Lane& lane : lanes_) {
    if (lane.scratch.size() < scratchFor(width_)) lane.scratch.resize(scratchFor(width_));
    lane.runs.reserve(static_cast<std::size_t>(tilesX_));
    lane.firsts.reserve(static_cast<std::size_t>(tilesX_));
  }
  if (threads > 1) pool_ = std::make_unique<Pool>(lanes_, threads - 1);
}

void Canvas::attach(std::uint32_t* pixels, int width, int height, int pitch) {
  if (pixels == pixels_ && width == width_ && height == height_ && pitch == pitch_) return;
  settle();  // a frame begun on the old buffer ends there
  pixels_ = pixels;
  width_ = width;
  height_ = height;
  pitch_ = pitch;
  for (Lane& lane : lanes_) {
    if (lane.scratch.size() < scratchFor(width)) lane.scratch.resize(scratchFor(width));
  }
  lanes_[0].clip = Box{0, 0, std::max(width, 0), std::max(height, 0)};
  valid_ = false;
  tilesX_ = (std::max(width, 0) + kTile - 1) / kTile;
  tilesY_ = (std::max(height, 0) + kTile - 1) / kTile;
  const auto tiles = static_cast<std::size_t>(tilesX_) * static_cast<std::size_t>(tilesY_);
  tiles_.assign(tiles, 0);
  previous_.assign(tiles, 0);
  layerTiles_.assign(tiles, 0);
  layerTilesBefore_.assign(tiles, 0);
  underTiles_.assign(tiles, 0);
  layerBefore_ = false;
  keptTiles_.assign(tiles, 0);
  keptHeld_.assign(tiles, 0);
  const std::size_t area = static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0));
  if (keptSize_ != area) {
    kept_.reset(area > 0 ? new std::uint32_t[area] : nullptr);
    keptSize_ = area;
  }
  bands_.reserve(static_cast<std::size_t>(tilesY_));
  clearColumns_.assign(2 * static_cast<std::size_t>(tilesX_), 0);
  for (Lane& lane : lanes_) {
    lane.runs.reserve(static_cast<std::size_t>(tilesX_));
    lane.firsts.reserve(static_cast<std::size_t>(tilesX_));
  }
  hiders_.reserve(1024);
  draws_.reserve(1024);
}

void Canvas::clear(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  settle();
  ++frame_;
  changedFrom_ = changedTo_ = 0;
  clearColour_ = pack(r, g, b, 255);
  if (pixels_ == nullptr) return;
  tiles_.swap(previous_);
  std::fill(tiles_.begin(), tiles_.end(), mix(kHashSeed, clearColour_));
  layerBefore_ = layerEnd_ >= 0;
  if (layerBefore_) layerTiles_.swap(layerTilesBefore_);
  layerEnd_ = -1;
  firstCovers_ = false;
  settled_ = false;
}

void Canvas::collectDirty() {
  hiders_.clear();
  for (std::size_t i = 0; i < draws_.size(); ++i) {
    const Draw& d = draws_[i];
    // Only a draw with an opaque run as wide as a tile can hide one (not the sparks and stars).
    const bool solid = d.pic == nullptr || (d.pic->solidWidest >= kTile && d.sampling != Sampling::Nearest);
    const bool large = d.box.x1 - d.box.x0 >= kTile && d.box.y1 - d.box.y0 >= kTile;
    if (d.mod.a == 255 && d.t.b == 0 && d.t.c == 0 && solid && large) hiders_.push_back(i);
  }
  bands_.clear();
  redrawn_ = 0;
  for (int ty = 0; ty < tilesY_; ++ty) {
    long long changed = 0;
    for (int tx = 0; tx < tilesX_; ++tx) {
      if (!changedTile(tx, ty)) continue;
      changed += std::min((tx + 1) * kTile, width_) - tx * kTile;
    }
    if (changed == 0) continue;
    bands_.push_back(ty);
    redrawn_ += changed * (std::min((ty + 1) * kTile, height_) - ty * kTile);
  }
}

bool Canvas::hides(const Draw& d, const Box& tile) const {
  if (tile.x0 < d.box.x0 || tile.y0 < d.box.y0 || tile.x1 > d.box.x1 || tile.y1 > d.box.y1) return false;
  // Where the tile's first and last pixel centres fall in the quad's unit square (screen-aligned).
  const double nxA = (tile.x0 + 0.5 - d.t.tx) / (d.t.a * d.qw), nxB = (tile.x1 - 0.5 - d.t.tx) / (d.t.a * d.qw);
  const double nyA = (tile.y0 + 0.5 - d.t.ty) / (d.t.d * d.qh), nyB = (tile.y1 - 0.5 - d.t.ty) / (d.t.d * d.qh);
  if (std::min(nxA, nxB) < 0 || std::max(nxA, nxB) >= 1 || std::min(nyA, nyB) < 0 || std::max(nyA, nyB) >= 1) return false;
  if (d.pic == nullptr) return true;  // an opaque fill
  const CanvasPicture& pic = *d.pic;
  const double sw = d.source.x1 - d.source.x0, sh = d.source.y0 - d.source.y1;
  // About one texel a pixel, so a pixel reads the texel under it or, sampled, its neighbours: every texel
  // one beyond the tile's must be opaque.
  if (std::abs(std::abs(d.t.a * d.qw) - std::abs(sw)) > 0.01 * std::abs(sw) ||
      std::abs(std::abs(d.t.d * d.qh) - std::abs(sh)) > 0.01 * std::abs(sh)) {
    return false;
  }
  const double uA = d.source.x0 + nxA * sw, uB = d.source.x0 + nxB * sw;
  const double vA = d.source.y1 + nyA * sh, vB = d.source.y1 + nyB * sh;
  const int left = floorInt(std::min(uA, uB)) - 1, right = floorInt(std::max(uA, uB)) + 1;
  const int top = floorInt(std::min(vA, vB)) - 1, bottom = floorInt(std::max(vA, vB)) + 1;
  if (left < std::ceil(std::min(d.source.x0, d.source.x1)) || right >= std::floor(std::max(d.source.x0, d.source.x1)) ||
      top < std::ceil(std::min(d.source.y0, d.source.y1)) || bottom >= std::floor(std::max(d.source.y0, d.source.y1)) ||
      left < 0 || top < 0 || right >= pic.width || bottom >= pic.height) {
    return false;
  }
  if (pic.opaque) return true;
  for (int y = top; y <= bottom; ++y) {
    const auto row = static_cast<std::size_t>(y);
    if (pic.solidFirst[row] > left || pic.solidEnd[row] <= right) return false;
  }
  return true;
}

void Canvas::settle() {
  if (settled_) return;
  settled_ = true;
  if (pixels_ == nullptr) {
    draws_.clear();
    return;
  }
  collectDirty();
  redrawnShare_ = width_ > 0 && height_ > 0 ? static_cast<double>(redrawn_) / (static_cast<double>(width_) * height_) : 0.0;
  for (Lane& lane : lanes_) lane.kept = 0;
  if (pool_ != nullptr && redrawn_ >= kPoolFrom && bands_.size() <= Pool::kMaxPieces) {
    pool_->run([](const void* canvas, std::size_t band, Lane& lane) { static_cast<const Canvas*>(canvas)->drawBand(band, lane); },
               this, bands_.size());
  } else {
    for (std::size_t band = 0; band < bands_.size(); ++band) drawBand(band, lanes_[0]);
  }
  lanes_[0].clip = Box{0, 0, width_, height_};  // later draws of this frame are drawn at once, whole
  long long kept = 0;
  for (const Lane& lane : lanes_) kept += lane.kept;
  keptShare_ = width_ > 0 && height_ > 0 ? static_cast<double>(kept) / (static_cast<double>(width_) * height_) : 0.0;
  if (!bands_.empty()) rowsChanged(bands_.front() * kTile, std::min(height_, (bands_.back() + 1) * kTile));
  draws_.clear();
  valid_ = true;
}

void Canvas::drawBand(std::size_t band, Lane& lane) const {
  const int ty = bands_[band], y0 = ty * kTile, y1 = std::min(y0 + kTile, height_);
  // The row's changed tiles, in runs that start at the same draw: the last one that hides the tile.
  std::vector<Region>& runs = lane.runs;
  runs.clear();
  // Only a draw over the whole of a tile can hide it: each that reaches across the row is tried on the
  // changed tiles it covers, in order, so the last that hides a tile is the one kept.
  std::vector<std::size_t>& firsts = lane.firsts;
  firsts.assign(static_cast<std::size_t>(tilesX_), 0);
  auto tileAt = [&](int tx) { return Box{tx * kTile, y0, std::min((tx + 1) * kTile, width_), y1}; };
  for (const std::size_t h : hiders_) {
    const Draw& d = draws_[h];
    if (d.box.y0 > y0 || d.box.y1 < y1) continue;
    for (int tx = (d.box.x0 + kTile - 1) / kTile; tx < tilesX_ && std::min((tx + 1) * kTile, width_) <= d.box.x1; ++tx) {
      if (changedTile(tx, ty) && hides(d, tileAt(tx))) firsts[static_cast<std::size_t>(tx)] = h;
    }
  }
  for (int tx = 0; tx < tilesX_; ++tx) {
    if (!changedTile(tx, ty)) continue;
    const Box tile = tileAt(tx);
    std::size_t first = firsts[static_cast<std::size_t>(tx)];
    Start start = Start::Draws;
    const auto at = static_cast<std::size_t>(ty) * static_cast<std::size_t>(tilesX_) + static_cast<std::size_t>(tx);
    if (layerEnd_ >= 0 && first <= static_cast<std::size_t>(layerEnd_)) {
      if (keptHeld_[at] != 0 && keptTiles_[at] == layerTiles_[at]) {
        start = Start::Kept;
        first = static_cast<std::size_t>(layerEnd_) + 1;
      } else if (valid_ && previous_[at] == underTiles_[at]) {
        start = Start::Buffer;  // what the buffer holds there is what lies under the layer's last draw
        first = static_cast<std::size_t>(layerEnd_);
      } else if (layerBefore_ && layerTilesBefore_[at] == layerTiles_[at]) {
        start = Start::Keep;
      }
    }
    if (!runs.empty() && runs.back().box.x1 == tile.x0 && runs.back().first == first && runs.back().start == start) {
      runs.back().box.x1 = tile.x1;
    } else {
      runs.push_back(Region{tile, first, start});
    }
  }
  for (const Region& r : runs) {
    if (r.start != Start::Kept) continue;
    copyRows(pixels_, pitch_, kept_.get(), width_, r.box);
    lane.kept += static_cast<long long>(r.box.x1 - r.box.x0) * (r.box.y1 - r.box.y0);
  }
  if (!firstCovers_) {  // the clear of this frame is still to be put where no draw hides it
    for (const Region& r : runs) {
      if (r.first != 0) continue;  // an opaque draw hides the clear
      for (int y = y0; y < y1; ++y) {
        std::fill_n(pixels_ + static_cast<std::ptrdiff_t>(y) * pitch_ + r.box.x0, r.box.x1 - r.box.x0, clearColour_);
      }
    }
  }
  for (std::size_t i = 0; i < draws_.size(); ++i) {
    const Draw& d = draws_[i];
    if (d.box.y1 > y0 && d.box.y0 < y1) {
      for (const Region& r : runs) {
        if (r.first > i) continue;
        lane.clip = Box{std::max(r.box.x0, d.box.x0), std::max(y0, d.box.y0), std::min(r.box.x1, d.box.x1),
                        std::min(y1, d.box.y1)};
        if (lane.clip.x0 < lane.clip.x1 && lane.clip.y0 < lane.clip.y1) run(d, lane);
      }
    }
    if (static_cast<std::ptrdiff_t>(i) != layerEnd_) continue;
    for (const Region& r : runs) {  // the layer's draws are in: keep them
      if (r.start != Start::Keep) continue;
      copyRows(kept_.get(), width_, pixels_, pitch_, r.box);
      const auto row = static_cast<std::size_t>(ty) * static_cast<std::size_t>(tilesX_);
      for (int tx = r.box.x0 / kTile; tx * kTile < r.box.x1; ++tx) {
        keptTiles_[row + static_cast<std::size_t>(tx)] = layerTiles_[row + static_cast<std::size_t>(tx)];
        keptHeld_[row + static_cast<std::size_t>(tx)] = 1;
      }
    }
  }
}

void Canvas::copyRows(std::uint32_t* to, int toPitch, const std::uint32_t* from, int fromPitch, const Box& box) {
  const auto n = static_cast<std::size_t>(box.x1 - box.x0) * sizeof(std::uint32_t);
  for (int y = box.y0; y < box.y1; ++y) {
    std::memcpy(to + static_cast<std::ptrdiff_t>(y) * toPitch + box.x0, from + static_cast<std::ptrdiff_t>(y) * fromPitch + box.x0, n);
  }
}

void Canvas::run(const Draw& d, Lane& lane) const {
  static const CanvasPicture kSolid;
  drawSampled(Surface{pixels_, width_, height_, pitch_}, lane, d.pic != nullptr ? *d.pic : kSolid, d.source, d.t,
              d.qw, d.qh, d.mod, d.sampling);
}

void Canvas::drawQuad(const CanvasPicture* pic, TexelRect source, const PixelTransform& t, double qw, double qh,
                      Modulation mod) {
  if (pixels_ == nullptr || mod.a == 0 || qw == 0 || qh == 0) return;
  if (pic != nullptr && (pic->width <= 0 || pic->height <= 0)) return;
  if (std::abs(t.a * t.d - t.b * t.c) < 1e-12) return;
  if (pic != nullptr && pic->uniform) {
    // One colour throughout (a dimming picture): a solid quad of that colour times the modulation.
    std::uint8_t c[4];
    std::memcpy(c, &pic->px[0], 4);
    const Modulation solid{static_cast<std::uint8_t>(div255(std::uint32_t{c[0]} * mod.r)),
                           static_cast<std::uint8_t>(div255(std::uint32_t{c[1]} * mod.g)),
                           static_cast<std::uint8_t>(div255(std::uint32_t{c[2]} * mod.b)),
                           static_cast<std::uint8_t>(div255(std::uint32_t{c[3]} * mod.a))};
    if (solid.a == 0) return;
    mod = solid;
    pic = nullptr;
  }

  // The pixels whose centres the quad's bounding box reaches, a pixel wider for rounding.
  double minX = t.tx, maxX = t.tx, minY = t.ty, maxY = t.ty;
  for (const auto& [x, y] : {std::pair{qw, 0.0}, std::pair{0.0, qh}, std::pair{qw, qh}}) {
    const double px = t.a * x + t.c * y + t.tx, py = t.b * x + t.d * y + t.ty;
    minX = std::min(minX, px);
    maxX = std::max(maxX, px);
    minY = std::min(minY, py);
    maxY = std::max(maxY, py);
  }
  Draw d{pic, source, t, qw, qh, mod, Sampling::Auto, Box{}};
  d.box = Box{std::max(0, floorInt(std::max(minX, -1.0)) - 1), std::max(0, floorInt(std::max(minY, -1.0)) - 1),
              std::min(width_, floorInt(std::min(maxX, static_cast<double>(width_))) + 2),
              std::min(height_, floorInt(std::min(maxY, static_cast<double>(height_))) + 2)};
  if (d.box.x0 >= d.box.x1 || d.box.y0 >= d.box.y1) return;

  std::uint64_t h = mix(kHashSeed, pic != nullptr ? pic->id : 0);
  if (pic != nullptr) {
    // Large, and scaled or turned: from a copy at the size it shows (texel for texel when screen-aligned;
    // nearest texel when turned and magnified, where the copy is smooth at the pixel scale).
    const double across = std::hypot(t.a, t.b) * qw, down = std::hypot(t.c, t.d) * qh;
    const double sw = std::abs(source.x1 - source.x0), sh = std::abs(source.y1 - source.y0);
    const bool aligned = t.b == 0 && t.c == 0, quarterTurn = t.a == 0 && t.d == 0;
    const bool unscaled = std::abs(across - sw) < 1e-3 && std::abs(down - sh) < 1e-3;
    const int width = static_cast<int>(std::lround(across)), height = static_cast<int>(std::lround(down));
    if (!(unscaled && (aligned || quarterTurn)) && width * height >= kResizeMinArea && width <= kResizeMaxSide &&
        height <= kResizeMaxSide && (aligned || quarterTurn || (across >= 1.5 * sw && down >= 1.5 * sh))) {
      if (const CanvasPicture* copy = resizedCopy(*pic, source, width, height)) {
        d.pic = copy;
        d.source = TexelRect{0.f, 0.f, static_cast<float>(width), static_cast<float>(height)};
        d.sampling = aligned ? Sampling::Straight : Sampling::Nearest;
        h = mix(h, 1);
      }
    }
    if (!settled_ && draws_.empty()) {
      // An opaque picture drawn over the whole buffer texel for texel leaves nothing of the clear.
      firstCovers_ = pic->opaque && isIdentity(mod) && t.b == 0 && t.c == 0 &&
                     std::abs(std::abs(t.a) * qw - sw) < 1e-3 && std::abs(std::abs(t.d) * qh - sh) < 1e-3 &&
                     std::min(t.tx, t.tx + t.a * qw) <= 0 && std::max(t.tx, t.tx + t.a * qw) >= width_ &&
                     std::min(t.ty, t.ty + t.d * qh) <= 0 && std::max(t.ty, t.ty + t.d * qh) >= height_;
    }
  }
  for (const float f : {source.x0, source.y0, source.x1, source.y1}) h = mix(h, bitsOf(f));
  for (const double v : {t.a, t.b, t.c, t.d, t.tx, t.ty, qw, qh}) h = mix(h, bitsOf(v));
  h = mix(h, pack(mod.r, mod.g, mod.b, mod.a));
  // Over the whole buffer after the first draw: the kept layer ends here.
  const bool endsLayer = !settled_ && !draws_.empty() && d.box.x0 == 0 && d.box.y0 == 0 && d.box.x1 == width_ && d.box.y1 == height_;
  if (endsLayer) std::copy(tiles_.begin(), tiles_.end(), underTiles_.begin());
  const int tx0 = d.box.x0 / kTile, tx1 = (d.box.x1 - 1) / kTile, ty0 = d.box.y0 / kTile, ty1 = (d.box.y1 - 1) / kTile;
  if (d.pic != nullptr && t.b == 0 && t.c == 0 && (tx1 - tx0 + 1) * (ty1 - ty0 + 1) >= kClearFrom && d.pic->clearSomewhere()) {
    // A tile where the picture shows nothing keeps its pixels and its hash: a large picture mostly
    // transparent (a frame round the screen) changes only the tiles it shows in.
    const CanvasPicture& pic = *d.pic;
    const int columns = tx1 - tx0 + 1;
    auto texels = [](double p0, double p1, double shift, double scale, double origin, int first, int last, int& a, int& b) {
      // The texels the pixels centred at p0 and p1 and between may read, a texel and more to spare each side.
      const double u0 = origin + (p0 - shift) * scale, u1 = origin + (p1 - shift) * scale;
      a = std::clamp(floorInt(std::min(u0, u1)) - 2, first, last);
      b = std::clamp(floorInt(std::max(u0, u1)) + 2, first, last);
    };
    const int texLeft = std::clamp(floorInt(std::min(d.source.x0, d.source.x1)), 0, pic.width - 1);
    const int texRight = std::clamp(static_cast<int>(std::ceil(std::max(d.source.x0, d.source.x1))) - 1, texLeft, pic.width - 1);
    const int texTop = std::clamp(floorInt(std::min(d.source.y0, d.source.y1)), 0, pic.height - 1);
    const int texBottom = std::clamp(static_cast<int>(std::ceil(std::max(d.source.y0, d.source.y1))) - 1, texTop, pic.height - 1);
    const double uScale = (d.source.x1 - d.source.x0) / (t.a * qw), vScale = (d.source.y0 - d.source.y1) / (t.d * qh);
    std::int32_t* u = clearColumns_.data();
    for (int tx = tx0; tx <= tx1; ++tx, u += 2) {
      const int p0 = std::max(tx * kTile, d.box.x0), p1 = std::min((tx + 1) * kTile, d.box.x1) - 1;
      texels(p0 + 0.5, p1 + 0.5, t.tx, uScale, d.source.x0, texLeft, texRight, u[0], u[1]);
    }
    for (int ty = ty0; ty <= ty1; ++ty) {
      int v0, v1;
      texels(std::max(ty * kTile, d.box.y0) + 0.5, std::min((ty + 1) * kTile, d.box.y1) - 0.5, t.ty, vScale, d.source.y1,
             texTop, texBottom, v0, v1);
      std::uint64_t* row = tiles_.data() + static_cast<std::size_t>(ty) * tilesX_;
      u = clearColumns_.data();
      for (int k = 0; k < columns; ++k, u += 2) {
        if (!pic.clearIn(u[0], v0, u[1], v1)) row[tx0 + k] = mix(row[tx0 + k], h);
      }
    }
  } else {
    for (int ty = ty0; ty <= ty1; ++ty) {
      std::uint64_t* row = tiles_.data() + static_cast<std::size_t>(ty) * tilesX_;
      for (int tx = tx0; tx <= tx1; ++tx) row[tx] = mix(row[tx], h);
    }
  }
  if (settled_) {
    run(d, lanes_[0]);  // the frame was read mid-way: the rest is drawn as it comes
    rowsChanged(d.box.y0, d.box.y1);
    return;
  }
  if (endsLayer) {
    layerEnd_ = static_cast<std::ptrdiff_t>(draws_.size());
    std::copy(tiles_.begin(), tiles_.end(), layerTiles_.begin());
  }
  draws_.push_back(d);
}

const CanvasPicture* Canvas::resizedCopy(const CanvasPicture& pic, TexelRect source, int width, int height) {
  const CanvasPicture::Resized size{source, width, height};
  for (CanvasPicture::Copy& c : pic.copies) {
    if (c.size == size) {
      c.used = frame_;
      return c.picture.get();
    }
  }
  // Only a size asked for in this frame or the last is worth a copy.
  auto oldest = [](std::vector<CanvasPicture::Copy>& list) {
    return std::min_element(list.begin(), list.end(), [](const auto& x, const auto& y) { return x.used < y.used; });
  };
  auto it = std::find_if(pic.asked.begin(), pic.asked.end(), [&](const auto& c) { return c.size == size; });
  const bool again = it != pic.asked.end() && it->used + 1 >= frame_;
  if (it == pic.asked.end()) {
    if (pic.asked.size() < kCopiesPerPicture) {
      pic.asked.push_back({});
      it = pic.asked.end() - 1;
    } else {
      it = oldest(pic.asked);
    }
    it->size = size;
  }
  it->used = frame_;
  if (!again) return nullptr;

  auto slot = pic.copies.end();
  if (pic.copies.size() < kCopiesPerPicture) {
    pic.copies.push_back({});
    slot = pic.copies.end() - 1;
    slot->picture = std::make_unique<CanvasPicture>();
  } else {
    slot = oldest(pic.copies);
    if (slot->used == frame_) return nullptr;  // a draw of this frame still reads it
  }
  slot->size = size;
  slot->used = frame_;
  CanvasPicture& copy = *slot->picture;
  copy.width = width;
  copy.height = height;
  copy.px.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0u);
  copy.uniform = false;
  sizeRowMeasures(copy);
  // Drawn at once (no settle is running), without the tiles of a frame: a band of rows at a time, each
  // drawn and measured by one thread.
  struct Job {
    Surface to;
    const CanvasPicture* pic;
    TexelRect source;
    PixelTransform fit;
    double sw, sh;
    CanvasPicture* copy;
  };
  const double sw = std::abs(source.x1 - source.x0), sh = std::abs(source.y1 - source.y0);
  const Job job{Surface{copy.px.data(), width, height, width}, &pic, source,
                PixelTransform{width / sw, 0, 0, -height / sh, 0, static_cast<double>(height)}, sw, sh, &copy};
  const auto band = [](const void* j, std::size_t k, Lane& lane) {
    const Job& job = *static_cast<const Job*>(j);
    const int y0 = static_cast<int>(k) * kTile, y1 = std::min(y0 + kTile, job.to.height);
    lane.clip = Box{0, y0, job.to.width, y1};
    drawSampled(job.to, lane, *job.pic, job.source, job.fit, job.sw, job.sh, Modulation{}, Sampling::Auto);
    for (int y = y0; y < y1; ++y) measureRow(*job.copy, static_cast<std::size_t>(y));
  };
  for (Lane& lane : lanes_) {
    if (lane.scratch.size() < static_cast<std::size_t>(width)) lane.scratch.resize(static_cast<std::size_t>(width));
  }
  const auto bands = static_cast<std::size_t>((height + kTile - 1) / kTile);
  if (pool_ != nullptr && width * height >= kPoolFrom && bands <= Pool::kMaxPieces) {
    pool_->run(band, &job, bands);
  } else {
    for (std::size_t k = 0; k < bands; ++k) band(&job, k, lanes_[0]);
  }
  lanes_[0].clip = Box{0, 0, width_, height_};
  sumUpRows(copy);
  return &copy;
}

void Canvas::drawSampled(const Surface& target, Lane& lane, const CanvasPicture& pic, TexelRect source,
                         const PixelTransform& t, double qw, double qh, Modulation mod, Sampling sampling) {
  const double det = t.a * t.d - t.b * t.c;
  // Rows whose pixel centres the quad's bounding box reaches.
  double minY = t.ty, maxY = t.ty;
  for (const double y : {t.b * qw + t.ty, t.d * qh + t.ty, t.b * qw + t.d * qh + t.ty}) {
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
  }
  const int rowFrom = std::max(lane.clip.y0, static_cast<int>(std::ceil(minY - 0.5)));
  const int rowTo = std::min(lane.clip.y1, static_cast<int>(std::ceil(maxY - 0.5)));
  if (rowFrom >= rowTo) return;

  // Pixel centre (X + 0.5, Y + 0.5) to the quad's unit square: n = n0 + nX * (X + 0.5) + nY * (Y + 0.5).
  const double ia = t.d / det, ib = -t.b / det, ic = -t.c / det, id = t.a / det;
  const double nxX = ia / qw, nxY = ic / qw, nx0 = -(ia * t.tx + ic * t.ty) / qw;
  const double nyX = ib / qh, nyY = id / qh, ny0 = -(ib * t.tx + id * t.ty) / qh;

  // Screen-aligned quads (the most of them) cover the same run of every row they reach.
  const bool separable = nxY == 0 && nyX == 0;
  int spanFrom = 0, spanTo = target.width;
  if (separable) {
    narrow(nx0 + nxX * 0.5, nxX, 0.0, 1.0, spanFrom, spanTo);
    if (spanFrom >= spanTo) return;
  }
  // The run of row y inside the quad, with nx and ny at its pixel (0, y).
  auto span = [&](int y, double& nxRow, double& nyRow, int& from, int& to) {
    const double cy = y + 0.5;
    nxRow = nx0 + nxY * cy + nxX * 0.5;
    nyRow = ny0 + nyY * cy + nyX * 0.5;
    if (separable) {
      from = spanFrom;
      to = nyRow >= 0.0 && nyRow < 1.0 ? spanTo : spanFrom;
      return;
    }
    from = 0;
    to = target.width;
    narrow(nxRow, nxX, 0.0, 1.0, from, to);
    narrow(nyRow, nyX, 0.0, 1.0, from, to);
  };

  if (pic.width == 0) {
    const std::uint32_t colour = pack(mod.r, mod.g, mod.b, mod.a);
    for (int y = rowFrom; y < rowTo; ++y) {
      double nxRow, nyRow;
      int from, to;
      span(y, nxRow, nyRow, from, to);
      from = std::max(from, lane.clip.x0);
      to = std::min(to, lane.clip.x1);
      if (from < to) fillRow(target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch + from, to - from, colour);
    }
    return;
  }

  // Texel coordinates: u = source.x0 + nx * sw, v = source.y1 + ny * sh (the quad's y grows up the picture).
  const double sw = source.x1 - source.x0, sh = source.y0 - source.y1;
  const double duX = nxX * sw, duY = nxY * sw, dvX = nyX * sh, dvY = nyY * sh;
  const int texLeft = std::clamp(static_cast<int>(std::floor(std::min(source.x0, source.x1))), 0, pic.width - 1);
  const int texRight = std::clamp(static_cast<int>(std::ceil(std::max(source.x0, source.x1))) - 1, texLeft, pic.width - 1);
  const int texTop = std::clamp(static_cast<int>(std::floor(std::min(source.y0, source.y1))), 0, pic.height - 1);
  const int texBottom = std::clamp(static_cast<int>(std::ceil(std::max(source.y0, source.y1))) - 1, texTop, pic.height - 1);
  const bool aligned = std::abs(duY) < 1e-9 && std::abs(dvX) < 1e-9;
  if (sampling == Sampling::Auto) {
    // Texel for texel: each pixel centre falls on one texel and nothing needs mixing.
    const bool straight = aligned && std::abs(std::abs(duX) - 1.0) < 1e-4 && std::abs(std::abs(dvY) - 1.0) < 1e-4;
    sampling = straight ? Sampling::Straight : Sampling::Auto;
  }
  const std::uint32_t* px = pic.px.data();
  const int w = pic.width;
  const std::int32_t dfu = toFixed(duX), dfv = toFixed(dvX);
  int columnFirst = 0, columns = 0;  // the texel columns a screen-aligned bilinear span reads, once known
  int room = 0;                      // the pixels its column tables have room for
  // A whole picture drawn turned whose showing texels lie within its reach of its middle.
  const double stepSquared = duX * duX + dvX * dvX;
  const bool round = !separable && sampling != Sampling::Straight && stepSquared > 1e-12 &&
                     std::min(source.x0, source.x1) == 0 && std::max(source.x0, source.x1) == pic.width &&
                     std::min(source.y0, source.y1) == 0 && std::max(source.y0, source.y1) == pic.height &&
                     pic.reach < 0.5 * std::hypot(pic.width, pic.height) - 1.0;

  // What a blend from pixel x of a row on may touch (see blendRow): the rest of the row, and of the texels
  // from `texel` on, or of the row of sampled texels.
  auto roomAt = [&](int x, std::size_t texel) {
    return static_cast<int>(std::min(static_cast<std::size_t>(target.width - x), pic.px.size() - texel));
  };
  auto scratchRoom = [&](int x) { return static_cast<int>(std::min(static_cast<std::size_t>(target.width - x), lane.scratch.size())); };
  for (int y = rowFrom; y < rowTo; ++y) {
    double nxRow, nyRow;
    int from, to;
    span(y, nxRow, nyRow, from, to);
    if (from >= to) continue;
    std::uint32_t* dst = target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch;
    // u and v at the centre of pixel (from, y).
    const double u = source.x0 + (nxRow + nxX * from) * sw, v = source.y1 + (nyRow + nyX * from) * sh;
    // The clip drops `skip` pixels of the run; the rest are sampled where the whole run samples them.
    int clipFrom = lane.clip.x0, clipTo = lane.clip.x1;
    if (round) {
      // A turned round picture: only the pixels whose samples fall within its reach (and a texel and a half
      // more, for the bilinear neighbours) can show anything. k steps from `from` sample (u, v) + k (du, dv).
      const double du = u - pic.width / 2.0, dv = v - pic.height / 2.0, r = pic.reach + 1.5;
      const double b = du * duX + dv * dvX, c = du * du + dv * dv - r * r, disc = b * b - stepSquared * c;
      if (disc < 0) continue;
      const double root = std::sqrt(disc);
      clipFrom = std::max(clipFrom, from + floorInt(std::max((-b - root) / stepSquared, -1.0)));
      clipTo = std::min(clipTo, from + floorInt(std::min((-b + root) / stepSquared, static_cast<double>(target.width))) + 2);
    }
    const int skip = std::max(0, clipFrom - from);
    from += skip;
    to = std::min(to, clipTo);
    if (from >= to) continue;
    std::uint32_t* out = lane.scratch.data();
    const int n = to - from;

    if (sampling == Sampling::Straight) {
      const int ty = std::clamp(floorInt(v), texTop, texBottom);
      const std::size_t rowIndex = static_cast<std::size_t>(ty);
      int tx = floorInt(u) + (duX > 0 ? skip : -skip);
      if (duX > 0) {
        // Only the run of the row that is not fully transparent, and only texels of the source.
        const int lo = std::max(texLeft, pic.rowFirst[rowIndex]), hi = std::min(texRight + 1, pic.rowEnd[rowIndex]);
        if (tx < lo) {
          from += lo - tx;
          tx = lo;
        }
        to = std::min(to, from + (hi - tx));
        if (from >= to) continue;
        // The row's texels from tx on, less its holes.
        const std::int32_t* hole = pic.holes.data() + rowIndex * 2 * CanvasPicture::kHoles;
        const int last = tx + (to - from);
        for (int k = 0; k < CanvasPicture::kHoles; ++k, hole += 2) {
          if (hole[1] <= tx) continue;
          if (hole[0] >= last) break;
          if (hole[0] > tx) blendRow(dst + from, px + rowIndex * w + tx, hole[0] - tx, roomAt(from, rowIndex * w + tx), mod, pic.opaque);
          from += std::min(hole[1], last) - tx;
          tx = std::min(hole[1], last);
        }
        if (tx < last) blendRow(dst + from, px + rowIndex * w + tx, last - tx, roomAt(from, rowIndex * w + tx), mod, pic.opaque);
      } else {
        const std::uint32_t* row = px + rowIndex * w;
        for (int i = 0; i < n; ++i) out[i] = row[std::clamp(tx - i, texLeft, texRight)];
        blendRow(dst + from, out, n, scratchRoom(from), mod, pic.opaque);
      }
      continue;
    }

    if (sampling == Sampling::Nearest) {
      std::int32_t fu = toFixed(u) + dfu * skip, fv = toFixed(v) + dfv * skip;
      int i = kAvx2 ? sampleNearestAvx2(out, n, px, w, fu, fv, dfu, dfv, texLeft, texRight, texTop, texBottom,
                                        toFixed(duY * kAheadRows), toFixed(dvY * kAheadRows))
                    : 0;
      fu += dfu * i;
      fv += dfv * i;
      for (; i < n; ++i, fu += dfu, fv += dfv) {
        out[i] = px[static_cast<std::size_t>(std::clamp(fv >> 16, texTop, texBottom)) * w +
                    static_cast<std::size_t>(std::clamp(fu >> 16, texLeft, texRight))];
      }
      blendRow(dst + from, out, n, scratchRoom(from), mod, false);
      continue;
    }

    // Bilinear: texel centres sit at half texels, so the sample point is (u - 0.5, v - 0.5), 16.16 fixed.
    std::int32_t fv = toFixed(v - 0.5) + dfv * skip;
    if (separable && texRight > texLeft && texBottom > texTop) {
      // Every row samples the same columns (the same run, the same steps): their texel pairs and weights are
      // worked out once; each row mixes its two texel rows over those columns, then each pixel its two.
      if (columns == 0) {
        std::int32_t fu = toFixed(u - 0.5) + dfu * skip;
        // Room for a last part-group of eight, if the row of sampled texels has it: its pixels past n repeat
        // the last one.
        const auto need = std::min(static_cast<std::size_t>(n + 7) & ~std::size_t{7}, std::max(lane.scratch.size(), static_cast<std::size_t>(n)));
        room = static_cast<int>(need);
        if (lane.columnIndex.size() < need) lane.columnIndex.resize(need);
        if (lane.columnWeights.size() < 8 * need) lane.columnWeights.resize(8 * need);
        if (lane.columnFractions.size() < need) lane.columnFractions.resize(need);
        int lo = texRight, hi = texLeft;
        for (int i = 0; i < n; ++i, fu += dfu) {
          int a;
          const int f = texelPair(fu, texLeft, texRight, a);
          lane.columnIndex[static_cast<std::size_t>(i)] = a;
          std::fill_n(lane.columnWeights.data() + 8 * i, 4, static_cast<std::uint16_t>(256 - f));
          std::fill_n(lane.columnWeights.data() + 8 * i + 4, 4, static_cast<std::uint16_t>(f));
          lane.columnFractions[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(f);
          lo = std::min(lo, a);
          hi = std::max(hi, a);
        }
        for (std::size_t i = static_cast<std::size_t>(n); i < need; ++i) {
          lane.columnIndex[i] = lane.columnIndex[i - 1];
          std::copy_n(lane.columnWeights.data() + 8 * (i - 1), 8, lane.columnWeights.data() + 8 * i);
          lane.columnFractions[i] = lane.columnFractions[i - 1];
        }
        for (std::size_t i = 0; i < need; ++i) lane.columnIndex[i] -= lo;
        columnFirst = lo;
        columns = hi + 2 - lo;
        // (With room for the sixteen texels past the last that mixColumns may read.)
        if (lane.mixed.size() < static_cast<std::size_t>(columns) + 16) lane.mixed.resize(static_cast<std::size_t>(columns) + 16);
      }
      int ya;
      const int fy = texelPair(fv, texTop, texBottom, ya);
      const std::uint32_t* r0 = px + static_cast<std::size_t>(ya) * w + columnFirst;
      // (The texels from r0 + w on to the picture's end, at most the room of the mixed row past its texels.)
      const auto pastRows = static_cast<std::ptrdiff_t>(pic.px.size()) - (r0 + w - px);
      mixRows(lane.mixed.data(), r0, r0 + w, columns, static_cast<int>(std::min<std::ptrdiff_t>(pastRows, columns + 8)), fy);
      mixColumns(out, n, room, lane.mixed.data(), lane.columnIndex.data(), lane.columnWeights.data(), lane.columnFractions.data());
      blendRow(dst + from, out, n, scratchRoom(from), mod, false);
      continue;
    }
    std::int32_t fu = toFixed(u - 0.5) + dfu * skip;
    const std::int32_t stepV = aligned ? 0 : dfv;
#if defined(__SSE2__)
    const int done = kAvx2 ? sampleBilinearAvx2(out, n, px, w, fu, fv, dfu, stepV, texLeft, texRight, texTop, texBottom)
                           : sampleBilinearSse2(out, n, px, w, fu, fv, dfu, stepV, texLeft, texRight, texTop, texBottom);
#else
    const int done = 0;
#endif
    fu += dfu * done;
    if (aligned) {
      // One pair of texel rows for the whole span. Down the column first, as the vector path does, so every
      // pixel gets the same bits whichever path samples it.
      const int y0 = fv >> 16;
      const std::uint32_t fy = static_cast<std::uint32_t>((fv >> 8) & 0xff);
      const std::uint32_t* r0 = px + static_cast<std::size_t>(std::clamp(y0, texTop, texBottom)) * w;
      const std::uint32_t* r1 = px + static_cast<std::size_t>(std::clamp(y0 + 1, texTop, texBottom)) * w;
      for (int i = done; i < n; ++i, fu += dfu) {
        const int x0 = fu >> 16;
        const std::uint32_t fx = static_cast<std::uint32_t>((fu >> 8) & 0xff);
        const int a = std::clamp(x0, texLeft, texRight), b = std::clamp(x0 + 1, texLeft, texRight);
        out[i] = lerp(lerp(r0[a], r1[a], fy), lerp(r0[b], r1[b], fy), fx);
      }
    } else {
      fv += dfv * done;
      for (int i = done; i < n; ++i, fu += dfu, fv += dfv) {
        const int x0 = fu >> 16, y0 = fv >> 16;
        const std::uint32_t fx = static_cast<std::uint32_t>((fu >> 8) & 0xff);
        const std::uint32_t fy = static_cast<std::uint32_t>((fv >> 8) & 0xff);
        const int a = std::clamp(x0, texLeft, texRight), b = std::clamp(x0 + 1, texLeft, texRight);
        const std::uint32_t* r0 = px + static_cast<std::size_t>(std::clamp(y0, texTop, texBottom)) * w;
        const std::uint32_t* r1 = px + static_cast<std::size_t>(std::clamp(y0 + 1, texTop, texBottom)) * w;
        out[i] = lerp(lerp(r0[a], r1[a], fy), lerp(r0[b], r1[b], fy), fx);
      }
    }
    blendRow(dst + from, out, n, scratchRoom(from), mod, false);
  }
}

}  // namespace lumo

#if !defined(LUMO_CANVAS_AVX2)
// Built without the AVX2 file: the four-pixel loops do all of it.
int lumo::wide::blendRowAvx2(std::uint32_t*, const std::uint32_t*, int, int, std::uint8_t, std::uint8_t, std::uint8_t,
                             std::uint8_t) {
  return 0;
}
int lumo::wide::fillRowAvx2(std::uint32_t*, int, std::uint32_t) { return 0; }
#endif
