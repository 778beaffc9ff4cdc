// The settings store: a write as the player data makes it (set plus flush, durable against a kill when it
// returns) beside the whole-file recipe (write a temporary file, fsync, rename, fsync the folder), a read
// (served from memory), and opening a profile.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "Classes/User/LumoDataMgr.h"
#include "engine/platform/log.h"
#include "engine/platform/services.h"
#include "engine/platform/settings_store.h"

namespace {

struct Profile {
  Profile() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "lumo-bench-XXXXXX").string();
    dir = mkdtemp(tmpl.data()) ? tmpl : std::string(".");
    path = dir + "/profile.db";
  }
  ~Profile() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string dir, path;
};

const char* const kScoreKeys[] = {"level_score_1", "level_score_2", "level_score_3", "level_score_4",
                                  "level_score_5", "level_score_6", "level_score_7", "level_score_8",
                                  "level_score_9"};

// A profile the size of a real one: about 120 keys, a few long texts (the saved board).
void fill(eng::SettingsStore& s) {
  for (int i = 0; i < 100; ++i) s.setInt("level_score_" + std::to_string(i), i * 37);
  for (int i = 0; i < 10; ++i) s.setBool("flag_" + std::to_string(i), i % 2 == 0);
  for (int i = 0; i < 10; ++i) s.setText("text_" + std::to_string(i), std::string(200, 'a' + i));
}

// A profile file of its own, open, filled as above.
struct FilledProfile {
  FilledProfile() { fill(*store); }
  Profile files;
  eng::RecordingLog log;
  std::unique_ptr<eng::SettingsStore> store = eng::openSqliteSettingsStore(files.path, &log);
};

void BM_DurableSetInt(benchmark::State& state) {
  FilledProfile p;
  auto& s = p.store;
  int v = 0;
  for (auto _ : state) s->setInt("cur_money", ++v);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DurableSetInt);

void BM_DurableSetSavedBoard(benchmark::State& state) {
  FilledProfile p;
  auto& s = p.store;
  std::string board(100, '1');
  int i = 0;
  for (auto _ : state) {
    // Every write changes the board (the store skips a value it holds already).
    board[static_cast<std::size_t>(i % 100)] = static_cast<char>('1' + (i + i / 100) % 5);
    ++i;
    s->setText("save_cur_stars", board);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DurableSetSavedBoard);

// Writes in a loop outrun the store's background work (a set costs far less than writing it into the
// database), so now and then a write waits for it. A player writes a few times a second, and the store
// catches up between: with the argument 1, every 32 writes the store is synced outside the timing.
void catchUpNowAndThen(benchmark::State& state, eng::SettingsStore& s, std::int64_t& count) {
  if (state.range(0) == 0 || ++count % 32 != 0) return;
  state.PauseTiming();
  s.sync();
  state.ResumeTiming();
}

// What the game does on every change: the player data sets the value and flushes the store.
void BM_PlayerDataWrite(benchmark::State& state) {
  FilledProfile p;
  auto& s = p.store;
  eng::installSettings(s.get());
  LumoDataMgr::ResetForTests();
  LumoDataMgr* data = getLumoDataMgr();
  int v = 0;
  std::int64_t count = 0;
  for (auto _ : state) {
    data->setCurMoney(++v);
    catchUpNowAndThen(state, *s, count);
  }
  state.SetItemsProcessed(state.iterations());
  eng::installSettings(nullptr);
  LumoDataMgr::ResetForTests();
}
BENCHMARK(BM_PlayerDataWrite)->Arg(0)->Arg(1)->UseRealTime();

// A level's end: about nine values changed together, in one group (a kill keeps all of them or none).
void BM_DurableGroupOfNine(benchmark::State& state) {
  FilledProfile p;
  auto& s = p.store;
  int v = 0;
  std::int64_t count = 0;
  for (auto _ : state) {
    ++v;
    {
      const eng::SettingsGroup group(*s);
      for (int k = 0; k < 9; ++k) s->setInt(kScoreKeys[k], v + k);
    }
    catchUpNowAndThen(state, *s, count);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DurableGroupOfNine)->Arg(0)->Arg(1)->UseRealTime();

// The same change kept by rewriting the whole profile as text: a temporary file beside it, fsync, rename
// over the old one, fsync of the folder.
void BM_WholeFileFsyncRename(benchmark::State& state) {
  Profile p;
  auto mem = eng::makeMemorySettingsStore();
  fill(*mem);
  const std::string tmp = p.path + ".tmp";
  int v = 0;
  std::string text;
  for (auto _ : state) {
    mem->setInt("cur_money", ++v);
    text.clear();
    for (const auto& e : mem->entries()) {
      text += e.key;
      text += '=';
      text += mem->getText(e.key);
      text += '\n';
    }
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) || ::fsync(fd) != 0) {
      state.SkipWithError("write failed");
      if (fd >= 0) ::close(fd);
      break;
    }
    ::close(fd);
    std::rename(tmp.c_str(), p.path.c_str());
    int dfd = ::open(p.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::fsync(dfd);
    ::close(dfd);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WholeFileFsyncRename)->UseRealTime();

// The checkpoint the store runs off the frame path (and at background and exit): what a sync costs.
void BM_SyncAfterWrite(benchmark::State& state) {
  FilledProfile p;
  auto& s = p.store;
  int v = 0;
  for (auto _ : state) {
    s->setInt("cur_money", ++v);
    s->sync();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SyncAfterWrite)->UseRealTime();

void BM_ReadInt(benchmark::State& state) {
  FilledProfile p;
  auto& s = p.store;
  for (auto _ : state) benchmark::DoNotOptimize(s->getInt("level_score_57"));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadInt);

void BM_ReadText(benchmark::State& state) {
  FilledProfile p;
  auto& s = p.store;
  for (auto _ : state) benchmark::DoNotOptimize(s->getText("text_3"));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadText);

void BM_OpenProfile(benchmark::State& state) {
  Profile p;
  eng::RecordingLog log;
  fill(*eng::openSqliteSettingsStore(p.path, &log));
  for (auto _ : state) {
    auto s = eng::openSqliteSettingsStore(p.path, &log);
    benchmark::DoNotOptimize(s->getInt("level_score_1"));
  }
}
BENCHMARK(BM_OpenProfile);

}  // namespace
