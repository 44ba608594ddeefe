// The multi-name search, against the plain one-name-at-a-time search it replaces.
#include "dupe/name_finder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "io/text.h"

namespace tarnwick {
namespace {

using Names = std::vector<std::string>;

// Every name's first occurrence in any case of a to z, found one name at a time: in the
// line and the name both upper-cased by the text rules.
std::vector<std::pair<std::size_t, std::size_t>> one_at_a_time(const Names& names,
                                                               const std::string& line) {
  std::vector<std::pair<std::size_t, std::size_t>> hits;
  const std::string upper_line = upper_case(line);
  for (std::size_t k = 0; k < names.size(); ++k) {
    const std::size_t at = upper_line.find(upper_case(names[k]));
    if (at != std::string::npos) hits.emplace_back(k, at);
  }
  return hits;
}

std::vector<std::pair<std::size_t, std::size_t>> all_at_once(NameFinder& finder,
                                                             const std::string& line) {
  std::vector<NameHit> hits;
  find_names(finder, line, hits);
  std::vector<std::pair<std::size_t, std::size_t>> result;
  for (const NameHit& h : hits)
    result.emplace_back(h.name, h.at);
  return result;
}

std::vector<std::string_view> views(const Names& names) {
  return std::vector<std::string_view>(names.begin(), names.end());
}

NameFinder finder_for(const Names& names, std::size_t budget = kNameTableBudget) {
  return make_name_finder(views(names), budget);
}

// The budgets a finder for `names` is tried with: the usual one, none at all (heads of one
// byte) and one that just holds heads of `head` bytes.
std::vector<std::size_t> budgets_for(const Names& names, std::size_t head) {
  return {kNameTableBudget, 0, name_table_bytes(views(names), head)};
}

TEST(NameFinderTest, AgreesWithOneNameAtATime) {
  const std::string long_name(kNameHead + 4, 'Q');
  const std::string long_twin = std::string(kNameHead, 'Q') + "RRRR";
  // Names in text of letters that begin them, at every offset from a 16-byte block's start
  // and into the last bytes of the line.
  std::vector<std::string> in_prose;
  for (std::size_t at = 0; at < 40; ++at) {
    in_prose.push_back(std::string(at, 'd') + "Dom00012 doc tEt00034" + std::string(at % 7, 't'));
    in_prose.push_back("downloaded by " + std::string(at, 'a') + "ab");
  }
  struct Case {
    const char* what;
    Names names;
    std::vector<std::string> lines;
  } cases[] = {
      {"overlapping names", {"ABAB", "BABA", "ABA"}, {"xABABABx", "BABAB", "ABA", "AB", ""}},
      {"names that are prefixes of each other",
       {"FOO", "FOOBAR", "FO", "FOOBARBAZ"},
       {"FOOBARBAZ.ZIP", "FOOBA", "xFOxFOOxFOOBARx", "F"}},
      {"names that are suffixes of each other",
       {"BAR", "OOBAR", "R"},
       {"FOOBAR", "OBAR BAR", "RRR"}},
      {"one-character names", {"A", "B", "Z"}, {"A", "BA", "xxxxZ", "abz", " "}},
      {"at the start and the end of the line", {"DOOM", "ZIP"}, {"DOOM19S.ZIP", "ZIPDOOM", "DOOM"}},
      {"first occurrence when a name comes twice", {"TET"}, {"TETRIX TET", "xTETxTETx"}},
      {"case of a to z", {"foo", "FOO", "Zf11"}, {"Foo fOO foo", "FOO", "got zF11.lbr", "ZF1"}},
      {"bytes 0x20 apart that are not one letter",
       {"X[1", "caf\xe9", "A@", "caf\xc3\xa9"},
       {"X{1 CAF\xc9 A` CAF\xc3\x89", "x[1", "CAF\xe9", "a@", "Caf\xc3\xa9"}},
      {"bytes of 128 and above",
       {"\x80\xff", "\xe9t\xe9", "\xff"},
       {"caf\xe9t\xe9 \x80\xff\xff", "\xff\x80", "\x80"}},
      {"the same name twice in the list", {"DUP", "DUP"}, {"a DUP here"}},
      {"names longer than the head",
       {long_name, long_twin, "QQQ"},
       {"x" + long_name + "x", std::string(kNameHead + 3, 'Q'), long_twin + long_name,
        std::string(kNameHead, 'Q') + "RRR", "Q" + long_twin}},
      {"names that differ from mixed-case text only a few bytes in",
       {"DOM00012", "TET00034"},
       in_prose},
      {"a short name beside names that differ from the text later on",
       {"DOM00012", "AB", "TET00034"},
       in_prose},
      {"a control byte, a tab and a NUL in the line",
       {"A\tB", std::string("\0X", 2)},
       {"xA\tBx", std::string("y\0X", 3), "A B"}},
  };
  for (const Case& c : cases) {
    for (const std::size_t budget : budgets_for(c.names, 2)) {
      NameFinder finder = finder_for(c.names, budget);
      for (const std::string& line : c.lines) {
        EXPECT_EQ(all_at_once(finder, line), one_at_a_time(c.names, line))
            << c.what << ", head " << finder.head << ", line \"" << line << "\"";
      }
    }
  }
}

// Small alphabets make names overlap and repeat in every possible way; a wider one, with
// names that begin with only some of its bytes, puts long stretches between the places
// where a name could begin; letters in both cases beside bytes 0x20 away from them that
// are no letters try the folding.
TEST(NameFinderTest, AgreesOnRandomNamesAndLines) {
  std::mt19937 random(20261222);
  struct Round {
    std::string name_bytes, line_bytes;
    std::size_t longest_name, longest_line;
  } kinds[] = {
      {"ab", "ab", kNameHead + 6, 80},  // names longer than the head, so they do occur
      {"ab \x80\xff", "ab \x80\xff", 5, 80},
      {"KMP\x80", "abcdefghKLMNOP 0123\x7f\x80\xff", 3, 300},
      {"aBz[\xc9", "AbZz[{\xc9\xe9 ", 4, 80},  // both cases, and their look-alikes
  };
  auto text = [&](const std::string& bytes, std::size_t longest) {
    std::string t(1 + random() % longest, ' ');
    for (char& ch : t)
      ch = bytes[random() % bytes.size()];
    return t;
  };
  for (int round = 0; round < 400; ++round) {
    const Round& kind = kinds[static_cast<std::size_t>(round) % std::size(kinds)];
    Names names(1 + random() % 12);
    for (std::string& name : names)
      name = text(kind.name_bytes, kind.longest_name);
    for (const std::size_t budget : budgets_for(names, 1 + random() % kNameHead)) {
      NameFinder finder = finder_for(names, budget);
      for (int i = 0; i < 20; ++i) {
        const std::string line = text(kind.line_bytes, kind.longest_line);
        ASSERT_EQ(all_at_once(finder, line), one_at_a_time(names, line))
            << "round " << round << ", head " << finder.head << ", line \"" << line << "\"";
      }
    }
  }
}

// The states' memory: what the finder holds is what name_table_bytes says, within the
// budget, with the longest head that fits; a few hundred names of any bytes keep the
// longest head, and with 10,000 names of many byte values the heads shorten but the
// results stay those of the plain search. Bytes that occur only past the heads take no
// room in the table, and two cases of a letter take the room of one.
TEST(NameFinderTest, HeadsShortenToFitTheBudget) {
  std::mt19937 random(20261223);
  auto names_of = [&](std::size_t count, unsigned lowest_byte) {
    Names names(count);
    for (std::string& name : names) {
      name.resize(4 + random() % 17);
      for (char& ch : name)
        ch = static_cast<char>(lowest_byte + random() % (256 - lowest_byte));
    }
    return names;
  };
  const Names short_heads = {"AB0123456789", "ac!#$%&()*+,", "BA:;<=>?@[]^", "Ab~|}{_-"};
  struct Case {
    const char* what;
    Names names;
    std::size_t budget;
    std::size_t head;  // 0: shorter than kNameHead
  } cases[] = {
      {"200 names of every byte value", names_of(200, 1u), kNameTableBudget, kNameHead},
      {"500 names of every byte value", names_of(500, 1u), kNameTableBudget, kNameHead},
      {"10,000 names of every byte value", names_of(10000, 1u), kNameTableBudget, 0},
      {"10,000 names of the printable bytes", names_of(10000, 33u), kNameTableBudget, 0},
      {"heads of two bytes, tails of bytes in no head", short_heads,
       name_table_bytes(views(short_heads), 2), 0},
  };
  for (const Case& c : cases) {
    NameFinder finder = finder_for(c.names, c.budget);
    const std::vector<std::string_view> names = views(c.names);
    const std::size_t held =
        finder.next.size() * sizeof(std::uint32_t) + finder.ends_here.size() * 16;
    EXPECT_EQ(held, name_table_bytes(names, finder.head)) << c.what;
    EXPECT_LE(held, c.budget) << c.what;
    if (c.head == kNameHead) {
      EXPECT_EQ(finder.head, kNameHead) << c.what;
    } else {
      EXPECT_LT(finder.head, kNameHead) << c.what;
      EXPECT_GT(name_table_bytes(names, finder.head + 1), c.budget) << c.what;
    }
    for (int i = 0; i < 30; ++i) {
      // Lines made of pieces of the names, so that many heads occur and most names do not.
      std::string line;
      while (line.size() < 200) {
        const std::string& name = c.names[random() % c.names.size()];
        line += name.substr(random() % name.size()) + name.substr(0, random() % name.size());
      }
      ASSERT_EQ(all_at_once(finder, line), one_at_a_time(c.names, line)) << c.what;
    }
  }
}

// The first place at or after `from` where some name begins, in any case of a to z, found
// one name at a time.
std::size_t first_begin(const Names& names, const std::string& text, std::size_t from) {
  const std::string upper_text = upper_case(text);
  std::size_t first = text.size();
  for (const std::string& name : names) {
    const std::size_t at = upper_text.find(upper_case(name), from);
    if (at != std::string::npos) first = std::min(first, at);
  }
  return first;
}

std::vector<Simd> levels() {
  std::vector<Simd> all;
  for (const Simd level : {Simd::bytes, Simd::sse2, Simd::ssse3, Simd::avx2}) {
    if (level <= best_simd()) all.push_back(level);
  }
  return all;
}

// Every quick look, at every level of instructions, gives the place the plain search gives,
// from any place on: names of one byte and of many, names that are all alike but a byte
// (the windows then let most places through), text of letters in both cases and the bytes
// 0x20 away from them, and names at the ends of the text and across 16- and 32-byte steps.
TEST(NameFinderTest, CandidatesAreWhereNamesBegin) {
  std::mt19937 random(20261225);
  struct Round {
    std::string name_bytes, text_bytes;
    std::size_t longest_name;
  } kinds[] = {
      {"ab", "ab \r\n", 6},
      {"aBz[\xc9", "AbZz[{\xc9\xe9 \n", 4},
      {"0123456789DOM", "0123456789 domDOM:+\r\n", 9},
      {"KMP\x80", "abcdefghKLMNOP 0123\x7f\x80\xff", 3},
      {"ab", "ab\n", kNameHead + 6},  // names longer than the automaton's heads
  };
  const LookKind looks[] = {LookKind::best, LookKind::pairs, LookKind::windows,
                            LookKind::automaton};
  for (int round = 0; round < 300; ++round) {
    const Round& kind = kinds[static_cast<std::size_t>(round) % std::size(kinds)];
    Names names(1 + random() % (round % 3 == 0 ? 3 : 40));
    for (std::string& name : names) {
      name.resize(1 + random() % kind.longest_name);
      for (char& ch : name)
        ch = kind.name_bytes[random() % kind.name_bytes.size()];
    }
    std::string text(random() % 400, ' ');
    for (char& ch : text)
      ch = kind.text_bytes[random() % kind.text_bytes.size()];
    const std::string& planted = names[random() % names.size()];
    text.insert(random() % (text.size() + 1), planted);
    // The usual heads, and heads of one byte.
    const NameFinder finder = finder_for(names, round % 2 == 0 ? kNameTableBudget : 0);
    for (const LookKind look_kind : looks) {
      for (const Simd level : levels()) {
        const NameLook look = choose_look(finder, text, level, look_kind);
        for (std::size_t from = 0; from <= text.size(); from += 1 + random() % 9) {
          ASSERT_EQ(find_candidate(finder, look, text.data(), text.size(), from),
                    first_begin(names, text, from))
              << "round " << round << ", look " << static_cast<int>(look_kind) << ", level "
              << static_cast<int>(level) << ", from " << from;
        }
      }
    }
  }
}

}  // namespace
}  // namespace tarnwick
