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

#include <algorithm>
#include <bit>
#include <queue>
#include <string>

#include "dupe/listing.h"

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
  for (const std::string_view name : names) {
    std::string& h = heads.emplace_back(head_of(name, kNameHead));
    for (char& ch : h)
      ch = fold_case(ch);
  }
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

// True when the n bytes at `a` and at `b` are the same but for the case of a to z.
bool same_folded(const unsigned char* a, const char* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (fold_case(static_cast<char>(a[i])) != fold_case(b[i])) return false;
  }
  return true;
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
      std::uint16_t& c = f.byte_class[static_cast<unsigned char>(fold_case(ch))];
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
        if (name.size() > head &&
            (size - start < name.size() ||
             !same_folded(bytes + start + head, name.data() + head, name.size() - head))) {
          continue;
        }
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

std::size_t find_name(std::string_view line, std::string_view name) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(line.data());
  for (std::size_t at = 0; line.size() - at >= name.size(); ++at) {
    if (same_folded(bytes + at, name.data(), name.size())) return at;
  }
  return std::string_view::npos;
}

}  // namespace tarnwick
