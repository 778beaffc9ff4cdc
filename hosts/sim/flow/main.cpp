// lumo-flow: random play through the scenario runner, checked after every line.
//
//   lumo-flow [--seeds 1,2,3] [--minutes M] [--out DIR] [--shrink-seconds S] [--save DIR]
//       generates and runs one script per seed for M simulated minutes each; a script that breaks a rule is
//       shrunk and written to DIR (default: the current folder) as flow-SEED-RULE.sim; exit 1 if any broke.
//       --save writes every generated script as well. A long run by hand, e.g. 40 seeds of 3 hours:
//         lumo-flow --seeds $(seq -s, 100 139) --minutes 180 --out /tmp/found
//   lumo-flow --check FILE...
//       runs each script (a kept regression case) from a fresh profile with the same checks; exit 1 if a
//       rule breaks. A line "# known-fault: RULE" in a script leaves that one rule unchecked.
//
// The scripts are plain runner scripts: `lumo-sim FILE` replays them.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/sim/flow/flow.h"

namespace {

int usage() {
  std::cerr << "usage: lumo-flow [--seeds LIST] [--minutes M] [--out DIR] [--shrink-seconds S] [--save DIR]\n"
               "       lumo-flow --check FILE...\n";
  return 2;
}

std::vector<std::uint64_t> parseSeeds(const std::string& text) {
  std::vector<std::uint64_t> out;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    if (!item.empty()) out.push_back(std::stoull(item));
  }
  return out;
}

std::vector<std::string> readLines(const std::string& path, std::string& knownRule) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  std::string line;
  const std::string marker = "# known-fault: ";
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(marker, 0) == 0) knownRule = line.substr(marker.size());
    lines.push_back(line);
  }
  return lines;
}

// Everything the runner prints (errors of lines that could not be carried out) is dropped; the tool's own
// report goes to standard error.
class Quiet {
 public:
  Quiet() : old_(std::cout.rdbuf(sink_.rdbuf())) {}
  ~Quiet() { std::cout.rdbuf(old_); }

 private:
  std::ostringstream sink_;
  std::streambuf* old_;
};

void report(const char* what, const flow::Fault& f, const std::vector<std::string>& lines) {
  std::cerr << what << ": rule \"" << f.rule << "\" broke after line " << (f.line + 1) << " ("
            << (f.line < lines.size() ? lines[f.line] : std::string("?")) << "): " << f.detail << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::uint64_t> seeds = {1};
  double minutes = 10;
  double shrinkSeconds = 120;
  std::string outDir = ".";
  std::string saveDir;  // every generated script is written here too (to look at what random play does)
  std::vector<std::string> checks;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
    if (a == "--seeds") {
      seeds = parseSeeds(value());
    } else if (a == "--minutes") {
      minutes = std::stod(value());
    } else if (a == "--shrink-seconds") {
      shrinkSeconds = std::stod(value());
    } else if (a == "--out") {
      outDir = value();
    } else if (a == "--save") {
      saveDir = value();
    } else if (a == "--check") {
      while (i + 1 < argc) checks.push_back(argv[++i]);
    } else {
      return usage();
    }
  }

  Quiet quiet;
  if (!checks.empty()) {
    int status = 0;
    for (const std::string& path : checks) {
      std::string known;
      const std::vector<std::string> lines = readLines(path, known);
      if (lines.empty()) {
        std::cerr << path << ": cannot read the script\n";
        status = 1;
        continue;
      }
      const flow::RunResult r = flow::runChecked(lines, known);
      if (r.fault) {
        report(path.c_str(), *r.fault, lines);
        status = 1;
      } else {
        std::cerr << path << ": every rule held over " << r.simulatedSeconds << " simulated s"
                  << (known.empty() ? "" : " (known fault left unchecked: " + known + ")") << "\n";
      }
    }
    return status;
  }

  const auto wallStart = std::chrono::steady_clock::now();
  int status = 0;
  double covered = 0;
  std::size_t steps = 0;
  for (std::uint64_t seed : seeds) {
    std::vector<std::string> lines;
    const flow::RunResult r = flow::runRandom(seed, minutes * 60.0, lines);
    covered += r.simulatedSeconds;
    steps += lines.size();
    if (!saveDir.empty()) {
      std::ofstream all(saveDir + "/flow-" + std::to_string(seed) + ".sim");
      for (const std::string& l : lines) all << l << "\n";
    }
    if (!r.fault) continue;
    status = 1;
    report(("seed " + std::to_string(seed)).c_str(), *r.fault, lines);
    std::vector<std::string> small = flow::shrink(lines, r.fault->rule, shrinkSeconds);
    const flow::RunResult again = flow::runChecked(small);
    const std::string path = outDir + "/flow-" + std::to_string(seed) + "-" + r.fault->rule + ".sim";
    std::ofstream out(path);
    out << "# Found by lumo-flow, seed " << seed << ", shrunk from " << lines.size() << " lines.\n";
    if (again.fault) out << "# Breaks \"" << again.fault->rule << "\": " << again.fault->detail << "\n";
    for (const std::string& l : small) out << l << "\n";
    std::cerr << "  shrunk to " << small.size() << " lines: " << path << "\n";
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  const flow::Stats& st = flow::stats();
  std::fprintf(stderr, "lumo-flow: %zu seeds, %zu lines, %.2f simulated hours in %.1f s\n", seeds.size(), steps,
               covered / 3600.0, wall);
  std::fprintf(stderr,
               "  seen: %ld game screens, %ld levels passed, %ld failed, %ld fail dialogs, %ld revives, %ld pause "
               "dialogs, %ld launches\n",
               st.screens, st.wins, st.fails, st.failDialogs, st.revives, st.pauses, st.restarts);
  return status;
}
