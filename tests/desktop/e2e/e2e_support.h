#pragma once
// What the desktop's end-to-end tests share: children started with extra environment, their output read
// line by line with deadlines, a watchdog that leaves no X server or game behind, the private X server,
// and the window's picture with the board's cells on it.
#include <SDL.h>
#include <SDL_image.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Classes/Board/BoardRules.h"
#include "tests/platform/temp_dir.h"

extern char** environ;

namespace e2e {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;


inline constexpr int kSkip = 77;

// The children, for the watchdog: a hung session must not leave an X server or a game behind.
inline volatile pid_t g_xvfb = -1, g_game = -1;
inline void onWatchdog(int) {
  if (g_game > 0) kill(g_game, SIGKILL);
  if (g_xvfb > 0) kill(g_xvfb, SIGKILL);
  static const char kMsg[] = "e2e: FAILED: the session took too long\n";
  ssize_t ignored = write(2, kMsg, sizeof kMsg - 1);
  (void)ignored;
  _exit(1);
}

inline std::string findInPath(const char* name) {
  const char* path = std::getenv("PATH");
  std::string p = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= p.size()) {
    std::size_t end = p.find(':', start);
    if (end == std::string::npos) end = p.size();
    std::string candidate = p.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

// The two programs a session drives.
struct XTools {
  std::string xvfb, xdotool;
};

// Finds Xvfb and xdotool on PATH, or says that the test is skipped and answers nothing. Then arms the
// watchdog `seconds` ahead, before the test's own timeout, so that the children are cleaned up.
inline std::optional<XTools> prepareSession(unsigned seconds) {
  XTools tools{findInPath("Xvfb"), findInPath("xdotool")};
  if (tools.xvfb.empty() || tools.xdotool.empty()) {
    std::fprintf(stderr, "e2e: skipped: Xvfb or xdotool is not installed\n");
    return std::nullopt;
  }
  signal(SIGALRM, onWatchdog);
  alarm(seconds);
  return tools;
}

// Starts `argv` with extra environment entries; its stdout goes to `outFd` when not negative.
inline pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int outFd = -1,
            int keepFd = -1) {
  std::vector<std::string> envs;
  for (char** e = environ; *e != nullptr; ++e) envs.emplace_back(*e);
  for (const std::string& e : env) envs.push_back(e);
  std::vector<char*> a, en;
  for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  for (std::string& s : envs) en.push_back(s.data());
  en.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (outFd >= 0) posix_spawn_file_actions_adddup2(&fa, outFd, 1);
  (void)keepFd;  // inherited as it is (no close-on-exec)
  pid_t pid = -1;
  if (posix_spawn(&pid, a[0], &fa, nullptr, a.data(), en.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

// Runs a command to its end and answers its standard output (empty on failure).
inline std::string capture(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  pid_t pid = spawn(argv, env, fds[1]);
  close(fds[1]);
  std::string out;
  char buf[256];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  if (pid > 0) waitpid(pid, &status, 0);
  return out;
}

// Lines from a child's stdout, read with a deadline.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}
  std::optional<std::string> next(double seconds) {
    auto deadline = Clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    for (;;) {
      std::size_t nl = buffer_.find('\n');
      if (nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return line;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return std::nullopt;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) return std::nullopt;
      char buf[512];
      ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) return std::nullopt;
      buffer_.append(buf, static_cast<std::size_t>(n));
    }
  }
  // Waits for a line that starts with `prefix`; answers it.
  std::optional<std::string> waitFor(const std::string& prefix, double seconds) {
    auto deadline = Clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    for (;;) {
      double left = std::chrono::duration<double>(deadline - Clock::now()).count();
      if (left <= 0) return std::nullopt;
      std::optional<std::string> line = next(left);
      if (!line) return std::nullopt;
      if (line->rfind(prefix, 0) == 0) return line;
    }
  }

 private:
  int fd_;
  std::string buffer_;
};

struct Rgb {
  double r = 0, g = 0, b = 0;
};

// The window picture and the board's cells on it.
class Shot {
 public:
  explicit Shot(const std::string& path) {
    SDL_Surface* s = IMG_Load(path.c_str());
    if (s != nullptr) {
      surface_ = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
      SDL_FreeSurface(s);
    }
  }
  ~Shot() {
    if (surface_ != nullptr) SDL_FreeSurface(surface_);
  }
  Shot(const Shot&) = delete;
  Shot& operator=(const Shot&) = delete;
  bool ok() const { return surface_ != nullptr; }
  int width() const { return surface_->w; }
  int height() const { return surface_->h; }
  // Window point of a design point (exact fit of 720 x 1280, y up).
  void toWindow(double x, double y, int& wx, int& wy) const {
    wx = static_cast<int>(std::lround(x * width() / 720.0));
    wy = static_cast<int>(std::lround((1280.0 - y) * height() / 1280.0));
  }
  void cellCentre(int row, int col, int& wx, int& wy) const {
    const rules::Point c = rules::cellCentre(row, col);
    toWindow(static_cast<int>(c.x), static_cast<int>(c.y), wx, wy);
  }
  Rgb at(int x, int y) const {
    const auto* p = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch + x * 4;
    return {static_cast<double>(p[0]), static_cast<double>(p[1]), static_cast<double>(p[2])};
  }
  // Mean absolute difference of the patches around two cells (same star pictures give about 0).
  double cellDistance(int r1, int c1, const Shot& other, int r2, int c2) const {
    int x1, y1, x2, y2;
    cellCentre(r1, c1, x1, y1);
    other.cellCentre(r2, c2, x2, y2);
    int half = std::max(2, static_cast<int>(width() * 24 / 720));
    double sum = 0;
    int n = 0;
    for (int dy = -half; dy < half; ++dy) {
      for (int dx = -half; dx < half; ++dx) {
        Rgb a = at(x1 + dx, y1 + dy), b = other.at(x2 + dx, y2 + dy);
        sum += std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
        ++n;
      }
    }
    return sum / (3.0 * n);
  }
  // Spread of the colours in a cell's patch: a star has marks and shading, an empty cell hardly any.
  double cellSpread(int row, int col) const {
    int cx, cy;
    cellCentre(row, col, cx, cy);
    int half = std::max(2, static_cast<int>(width() * 24 / 720));
    double lo = 1e9, hi = -1e9;
    for (int dy = -half; dy < half; ++dy) {
      for (int dx = -half; dx < half; ++dx) {
        Rgb p = at(cx + dx, cy + dy);
        double v = p.r + p.g + p.b;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
    }
    return hi - lo;
  }

 private:
  SDL_Surface* surface_ = nullptr;
};

// The children and the scratch folder of one run; the folder goes once the children are gone.
struct Session {
  pid_t xvfb = -1, game = -1;
  lumo_test::TempDir scratch;
  const fs::path dir = scratch.root();
  ~Session() {
    for (pid_t p : {game, xvfb}) {
      if (p > 0) {
        kill(p, SIGKILL);
        waitpid(p, nullptr, 0);
      }
    }
  }
};

inline int fail(const char* what) {
  std::fprintf(stderr, "e2e: FAILED: %s\n", what);
  return 1;
}


// Starts Xvfb on a display it chooses itself; answers "DISPLAY=:N", or empty (with the failure printed).
inline std::string startXvfb(Session& s, const std::string& xvfbBin) {
  int dfd[2];
  if (pipe(dfd) != 0) return fail("pipe"), std::string();
  s.xvfb = spawn({xvfbBin, "-displayfd", std::to_string(dfd[1]), "-screen", "0", "800x800x24", "-nolisten", "tcp"},
                 {}, -1, dfd[1]);
  close(dfd[1]);
  if (s.xvfb <= 0) return fail("cannot start Xvfb"), std::string();
  g_xvfb = s.xvfb;
  LineReader displayLine(dfd[0]);
  std::optional<std::string> number = displayLine.next(15.0);
  close(dfd[0]);
  if (!number || number->empty()) return fail("Xvfb did not report a display"), std::string();
  return "DISPLAY=:" + *number;
}

// The two neighbouring cells whose pictures agree best, both showing a star: the first one's row and
// column, and how far apart their pictures are (row -1 when no two cells qualify).
struct Pair {
  int row = -1, col = -1;
  double distance = 1e9;
};
inline Pair samePair(const Shot& shot) {
  Pair best;
  for (int r = 0; r < 10; ++r) {
    for (int c = 0; c < 10; ++c) {
      if (shot.cellSpread(r, c) < 30) continue;
      for (auto [nr, nc] : {std::pair{r + 1, c}, std::pair{r, c + 1}}) {
        if (nr > 9 || nc > 9 || shot.cellSpread(nr, nc) < 30) continue;
        const double d = shot.cellDistance(r, c, shot, nr, nc);
        if (d < best.distance) best = {r, c, d};
      }
    }
  }
  return best;
}

}  // namespace e2e
