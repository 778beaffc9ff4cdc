// The desktop game as a player starts it, beside a bare SDL window (bare_sdl_window: video, a window, a
// renderer, one presented frame), under the same video driver: SDL_VIDEODRIVER as set (x11 under Xvfb,
// say), else SDL's offscreen driver. Each run is a whole process; the time is from its start until it
// says on standard output that it has presented its first frame ("first frame", which the game prints
// with LUMO_E2E_DIR set; exit_ms: until the process has ended), or for BM_*WholeFrame its first frame
// that left no picture out ("first whole frame": a picture still decoding is left out of a frame), to
// set beside BM_BareWindow*, whose one frame is whole. The game keeps a profile of its own between
// runs, as a returning player has.
// BM_DesktopLevelMemory plays 12 s of a classic level (720 frames) and reports the most anonymous memory
// the process held meanwhile (anon_MB: RssAnon, read every few milliseconds); BM_BareWindowMemoryGles2
// the same of the bare window presenting as many frames on GL ES 2, which is the driver's own share.
#include <benchmark/benchmark.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/spawn.h"

namespace {

const std::string& profileDir() {
  static const std::string dir = [] {
    std::string base = (std::filesystem::temp_directory_path() / "bench-desktop-XXXXXX").string();
    std::vector<char> buf(base.begin(), base.end());
    buf.push_back('\0');
    return std::string(mkdtemp(buf.data()) != nullptr ? buf.data() : "/tmp");
  }();
  return dir;
}

void useVideoDriver() {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);  // unless the caller chose one
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point begin) {
  return std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
}

// Reads `fd` until it closes (the process ended) or 20 s have gone, noting when each line of `marks`
// arrived (ms after `begin`; -1 when it never did).
void readMarks(int fd, Clock::time_point begin, const std::vector<std::string>& marks, std::vector<double>& at) {
  at.assign(marks.size(), -1.0);
  std::string pending;
  char buf[512];
  while (msSince(begin) < 20000.0) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 1000) <= 0) continue;
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return;
    const double now = msSince(begin);
    pending.append(buf, static_cast<std::size_t>(n));
    for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1)) {
      const std::string line = pending.substr(0, nl);
      for (std::size_t i = 0; i < marks.size(); ++i) {
        if (at[i] < 0.0 && line == marks[i]) at[i] = now;
      }
    }
  }
}

// One whole run per iteration: the time to its first presented frame, or to its first whole one.
void timeRuns(benchmark::State& state, const std::vector<std::string>& args, const char* renderDriver,
              bool whole = false) {
  useVideoDriver();
  if (renderDriver != nullptr) setenv("SDL_RENDER_DRIVER", renderDriver, 1);
  else unsetenv("SDL_RENDER_DRIVER");
  setenv("LUMO_E2E_DIR", profileDir().c_str(), 1);
  const std::vector<std::string> marks{"first frame", "first whole frame"};
  double exit = 0.0;
  for (auto _ : state) {
    int fds[2];
    if (pipe(fds) != 0) {
      state.SkipWithError("no pipe");
      return;
    }
    const auto begin = Clock::now();
    const pid_t pid = bench_support::spawnWithOutput(args, true, fds[1]);
    close(fds[1]);
    std::vector<double> at;
    if (pid != 0) readMarks(fds[0], begin, marks, at);
    close(fds[0]);
    const double shown = whole ? at[1] : at[0];
    if (!bench_support::finishedWell(pid) || shown < 0.0) {
      state.SkipWithError(("did not show the frame and end well: " + args[0]).c_str());
      return;
    }
    exit += msSince(begin);
    state.SetIterationTime(shown / 1000.0);
  }
  state.counters["exit_ms"] = benchmark::Counter(exit, benchmark::Counter::kAvgIterations);
}

// LUMO_DESKTOP=PATH times another build's game in its place (for a before and after).
std::vector<std::string> game(const std::vector<std::string>& more) {
  const char* other = std::getenv("LUMO_DESKTOP");
  std::vector<std::string> args{other != nullptr && *other != '\0' ? other : LUMO_DESKTOP_PROGRAM, "--profile",
                                profileDir() + "/profile.db", "--size", "360x640"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

void BM_BareWindowSoftware(benchmark::State& state) { timeRuns(state, {LUMO_BARE_WINDOW_PROGRAM}, "software"); }
void BM_DesktopFirstFrameSoftware(benchmark::State& state) {
  timeRuns(state, game({"--frames", "1", "--software"}), nullptr);
}
void BM_BareWindowDefault(benchmark::State& state) { timeRuns(state, {LUMO_BARE_WINDOW_PROGRAM}, nullptr); }
void BM_DesktopFirstFrameDefault(benchmark::State& state) { timeRuns(state, game({"--frames", "1"}), nullptr); }
// Enough frames for the first pictures to have decoded.
void BM_DesktopWholeFrameSoftware(benchmark::State& state) {
  timeRuns(state, game({"--frames", "120", "--software"}), nullptr, true);
}
void BM_DesktopWholeFrameDefault(benchmark::State& state) {
  timeRuns(state, game({"--frames", "120"}), nullptr, true);
}

long rssAnonKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string word;
  while (status >> word) {
    if (word == "RssAnon:") {
      long kb = 0;
      status >> kb;
      return kb;
    }
  }
  return -1;
}

// The most anonymous memory `args` held while it ran.
void mostMemory(benchmark::State& state, const std::vector<std::string>& args) {
  useVideoDriver();
  unsetenv("LUMO_E2E_DIR");
  long most = 0;
  for (auto _ : state) {
    const auto begin = Clock::now();
    const pid_t pid = bench_support::spawnQuiet(args, true);
    if (pid == 0) {
      state.SkipWithError(("did not start: " + args[0]).c_str());
      return;
    }
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
      most = std::max(most, rssAnonKb(pid));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!bench_support::exitedWell(status)) {
      state.SkipWithError(("did not run to its end: " + args[0]).c_str());
      return;
    }
    state.SetIterationTime(msSince(begin) / 1000.0);
  }
  state.counters["anon_MB"] = static_cast<double>(most) / 1024.0;
}

void levelMemory(benchmark::State& state, bool software) {
  unsetenv("SDL_RENDER_DRIVER");
  std::vector<std::string> more{"--play", "classic", "--frames", "720"};
  if (software) more.push_back("--software");
  mostMemory(state, game(more));
}

void BM_DesktopLevelMemorySoftware(benchmark::State& state) { levelMemory(state, true); }
void BM_DesktopLevelMemoryDefault(benchmark::State& state) { levelMemory(state, false); }
// What the GL ES driver holds of its own: the bare window on a GL ES 2 context made as the game makes
// it (through EGL), presenting as many frames as the level above.
void BM_BareWindowMemoryGles2(benchmark::State& state) {
  setenv("SDL_RENDER_DRIVER", "opengles2", 1);
  setenv("SDL_VIDEO_X11_FORCE_EGL", "1", 1);
  mostMemory(state, {LUMO_BARE_WINDOW_PROGRAM, "720"});
  unsetenv("SDL_VIDEO_X11_FORCE_EGL");
}

BENCHMARK(BM_BareWindowSoftware)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DesktopFirstFrameSoftware)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DesktopWholeFrameSoftware)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareWindowDefault)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DesktopFirstFrameDefault)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DesktopWholeFrameDefault)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DesktopLevelMemorySoftware)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DesktopLevelMemoryDefault)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BareWindowMemoryGles2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
