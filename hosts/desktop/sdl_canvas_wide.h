#pragma once
// The canvas's blend and fill loops, written once over a vector width: four pixels in SSE2's 128 bits
// (sdl_canvas.cpp), eight in AVX2's 256 (sdl_canvas_avx2.cpp, the one file compiled for AVX2, used when
// the processor has it). Unpacked, a 16-bit lane holds one channel. Everything here has internal linkage,
// so each of the two files keeps the code compiled for its own processor; nothing from the standard
// library is used, for the same reason.
#include <cstdint>

// Where GCC can compile the one file for AVX2 alone.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define LUMO_CANVAS_AVX2 1
#endif

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lumo::wide {
namespace {

// Pixels are bytes R, G, B, A in memory order; as a 32-bit number the alpha byte sits here.
constexpr int kAlphaShift = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? 24 : 0;

#if defined(__SSE2__)
struct Sse2 {
  using V = __m128i;
  static constexpr int kPixels = 4;
  static V load(const std::uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
  static void store(std::uint32_t* p, V v) { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }
  static V zero() { return _mm_setzero_si128(); }
  static V all32(std::uint32_t x) { return _mm_set1_epi32(static_cast<int>(x)); }
  static V all64(std::uint64_t x) { return _mm_set1_epi64x(static_cast<long long>(x)); }
  static V all16(int x) { return _mm_set1_epi16(static_cast<short>(x)); }
  static V low8(V a, V b) { return _mm_unpacklo_epi8(a, b); }
  static V high8(V a, V b) { return _mm_unpackhi_epi8(a, b); }
  static V pack16(V a, V b) { return _mm_packus_epi16(a, b); }
  static V add16(V a, V b) { return _mm_add_epi16(a, b); }
  static V sub16(V a, V b) { return _mm_sub_epi16(a, b); }
  static V mul16(V a, V b) { return _mm_mullo_epi16(a, b); }
  static V mulHigh16(V a, V b) { return _mm_mulhi_epu16(a, b); }
  static V both(V a, V b) { return _mm_and_si128(a, b); }
  static bool none(V a) { return _mm_movemask_epi8(_mm_cmpeq_epi32(a, zero())) == 0xffff; }
  static bool same(V a, V b) { return _mm_movemask_epi8(_mm_cmpeq_epi32(a, b)) == 0xffff; }
  static V firstLanes(int k) { return _mm_cmpgt_epi32(_mm_set1_epi32(k), _mm_setr_epi32(0, 1, 2, 3)); }
  // Each pixel's alpha lane copied over its four lanes.
  static V alphas(V px) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(px, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3)); }
};
#endif

// x / 255 rounded, in 16-bit lanes of at most 255 * 255: ((x + 128) * 257) >> 16.
template <class S>
typename S::V div255(typename S::V x) {
  return S::mulHigh16(S::add16(x, S::all16(128)), S::all16(257));
}

// Premultiplied pixels (unpacked) over destination pixels.
template <class S>
typename S::V over(typename S::V dst, typename S::V src) {
  return S::add16(src, div255<S>(S::mul16(dst, S::sub16(S::all16(255), S::alphas(src)))));
}

// dst[i] = src[i] x (r, g, b, a) / 255 over dst[i], a vector of pixels at a time; answers how many it did.
// Where `room` (the pixels dst and src may be read from, and dst written, from there: the rest of a row that
// one thread draws) lets it, the last part-vector too: its pixels past n blend nothing and keep their bits.
template <class S>
int blendRow(std::uint32_t* dst, const std::uint32_t* src, int n, int room, std::uint8_t r, std::uint8_t g,
             std::uint8_t b, std::uint8_t a) {
  using V = typename S::V;
  const bool identity = r == 255 && g == 255 && b == 255 && a == 255;
  const V zero = S::zero(), alpha = S::all32(0xffu << kAlphaShift);
  const V m = S::all64(std::uint64_t{r} | std::uint64_t{g} << 16 | std::uint64_t{b} << 32 | std::uint64_t{a} << 48);
  const auto blend = [&](V s, V d) {
    V low = S::low8(s, zero), high = S::high8(s, zero);
    if (!identity) {
      low = div255<S>(S::mul16(low, m));
      high = div255<S>(S::mul16(high, m));
    }
    return S::pack16(over<S>(S::low8(d, zero), low), over<S>(S::high8(d, zero), high));
  };
  int i = 0;
  for (; i + S::kPixels <= n; i += S::kPixels) {
    const V s = S::load(src + i);
    if (S::none(s)) continue;  // nothing shows
    if (identity && S::same(S::both(s, alpha), alpha)) {
      S::store(dst + i, s);  // nothing shows through
      continue;
    }
    S::store(dst + i, blend(s, S::load(dst + i)));
  }
  if (i < n && i + S::kPixels <= room) {
    const V s = S::both(S::load(src + i), S::firstLanes(n - i));
    if (!S::none(s)) S::store(dst + i, blend(s, S::load(dst + i)));
    i = n;
  }
  return i;
}

// A premultiplied colour over dst, a vector of pixels at a time; answers how many it did.
template <class S>
int fillRow(std::uint32_t* dst, int n, std::uint32_t colour) {
  using V = typename S::V;
  const V zero = S::zero();
  const V c = S::low8(S::all32(colour), zero);
  const V keep = S::sub16(S::all16(255), S::alphas(c));
  int i = 0;
  for (; i + S::kPixels <= n; i += S::kPixels) {
    const V d = S::load(dst + i);
    const V low = S::add16(c, div255<S>(S::mul16(S::low8(d, zero), keep)));
    const V high = S::add16(c, div255<S>(S::mul16(S::high8(d, zero), keep)));
    S::store(dst + i, S::pack16(low, high));
  }
  return i;
}

}  // namespace

// The loops eight pixels at a time, for processors with AVX2 (sdl_canvas_avx2.cpp); each answers how many
// pixels it did, the caller does the rest.
int blendRowAvx2(std::uint32_t* dst, const std::uint32_t* src, int n, int room, std::uint8_t r, std::uint8_t g,
                 std::uint8_t b, std::uint8_t a);
int fillRowAvx2(std::uint32_t* dst, int n, std::uint32_t colour);

}  // namespace lumo::wide
