// The byte passes of the block readers. Each pass exists three times over (AVX2, SSE2, one
// byte at a time) with the same rules, so the answers never depend on the processor.
//
// The AVX2 forms are compiled with a target attribute, not for the whole build, and chosen
// at run time. They are left out of builds for Windows by g++, which does not align its
// stack for 32-byte values there.
#include "io/byte_scan.h"

#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__)) && \
    !(defined(_WIN32) && !defined(__clang__))
#define TARNWICK_AVX2 1
#include <immintrin.h>
#endif

namespace tarnwick {
namespace {

// Bytes from the last line end to the start of a step (16 or 64 bytes) without one beyond
// which the line under way may be over-long. With steps of 64 bytes, a line end this far
// before one step and the next at the end of the step after it make a line of 32,767
// bytes, the longest that passes; no line of 32,641 bytes or fewer is stopped.
constexpr std::size_t kLongestRun = 32641;

// The byte at a time rules, from `i` on, with `count`, `after_cr` and `last` as the passes
// below leave them.
BlockLook look_bytes(const char* data, std::size_t size, std::size_t i, std::size_t count,
                     bool after_cr, std::size_t last) {
  for (; i < size; ++i) {
    const char b = data[i];
    if (b == 0 || b == kEndOfFileMark) return {i, 0};
    if (b == kCarriageReturn || b == kLineFeed) {
      if (b == kCarriageReturn || !after_cr) ++count;
      last = i;
    } else if (i > last + kLongestRun) {
      return {i, 0};
    }
    after_cr = b == kCarriageReturn;
  }
  return {size, count};
}

std::size_t count_bytes(const char* data, std::size_t size, std::size_t i, std::size_t count,
                        bool after_cr) {
  for (; i < size; ++i) {
    if (data[i] == kCarriageReturn || (data[i] == kLineFeed && !after_cr)) ++count;
    after_cr = data[i] == kCarriageReturn;
  }
  return count;
}

std::size_t next_bytes(const char* data, std::size_t size, std::size_t i) {
  for (; i < size; ++i) {
    if (data[i] == kCarriageReturn || data[i] == kLineFeed) return i;
  }
  return size;
}

// Line ends in the bits of one block's CRs and LFs, the CR before it in `after_cr`: every
// CR, and every LF that does not follow a CR.
template <typename Bits>
std::size_t ends_in(Bits cr, Bits lf, unsigned& after_cr) {
  constexpr int kTop = static_cast<int>(sizeof(Bits) * 8 - 1);
  const auto follows_cr = static_cast<Bits>(std::uint64_t{cr} << 1 | after_cr);
  after_cr = static_cast<unsigned>(cr >> kTop);
  return static_cast<std::size_t>(std::popcount(cr) +
                                  std::popcount(static_cast<Bits>(lf & ~follows_cr)));
}

#if defined(__SSE2__)
BlockLook look_sse2(const char* data, std::size_t size) {
  const __m128i cr = _mm_set1_epi8(kCarriageReturn), lf = _mm_set1_epi8(kLineFeed);
  const __m128i mark = _mm_set1_epi8(kEndOfFileMark), nul = _mm_setzero_si128();
  std::size_t count = 0, last = 0, i = 0;
  unsigned after_cr = 0;
  for (; size - i >= 16; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const auto odd = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, nul), _mm_cmpeq_epi8(v, mark))));
    if (odd != 0) return {i + static_cast<std::size_t>(std::countr_zero(odd)), 0};
    const auto c = static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)));
    const auto l = static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)));
    if ((c | l) != 0) {
      count += ends_in(c, l, after_cr);
      last = i + 15 - static_cast<std::size_t>(std::countl_zero(static_cast<std::uint16_t>(c | l)));
    } else {
      after_cr = 0;
      if (i > last + kLongestRun) return {i, 0};
    }
  }
  return look_bytes(data, size, i, count, after_cr != 0, last);
}

std::size_t count_sse2(const char* data, std::size_t size) {
  const __m128i cr = _mm_set1_epi8(kCarriageReturn), lf = _mm_set1_epi8(kLineFeed);
  std::size_t count = 0, i = 0;
  unsigned after_cr = 0;
  for (; size - i >= 16; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const auto c = static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)));
    const auto l = static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)));
    count += ends_in(c, l, after_cr);
  }
  return count_bytes(data, size, i, count, after_cr != 0);
}

std::size_t next_sse2(const char* data, std::size_t size, std::size_t i) {
  const __m128i cr = _mm_set1_epi8(kCarriageReturn), lf = _mm_set1_epi8(kLineFeed);
  for (; size - i >= 16; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const auto ends = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
    if (ends != 0) return i + static_cast<std::size_t>(std::countr_zero(ends));
  }
  return next_bytes(data, size, i);
}
#endif

#if defined(TARNWICK_AVX2)
// 64 bytes a step, with no branch on the line ends, which come at no foreseeable place.
__attribute__((target("avx2,popcnt"))) BlockLook look_avx2(const char* data, std::size_t size) {
  const __m256i cr = _mm256_set1_epi8(kCarriageReturn), lf = _mm256_set1_epi8(kLineFeed);
  const __m256i mark = _mm256_set1_epi8(kEndOfFileMark), nul = _mm256_setzero_si256();
  std::size_t count = 0, last = 0, i = 0;
  unsigned after_cr = 0;
#define TARNWICK_BITS(v, b) \
  static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, b)))
  for (; size - i >= 64; i += 64) {
    const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
    const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i + 32));
    const __m256i odd =
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v0, nul), _mm256_cmpeq_epi8(v0, mark)),
                        _mm256_or_si256(_mm256_cmpeq_epi8(v1, nul), _mm256_cmpeq_epi8(v1, mark)));
    if (!_mm256_testz_si256(odd, odd)) break;  // found again below, byte by byte
    const std::uint64_t c = TARNWICK_BITS(v0, cr) | std::uint64_t{TARNWICK_BITS(v1, cr)} << 32;
    const std::uint64_t l = TARNWICK_BITS(v0, lf) | std::uint64_t{TARNWICK_BITS(v1, lf)} << 32;
    count += ends_in(c, l, after_cr);
    const std::uint64_t ends = c | l;
    last = ends != 0 ? i + 63 - static_cast<std::size_t>(std::countl_zero(ends)) : last;
    if (i > last + kLongestRun) return {i, 0};
  }
#undef TARNWICK_BITS
  return look_bytes(data, size, i, count, after_cr != 0, last);
}

__attribute__((target("avx2,popcnt"))) std::size_t count_avx2(const char* data, std::size_t size) {
  const __m256i cr = _mm256_set1_epi8(kCarriageReturn), lf = _mm256_set1_epi8(kLineFeed);
  std::size_t count = 0, i = 0;
  unsigned after_cr = 0;
  for (; size - i >= 32; i += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
    const auto c = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, cr)));
    const auto l = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, lf)));
    count += ends_in(c, l, after_cr);
  }
  return count_bytes(data, size, i, count, after_cr != 0);
}

__attribute__((target("avx2"))) std::size_t next_avx2(const char* data, std::size_t size,
                                                      std::size_t i) {
  const __m256i cr = _mm256_set1_epi8(kCarriageReturn), lf = _mm256_set1_epi8(kLineFeed);
  for (; size - i >= 32; i += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
    const auto ends = static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(v, cr), _mm256_cmpeq_epi8(v, lf))));
    if (ends != 0) return i + static_cast<std::size_t>(std::countr_zero(ends));
  }
  return next_bytes(data, size, i);
}
#endif

}  // namespace

Simd best_simd() {
#if defined(__x86_64__) || defined(__i386__)
  static const Simd best = [] {
#if defined(TARNWICK_AVX2)
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt")) return Simd::avx2;
#endif
    if (__builtin_cpu_supports("ssse3")) return Simd::ssse3;
    return Simd::sse2;
  }();
  return best;
#elif defined(__SSE2__)
  return Simd::sse2;
#else
  return Simd::bytes;
#endif
}

BlockLook look_over(const char* data, std::size_t size, Simd level) {
#if defined(TARNWICK_AVX2)
  if (level == Simd::avx2) return look_avx2(data, size);
#endif
#if defined(__SSE2__)
  if (level != Simd::bytes) return look_sse2(data, size);
#endif
  return look_bytes(data, size, 0, 0, false, 0);
}

std::size_t count_line_ends(const char* data, std::size_t size, Simd level) {
#if defined(TARNWICK_AVX2)
  if (level == Simd::avx2) return count_avx2(data, size);
#endif
#if defined(__SSE2__)
  if (level != Simd::bytes) return count_sse2(data, size);
#endif
  return count_bytes(data, size, 0, 0, false);
}

std::size_t next_line_end(const char* data, std::size_t size, std::size_t from, Simd level) {
#if defined(TARNWICK_AVX2)
  if (level == Simd::avx2) return next_avx2(data, size, from);
#endif
#if defined(__SSE2__)
  if (level != Simd::bytes) return next_sse2(data, size, from);
#endif
  return next_bytes(data, size, from);
}

}  // namespace tarnwick
