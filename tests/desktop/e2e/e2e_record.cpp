// End to end: a game recorded in the desktop window replays to the same state. The game is played in a
// window on a private X server with the X test extension (xdotool): two clicks and a keyboard tap on
// groups found on the screen, then the back key. The recording it writes is replayed by the scenario runner, and again in the
// window; each replay's final dump must equal the dump the desktop wrote of its own final state, byte for
// byte.
//
//   e2e_record LUMO_BINARY LUMO_SIM RESOURCE_DIR
//
// Exit status 0 passed, 1 failed, 77 skipped (no Xvfb or xdotool).
#include <fstream>
#include <sstream>

#include "tests/desktop/e2e/e2e_support.h"

using namespace e2e;

namespace {

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The last line of a text (without its line break).
std::string lastLine(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  const std::size_t nl = text.rfind('\n');
  return nl == std::string::npos ? text : text.substr(nl + 1);
}

// Says where two dumps part, for the failure message.
void showDifference(const std::string& what, const std::string& a, const std::string& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  const std::size_t from = i > 60 ? i - 60 : 0;
  std::fprintf(stderr, "e2e: %s part at byte %zu:\n  desktop: ...%s\n  replay:  ...%s\n", what.c_str(), i,
               a.substr(from, 160).c_str(), b.substr(from, 160).c_str());
}

bool waitExit(pid_t pid, double seconds, int& status) {
  for (int i = 0; i < static_cast<int>(seconds * 10); ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return true;
    usleep(100000);
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: e2e_record LUMO_BINARY LUMO_SIM RESOURCE_DIR\n");
    return 2;
  }
  const std::string lumo = argv[1], sim = argv[2], resources = argv[3];
  const std::optional<XTools> tools = prepareSession(110);
  if (!tools) return kSkip;
  const std::string &xvfbBin = tools->xvfb, &xdotool = tools->xdotool;

  Session s;
  const fs::path recording = s.dir / "game.sim", desktopDump = s.dir / "desktop.json";

  const std::string display = startXvfb(s, xvfbBin);
  if (display.empty()) return 1;
  // Software drawing keeps the X server's GL driver (and the leaks it keeps on unloading) out.
  const std::vector<std::string> env = {display, "SDL_AUDIODRIVER=dummy", "SDL_RENDER_DRIVER=software",
                                        "SDL_FRAMEBUFFER_ACCELERATION=0", "LUMO_E2E_DIR=" + s.dir.string()};

  int out[2];
  if (pipe(out) != 0) return fail("pipe");
  s.game = spawn({lumo, "--profile", (s.dir / "profile.db").string(), "--resources", resources, "--play", "classic",
                  "--record", recording.string(), "--dump", desktopDump.string()},
                 env, out[1]);
  close(out[1]);
  if (s.game <= 0) return fail("cannot start the game");
  g_game = s.game;
  LineReader game(out[0]);
  if (!game.waitFor("board ready", 40.0)) return fail("the board never became ready");

  std::string window = capture({xdotool, "search", "--sync", "--name", "My Game"}, {display});
  if (std::size_t nl = window.find('\n'); nl != std::string::npos) window.resize(nl);
  if (window.empty()) return fail("no window named My Game");

  // Three taps, each on a group the screen shows, each waited out: two clicks, then the keyboard (the
  // first arrow shows the cursor on the bottom-left cell, the arrows bring it to the pair, Enter taps).
  for (int tap = 0; tap < 3; ++tap) {
    kill(s.game, SIGUSR1);
    std::optional<std::string> shotLine = game.waitFor("shot ", 10.0);
    if (!shotLine) return fail("no screenshot");
    Shot shot(shotLine->substr(5));
    if (!shot.ok()) return fail("the screenshot does not load");
    const Pair pair = samePair(shot);
    if (pair.row < 0 || pair.distance > 8.0) return fail("no two neighbouring cells show the same star");
    std::printf("e2e: tap %d on cell (%d, %d)\n", tap + 1, pair.row, pair.col);
    if (tap < 2) {
      int wx, wy;
      shot.cellCentre(pair.row, pair.col, wx, wy);
      capture({xdotool, "mousemove", "--window", window, std::to_string(wx), std::to_string(wy), "click", "1"},
              {display});
    } else {
      std::vector<std::string> keys = {xdotool, "key", "--window", window, "--delay", "30", "Right"};
      for (int i = 0; i < pair.row; ++i) keys.push_back("Up");
      for (int i = 0; i < pair.col; ++i) keys.push_back("Right");
      keys.push_back("Return");
      capture(keys, {display});
    }
    if (!game.waitFor("board busy", 5.0)) return fail("the tap did not start a removal");
    if (!game.waitFor("board ready", 20.0)) return fail("the board did not come to rest after the tap");
  }
  // The back key pauses the level; the pause dialog is part of the final state.
  capture({xdotool, "windowfocus", "--sync", window, "key", "Escape"}, {display});
  usleep(500000);

  kill(s.game, SIGTERM);
  int status = 0;
  if (!waitExit(s.game, 10.0, status)) return fail("the game did not quit on a close request");
  s.game = -1;
  g_game = -1;
  close(out[0]);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return fail("the game did not exit with status 0");

  const std::string script = readFile(recording);
  for (const char* needed : {"\nclock ", "\nstart\n", "\nplay classic\n", "\ntouch down ", "\ntouch up ",
                             "\nkey right\n", "\nkey enter\n", "\nkey back\n", "\ndump\n"}) {
    if (script.find(needed) == std::string::npos) {
      std::fprintf(stderr, "e2e: the recording lacks '%s':\n%s", needed, script.c_str());
      return fail("the recording is incomplete");
    }
  }
  const std::string desktop = lastLine(readFile(desktopDump));
  if (desktop.find("\"score\": 0,") != std::string::npos || desktop.find("\"PauseLayer\"") == std::string::npos)
    return fail("the desktop's final state shows no score or no pause dialog");

  // The runner replays the recording on a fresh profile of its own.
  const std::string replayed = lastLine(capture({sim, "--resources", resources, recording.string()}, {}));
  if (replayed != desktop) {
    showDifference("the desktop's dump and the runner's replay", desktop, replayed);
    return fail("the runner's replay does not reach the desktop's final state");
  }
  std::printf("e2e: the runner's replay reaches the same state (%zu bytes)\n", desktop.size());

  // The window replays it too, answers the recording's closing `dump` on its output as the runner does,
  // and closes at the script's end.
  std::vector<std::string> windowEnv(env.begin(), env.end() - 1);  // no e2e lines among the dump lines
  const std::string inWindow =
      lastLine(capture({lumo, "--resources", resources, "--replay", recording.string(), "--frames", "0"}, windowEnv));
  if (inWindow != desktop) {
    showDifference("the desktop's dump and the window's replay", desktop, inWindow);
    return fail("the window's replay does not reach the desktop's final state");
  }
  std::printf("e2e: passed\n");
  return 0;
}
