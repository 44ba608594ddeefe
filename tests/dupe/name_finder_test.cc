// The multi-name search, against the plain one-name-at-a-time search it replaces.
#include "dupe/name_finder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tarnwick {
namespace {

using Names = std::vector<std::string>;

// Every name's first occurrence, found one name at a time.
std::vector<std::pair<std::size_t, std::size_t>> one_at_a_time(const Names& names,
                                                               const std::string& line) {
  std::vector<std::pair<std::size_t, std::size_t>> hits;
  for (std::size_t k = 0; k < names.size(); ++k) {
    const std::size_t at = line.find(names[k]);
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

NameFinder finder_for(const Names& names) {
  return make_name_finder(std::vector<std::string_view>(names.begin(), names.end()));
}

TEST(NameFinderTest, AgreesWithOneNameAtATime) {
  const std::string long_name(kNameHead + 4, 'Q');
  const std::string long_twin = std::string(kNameHead, 'Q') + "RRRR";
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
      {"case differs", {"foo", "FOO"}, {"Foo fOO foo", "FOO"}},
      {"bytes of 128 and above",
       {"\x80\xff", "\xe9t\xe9", "\xff"},
       {"caf\xe9t\xe9 \x80\xff\xff", "\xff\x80", "\x80"}},
      {"the same name twice in the list", {"DUP", "DUP"}, {"a DUP here"}},
      {"names longer than the head",
       {long_name, long_twin, "QQQ"},
       {"x" + long_name + "x", std::string(kNameHead + 3, 'Q'), long_twin + long_name,
        std::string(kNameHead, 'Q') + "RRR", "Q" + long_twin}},
      {"a control byte, a tab and a NUL in the line",
       {"A\tB", std::string("\0X", 2)},
       {"xA\tBx", std::string("y\0X", 3), "A B"}},
  };
  for (const Case& c : cases) {
    NameFinder finder = finder_for(c.names);
    for (const std::string& line : c.lines) {
      EXPECT_EQ(all_at_once(finder, line), one_at_a_time(c.names, line))
          << c.what << ", line \"" << line << "\"";
    }
  }
}

// Small alphabets make names overlap and repeat in every possible way; a wider one, with
// names that begin with only some of its bytes, puts long stretches between the places
// where a name could begin.
TEST(NameFinderTest, AgreesOnRandomNamesAndLines) {
  std::mt19937 random(20261222);
  struct Round {
    std::string name_bytes, line_bytes;
    std::size_t longest_name, longest_line;
  } kinds[] = {
      {"ab", "ab", kNameHead + 6, 80},  // names longer than the head, so they do occur
      {"ab \x80\xff", "ab \x80\xff", 5, 80},
      {"KMP\x80", "abcdefghKLMNOP 0123\x7f\x80\xff", 3, 300},
  };
  auto text = [&](const std::string& bytes, std::size_t longest) {
    std::string t(1 + random() % longest, ' ');
    for (char& ch : t)
      ch = bytes[random() % bytes.size()];
    return t;
  };
  for (int round = 0; round < 300; ++round) {
    const Round& kind = kinds[round % 3];
    Names names(1 + random() % 12);
    for (std::string& name : names)
      name = text(kind.name_bytes, kind.longest_name);
    NameFinder finder = finder_for(names);
    for (int i = 0; i < 20; ++i) {
      const std::string line = text(kind.line_bytes, kind.longest_line);
      ASSERT_EQ(all_at_once(finder, line), one_at_a_time(names, line))
          << "round " << round << ", line \"" << line << "\"";
    }
  }
}

}  // namespace
}  // namespace tarnwick
