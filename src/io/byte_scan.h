// Passes over blocks of text bytes for the block readers of text_file.h: where a block stops
// being plain line text, how many line ends it holds, and where the next line end is. Each
// looks at 32 bytes at a time where the processor has AVX2 (asked once, at run time), else
// 16 at a time with SSE2, else one at a time; all give the same answers.
#pragma once

#include <cstddef>

namespace tarnwick {

/// The bytes the line rules look for: the two that end lines, and the end-of-file mark.
inline constexpr char kCarriageReturn = 13;
inline constexpr char kLineFeed = 10;
inline constexpr char kEndOfFileMark = 26;

/// The vector instructions a pass may use, each level with those below it.
enum class Simd { bytes, sse2, ssse3, avx2 };

/// The highest level the processor runs and the build may use.
Simd best_simd();

/// What look_over found in a block.
struct BlockLook {
  /// How many bytes from the block's start are plain: no byte 0, no end-of-file mark, and
  /// no stretch without a line end that could make a line longer than a text value.
  std::size_t plain = 0;
  /// The line ends (CR, LF, or CR LF counted once) in the plain bytes, when all are plain.
  std::size_t line_ends = 0;
};

/// Looks over the `size` bytes at `data`, which begin at a line start. A line of more than
/// 32,640 bytes may be taken as over-long when it is not, never the other way round.
BlockLook look_over(const char* data, std::size_t size, Simd level = best_simd());

/// The line ends (CR, LF, or CR LF counted once) in the `size` bytes at `data`, which hold
/// no CR LF split across their start or end.
std::size_t count_line_ends(const char* data, std::size_t size, Simd level = best_simd());

/// The first CR or LF at or after `from` in the `size` bytes at `data`, or `size`.
std::size_t next_line_end(const char* data, std::size_t size, std::size_t from,
                          Simd level = best_simd());

}  // namespace tarnwick
