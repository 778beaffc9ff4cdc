// End to end: the desktop game in a window on a private X server. It waits for the board, finds two
// neighbouring cells that show the same star, clicks one with the X test extension (xdotool) and checks
// that the board on screen changes, drives a second tap with the keyboard alone (arrows and Enter), and
// that the game quits cleanly.
//
//   e2e_desktop LUMO_BINARY RESOURCE_DIR
//
// Exit status 0 passed, 1 failed, 77 skipped (no Xvfb or xdotool).
#include <SDL.h>
#include <SDL_image.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Classes/Board/BoardRules.h"

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kSkip = 77;

// The children, for the watchdog: a hung session must not leave an X server or a game behind.
volatile pid_t g_xvfb = -1, g_game = -1;
void onWatchdog(int) {
  if (g_game > 0) kill(g_game, SIGKILL);
  if (g_xvfb > 0) kill(g_xvfb, SIGKILL);
  static const char kMsg[] = "e2e: FAILED: the session took too long\n";
  ssize_t ignored = write(2, kMsg, sizeof kMsg - 1);
  (void)ignored;
  _exit(1);
}

std::string findInPath(const char* name) {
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

// Starts `argv` with extra environment entries; its stdout goes to `outFd` when not negative.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int outFd = -1,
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
std::string capture(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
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

struct Session {
  pid_t xvfb = -1, game = -1;
  fs::path dir;
  ~Session() {
    for (pid_t p : {game, xvfb}) {
      if (p > 0) {
        kill(p, SIGKILL);
        waitpid(p, nullptr, 0);
      }
    }
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }
};

int fail(const char* what) {
  std::fprintf(stderr, "e2e: FAILED: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: e2e_desktop LUMO_BINARY RESOURCE_DIR\n");
    return 2;
  }
  std::string lumo = argv[1], resources = argv[2];
  std::string xvfbBin = findInPath("Xvfb"), xdotool = findInPath("xdotool");
  if (xvfbBin.empty() || xdotool.empty()) {
    std::fprintf(stderr, "e2e: skipped: Xvfb or xdotool is not installed\n");
    return kSkip;
  }
  signal(SIGALRM, onWatchdog);
  alarm(80);  // before the test's own timeout, so that the children are cleaned up

  Session s;
  s.dir = fs::temp_directory_path() / ("lumo-e2e-" + std::to_string(getpid()));
  fs::remove_all(s.dir);
  fs::create_directories(s.dir);

  // Xvfb chooses a free display itself and writes its number to the pipe.
  int dfd[2];
  if (pipe(dfd) != 0) return fail("pipe");
  s.xvfb = spawn({xvfbBin, "-displayfd", std::to_string(dfd[1]), "-screen", "0", "800x800x24", "-nolisten", "tcp"},
                 {}, -1, dfd[1]);
  close(dfd[1]);
  if (s.xvfb <= 0) return fail("cannot start Xvfb");
  g_xvfb = s.xvfb;
  LineReader displayLine(dfd[0]);
  std::optional<std::string> number = displayLine.next(15.0);
  close(dfd[0]);
  if (!number || number->empty()) return fail("Xvfb did not report a display");
  std::string display = "DISPLAY=:" + *number;
  std::printf("e2e: Xvfb on %s\n", display.c_str());

  int out[2];
  if (pipe(out) != 0) return fail("pipe");
  // Straight into a level: the start logo and the main menu would keep the board away for seconds.
  s.game = spawn({lumo, "--profile", (s.dir / "profile.db").string(), "--resources", resources, "--play",
                  "classic"},
                 // Software drawing keeps the X server's GL driver (and the leaks it keeps on unloading) out.
                 {display, "SDL_AUDIODRIVER=dummy", "SDL_RENDER_DRIVER=software",
                  "SDL_FRAMEBUFFER_ACCELERATION=0", "LUMO_E2E_DIR=" + s.dir.string()},
                 out[1]);
  close(out[1]);
  if (s.game <= 0) return fail("cannot start the game");
  g_game = s.game;
  LineReader game(out[0]);

  auto shoot = [&](const char* why) -> std::optional<std::string> {
    kill(s.game, SIGUSR1);
    std::optional<std::string> line = game.waitFor("shot ", 10.0);
    if (!line) std::fprintf(stderr, "e2e: no screenshot (%s)\n", why);
    return line ? std::optional<std::string>(line->substr(5)) : std::nullopt;
  };

  if (!game.waitFor("board ready", 40.0)) return fail("the board never became ready");
  std::optional<std::string> beforePath = shoot("before");
  if (!beforePath) return fail("no screenshot before the tap");
  Shot before(*beforePath);
  if (!before.ok()) return fail("the first screenshot does not load");

  std::string window = capture({xdotool, "search", "--sync", "--name", "My Game"}, {display});
  if (std::size_t nl = window.find('\n'); nl != std::string::npos) window.resize(nl);
  if (window.empty()) return fail("no window named My Game");

  // The two neighbouring cells whose pictures agree best; both must show a star.
  auto findPair = [](const Shot& shot, int& row, int& col) {
    double best = 1e9;
    row = col = -1;
    for (int r = 0; r < 10; ++r) {
      for (int c = 0; c < 10; ++c) {
        if (shot.cellSpread(r, c) < 30) continue;
        for (auto [nr, nc] : {std::pair{r + 1, c}, std::pair{r, c + 1}}) {
          if (nr > 9 || nc > 9 || shot.cellSpread(nr, nc) < 30) continue;
          double d = shot.cellDistance(r, c, shot, nr, nc);
          if (d < best) {
            best = d;
            row = r;
            col = c;
          }
        }
      }
    }
    return best;
  };
  int row = -1, col = -1;
  const double best = findPair(before, row, col);
  if (row < 0 || best > 8.0) return fail("no two neighbouring cells show the same star");
  std::printf("e2e: tapping cell (%d, %d), patch distance %.2f\n", row, col, best);

  int wx, wy;
  before.cellCentre(row, col, wx, wy);
  capture({xdotool, "mousemove", "--window", window, std::to_string(wx), std::to_string(wy), "click", "1"},
          {display});
  if (!game.waitFor("board busy", 5.0)) return fail("the tap did not start a removal");
  if (!game.waitFor("board ready", 20.0)) return fail("the board did not come to rest after the tap");
  std::optional<std::string> afterPath = shoot("after");
  if (!afterPath) return fail("no screenshot after the tap");
  Shot after(*afterPath);
  if (!after.ok()) return fail("the second screenshot does not load");

  int changed = 0;
  for (int r = 0; r < 10; ++r) {
    for (int c = 0; c < 10; ++c) {
      if (before.cellDistance(r, c, after, r, c) > 8.0) ++changed;
    }
  }
  std::printf("e2e: %d cells changed on screen\n", changed);
  if (before.cellDistance(row, col, after, row, col) <= 8.0) return fail("the tapped cell looks the same");
  if (changed < 2) return fail("fewer than two cells changed");

  // Keys only: the first arrow shows the cursor on the bottom-left cell, the arrows bring it to a pair,
  // Enter taps it.
  {
    int krow = -1, kcol = -1;
    if (findPair(after, krow, kcol) > 8.0 || krow < 0) return fail("no pair left for the keyboard");
    std::vector<std::string> keys = {xdotool, "key", "--window", window, "--delay", "30", "Right"};
    for (int i = 0; i < krow; ++i) keys.push_back("Up");
    for (int i = 0; i < kcol; ++i) keys.push_back("Right");
    keys.push_back("Return");
    std::printf("e2e: keys to cell (%d, %d)\n", krow, kcol);
    capture(keys, {display});
    if (!game.waitFor("board busy", 5.0)) return fail("Enter on the cursor's cell did not start a removal");
    if (!game.waitFor("board ready", 20.0)) return fail("the board did not come to rest after the key tap");
  }

  // SIGTERM reaches SDL as a quit request: the game must wind down by itself.
  kill(s.game, SIGTERM);
  int status = 0;
  pid_t done = 0;
  for (int i = 0; i < 100 && done == 0; ++i) {
    done = waitpid(s.game, &status, WNOHANG);
    if (done == 0) usleep(100000);
  }
  if (done != s.game) return fail("the game did not quit on a close request");
  s.game = -1;
  g_game = -1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return fail("the game did not exit with status 0");
  close(out[0]);
  // The window's last size is kept beside the profile for the next start: the first window's 360 x 640.
  {
    std::FILE* f = std::fopen((s.dir / "profile.db.window").c_str(), "r");
    int w = 0, h = 0;
    const bool read = f != nullptr && std::fscanf(f, "%d %d", &w, &h) == 2;
    if (f != nullptr) std::fclose(f);
    if (!read) return fail("no window size kept beside the profile");
    if (w != 360 || h != 640) return fail("the kept window size is not the window's");
  }
  // --size opens the window at the size asked for, which is kept in turn.
  {
    pid_t sized = spawn({lumo, "--profile", (s.dir / "profile.db").string(), "--resources", resources, "--size",
                         "540x960", "--frames", "5"},
                        {display, "SDL_AUDIODRIVER=dummy", "SDL_RENDER_DRIVER=software",
                         "SDL_FRAMEBUFFER_ACCELERATION=0"},
                        -1);
    if (sized <= 0) return fail("cannot start the game with --size");
    g_game = sized;
    int st = 0;
    if (waitpid(sized, &st, 0) != sized || !WIFEXITED(st) || WEXITSTATUS(st) != 0)
      return fail("the game with --size did not exit with status 0");
    g_game = -1;
    std::FILE* f = std::fopen((s.dir / "profile.db.window").c_str(), "r");
    int w = 0, h = 0;
    const bool read = f != nullptr && std::fscanf(f, "%d %d", &w, &h) == 2;
    if (f != nullptr) std::fclose(f);
    if (!read || w != 540 || h != 960) return fail("the window asked for with --size is not the one kept");
  }
  std::printf("e2e: passed\n");
  return 0;
}
