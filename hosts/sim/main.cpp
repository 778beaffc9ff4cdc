// lumo-sim: plays a script against the game on the headless engine and prints JSON lines.
#include <exception>
#include <fstream>
#include <iostream>
#include <string>

#include "hosts/sim/sim.h"

namespace {

int usage() {
  std::cerr << "usage: lumo-sim [--resources DIR] [--profile FILE] [SCRIPT | -]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  sim::Options opts;
#ifdef LUMO_RESOURCE_DIR
  opts.resourceDir = LUMO_RESOURCE_DIR;
#else
  opts.resourceDir = "resources";
#endif
  opts.scriptPath = "-";
  bool haveScript = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--resources" || a == "--profile") {
      if (i + 1 >= argc) return usage();
      (a == "--resources" ? opts.resourceDir : opts.profilePath) = argv[++i];
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      return usage();
    } else if (!haveScript) {
      opts.scriptPath = a;
      haveScript = true;
    } else {
      return usage();
    }
  }

  // The script is opened before setUp, so a path that cannot be read ends with status 1 before any
  // profile or temporary folder exists. Without a SCRIPT argument the path stays "-" and lines
  // come from standard input.
  std::ifstream file;
  if (opts.scriptPath != "-") {
    file.open(opts.scriptPath);
    if (!file) {
      std::cerr << "lumo-sim: cannot read " << opts.scriptPath << "\n";
      return 1;
    }
  }
  // A finished script gives 0, or 3 when some line reported an error; a malformed line gives 2. An
  // exception gives 1, and tearDown runs on that path too, so the temporary profile folder is
  // removed.
  int status = 1;
  try {
    sim::setUp(opts);
    status = sim::runScript(opts.scriptPath == "-" ? std::cin : file);
    sim::tearDown();
  } catch (const std::exception& e) {
    std::cerr << "lumo-sim: internal failure: " << e.what() << "\n";
    sim::tearDown();
    return 1;
  }
  return status;
}
