// End to end: the desktop game in a window on a private X server. It waits for the board, finds two
// neighbouring cells that show the same star, clicks one with the X test extension (xdotool) and checks
// that the board on screen changes, drives a second tap with the keyboard alone (arrows and Enter), and
// that the game quits cleanly.
//
//   e2e_desktop LUMO_BINARY RESOURCE_DIR
//
// Exit status 0 passed, 1 failed, 77 skipped (no Xvfb or xdotool).
#include "tests/desktop/e2e/e2e_support.h"

using namespace e2e;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: e2e_desktop LUMO_BINARY RESOURCE_DIR\n");
    return 2;
  }
  std::string lumo = argv[1], resources = argv[2];
  const std::optional<XTools> tools = prepareSession(80);
  if (!tools) return kSkip;
  const std::string &xvfbBin = tools->xvfb, &xdotool = tools->xdotool;

  Session s;

  const std::string display = startXvfb(s, xvfbBin);
  if (display.empty()) return 1;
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

  // The window shows a frame, then one with every picture decoded, long before the board takes taps.
  if (!game.waitFor("first frame", 20.0)) return fail("no first frame was presented");
  if (!game.waitFor("first whole frame", 20.0)) return fail("no frame ever showed every picture");
  if (!game.waitFor("board ready", 40.0)) return fail("the board never became ready");
  std::optional<std::string> beforePath = shoot("before");
  if (!beforePath) return fail("no screenshot before the tap");
  Shot before(*beforePath);
  if (!before.ok()) return fail("the first screenshot does not load");

  std::string window = capture({xdotool, "search", "--sync", "--name", "My Game"}, {display});
  if (std::size_t nl = window.find('\n'); nl != std::string::npos) window.resize(nl);
  if (window.empty()) return fail("no window named My Game");

  // The two neighbouring cells whose pictures agree best; both must show a star.
  const Pair pair = samePair(before);
  const int row = pair.row, col = pair.col;
  const double best = pair.distance;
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
    const Pair keyPair = samePair(after);
    if (keyPair.distance > 8.0 || keyPair.row < 0) return fail("no pair left for the keyboard");
    const int krow = keyPair.row, kcol = keyPair.col;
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
