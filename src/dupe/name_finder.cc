// The multi-name search: a deterministic automaton over the heads of the names (their
// first kNameHead bytes) with the failure links folded into its transitions, so each byte
// of a line costs one table step. Only where a head ends is anything else done: the rest
// of a longer name is compared there, and a name counts once per line, at its first
// occurrence, which for a name of fixed length is the first place its end is met.
//
// Case is folded in the byte classes (a to z share the classes of A to Z) and in the
// comparison of the rest, so a name is found in any case in the same single pass.
//
// Capping the heads caps the table: with up to a few hundred names a head is kNameHead
// bytes whatever the names; beyond that, heads are made as long as the memory set aside for
// the states allows. A shorter head finds the same names, only with more places where the
// rest of a name is compared.
#include "dupe/name_finder.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// Functions built for SSSE3 and AVX2 by target attributes, chosen at run time.
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define TARNWICK_X86_TARGETS 1
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <queue>
#include <string>

#include "dupe/listing.h"
#include "io/byte_scan.h"
#include "io/text.h"

namespace tarnwick {
namespace {

constexpr std::uint32_t kHasNames = 0x80000000u;
constexpr std::uint32_t kNone = 0xffffffffu;

// Per state: its row of the table, plus ends_here, shorter_end and the failure link and
// last name ending there that are kept while the table is made.
constexpr std::size_t kStateBytes = 4 * sizeof(std::uint32_t);

std::string_view head_of(std::string_view name, std::size_t head) {
  return name.substr(0, std::min(name.size(), head));
}

// The size of the automaton for heads of one length.
struct HeadCost {
  std::size_t states = 0, classes = 0;
  std::size_t bytes() const { return states * (classes * sizeof(std::uint32_t) + kStateBytes); }
};

// For every head length from 1 to kNameHead, the size of its automaton: the states are the
// distinct prefixes of the heads, case folded, found from the heads in sorted order, and
// the classes the folded bytes that occur in them.
std::vector<HeadCost> costs_by_head(const std::vector<std::string_view>& names) {
  std::vector<std::string> heads;
  heads.reserve(names.size());
  for (const std::string_view name : names)
    heads.push_back(upper_case(head_of(name, kNameHead)));
  std::sort(heads.begin(), heads.end());
  std::vector<std::size_t> new_states(kNameHead + 1, 0);  // by depth
  std::size_t first_depth[256];
  std::fill(std::begin(first_depth), std::end(first_depth), kNameHead);
  std::string_view previous;
  for (const std::string_view h : heads) {
    std::size_t shared = 0;
    while (shared < h.size() && shared < previous.size() && h[shared] == previous[shared])
      ++shared;
    for (std::size_t depth = shared + 1; depth <= h.size(); ++depth)
      ++new_states[depth];
    for (std::size_t i = 0; i < h.size(); ++i) {
      std::size_t& d = first_depth[static_cast<unsigned char>(h[i])];
      d = std::min(d, i);
    }
    previous = h;
  }
  std::vector<HeadCost> costs(kNameHead + 1);
  std::size_t states = 1;
  for (std::size_t head = 1; head <= kNameHead; ++head) {
    states += new_states[head];
    std::size_t classes = 1;
    for (const std::size_t d : first_depth)
      classes += d < head ? 1 : 0;
    costs[head] = {states, classes};
  }
  return costs;
}

#if defined(__SSE2__)
// Per byte of the 16 at `at`, all ones where it lies between `lowest` and `lowest + span`
// once the bit of 0x20 is set.
__m128i in_range(const unsigned char* at, __m128i lowest, __m128i span) {
  const __m128i v =
      _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), _mm_set1_epi8(0x20));
  const __m128i from_lowest = _mm_sub_epi8(v, lowest);
  return _mm_cmpeq_epi8(_mm_min_epu8(from_lowest, span), from_lowest);
}
#endif

// The first byte at or after i where some name may begin, or size. Most bytes begin
// none, and from the empty state such a byte leads back to it, so they are passed over:
// those that begin no head, those whose probe byte is out of its range, and those too
// near the end of the line for the shortest name. Where the machine has the
// instructions, 16 at a time, looking up only the bytes that lie in the range of those
// that begin heads. The ranges are taken with the bit of 0x20 set, so that one holds both
// cases of a letter.
std::size_t next_start(const NameFinder& f, const unsigned char* bytes, std::size_t i,
                       std::size_t size) {
  if (size - i < f.shortest) return size;
  const std::size_t end = size - f.shortest + 1;  // no name fits from there on
  const std::size_t probe = f.probe;
#if defined(__SSE2__)
  if (size >= 16 + probe) {
    const __m128i lowest = _mm_set1_epi8(static_cast<char>(f.lowest_start));
    const __m128i span = _mm_set1_epi8(static_cast<char>(f.start_span));
    const __m128i probe_lowest = _mm_set1_epi8(static_cast<char>(f.probe_lowest));
    const __m128i probe_span = _mm_set1_epi8(static_cast<char>(f.probe_span));
    // The first place from bit `from` of the 16 at `block` where a name may begin, size
    // when none may from there on, or npos to go on with the next 16.
    auto first_in = [&](std::size_t block, unsigned from) {
      const __m128i starts =
          _mm_and_si128(in_range(bytes + block, lowest, span),
                        in_range(bytes + block + probe, probe_lowest, probe_span));
      for (auto bits = static_cast<unsigned>(_mm_movemask_epi8(starts)) >> from << from; bits != 0;
           bits &= bits - 1) {
        const std::size_t at = block + static_cast<std::size_t>(std::countr_zero(bits));
        if (at >= end) return size;
        if (f.starts_head[bytes[at]]) return at;
      }
      return std::string_view::npos;
    };
    for (; size - i >= 16 + probe; i += 16) {
      if (const std::size_t at = first_in(i, 0); at != std::string_view::npos) return at;
    }
    // The last 16 end with the line's last probe byte, over some bytes passed over already.
    if (i < end) {
      const std::size_t block = size - 16 - probe;
      const std::size_t at = first_in(block, static_cast<unsigned>(i - block));
      if (at != std::string_view::npos) return at;
    }
    return size;
  }
#endif
  for (; i < end; ++i) {
    const unsigned probed = (bytes[i + probe] | 0x20u) - f.probe_lowest;
    if (f.starts_head[bytes[i]] && (probed & 0xffu) <= f.probe_span) return i;
  }
  return size;
}

// True when `name` stands at `at` of the `size` bytes at `data`, but for the case of a to z.
bool name_at(const unsigned char* data, std::size_t size, std::size_t at, std::string_view name) {
  return size - at >= name.size() &&
         same_folded(std::string_view(reinterpret_cast<const char*>(data) + at, name.size()), name);
}

// How often a byte turns up in board logs and listings, roughly, in parts of a thousand:
// spaces and lower-case letters most, then digits and the usual punctuation, capitals less,
// control bytes and bytes of 128 and above seldom. Only the windows' choice of place uses
// it, so a poor guess costs time, never a name.
using ByteShares = std::array<double, 256>;

const ByteShares& usual_shares() {
  static const ByteShares shares = [] {
    std::array<double, 256> t{};
    t.fill(0.05);
    const char* letters = "etaoinshrdlcumwfgypbvkjxqz";
    const double lower[] = {64, 48, 44, 41, 38, 38, 34, 33, 33, 23, 22, 15,  15,
                            13, 13, 12, 11, 11, 10, 8,  5,  4,  1,  1,  0.5, 0.4};
    for (int i = 0; i < 26; ++i) {
      t[static_cast<unsigned char>(letters[i])] = lower[i];
      t[static_cast<unsigned char>(letters[i] - 'a' + 'A')] = lower[i] / 8 + 1;
    }
    for (char d = '0'; d <= '9'; ++d)
      t[static_cast<unsigned char>(d)] = 8;
    for (const char c : std::string_view(".,-:/()+='\"!_"))
      t[static_cast<unsigned char>(c)] = 3;
    t[' '] = 150;
    t['\r'] = t['\n'] = 15;
    t['\t'] = 2;
    return t;
  }();
  return shares;
}

// The shares of the bytes in `sample`, in parts of a thousand; a byte it lacks gets a
// small share still, so that between bytes it lacks the usual shares decide.
ByteShares shares_in(std::string_view sample) {
  if (sample.size() < 4096) return usual_shares();
  std::array<std::size_t, 256> counts{};
  for (const char c : sample)
    ++counts[static_cast<unsigned char>(c)];
  ByteShares shares;
  for (std::size_t b = 0; b < 256; ++b) {
    shares[b] = 1000.0 * static_cast<double>(counts[b]) / static_cast<double>(sample.size()) +
                usual_shares()[b] / 1000;
  }
  return shares;
}

// The window bytes of `name` at `offset`, a to z folded, as a key.
std::uint32_t window_key(const unsigned char* at, std::size_t length) {
  std::uint32_t key = 0;
  for (std::size_t j = 0; j < length; ++j)
    key = key << 8 | static_cast<unsigned char>(upper_char(static_cast<char>(at[j])));
  return key;
}

std::size_t key_slot(std::uint32_t key, std::size_t mask) {
  return static_cast<std::size_t>((key * 0x9e3779b1u) >> 7) & mask;
}

// The windows at `offset` of `length` bytes: the names in eight groups by their windows'
// order, so that a group's windows share what they can, and the share of text places
// they would let through.
double fill_windows(NameWindows& w, const std::vector<std::string_view>& names, std::size_t offset,
                    std::size_t length, const ByteShares& shares) {
  w = NameWindows{};
  w.offset = static_cast<std::uint8_t>(offset);
  w.length = static_cast<std::uint8_t>(length);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> by_key;
  for (std::uint32_t k = 0; k < names.size(); ++k) {
    const auto* at = reinterpret_cast<const unsigned char*>(names[k].data()) + offset;
    by_key.emplace_back(window_key(at, length), k);
  }
  std::sort(by_key.begin(), by_key.end());
  for (std::size_t i = 0; i < by_key.size(); ++i) {
    const auto group = static_cast<std::uint8_t>(1u << (i * 8 / by_key.size()));
    for (std::size_t j = 0; j < length; ++j) {
      const auto b = static_cast<unsigned char>(by_key[i].first >> (8 * (length - 1 - j)));
      w.low[j][b & 15] |= group;
      w.high[j][b >> 4] |= group;
      if (b >= 'A' && b <= 'Z') w.high[j][(b | 0x20) >> 4] |= group;  // and its small letter
    }
  }
  double passed = 0;
  for (unsigned group = 0; group < 8; ++group) {
    double all = 1;
    for (std::size_t j = 0; j < length; ++j) {
      double share = 0;
      for (unsigned b = 0; b < 256; ++b) {
        if ((w.low[j][b & 15] & w.high[j][b >> 4]) >> group & 1) {
          share += shares[b];
        }
      }
      all *= share / 1000;
    }
    passed += all;
  }
  // The keys, each with the names of its window in the names' order.
  std::size_t slots = 16;
  while (slots < 2 * names.size())
    slots *= 2;
  w.keys.assign(slots, 0);
  w.first.assign(slots, 0);
  w.same_window.assign(names.size(), kNone);
  std::vector<std::uint32_t> last(slots, kNone);
  for (std::uint32_t k = 0; k < names.size(); ++k) {
    const auto* at = reinterpret_cast<const unsigned char*>(names[k].data()) + offset;
    const std::uint32_t key = window_key(at, length);
    std::size_t slot = key_slot(key, slots - 1);
    while (w.keys[slot] != 0 && w.keys[slot] != key + 1)
      slot = (slot + 1) & (slots - 1);
    if (w.keys[slot] == 0) {
      w.keys[slot] = key + 1;
      w.first[slot] = k;
    } else {
      w.same_window[last[slot]] = k;
    }
    last[slot] = k;
  }
  return passed;
}

// True when some name begins at `at` of the `size` bytes at `data`.
bool name_begins(const NameFinder& f, const NameLook& look, const unsigned char* data,
                 std::size_t size, std::size_t at) {
  const NameWindows& w = look.windows;
  const std::uint32_t key = window_key(data + at + w.offset, w.length);
  const std::size_t mask = w.keys.size() - 1;
  for (std::size_t slot = key_slot(key, mask); w.keys[slot] != 0; slot = (slot + 1) & mask) {
    if (w.keys[slot] != key + 1) continue;
    for (std::uint32_t k = w.first[slot]; k != kNone; k = w.same_window[k]) {
      const std::string_view name = f.names[k];
      if (name_at(data, size, at, name)) return true;
    }
    return false;
  }
  return false;
}

// The windows' bits at `at`, a byte at a time.
unsigned window_bits(const NameWindows& w, const unsigned char* at) {
  unsigned bits = 0xff;
  for (std::size_t j = 0; j < w.length; ++j)
    bits &= w.low[j][at[j] & 15] & w.high[j][at[j] >> 4];
  return bits;
}

// From `at` on, the places where the rest cannot be looked at 16 or 32 at a time.
std::size_t windows_by_bytes(const NameFinder& f, const NameLook& look, const unsigned char* data,
                             std::size_t size, std::size_t at) {
  if (size < f.shortest) return size;
  for (const std::size_t last = size - f.shortest; at <= last; ++at) {
    if (window_bits(look.windows, data + at + look.windows.offset) != 0 &&
        name_begins(f, look, data, size, at)) {
      return at;
    }
  }
  return size;
}

#if defined(TARNWICK_X86_TARGETS)
// The windows looked at 16 places at a time: for each window byte, its low and high half
// each pick the groups it may belong to from a table of 16 (pshufb).
template <std::size_t kLength>
__attribute__((target("ssse3"))) std::size_t windows_ssse3(const NameFinder& f,
                                                           const NameLook& look,
                                                           const unsigned char* data,
                                                           std::size_t size, std::size_t at) {
  const NameWindows& w = look.windows;
  const __m128i halves = _mm_set1_epi8(0x0f);
  __m128i low[kLength], high[kLength];
  for (std::size_t j = 0; j < kLength; ++j) {
    low[j] = _mm_load_si128(reinterpret_cast<const __m128i*>(w.low[j]));
    high[j] = _mm_load_si128(reinterpret_cast<const __m128i*>(w.high[j]));
  }
  const std::size_t reach = w.offset + kLength - 1 + 16;  // bytes a step reads from `at`
  for (; size >= reach && at <= size - reach; at += 16) {
    __m128i bits = _mm_set1_epi8(-1);
    for (std::size_t j = 0; j < kLength; ++j) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + w.offset + j));
      bits = _mm_and_si128(
          bits,
          _mm_and_si128(_mm_shuffle_epi8(low[j], _mm_and_si128(v, halves)),
                        _mm_shuffle_epi8(high[j], _mm_and_si128(_mm_srli_epi16(v, 4), halves))));
    }
    auto places =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bits, _mm_setzero_si128()))) ^
        0xffffu;
    for (; places != 0; places &= places - 1) {
      const std::size_t p = at + static_cast<std::size_t>(std::countr_zero(places));
      if (size - p < f.shortest) return size;
      if (name_begins(f, look, data, size, p)) return p;
    }
  }
  return windows_by_bytes(f, look, data, size, at);
}

// Not with g++ for Windows, which does not align its stack for 32-byte values.
#if defined(TARNWICK_X86_TARGETS) && !(defined(_WIN32) && !defined(__clang__))
template <std::size_t kLength>
__attribute__((target("avx2"))) std::size_t windows_avx2(const NameFinder& f, const NameLook& look,
                                                         const unsigned char* data,
                                                         std::size_t size, std::size_t at) {
  const NameWindows& w = look.windows;
  const __m256i halves = _mm256_set1_epi8(0x0f);
  __m256i low[kLength], high[kLength];
  for (std::size_t j = 0; j < kLength; ++j) {
    low[j] =
        _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(w.low[j])));
    high[j] =
        _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(w.high[j])));
  }
  const std::size_t reach = w.offset + kLength - 1 + 32;
  for (; size >= reach && at <= size - reach; at += 32) {
    __m256i bits = _mm256_set1_epi8(-1);
    for (std::size_t j = 0; j < kLength; ++j) {
      const __m256i v =
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at + w.offset + j));
      bits = _mm256_and_si256(
          bits, _mm256_and_si256(_mm256_shuffle_epi8(low[j], _mm256_and_si256(v, halves)),
                                 _mm256_shuffle_epi8(
                                     high[j], _mm256_and_si256(_mm256_srli_epi16(v, 4), halves))));
    }
    auto places = ~static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(bits, _mm256_setzero_si256())));
    for (; places != 0; places &= places - 1) {
      const std::size_t p = at + static_cast<std::size_t>(std::countr_zero(places));
      if (size - p < f.shortest) return size;
      if (name_begins(f, look, data, size, p)) return p;
    }
  }
  return windows_by_bytes(f, look, data, size, at);
}
#define TARNWICK_AVX2 1
#endif

#endif

// A letter's share counts both its cases, as both are sought.
double folded_share(const ByteShares& shares, unsigned char b) {
  const char upper = upper_char(static_cast<char>(b));
  if (upper >= 'A' && upper <= 'Z') {
    const auto u = static_cast<unsigned char>(upper);
    return shares[u] + shares[u | 0x20u];
  }
  return shares[b];
}

// For each of a few names the two bytes, among its first kNameHead, seldomest together.
void choose_pairs(const NameFinder& f, NameLook& look, const ByteShares& shares) {
  if (f.names.empty() || f.names.size() > std::size(look.pairs.pairs)) return;
  look.pairs.count = f.names.size();
  for (std::size_t k = 0; k < f.names.size(); ++k) {
    const std::string_view name = f.names[k];
    const std::size_t n = std::min(name.size(), kNameHead);
    std::size_t best_i = 0, best_j = 0;
    double best = 1e30;
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = n == 1 ? 0 : i + 1; j < n; ++j) {
        const double together = folded_share(shares, static_cast<unsigned char>(name[i])) *
                                folded_share(shares, static_cast<unsigned char>(name[j]));
        if (together < best) {
          best = together;
          best_i = i;
          best_j = j;
        }
      }
    }
    NamePairs::Pair& p = look.pairs.pairs[k];
    const auto byte_of = [&](std::size_t at, std::uint8_t& byte, std::uint8_t& fold) {
      const char upper = upper_char(name[at]);
      fold = upper >= 'A' && upper <= 'Z' ? 0x20 : 0;
      byte = static_cast<std::uint8_t>(static_cast<unsigned char>(name[at]) | fold);
    };
    p.first = best_i;
    p.second = best_j;
    byte_of(best_i, p.first_byte, p.first_fold);
    byte_of(best_j, p.second_byte, p.second_fold);
    look.pairs.reach = std::max(look.pairs.reach, best_j + 1);
  }
}

// True when one of the names begins at `at`.
bool paired_name_begins(const NameFinder& f, const unsigned char* data, std::size_t size,
                        std::size_t at) {
  for (const std::string_view name : f.names) {
    if (name_at(data, size, at, name)) return true;
  }
  return false;
}

std::size_t pairs_by_bytes(const NameFinder& f, const NameLook& look, const unsigned char* data,
                           std::size_t size, std::size_t at) {
  if (size < f.shortest) return size;
  for (const std::size_t last = size - f.shortest; at <= last; ++at) {
    for (std::size_t k = 0; k < look.pairs.count; ++k) {
      const NamePairs::Pair& p = look.pairs.pairs[k];
      if (size - at < f.names[k].size()) continue;
      if ((data[at + p.first] | p.first_fold) == p.first_byte &&
          (data[at + p.second] | p.second_fold) == p.second_byte &&
          name_at(data, size, at, f.names[k])) {
        return at;
      }
    }
  }
  return size;
}

#if defined(__SSE2__)
template <std::size_t kNames>
std::size_t pairs_sse2(const NameFinder& f, const NameLook& look, const unsigned char* data,
                       std::size_t size, std::size_t at) {
  const NamePairs& np = look.pairs;
  __m128i first_byte[kNames], first_fold[kNames], second_byte[kNames], second_fold[kNames];
  for (std::size_t k = 0; k < kNames; ++k) {
    first_byte[k] = _mm_set1_epi8(static_cast<char>(np.pairs[k].first_byte));
    first_fold[k] = _mm_set1_epi8(static_cast<char>(np.pairs[k].first_fold));
    second_byte[k] = _mm_set1_epi8(static_cast<char>(np.pairs[k].second_byte));
    second_fold[k] = _mm_set1_epi8(static_cast<char>(np.pairs[k].second_fold));
  }
  const std::size_t reach = np.reach - 1 + 16;
  for (; size >= reach && at <= size - reach; at += 16) {
    __m128i hit = _mm_setzero_si128();
    for (std::size_t k = 0; k < kNames; ++k) {
      const auto* p = data + at;
      const __m128i a = _mm_or_si128(
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + np.pairs[k].first)), first_fold[k]);
      const __m128i b =
          _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + np.pairs[k].second)),
                       second_fold[k]);
      hit = _mm_or_si128(
          hit, _mm_and_si128(_mm_cmpeq_epi8(a, first_byte[k]), _mm_cmpeq_epi8(b, second_byte[k])));
    }
    for (auto places = static_cast<unsigned>(_mm_movemask_epi8(hit)); places != 0;
         places &= places - 1) {
      const std::size_t p = at + static_cast<std::size_t>(std::countr_zero(places));
      if (size - p < f.shortest) return size;
      if (paired_name_begins(f, data, size, p)) return p;
    }
  }
  return pairs_by_bytes(f, look, data, size, at);
}
#endif

#if defined(TARNWICK_AVX2)
template <std::size_t kNames>
__attribute__((target("avx2"))) std::size_t pairs_avx2(const NameFinder& f, const NameLook& look,
                                                       const unsigned char* data, std::size_t size,
                                                       std::size_t at) {
  const NamePairs& np = look.pairs;
  __m256i first_byte[kNames], first_fold[kNames], second_byte[kNames], second_fold[kNames];
  for (std::size_t k = 0; k < kNames; ++k) {
    first_byte[k] = _mm256_set1_epi8(static_cast<char>(np.pairs[k].first_byte));
    first_fold[k] = _mm256_set1_epi8(static_cast<char>(np.pairs[k].first_fold));
    second_byte[k] = _mm256_set1_epi8(static_cast<char>(np.pairs[k].second_byte));
    second_fold[k] = _mm256_set1_epi8(static_cast<char>(np.pairs[k].second_fold));
  }
  const std::size_t reach = np.reach - 1 + 32;
  for (; size >= reach && at <= size - reach; at += 32) {
    __m256i hit = _mm256_setzero_si256();
    for (std::size_t k = 0; k < kNames; ++k) {
      const auto* p = data + at;
      const __m256i a = _mm256_or_si256(
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + np.pairs[k].first)),
          first_fold[k]);
      const __m256i b = _mm256_or_si256(
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + np.pairs[k].second)),
          second_fold[k]);
      hit = _mm256_or_si256(hit, _mm256_and_si256(_mm256_cmpeq_epi8(a, first_byte[k]),
                                                  _mm256_cmpeq_epi8(b, second_byte[k])));
    }
    for (auto places = static_cast<std::uint32_t>(_mm256_movemask_epi8(hit)); places != 0;
         places &= places - 1) {
      const std::size_t p = at + static_cast<std::size_t>(std::countr_zero(places));
      if (size - p < f.shortest) return size;
      if (paired_name_begins(f, data, size, p)) return p;
    }
  }
  return pairs_by_bytes(f, look, data, size, at);
}
#endif

// The windows where they pay: the names' windows let through few places of the text, and
// there are not so many names that their groups let through most windows of any text.
constexpr double kMostPassed = 0.02;
constexpr std::size_t kMostWindowed = 1000;

// The windows at the place that lets through the fewest places of the text; none where
// even those would let through too many, unless `always`.
void choose_windows(const NameFinder& f, NameLook& look, const ByteShares& shares, bool always) {
  if (f.names.empty() || (!always && f.names.size() > kMostWindowed)) return;
  const std::size_t length = std::min<std::size_t>(3, f.shortest);
  double best = always ? 1e30 : kMostPassed;
  std::size_t best_offset = kNameHead;
  NameWindows w;
  for (std::size_t offset = 0; offset + length <= std::min(f.shortest, kNameHead); ++offset) {
    const double passed = fill_windows(w, f.names, offset, length, shares);
    if (passed < best) {
      best = passed;
      best_offset = offset;
    }
  }
  if (best_offset != kNameHead) fill_windows(look.windows, f.names, best_offset, length, shares);
}

// The first place at or after `from` where a name begins, by the automaton. A name is met
// where its head ends, so once one is, the bytes up to a head's length past its start may
// still end the head of a name that began before it.
std::size_t first_by_automaton(const NameFinder& f, const unsigned char* bytes, std::size_t size,
                               std::size_t from) {
  const std::uint32_t* next = f.next.data();
  std::uint32_t s = 0;
  std::size_t first = size, end = size;
  for (std::size_t i = from; i < end; ++i) {
    if (s == 0) {
      i = next_start(f, bytes, i, size);
      if (i >= end) break;
    }
    const std::uint32_t step = next[s + f.byte_class[bytes[i]]];
    s = step & ~kHasNames;
    if (!(step & kHasNames)) [[likely]] {
      continue;
    }
    const std::uint32_t state = s / f.classes;
    for (std::uint32_t e = f.ends_here[state] != kNone ? state : f.shorter_end[state]; e != kNone;
         e = f.shorter_end[e]) {
      for (std::uint32_t k = f.ends_here[e]; k != kNone; k = f.same_end[k]) {
        const std::string_view name = f.names[k];
        const std::size_t head = std::min(name.size(), f.head);
        const std::size_t start = i + 1 - head;
        // The head was matched by the automaton; the rest of the name is compared here.
        if (start < first && name_at(bytes, size, start + head, name.substr(head))) {
          first = start;
          end = std::min(size, first + f.head);
        }
      }
    }
  }
  return first;
}

}  // namespace

std::size_t name_table_bytes(const std::vector<std::string_view>& names, std::size_t head) {
  return costs_by_head(names)[std::clamp<std::size_t>(head, 1, kNameHead)].bytes();
}

NameFinder make_name_finder(std::vector<std::string_view> names, std::size_t budget) {
  NameFinder f;
  f.names = std::move(names);
  const std::vector<HeadCost> costs = costs_by_head(f.names);
  f.head = kNameHead;
  while (f.head > 1 && costs[f.head].bytes() > budget)
    --f.head;
  const std::size_t head = f.head;
  for (const std::string_view name : f.names) {
    for (const char ch : head_of(name, head)) {
      std::uint16_t& c = f.byte_class[static_cast<unsigned char>(upper_char(ch))];
      if (c == 0) c = static_cast<std::uint16_t>(f.classes++);
    }
  }
  for (int letter = 'a'; letter <= 'z'; ++letter)
    f.byte_class[letter] = f.byte_class[letter - 'a' + 'A'];
  const std::uint32_t classes = f.classes;

  // The trie of the heads; state 0 is the empty text.
  std::vector<std::uint32_t> go;
  go.reserve(costs[head].states * classes);
  go.assign(classes, kNone);
  f.ends_here.assign(1, kNone);
  f.same_end.assign(f.names.size(), kNone);
  std::vector<std::uint32_t> last_end(1, kNone);
  for (std::uint32_t k = 0; k < f.names.size(); ++k) {
    std::uint32_t s = 0;
    for (const char ch : head_of(f.names[k], head)) {
      const std::uint32_t c = f.byte_class[static_cast<unsigned char>(ch)];
      if (go[s * classes + c] == kNone) {
        go[s * classes + c] = static_cast<std::uint32_t>(f.ends_here.size());
        go.resize(go.size() + classes, kNone);
        f.ends_here.push_back(kNone);
        last_end.push_back(kNone);
      }
      s = go[s * classes + c];
    }
    // Names are chained in their own order, so hits come out in it too.
    if (f.ends_here[s] == kNone) {
      f.ends_here[s] = k;
    } else {
      f.same_end[last_end[s]] = k;
    }
    last_end[s] = k;
  }

  // Breadth first, each state's missing transitions are those of its failure state, which
  // is shallower and so already complete.
  const std::size_t states = f.ends_here.size();
  std::vector<std::uint32_t> fail(states, 0);
  f.shorter_end.assign(states, kNone);
  std::queue<std::uint32_t> todo;
  todo.push(0);
  while (!todo.empty()) {
    const std::uint32_t u = todo.front();
    todo.pop();
    for (std::uint32_t c = 0; c < classes; ++c) {
      std::uint32_t& v = go[u * classes + c];
      if (v == kNone) {
        v = u == 0 ? 0 : go[fail[u] * classes + c];
        continue;
      }
      const std::uint32_t back = u == 0 ? 0 : go[fail[u] * classes + c];
      fail[v] = back;
      f.shorter_end[v] = f.ends_here[back] != kNone ? back : f.shorter_end[back];
      todo.push(v);
    }
  }

  int lowest = 256, highest = -1;
  for (int b = 0; b < 256; ++b) {
    f.starts_head[b] = go[f.byte_class[static_cast<std::size_t>(b)]] != 0;
    if (f.starts_head[b]) {
      lowest = std::min(lowest, b | 0x20);
      highest = std::max(highest, b | 0x20);
    }
  }
  if (highest >= 0) {
    f.lowest_start = static_cast<std::uint8_t>(lowest);
    f.start_span = static_cast<std::uint8_t>(highest - lowest);
  }
  // The probe: the byte, within the shortest head, whose values in the heads span the
  // narrowest range. Mixed-case text is full of letters that begin some name; a name's
  // digits, say, are not.
  if (!f.names.empty()) {
    f.shortest = f.names[0].size();
    for (const std::string_view name : f.names)
      f.shortest = std::min(f.shortest, name.size());
  }
  for (std::size_t k = 1; k < std::min(f.shortest, head); ++k) {
    int low = 256, high = -1;
    for (const std::string_view name : f.names) {
      const int b = static_cast<unsigned char>(name[k]) | 0x20;
      low = std::min(low, b);
      high = std::max(high, b);
    }
    if (high - low < f.probe_span) {
      f.probe = static_cast<std::uint8_t>(k);
      f.probe_lowest = static_cast<std::uint8_t>(low);
      f.probe_span = static_cast<std::uint8_t>(high - low);
    }
  }
  // The table is turned into its final form where it stands, so it is never held twice.
  for (std::uint32_t& t : go) {
    const bool names_end = f.ends_here[t] != kNone || f.shorter_end[t] != kNone;
    t = t * classes | (names_end ? kHasNames : 0);
  }
  f.next = std::move(go);
  f.found_in.assign(f.names.size(), 0);
  return f;
}

NameLook choose_look(const NameFinder& f, std::string_view sample, Simd level, LookKind kind) {
  NameLook look;
  look.level = level;
  const ByteShares shares = shares_in(sample);
  if (kind == LookKind::best || kind == LookKind::pairs) choose_pairs(f, look, shares);
  if (kind == LookKind::windows ||
      (kind == LookKind::best && look.pairs.count == 0 && level >= Simd::ssse3)) {
    choose_windows(f, look, shares, kind == LookKind::windows);
  }
  return look;
}

std::size_t find_candidate(const NameFinder& f, const NameLook& look, const char* data,
                           std::size_t size, std::size_t from) {
  if (f.names.empty()) return size;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  if (look.pairs.count != 0) {
#if defined(TARNWICK_AVX2)
    if (look.level == Simd::avx2) {
      switch (look.pairs.count) {
        case 1:
          return pairs_avx2<1>(f, look, bytes, size, from);
        case 2:
          return pairs_avx2<2>(f, look, bytes, size, from);
        default:
          return pairs_avx2<3>(f, look, bytes, size, from);
      }
    }
#endif
#if defined(__SSE2__)
    if (look.level != Simd::bytes) {
      switch (look.pairs.count) {
        case 1:
          return pairs_sse2<1>(f, look, bytes, size, from);
        case 2:
          return pairs_sse2<2>(f, look, bytes, size, from);
        default:
          return pairs_sse2<3>(f, look, bytes, size, from);
      }
    }
#endif
    return pairs_by_bytes(f, look, bytes, size, from);
  }
  if (look.windows.length != 0) {
#if defined(TARNWICK_AVX2)
    if (look.level == Simd::avx2) {
      switch (look.windows.length) {
        case 1:
          return windows_avx2<1>(f, look, bytes, size, from);
        case 2:
          return windows_avx2<2>(f, look, bytes, size, from);
        default:
          return windows_avx2<3>(f, look, bytes, size, from);
      }
    }
#endif
#if defined(TARNWICK_X86_TARGETS)
    if (look.level >= Simd::ssse3) {
      switch (look.windows.length) {
        case 1:
          return windows_ssse3<1>(f, look, bytes, size, from);
        case 2:
          return windows_ssse3<2>(f, look, bytes, size, from);
        default:
          return windows_ssse3<3>(f, look, bytes, size, from);
      }
    }
#endif
    return windows_by_bytes(f, look, bytes, size, from);
  }
  return first_by_automaton(f, bytes, size, from);
}

void find_names(NameFinder& f, std::string_view line, std::vector<NameHit>& hits) {
  hits.clear();
  ++f.line_number;
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(line.data());
  const std::size_t size = line.size();
  const std::uint32_t* next = f.next.data();
  std::uint32_t s = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (s == 0) {
      i = next_start(f, bytes, i, size);
      if (i == size) break;
    }
    const std::uint32_t step = next[s + f.byte_class[bytes[i]]];
    s = step & ~kHasNames;
    if (!(step & kHasNames)) [[likely]] {
      continue;
    }
    const std::uint32_t state = s / f.classes;
    for (std::uint32_t e = f.ends_here[state] != kNone ? state : f.shorter_end[state]; e != kNone;
         e = f.shorter_end[e]) {
      for (std::uint32_t k = f.ends_here[e]; k != kNone; k = f.same_end[k]) {
        if (f.found_in[k] == f.line_number) continue;
        const std::string_view name = f.names[k];
        const std::size_t head = std::min(name.size(), f.head);
        const std::size_t start = i + 1 - head;
        if (!name_at(bytes, size, start + head, name.substr(head))) continue;
        f.found_in[k] = f.line_number;
        hits.push_back({k, start});
      }
    }
  }
  if (hits.size() > 1) {
    std::sort(hits.begin(), hits.end(),
              [](const NameHit& a, const NameHit& b) { return a.name < b.name; });
  }
}

}  // namespace tarnwick
