// Finding many names in a line at once: one left-to-right pass over the line's bytes gives
// the first occurrence of every name it holds, however many names are sought. A name is
// found in any case of a to z, as names are compared (dupe/listing.h).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "io/byte_scan.h"

namespace tarnwick {

/// One name found in a line: which name, and the byte (counting from 0) where its first
/// occurrence starts.
struct NameHit {
  std::size_t name = 0;
  std::size_t at = 0;
};

/// A quick first look for the places where a name may begin: a window of `length` bytes
/// at `offset` in every name, and per window byte two tables of 16 entries, for the low and
/// the high half of a byte, whose bits are the groups of names that byte may belong to.
/// Where every byte of the window has a group in common, the window's bytes are looked up
/// among those of the names' windows (`keys`), and the names with that window compared.
struct NameWindows {
  std::uint8_t offset = 0, length = 0;  ///< length 0: not in use
  alignas(16) std::uint8_t low[3][16] = {}, high[3][16] = {};
  /// Open addressing on the window's bytes, a to z folded, plus one (0: a free slot),
  /// beside the first name with that window; the others follow through `same_window`.
  std::vector<std::uint32_t> keys, first;
  std::vector<std::uint32_t> same_window;
};

/// The quick look for a few names: per name two of its bytes, at `first` and `second`,
/// chosen as seldom in usual text; `fold` is 0x20 for a letter (both cases then compare
/// as the small one), else 0.
struct NamePairs {
  std::size_t count = 0;  ///< 0: not in use
  struct Pair {
    std::size_t first = 0, second = 0;
    std::uint8_t first_byte = 0, second_byte = 0, first_fold = 0, second_fold = 0;
  } pairs[3];
  std::size_t reach = 0;  ///< the furthest byte of a pair from a name's start, plus one
};

/// The names sought and the automaton that seeks them. The names are viewed, not copied:
/// they must outlive the finder.
struct NameFinder {
  std::vector<std::string_view> names;
  /// Bytes that occur in no name's head share class 0; a and A, and so on to z and Z,
  /// share one class.
  std::uint16_t byte_class[256] = {};
  std::uint32_t classes = 1;
  /// True for the bytes that begin the head of some name. With the bit of 0x20 set, all of
  /// them lie between `lowest_start` and `lowest_start + start_span`.
  bool starts_head[256] = {};
  std::uint8_t lowest_start = 0, start_span = 0;
  /// Every head is longer than `probe` bytes, and its byte there, with the bit of 0x20
  /// set, lies between `probe_lowest` and `probe_lowest + probe_span` (with `probe` 0,
  /// any byte does).
  std::uint8_t probe = 0, probe_lowest = 0, probe_span = 0xff;
  std::size_t shortest = 1;  ///< the length of the shortest name
  /// next[state + class]: the state after a byte, a state being its number times
  /// `classes`; the top bit marks a state where the head of some name ends.
  std::vector<std::uint32_t> next;
  /// Per state number: the first name whose head ends there; the others that end there
  /// follow through `same_end`, per name.
  std::vector<std::uint32_t> ends_here;
  std::vector<std::uint32_t> same_end;
  /// Per state number: the longest proper suffix of its text that is a state where the
  /// head of some name ends.
  std::vector<std::uint32_t> shorter_end;
  std::vector<std::uint64_t> found_in;  ///< per name: the last line it was found in
  std::uint64_t line_number = 0;
  /// How many of a name's first bytes the automaton matches; the rest is compared byte by
  /// byte where the head ends.
  std::size_t head = 0;
};

/// The quick look of find_candidate for one kind of text: pairs for up to three names,
/// else windows where they are likely to pass over most bytes and the processor has the
/// instructions for them, else none (the automaton alone).
struct NameLook {
  NamePairs pairs;
  NameWindows windows;
  Simd level = Simd::bytes;  ///< the instructions it may use
};

/// Which quick look choose_look makes: the one that pays, or one of them whatever it costs
/// (for tests of each).
enum class LookKind { best, pairs, windows, automaton };

/// The longest head of a name that the automaton matches.
inline constexpr std::size_t kNameHead = 16;

/// The memory the automaton's states may take, table included, unless the heads are one
/// byte long: heads are made shorter until it fits.
inline constexpr std::size_t kNameTableBudget = 6u << 20;

/// A finder for `names`, which must not be empty texts, whose states take at most
/// `budget` bytes (see kNameTableBudget).
NameFinder make_name_finder(std::vector<std::string_view> names,
                            std::size_t budget = kNameTableBudget);

/// The bytes the states of a finder for `names` with heads of `head` bytes take.
std::size_t name_table_bytes(const std::vector<std::string_view>& names, std::size_t head);

/// Sets `hits` to every name that occurs in `line`, with its first occurrence, in the
/// order of the finder's names.
void find_names(NameFinder& finder, std::string_view line, std::vector<NameHit>& hits);

/// The quick look for the names of `finder` in text like `sample` (a block of the file to
/// be searched): it looks for the bytes that are seldom there.
NameLook choose_look(const NameFinder& finder, std::string_view sample, Simd level = best_simd(),
                     LookKind kind = LookKind::best);

/// The first place at or after `from` in the `size` bytes at `data` where some name of the
/// finder begins, or `size`: a LineSearch for the lines that hold a name. Reads only the
/// finder and the look, so several threads may call it at once.
std::size_t find_candidate(const NameFinder& finder, const NameLook& look, const char* data,
                           std::size_t size, std::size_t from);

}  // namespace tarnwick
