// One table shared by many processes for a long run: writers posting
// through table cursors and through statements, readers, a process opening
// and closing a cursor every 2 ms, one packing the table through
// restructure, and writers killed and started again. Prints what was
// acknowledged, what the file holds afterwards (read with SQLite alone) and
// the writes a second of the mix against one writer alone. A second run
// without readers lets the packs in between the writers' sessions, where
// the first, whose readers always hold the table, refuses them all.
//
//   shared_table [--seconds S] [--posts N] [--statements N] [--readers N]
//                [--churn N] [--pack N] [--kills N] [directory]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "SharedTableRun.h"
#include "guest_table.h"

namespace {

void Print(const char* name, const sharerun::Figures& f) {
  std::printf("%s_processes: %d\n", name, f.processes);
  std::printf("%s_asked: %ld writes\n", name, f.asked);
  std::printf("%s_acknowledged: %ld writes\n", name, f.acknowledged);
  std::printf("%s_present: %ld writes\n", name, f.present);
  std::printf("%s_lost: %ld writes\n", name, f.lost);
  std::printf("%s_refused_found_done: %ld writes\n", name, f.phantoms);
  std::printf("%s_duplicate_keys: %ld keys\n", name, f.duplicates);
  std::printf("%s_refused: %ld writes\n", name, f.refused);
  std::printf("%s_packs: %ld done\n", name, f.packs);
  std::printf("%s_packs_refused: %ld\n", name, f.packsRefused);
  std::printf("%s_false_corrupt: %ld answers\n", name, f.falseCorrupt);
  std::printf("%s_other_errors: %ld answers\n", name, f.otherErrors);
  for (const auto& [code, n] : f.codes)
    std::printf("%s_answer_%04X: %ld \"%s\"\n", name, code, n, sharerun::Eng().ErrorText(code).c_str());
  std::printf("%s_integrity_check: %s\n", name, f.integrity.c_str());
  std::printf("%s_throughput: %.0f writes/s\n", name, static_cast<double>(f.acknowledged) / f.seconds);
}

}  // namespace

int main(int argc, char** argv) {
  sharerun::Plan mix;
  mix.seconds = 60;
  mix.postWriters = 4;
  mix.statementWriters = 2;
  mix.readers = 2;
  mix.churners = 1;
  mix.packers = 1;
  mix.kills = 6;
  int i = 1;
  for (; i + 1 < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
    std::string opt = argv[i];
    double v = std::atof(argv[i + 1]);
    int n = static_cast<int>(v);
    if (opt == "--seconds") mix.seconds = v;
    else if (opt == "--posts") mix.postWriters = n;
    else if (opt == "--statements") mix.statementWriters = n;
    else if (opt == "--readers") mix.readers = n;
    else if (opt == "--churn") mix.churners = n;
    else if (opt == "--pack") mix.packers = n;
    else if (opt == "--kills") mix.kills = n;
    else {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    }
  }
  bool own = i >= argc;
  char* rest[] = {argv[0], i < argc ? argv[i] : nullptr};
  std::string dir = bench::WorkDirectory(own ? 1 : 2, rest, "shared_table");
  std::filesystem::create_directories(dir + "/mix");
  std::filesystem::create_directories(dir + "/alone");
  std::filesystem::create_directories(dir + "/packing");

  mix.dir = dir + "/mix";
  sharerun::Figures f = sharerun::Run(mix);
  Print("mix", f);

  sharerun::Plan packing;
  packing.dir = dir + "/packing";
  packing.seconds = mix.seconds;
  packing.postWriters = 2;
  packing.statementWriters = 1;
  packing.packers = 1;
  packing.kills = 2;
  sharerun::Figures p = sharerun::Run(packing);
  Print("packing", p);

  sharerun::Plan alone;
  alone.dir = dir + "/alone";
  alone.seconds = mix.seconds;
  alone.postWriters = 1;
  sharerun::Figures a = sharerun::Run(alone);
  Print("alone", a);
  std::printf("throughput_ratio: %.2f mix/alone\n",
              (static_cast<double>(f.acknowledged) / f.seconds) / (static_cast<double>(a.acknowledged) / a.seconds));
  if (own) std::filesystem::remove_all(dir);
  return f.ok() && p.ok() && a.ok() ? 0 : 1;
}
