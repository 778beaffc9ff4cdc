// The canvas's blend and fill loops for processors with AVX2: everything in this file is compiled for AVX2
// and is called only where the processor has it (see sdl_canvas_wide.h).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#pragma GCC target("avx2")
#include <immintrin.h>

#include "hosts/desktop/sdl_canvas_wide.h"

namespace lumo::wide {
namespace {

// Unpacking and packing work inside each 128-bit half, so low8 yields pixels 0, 1, 4, 5 and high8
// pixels 2, 3, 6, 7. pack16(low, high) puts them back in order 0 to 7, which holds only while the
// two halves stay paired and in that order.
struct Avx2 {
  using V = __m256i;
  static constexpr int kPixels = 8;
  static V load(const std::uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
  static void store(std::uint32_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
  static V zero() { return _mm256_setzero_si256(); }
  static V all32(std::uint32_t x) { return _mm256_set1_epi32(static_cast<int>(x)); }
  static V all64(std::uint64_t x) { return _mm256_set1_epi64x(static_cast<long long>(x)); }
  static V all16(int x) { return _mm256_set1_epi16(static_cast<short>(x)); }
  static V low8(V a, V b) { return _mm256_unpacklo_epi8(a, b); }
  static V high8(V a, V b) { return _mm256_unpackhi_epi8(a, b); }
  static V pack16(V a, V b) { return _mm256_packus_epi16(a, b); }
  static V add16(V a, V b) { return _mm256_add_epi16(a, b); }
  static V sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
  static V mul16(V a, V b) { return _mm256_mullo_epi16(a, b); }
  static V mulHigh16(V a, V b) { return _mm256_mulhi_epu16(a, b); }
  static V both(V a, V b) { return _mm256_and_si256(a, b); }
  static bool none(V a) { return _mm256_testz_si256(a, a) != 0; }
  // The mask has one bit per byte, 32 in all, so full equality reads as -1 in a signed int.
  static bool same(V a, V b) { return _mm256_movemask_epi8(_mm256_cmpeq_epi32(a, b)) == -1; }
  // Lane i is all ones where k > i: k = 3 keeps pixels 0, 1 and 2 and clears the other five.
  static V firstLanes(int k) { return _mm256_cmpgt_epi32(_mm256_set1_epi32(k), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)); }
  // Each unpacked pixel fills four 16-bit lanes with alpha in lane 3; the two shuffles spread it
  // over the low and the high pixel of each half.
  static V alphas(V px) {
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(px, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
  }
};

}  // namespace

int blendRowAvx2(std::uint32_t* dst, const std::uint32_t* src, int n, int room, std::uint8_t r, std::uint8_t g,
                 std::uint8_t b, std::uint8_t a) {
  return blendRow<Avx2>(dst, src, n, room, r, g, b, a);
}

int fillRowAvx2(std::uint32_t* dst, int n, std::uint32_t colour) { return fillRow<Avx2>(dst, n, colour); }

}  // namespace lumo::wide

#endif
