// Fuzz target: the line reader against the reference of the line rules. The input gives
// the file's bytes, how far into the file they start (so that they straddle the end of the
// first 64 KiB block), the sizes in which the platform
// hands over the later blocks, and a script of read_line, at_end and rewind calls. Every
// result must be the reference's, and so must the lines the block readers give.
//
// Input: [lead][after][chunk x4][script x8][bytes...]
//   lead   0: the bytes are the whole file; otherwise lines of filler come first, CR LF
//          ended when the byte is even, LF ended when odd, up to 64 KiB less lead.
//   after  0 (with lead 0): short reads from the first byte on; else from the second block.
//   chunk  the read sizes, 1 to 256, used in turn.
//   script two bits a call: read_line, at_end, read a line and test at_end, rewind.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/line_model.h"
#include "fuzz/scratch.h"
#include "io/run_error.h"
#include "io/text_file.h"

namespace tarnwick::fuzz {
namespace {

[[noreturn]] void mismatch(const char* what, int step) {
  std::fprintf(stderr, "line reader differs from the line rules: %s at call %d\n", what, step);
  std::abort();
}

std::string filler(std::size_t size, bool line_feed_only) {
  std::string bytes;
  const std::string line =
      line_feed_only ? std::string(99, 'f') + "\n" : std::string(98, 'f') + "\r\n";
  while (bytes.size() + line.size() <= size)
    bytes += line;
  bytes.append(size - bytes.size(), 'f');  // the last filler line runs into the input
  return bytes;
}

}  // namespace
}  // namespace tarnwick::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarnwick;
  using namespace tarnwick::fuzz;
  constexpr std::size_t kHeader = 14;
  if (size < kHeader) return 0;
  const std::uint8_t lead = data[0];
  std::string bytes;
  if (lead != 0) bytes = filler(kFileBufferSize - lead, (lead & 1) != 0);
  bytes.append(reinterpret_cast<const char*>(data + kHeader), size - kHeader);

  const std::string path = scratch_path("file");
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

  InjectionPlan plan;
  Injection reads;
  reads.kind = InjectionKind::short_reads;
  reads.file = "file";
  // Short reads within the first block only for a short file: 64 KiB a byte at a time
  // would take a fuzzing run's time for nothing.
  reads.after = data[1] == 0 && lead == 0 ? 0 : kFileBufferSize;
  for (int i = 0; i < 4; ++i)
    reads.chunks.push_back(std::size_t{data[2 + i]} + 1);
  plan.injections.push_back(reads);
  OpenFiles files;
  files.injections = &plan;
  open_file(files, path, 1, OpenMode::reading);

  LineModel model(bytes);
  std::string line;
  auto read_both = [&](int step) {
    const LineModel::Result expected = model.read_line();
    int code = 0;
    try {
      read_line(files, 1, line);
    } catch (const RunError& e) {
      code = e.code;
    }
    if (code != expected.code) mismatch("failure code", step);
    if (code == 0 && line != expected.line) mismatch("line", step);
    return code;
  };
  auto at_end_both = [&](int step) {
    const bool expected = model.at_end();
    if (at_end(files, 1) != expected) mismatch("at_end", step);
    return expected;
  };

  // The script, then the usual loop to the end: read a line, handle it, test for the end.
  // After an over-long line the reader's place within it is of no account: stop there.
  bool over_long = false;
  for (int step = 0; step < 32 && !over_long; ++step) {
    const int op = (data[6 + step / 4] >> (2 * (step % 4))) & 3;
    if (op == 0 || op == 2) over_long = read_both(step) == 5;
    if ((op == 1 || op == 2) && !over_long) at_end_both(step);
    if (op == 3) {
      rewind(files, 1);
      model.rewind();
    }
  }
  for (int step = 1000; !over_long && !at_end_both(step); ++step)
    over_long = read_both(step) == 5;
  close_all(files);

  // The block readers over the same file and the same reads: every line as a view, and the
  // lines that hold the script's last byte, found by a search for it, up to the same
  // failure.
  std::vector<std::string> all, holding;
  int end_code = 0;
  LineModel whole(bytes);
  while (!whole.at_end()) {
    LineModel::Result r = whole.read_line();
    if (r.code != 0) {
      end_code = r.code;
      break;
    }
    all.push_back(r.line);
  }
  // A search points at the bytes of lines; one for a line end would point at the line it
  // ends, so the byte is never one.
  const char last = static_cast<char>(data[kHeader - 1]);
  const char sought = last == '\r' || last == '\n' ? 'f' : last;
  for (const std::string& l : all)
    if (l.find(sought) != std::string::npos) holding.push_back(l);
  const LineSearch search = [sought](const char* at, std::size_t n, std::size_t from) {
    const void* found = std::memchr(at + from, sought, n - from);
    return found == nullptr ? n : static_cast<std::size_t>(static_cast<const char*>(found) - at);
  };
  for (const bool views : {true, false}) {
    open_file(files, path, 1, OpenMode::reading);
    std::vector<std::string> got;
    int code = 0;
    try {
      const LineView keep = [&](std::string_view l) { got.emplace_back(l); };
      views ? for_each_line_view(files, 1, keep) : for_each_found_line(files, 1, search, keep);
    } catch (const RunError& e) {
      code = e.code;
    }
    if (code != end_code) mismatch("block reader's failure code", views ? 2000 : 3000);
    if (got != (views ? all : holding)) mismatch("block reader's lines", views ? 2000 : 3000);
    close_all(files);
  }
  return 0;
}
