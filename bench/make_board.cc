// Writes a synthetic board for the benchmark: the same bytes for the same arguments, on
// any machine (the random numbers come from a fixed generator seeded by --seed).
//
// The board folder gets TARNWICK.CFG, the area listings A001/Files.bbs and on (unless
// --no-areas), the upload listing UPLOAD/Files.bbs and the board log BOARD.LOG, all with
// CR LF line ends.
//
// Every file on the board has an eight-character base name (three letters, five digits),
// unique across the board, so no name occurs inside another and every mention in the
// board log is a planted one: each duplicate upload is mentioned exactly --mentions
// times, each new upload once, and the everyday lines name only area files that nobody
// uploaded again.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Random {
  std::uint64_t state;
  std::uint64_t next() {  // splitmix64
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // 0 to n - 1.
  std::uint64_t below(std::uint64_t n) { return next() % n; }
  template <typename T, std::size_t N>
  const T& pick(const T (&items)[N]) {
    return items[below(N)];
  }
};

constexpr const char* kWords[] = {
    "DOM", "TET", "ZRK", "ARJ", "PKZ", "QMD", "TLX", "BBS", "NET", "GAM", "UTL", "DOC", "SND",
    "GFX", "VGA", "EGA", "MOD", "XMS", "EMS", "DSK", "CHS", "SOL", "ADV", "WAR", "SPC", "FLT",
    "SIM", "KBD", "MSE", "PRN", "FAX", "MDM", "TRM", "ZAP", "HEX", "ASM", "CPP", "PAS", "BAS",
    "LIB", "FNT", "ICO", "BMP", "GIF", "PCX", "TIF", "WAV", "VOC", "MID", "ANS", "ASC", "TXT",
    "CFG", "INI", "BAT", "COM", "EXE", "SYS", "DRV", "OVL", "RPG", "MUD", "TRK", "SHR", "FRE",
    "DMO", "PAT", "UPD", "FIX", "NEW", "OLD", "BIG", "MIN", "MAX", "TOP", "RUN", "JOY", "PAD",
    "CAD", "ART", "DBF", "WKS", "XLS", "CAL", "CLK", "ALM", "DIR", "FND", "CRC", "ZOO", "LZH",
    "LHA", "ARC", "PAK", "SQZ", "HYP", "UCT", "RAR", "TAR", "IMG"};
constexpr std::uint64_t kWordCount = sizeof kWords / sizeof kWords[0];
constexpr const char* kExtensions[] = {"ZIP", "ZIP", "ZIP", "ARJ", "LZH",
                                       "ARC", "ZOO", "EXE", "TXT", "GIF"};
constexpr const char* kDescriptionWords[] = {
    "shareware", "freeware", "version", "update",   "utility", "game",     "adventure", "arcade",
    "classic",   "archive",  "modem",   "terminal", "program", "for",      "DOS",       "with",
    "sound",     "mouse",    "support", "levels",   "and",     "the",      "a",         "of",
    "to",        "in",       "new",     "fast",     "small",   "complete", "source",    "code",
    "included",  "demo",     "episode", "editor",   "viewer",  "player",   "tools",     "fonts",
    "VGA",       "EGA",      "CGA",     "network",  "door",    "BBS",      "sysop",     "menu",
    "virus",     "scanner",  "disk",    "cache",    "memory",  "manager",  "Hercules"};
constexpr const char* kUsers[] = {"Jane Miller", "Bob Kessler", "Ann Lee",     "Carl Duarte",
                                  "Mia Ortega",  "Tom Baxter",  "Ruth Okafor", "Ivan Petrov",
                                  "Sue Chang",   "Paul Weber",  "Lena Vogt",   "Omar Haddad"};
constexpr const char* kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr int kBauds[] = {2400, 9600, 14400, 28800};

// A file of CR LF lines, written in large blocks.
struct Output {
  std::FILE* file;
  std::string block;
  explicit Output(const std::string& path) : file(std::fopen(path.c_str(), "wb")) {
    if (!file) {
      std::perror(path.c_str());
      std::exit(1);
    }
  }
  ~Output() {
    std::fwrite(block.data(), 1, block.size(), file);
    if (std::fclose(file) != 0) {
      std::perror("write");
      std::exit(1);
    }
  }
  void add(std::string_view text) { block.append(text); }
  void add(const char* format, auto... values) {
    char text[512];
    const int n = std::snprintf(text, sizeof text, format, values...);
    block.append(text, static_cast<std::size_t>(n));
  }
  void end_line() {
    block.append("\r\n");
    if (block.size() >= (1u << 20)) {
      std::fwrite(block.data(), 1, block.size(), file);
      block.clear();
    }
  }
};

std::string base_name(std::uint64_t serial) {
  char text[32];
  std::snprintf(text, sizeof text, "%s%05llu", kWords[serial % kWordCount],
                static_cast<unsigned long long>(serial / kWordCount));
  return text;
}

void add_description(Output& out, Random& r, std::uint64_t words) {
  for (std::uint64_t i = 0; i < words; ++i) {
    if (i) out.add(" ");
    out.add(r.pick(kDescriptionWords));
  }
}

std::string with_commas(std::uint64_t n) {
  std::string digits = std::to_string(n), text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

void add_entry(Output& out, Random& r, const std::string& base) {
  const std::string name = base + "." + r.pick(kExtensions);
  out.add("%-12s %11s %02d-%02d-9%d  ", name.c_str(),
          with_commas(1000 + r.below(3'000'000)).c_str(), static_cast<int>(1 + r.below(12)),
          static_cast<int>(1 + r.below(28)), static_cast<int>(r.below(6)));
  add_description(out, r, 4 + r.below(5));
  out.end_line();
}

void write_area(const std::string& path, Random r, int number, std::uint64_t first,
                std::uint64_t entries) {
  Output out(path);
  const std::string rule = " " + std::string(60, '=');
  out.add(rule);
  out.end_line();
  out.add("  Area %d - files %llu to %llu", number, static_cast<unsigned long long>(first),
          static_cast<unsigned long long>(first + entries - 1));
  out.end_line();
  out.add(rule);
  out.end_line();
  out.end_line();
  for (std::uint64_t i = 0; i < entries; ++i) {
    if (i && i % 500 == 0) {
      out.add("-- Part %llu ----------------------------------------",
              static_cast<unsigned long long>(i / 500));
      out.end_line();
    }
    add_entry(out, r, base_name(first + i));
    const std::uint64_t extra = r.below(10);
    if (extra < 3) {
      out.add("                                  ");
      add_description(out, r, 6);
      out.end_line();
    }
    if (extra < 1) {
      out.add("                                  | ");
      add_description(out, r, 5);
      out.end_line();
    }
  }
}

void add_stamp(Output& out, Random& r) {
  out.add("+ %02d %s %02d:%02d:%02d %s", static_cast<int>(1 + r.below(28)), r.pick(kMonths),
          static_cast<int>(r.below(24)), static_cast<int>(r.below(60)),
          static_cast<int>(r.below(60)), r.pick(kUsers));
}

void add_everyday_line(Output& out, Random& r, const std::vector<std::string>& pool) {
  add_stamp(out, r);
  const std::uint64_t kind = r.below(10);
  if (kind < 4) {
    out.add(" downloaded %s.%s from area %d", pool[r.below(pool.size())].c_str(),
            r.pick(kExtensions), static_cast<int>(1 + r.below(99)));
  } else if (kind < 6) {
    out.add(" on node %d at %d baud", static_cast<int>(1 + r.below(8)), r.pick(kBauds));
  } else if (kind < 8) {
    out.add(" read %d messages in ", static_cast<int>(1 + r.below(199)));
    add_description(out, r, 2);
  } else {
    out.add(" logged off after %d minutes", static_cast<int>(1 + r.below(89)));
  }
}

void add_mention(Output& out, Random& r, const std::string& name) {
  add_stamp(out, r);
  if (r.below(2)) {
    out.add(" uploaded %s.%s (%llu bytes) to area 9", name.c_str(), r.pick(kExtensions),
            static_cast<unsigned long long>(1000 + r.below(3'000'000)));
  } else {
    out.add(" downloaded %s.%s from area %d", name.c_str(), r.pick(kExtensions),
            static_cast<int>(1 + r.below(99)));
  }
}

void make_folder(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
    std::perror(path.c_str());
    std::exit(1);
  }
}

struct Options {
  std::string folder;
  std::uint64_t seed = 1, areas = 100, entries = 10'000, uploads = 200, dups = 20;
  std::uint64_t log_lines = 2'000'000, mentions = 10;
  bool no_areas = false;
};

[[noreturn]] void usage() {
  std::fputs(
      "usage: make_board FOLDER [--seed N] [--areas N] [--entries N] [--uploads N]\n"
      "                  [--dups N] [--log-lines N] [--mentions N] [--no-areas]\n",
      stderr);
  std::exit(2);
}

Options parse(int argc, char** argv) {
  Options o;
  const std::map<std::string_view, std::uint64_t*> numbers = {
      {"--seed", &o.seed},        {"--areas", &o.areas}, {"--entries", &o.entries},
      {"--uploads", &o.uploads},  {"--dups", &o.dups},   {"--log-lines", &o.log_lines},
      {"--mentions", &o.mentions}};
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--no-areas") {
      o.no_areas = true;
    } else if (const auto it = numbers.find(arg); it != numbers.end() && i + 1 < argc) {
      *it->second = std::strtoull(argv[++i], nullptr, 10);
    } else if (!arg.starts_with("-") && o.folder.empty()) {
      o.folder = arg;
    } else {
      usage();
    }
  }
  if (o.folder.empty() || o.dups > o.uploads || o.uploads > 10'000 || o.areas > 999 ||
      o.dups > o.areas * o.entries || o.dups * o.mentions + o.uploads - o.dups > o.log_lines) {
    usage();
  }
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = parse(argc, argv);
  make_folder(o.folder);
  const std::uint64_t listed = o.areas * o.entries;

  // The areas hold serials 0 to listed - 1; new uploads take the serials after them.
  if (!o.no_areas) {
    for (std::uint64_t area = 1; area <= o.areas; ++area) {
      char name[16];
      std::snprintf(name, sizeof name, "/A%03llu", static_cast<unsigned long long>(area));
      make_folder(o.folder + name);
      write_area(o.folder + name + "/Files.bbs", Random{o.seed * 1000 + area},
                 static_cast<int>(area), (area - 1) * o.entries, o.entries);
    }
  }

  Random r{o.seed};
  std::set<std::uint64_t> dup_serials;
  while (dup_serials.size() < o.dups)
    dup_serials.insert(r.below(listed));
  std::vector<std::string> dups, news;
  for (const std::uint64_t s : dup_serials)
    dups.push_back(base_name(s));
  for (std::uint64_t s = listed; s < listed + o.uploads - o.dups; ++s)
    news.push_back(base_name(s));
  std::vector<std::string> uploads = dups;
  uploads.insert(uploads.end(), news.begin(), news.end());
  for (std::size_t i = uploads.size(); i > 1; --i)  // shuffled, so duplicates are spread
    std::swap(uploads[i - 1], uploads[r.below(i)]);
  make_folder(o.folder + "/UPLOAD");
  {
    Output out(o.folder + "/UPLOAD/Files.bbs");
    out.add(" Uploads waiting for the sysop");
    out.end_line();
    out.end_line();
    for (const std::string& name : uploads)
      add_entry(out, r, name);
  }

  // Everyday lines mention a pool of area files that nobody uploaded again.
  std::vector<std::string> pool;
  while (pool.size() < std::min<std::uint64_t>(5000, listed - o.dups)) {
    const std::uint64_t s = r.below(listed);
    if (!dup_serials.count(s)) pool.push_back(base_name(s));
  }
  std::map<std::uint64_t, std::string> planted;
  auto plant = [&](const std::string& name) {
    for (;;) {
      const std::uint64_t at = r.below(o.log_lines);
      if (planted.emplace(at, name).second) return;
    }
  };
  for (const std::string& name : dups)
    for (std::uint64_t k = 0; k < o.mentions; ++k)
      plant(name);
  for (const std::string& name : news)
    plant(name);
  {
    Output out(o.folder + "/BOARD.LOG");
    auto next = planted.begin();
    for (std::uint64_t n = 0; n < o.log_lines; ++n) {
      if (next != planted.end() && next->first == n) {
        add_mention(out, r, next->second);
        ++next;
      } else if (n % 200 == 0) {
        out.add("----------  %s %02llu %s 94, Tarnwick BBS", kDays[(n / 200) % 7],
                static_cast<unsigned long long>((n / 200) % 28 + 1), kMonths[(n / 5600) % 12]);
      } else {
        add_everyday_line(out, r, pool);
      }
      out.end_line();
    }
  }

  Output cfg(o.folder + "/TARNWICK.CFG");
  cfg.add("; synthetic benchmark board, seed %llu", static_cast<unsigned long long>(o.seed));
  cfg.end_line();
  for (std::uint64_t area = 1; area <= o.areas; ++area) {
    cfg.add("FILE_AREA A%03llu/", static_cast<unsigned long long>(area));
    cfg.end_line();
  }
  for (const char* line : {"UPLOAD_AREA UPLOAD/", "FILE_INDEX DUPES.IDX", "DUP_LOG TARNWICK.LOG",
                           "MAX_LOG BOARD.LOG"}) {
    cfg.add(std::string_view(line));
    cfg.end_line();
  }
  // Only a list larger than the usual capacity needs the line, so the boards of up to 200
  // uploads keep the configuration of a board without the setting.
  if (o.uploads > 200) {
    cfg.add("MAX_UPLOADS %llu", static_cast<unsigned long long>(o.uploads));
    cfg.end_line();
  }
  return 0;
}
