#pragma once
// Random play through the scenario runner: scripts of taps, cell taps, presses of whatever buttons the
// scene offers, the back key, platform pauses, background and foreground, clock jumps and restarts on one
// profile are generated step by step from what the game shows, run against the real game, and checked
// after every line. A failing script is shrunk to a short one that still breaks the same rule.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace flow {

// A broken rule: which one, what was seen, and after which line of the script (0-based).
struct Fault {
  std::string rule;
  std::string detail;
  std::size_t line = 0;
};

// Watches the game through one run and tells, after each line, whether a rule broke.
class Checker {
 public:
  Checker();
  ~Checker();
  Checker(const Checker&) = delete;
  Checker& operator=(const Checker&) = delete;

  // Before the script line `index` runs (the game is watched every frame the line runs)...
  void before(const std::string& line, std::size_t index);
  // ...and after it: the first broken rule so far, if any.
  std::optional<Fault> after(const std::string& line, std::size_t index);

 private:
  struct State;
  State* s_;
};

struct RunResult {
  std::optional<Fault> fault;
  double simulatedSeconds = 0;  // simulated time the run covered
};

// Runs `lines` from a fresh profile in this process and checks every line. `skipRule` names a rule the
// check ignores (a known fault kept as a regression case), empty for none.
RunResult runChecked(const std::vector<std::string>& lines, const std::string& skipRule = {});

// Generates and runs one random script for `seed` until `budgetSeconds` of simulated time have passed or a
// rule breaks. `lines` receives the script as run.
RunResult runRandom(std::uint64_t seed, double budgetSeconds, std::vector<std::string>& lines);

// The shortest script found (within `wallSeconds` of shrinking) that still breaks `rule`.
std::vector<std::string> shrink(std::vector<std::string> lines, const std::string& rule, double wallSeconds);

// What random play went through, over every run of this process.
struct Stats {
  long screens = 0, fails = 0, wins = 0, revives = 0, failDialogs = 0, pauses = 0, restarts = 0;
};
const Stats& stats();

// Puts the process back to the state of a fresh runner: a new temporary profile, services, Director,
// the game's process-wide state and the random generator's starting state. Called by the run functions.
void freshRunner();

}  // namespace flow
