// The settings store: a durable set (one committed, synced transaction), a read (served from memory), and
// opening a profile.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/platform/log.h"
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

// A profile the size of a real one: about 120 keys, a few long texts (the saved board).
void fill(eng::SettingsStore& s) {
  for (int i = 0; i < 100; ++i) s.setInt("level_score_" + std::to_string(i), i * 37);
  for (int i = 0; i < 10; ++i) s.setBool("flag_" + std::to_string(i), i % 2 == 0);
  for (int i = 0; i < 10; ++i) s.setText("text_" + std::to_string(i), std::string(200, 'a' + i));
}

void BM_DurableSetInt(benchmark::State& state) {
  Profile p;
  eng::RecordingLog log;
  auto s = eng::openSqliteSettingsStore(p.path, &log);
  fill(*s);
  int v = 0;
  for (auto _ : state) s->setInt("cur_money", ++v);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DurableSetInt);

void BM_DurableSetSavedBoard(benchmark::State& state) {
  Profile p;
  eng::RecordingLog log;
  auto s = eng::openSqliteSettingsStore(p.path, &log);
  fill(*s);
  std::string board(100, '1');
  int i = 0;
  for (auto _ : state) {
    board[static_cast<std::size_t>(i % 100)] = static_cast<char>('1' + i % 5);
    ++i;
    s->setText("save_cur_stars", board);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DurableSetSavedBoard);

void BM_ReadInt(benchmark::State& state) {
  Profile p;
  eng::RecordingLog log;
  auto s = eng::openSqliteSettingsStore(p.path, &log);
  fill(*s);
  for (auto _ : state) benchmark::DoNotOptimize(s->getInt("level_score_57"));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadInt);

void BM_ReadText(benchmark::State& state) {
  Profile p;
  eng::RecordingLog log;
  auto s = eng::openSqliteSettingsStore(p.path, &log);
  fill(*s);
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
