#include "engine/platform/settings_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/log.h"
#include "tests/platform/temp_dir.h"

namespace {

using eng::SettingValue;
using lumo_test::readFile;
using lumo_test::TempDir;
using lumo_test::writeFile;

void put(eng::SettingsStore& s, const std::string& key, const SettingValue& v) {
  if (auto* i = std::get_if<int>(&v)) s.setInt(key, *i);
  else if (auto* b = std::get_if<bool>(&v)) s.setBool(key, *b);
  else s.setText(key, std::get<std::string>(v));
}

// Both stores must answer alike; the SQLite one also after a reopen.
struct StoreKind {
  const char* name;
  std::function<std::unique_ptr<eng::SettingsStore>(const std::string& path, eng::Log*)> open;
};

const StoreKind kKinds[] = {
    {"memory", [](const std::string&, eng::Log*) { return eng::makeMemorySettingsStore(); }},
    {"sqlite", [](const std::string& p, eng::Log* l) { return eng::openSqliteSettingsStore(p, l); }},
};

TEST(SettingsStore, ConvertsBetweenTypesOnRead) {
  struct Case {
    SettingValue written;
    int asInt;
    bool asBool;
    const char* asText;
  };
  const Case cases[] = {
      {SettingValue(42), 42, true, "42"},
      {SettingValue(0), 0, false, "0"},
      {SettingValue(-7), -7, true, "-7"},
      {SettingValue(true), 1, true, "true"},
      {SettingValue(false), 0, false, "false"},
      {SettingValue(std::string("123")), 123, true, "123"},
      {SettingValue(std::string("0")), 0, false, "0"},
      {SettingValue(std::string("true")), 1, true, "true"},
      {SettingValue(std::string("false")), 0, false, "false"},
      // Not a number: the fallback (-1 / true) answers, the text stays as written.
      {SettingValue(std::string("abc")), -1, true, "abc"},
      {SettingValue(std::string("12abc")), -1, true, "12abc"},
      {SettingValue(std::string("99999999999")), -1, true, "99999999999"},
      {SettingValue(std::string("")), -1, true, ""},
  };
  for (const auto& kind : kKinds) {
    TempDir dir;
    auto store = kind.open(dir.file("p.db"), nullptr);
    // Each key's value is written over one of another type (the row is changed in place).
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      put(*store, "k" + std::to_string(i), cases[(i + 1) % std::size(cases)].written);
      put(*store, "k" + std::to_string(i), cases[i].written);
    }
    for (int pass = 0; pass < 2; ++pass) {
      for (std::size_t i = 0; i < std::size(cases); ++i) {
        std::string key = "k" + std::to_string(i);
        SCOPED_TRACE(std::string(kind.name) + " pass " + std::to_string(pass) + " " + key);
        EXPECT_EQ(store->getInt(key, -1), cases[i].asInt);
        EXPECT_EQ(store->getBool(key, true), cases[i].asBool);
        EXPECT_EQ(store->getText(key, "fallback"), cases[i].asText);
      }
      if (std::string(kind.name) == "memory") break;
      store.reset();
      store = kind.open(dir.file("p.db"), nullptr);  // the same answers from the file
    }
  }
}

TEST(SettingsStore, AbsentKeysAnswerTheFallbackAndEntriesKeepTypesSorted) {
  for (const auto& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    TempDir dir;
    auto store = kind.open(dir.file("p.db"), nullptr);
    EXPECT_FALSE(store->has("missing"));
    EXPECT_EQ(store->getInt("missing", 5), 5);
    EXPECT_TRUE(store->getBool("missing", true));
    EXPECT_EQ(store->getText("missing", "dflt"), "dflt");

    store->setText("zeta", "z");
    store->setBool("alpha", false);
    store->setInt("mid", 3);
    store->setInt("mid", 4);  // overwrite keeps one entry
    store->setText("mid2", "");
    store->setInt("mid2", 9);  // a key may change type
    auto check = [](const eng::SettingsStore& s) {
      auto e = s.entries();
      ASSERT_EQ(e.size(), 4u);
      EXPECT_EQ(e[0].key, "alpha");
      EXPECT_EQ(e[0].value, SettingValue(false));
      EXPECT_EQ(e[1].key, "mid");
      EXPECT_EQ(e[1].value, SettingValue(4));
      EXPECT_EQ(e[2].key, "mid2");
      EXPECT_EQ(e[2].value, SettingValue(9));
      EXPECT_EQ(e[3].key, "zeta");
      EXPECT_EQ(e[3].value, SettingValue(std::string("z")));
    };
    check(*store);
    if (std::string(kind.name) == "sqlite") {
      store.reset();
      check(*kind.open(dir.file("p.db"), nullptr));
    }
  }
}

TEST(SettingsStore, TextsKeepEveryByte) {
  TempDir dir;
  static const char kOdd[] = "a\0b'\"; DROP TABLE settings; --\n\xc3\xa9";
  std::string odd(kOdd, sizeof kOdd - 1);
  std::string big(200000, 'x');
  {
    auto s = eng::openSqliteSettingsStore(dir.file("p.db"), nullptr);
    s->setText("odd", odd);
    s->setText("big", big);
    s->setText("key with spaces and 'quotes'", "v");
  }
  auto s = eng::openSqliteSettingsStore(dir.file("p.db"), nullptr);
  EXPECT_EQ(s->getText("odd"), odd);
  EXPECT_EQ(s->getText("big"), big);
  EXPECT_EQ(s->getText("key with spaces and 'quotes'"), "v");
}

TEST(SettingsStore, ReadsNeverTouchTheDiskAfterTheFirstLoad) {
  TempDir dir;
  std::string path = dir.file("p.db");
  auto s = eng::openSqliteSettingsStore(path, nullptr);
  s->setInt("coins", 12);
  s->setText("name", "abc");
  // Pull the file away under the store: reads still answer, from memory.
  std::filesystem::rename(path, dir.file("elsewhere.db"));
  EXPECT_EQ(s->getInt("coins"), 12);
  EXPECT_EQ(s->getText("name"), "abc");
  EXPECT_FALSE(std::filesystem::exists(path));
}

// While it lives, every file SQLite opens goes through a VFS that counts the syncs asked for on each thread
// (the default one does the work), and that can kill the process at the n-th write or sync of any thread.
class CountingSyncs {
 public:
  CountingSyncs() {
    real_ = sqlite3_vfs_find(nullptr);
    vfs_ = *real_;
    vfs_.zName = "lumo-test-counting-syncs";
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
    vfs_.xOpen = &open;
    sqlite3_vfs_register(&vfs_, 1);
  }
  ~CountingSyncs() {
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(real_, 1);
  }
  static int onThisThread() { return syncs_; }
  // The process dies, as by a kill from outside, just before its n-th write or sync from now (n > 0).
  static void killAtOperation(int n) { untilKill_ = n; }

 private:
  struct File {
    sqlite3_file base;
    sqlite3_file* real;
  };
  static sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }
  static int open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    auto* mine = reinterpret_cast<File*>(f);
    mine->real = reinterpret_cast<sqlite3_file*>(mine + 1);
    auto* self = reinterpret_cast<CountingSyncs*>(reinterpret_cast<char*>(vfs) - offsetof(CountingSyncs, vfs_));
    const int rc = self->real_->xOpen(self->real_, name, mine->real, flags, outFlags);
    mine->base.pMethods = mine->real->pMethods ? &kMethods : nullptr;
    return rc;
  }
  static void maybeDie() {
    if (untilKill_.load() > 0 && untilKill_.fetch_sub(1) == 1) raise(SIGKILL);
  }
  static inline thread_local int syncs_ = 0;
  static inline std::atomic<int> untilKill_{0};
  static const sqlite3_io_methods kMethods;
  sqlite3_vfs* real_ = nullptr;
  sqlite3_vfs vfs_{};
};

const sqlite3_io_methods CountingSyncs::kMethods = {
    3,
    [](sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); },
    [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return real(f)->pMethods->xRead(real(f), b, n, o); },
    [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
      maybeDie();
      return real(f)->pMethods->xWrite(real(f), b, n, o);
    },
    [](sqlite3_file* f, sqlite3_int64 n) { return real(f)->pMethods->xTruncate(real(f), n); },
    [](sqlite3_file* f, int flags) {
      maybeDie();
      ++syncs_;
      return real(f)->pMethods->xSync(real(f), flags);
    },
    [](sqlite3_file* f, sqlite3_int64* n) { return real(f)->pMethods->xFileSize(real(f), n); },
    [](sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); },
    [](sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); },
    [](sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); },
    [](sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); },
    [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); },
    [](sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); },
    [](sqlite3_file* f, int i, int size, int extend, void volatile** p) {
      return real(f)->pMethods->xShmMap(real(f), i, size, extend, p);
    },
    [](sqlite3_file* f, int at, int n, int flags) { return real(f)->pMethods->xShmLock(real(f), at, n, flags); },
    [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); },
    [](sqlite3_file* f, int del) { return real(f)->pMethods->xShmUnmap(real(f), del); },
    [](sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return real(f)->pMethods->xFetch(real(f), o, n, p); },
    [](sqlite3_file* f, sqlite3_int64 o, void* p) { return real(f)->pMethods->xUnfetch(real(f), o, p); },
};

// A child that writes to the profile in a loop, reporting each write after it returned, dies in one of two
// ways: killed from outside after a random pause (a set in flight, most likely), or by its own hand at the
// n-th write or sync the database files see, which lands in the opening, in the writing of a batch of
// records into the database (while the game's thread goes on setting) or in the checkpoint after it.
// Answers the lines the child reported before it died. kDiesByItself: the body ends the child itself.
constexpr int kDiesByItself = -1;
using ChildBody = std::function<void(eng::SettingsStore&, const std::function<void(const std::string&)>& report)>;

std::vector<std::string> runUntilKilled(const std::string& path, eng::ProfileDurability durability,
                                        int killAtOperation, std::minstd_rand& rng, const ChildBody& body) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  pid_t child = fork();
  EXPECT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    alarm(20);  // a child that never dies fails the test instead of hanging it
    std::unique_ptr<CountingSyncs> watch;
    if (killAtOperation > 0) {
      watch = std::make_unique<CountingSyncs>();
      CountingSyncs::killAtOperation(killAtOperation);
    }
    eng::RecordingLog quiet;
    auto store = eng::openSqliteSettingsStore(path, &quiet, durability);
    body(*store, [&](const std::string& line) {
      const std::string text = line + "\n";
      if (write(fds[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) _exit(1);
    });
    _exit(3);  // the body never ends
  }
  close(fds[1]);
  FILE* in = fdopen(fds[0], "r");
  std::vector<std::string> lines;
  char buf[256];
  auto readLine = [&] {
    if (!std::fgets(buf, sizeof buf, in)) return false;
    lines.emplace_back(buf, std::strcspn(buf, "\n"));
    return true;
  };
  if (killAtOperation == 0) {
    EXPECT_TRUE(readLine()) << "the child never wrote";  // then killed from outside
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 30000)(rng)));
    kill(child, SIGKILL);
  }
  while (readLine()) {
  }  // everything sent before it died
  fclose(in);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
  return lines;
}

// The deaths of a kill test's rounds: from outside, and at the n-th disk operation for a spread of n
// (small ones die in the opening, which takes in the records the previous round left).
std::vector<int> killPoints(int fromOutside, std::minstd_rand& rng) {
  std::vector<int> points(static_cast<std::size_t>(fromOutside), 0);
  for (int n : {1, 2, 3, 5, 8, 13, 21}) points.push_back(n);
  for (int i = 0; i < 8; ++i) points.push_back(std::uniform_int_distribution<int>(22, 400)(rng));
  std::shuffle(points.begin(), points.end(), rng);
  return points;
}

// Every reported value must be read back after each death, the file must pass the integrity check, and
// nothing may be moved aside. With `second`, two stores on the one profile write turns about (the second
// commits its own sets, as the first has the record file), each to its own keys.
void everyReturnedSetSurvivesAKill(eng::ProfileDurability durability, bool second = false) {
  TempDir dir;
  std::string path = dir.file("profile.db");
  constexpr int kKeys = 24;
  // The n-th write (global sequence n) to key k: ints store n, texts a text carrying n (of varying length,
  // so pages split and move), bools alternate.
  auto keyOf = [](int k) { return "key" + std::to_string(k); };
  auto valueOf = [](int k, long n) -> SettingValue {
    switch (k % 3) {
      case 0: return static_cast<int>(n);
      case 1: return std::string(static_cast<std::size_t>(n % 700), 'p') + "#" + std::to_string(n);
      default: return ((n / kKeys) % 2) == 1;
    }
  };
  std::map<int, long> lastReported;  // key -> sequence of its last reported write
  std::map<int, bool> reportedThisRound;
  std::minstd_rand rng(20261231);
  const std::vector<int> deaths = killPoints(12, rng);
  for (std::size_t round = 0; round < deaths.size(); ++round) {
    const long start = static_cast<long>(round) * 1000008L;  // a multiple of kKeys: key k first at start + k
    reportedThisRound.clear();
    auto lines = runUntilKilled(path, durability, deaths[round], rng, [&](eng::SettingsStore& store, auto& report) {
      std::unique_ptr<eng::SettingsStore> other;
      eng::RecordingLog quiet;
      if (second) other = eng::openSqliteSettingsStore(path, &quiet, durability);
      for (long n = start;; ++n) {
        const int k = static_cast<int>(n % kKeys);
        put(other && k % 2 == 1 ? *other : store, keyOf(k), valueOf(k, n));
        report(std::to_string(k) + " " + std::to_string(n));
      }
    });
    for (const std::string& line : lines) {
      int k = 0;
      long n = 0;
      ASSERT_EQ(std::sscanf(line.c_str(), "%d %ld", &k, &n), 2) << line;
      lastReported[k] = n;
      reportedThisRound[k] = true;
    }

    eng::RecordingLog log;
    auto store = eng::openSqliteSettingsStore(path, &log);
    EXPECT_TRUE(log.take().empty()) << "round " << round;
    EXPECT_FALSE(std::filesystem::exists(path + ".damaged-1"));
    auto entries = store->entries();
    for (auto& [key, seq] : lastReported) {
      SCOPED_TRACE("round " + std::to_string(round) + " (death " + std::to_string(deaths[round]) + ") key " +
                   std::to_string(key));
      // The set that was in flight (or had returned but not yet been reported) may have landed too.
      auto it = std::find_if(entries.begin(), entries.end(), [&](auto& e) { return e.key == keyOf(key); });
      ASSERT_NE(it, entries.end());
      long following = reportedThisRound[key] ? seq + kKeys : start + key;
      SettingValue reported = valueOf(key, seq), next = valueOf(key, following);
      EXPECT_TRUE(it->value == reported || it->value == next)
          << "stored " << store->getText(keyOf(key)) << ", last reported write " << seq << ", next " << following;
      if (it->value == next) seq = following;  // it landed: later rounds must keep it
    }
  }
  // The file itself is consistent.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok");
  sqlite3_finalize(st);
  sqlite3_close(db);
}

TEST(SettingsStoreDurability, EveryReturnedSetSurvivesAKill) {
  everyReturnedSetSurvivesAKill(eng::ProfileDurability::PowerLoss);
}

// The runner's scratch profile skips the syncs, never the hand-over of a commit to the system.
TEST(SettingsStoreDurability, EveryReturnedSetOfAScratchProfileSurvivesAKill) {
  everyReturnedSetSurvivesAKill(eng::ProfileDurability::ProcessOnly);
}

// A second store on a profile (another copy of the game) never writes into the first one's record file.
TEST(SettingsStoreDurability, EveryReturnedSetOfTwoStoresOnOneProfileSurvivesAKill) {
  everyReturnedSetSurvivesAKill(eng::ProfileDurability::PowerLoss, true);
}

// A child changes a few keys together in groups (each group writes its number to every key, in nested
// groups) and reports each group after it ended. Every key must then hold the same group's number: the
// last reported one or the one in flight, never a mix.
TEST(SettingsStoreDurability, AGroupOfSetsSurvivesAKillWholeOrNotAtAll) {
  TempDir dir;
  const std::string path = dir.file("profile.db");
  constexpr int kKeys = 6;
  auto keyOf = [](int k) { return "group_key" + std::to_string(k); };
  std::minstd_rand rng(20261224);
  long reported = -1;
  const std::vector<int> deaths = killPoints(8, rng);
  for (std::size_t round = 0; round < deaths.size(); ++round) {
    const long start = reported + 1;
    auto lines = runUntilKilled(path, eng::ProfileDurability::PowerLoss, deaths[round], rng,
                                [&](eng::SettingsStore& store, auto& report) {
                                  for (long g = start;; ++g) {
                                    {
                                      eng::SettingsGroup outer(store);
                                      for (int k = 0; k < kKeys / 2; ++k) store.setInt(keyOf(k), static_cast<int>(g));
                                      // A long text makes the batches large, so that they are written often.
                                      store.setText("group_text", std::string(static_cast<std::size_t>(g % 900), 'g'));
                                      eng::SettingsGroup inner(store);
                                      for (int k = kKeys / 2; k < kKeys; ++k) store.setInt(keyOf(k), static_cast<int>(g));
                                      if (store.getInt(keyOf(kKeys - 1)) != g) _exit(2);  // reads see them at once
                                    }
                                    report(std::to_string(g));
                                  }
                                });
    if (!lines.empty()) reported = std::stol(lines.back());

    eng::RecordingLog log;
    auto store = eng::openSqliteSettingsStore(path, &log);
    EXPECT_TRUE(log.take().empty()) << "round " << round;
    SCOPED_TRACE("round " + std::to_string(round) + " (death " + std::to_string(deaths[round]) + ")");
    const int first = store->getInt(keyOf(0), -1);
    EXPECT_TRUE(first == reported || first == reported + 1) << first << " after " << reported;
    for (int k = 1; k < kKeys; ++k) EXPECT_EQ(store->getInt(keyOf(k), -1), first) << "key " << k;
    if (first >= 0) {
      EXPECT_EQ(store->getText("group_text"), std::string(static_cast<std::size_t>(first % 900), 'g'));
    }
    reported = first;
  }
}

// The records a killed run left are read back in order up to the first one that is cut off or damaged,
// which is dropped with everything after it (a record further on cannot follow a missing one). What was
// read reaches the database, and new sets follow it, never a dropped record.
TEST(SettingsStoreDurability, RecordsAKilledRunLeftAreReadUpToTheFirstCutOffOrDamagedOne) {
  TempDir dir;
  const std::string path = dir.file("profile.db"), sets = path + "-sets";
  auto keyOf = [](int k) { return "k" + std::to_string(k); };
  {
    auto store = eng::openSqliteSettingsStore(path, nullptr);
    for (int k = 0; k < 5; ++k) store->setInt(keyOf(k), -1);
  }
  // Three sets of a record each, then a group of two, and the child dies before the checkpointer takes
  // any of them in; it reports the record file's length after each record.
  std::minstd_rand rng(5);
  auto lines = runUntilKilled(path, eng::ProfileDurability::PowerLoss, kDiesByItself, rng,
                              [&](eng::SettingsStore& store, auto& report) {
                                auto length = [&] { report(std::to_string(std::filesystem::file_size(sets))); };
                                for (int k = 0; k < 3; ++k) {
                                  store.setInt(keyOf(k), 100 + k);
                                  length();
                                }
                                {
                                  eng::SettingsGroup group(store);
                                  store.setInt(keyOf(3), 103);
                                  store.setText(keyOf(4), "104");
                                }
                                length();
                                raise(SIGKILL);
                              });
  ASSERT_EQ(lines.size(), 4u);
  std::vector<std::size_t> ends;
  for (const auto& l : lines) ends.push_back(std::stoul(l));
  const std::string bytes = readFile(sets);
  ASSERT_EQ(bytes.size(), ends[3]);
  std::map<std::string, std::string> saved;  // the profile's files as the kill left them (the index aside)
  for (const char* suffix : {"", "-wal"})
    if (std::filesystem::exists(path + suffix)) saved[path + suffix] = readFile(path + suffix);

  auto flipped = [&](std::size_t at) {
    std::string b = bytes;
    b[at] = static_cast<char>(b[at] ^ 0x10);
    return b;
  };
  struct Case {
    const char* name;
    std::string records;
    int kept;  // whole records read back: the three sets, then the group
  };
  const Case cases[] = {
      {"all whole", bytes, 4},
      {"cut at the end of a record", bytes.substr(0, ends[1]), 2},
      {"cut a byte into the next record", bytes.substr(0, ends[1] + 1), 2},
      {"cut a byte short of the group's end", bytes.substr(0, ends[3] - 1), 3},
      {"cut inside the group", bytes.substr(0, (ends[2] + ends[3]) / 2), 3},
      {"a byte of the second record changed", flipped(ends[0] + 18), 1},
      {"the length of the second record changed", flipped(ends[0]), 1},
      {"the group's checksum changed", flipped(ends[3] - 1), 3},
      {"zeros after the records", bytes + std::string(4096, '\0'), 4},
      {"noise after the records", bytes + std::string(300, '\x5a'), 4},
      {"an empty file", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(path + "-shm");
    std::filesystem::remove(path + "-wal");
    for (const auto& [file, content] : saved) writeFile(file, content);
    writeFile(sets, c.records);
    // Key k's value once the kept records are read, with key 1 as given.
    auto expected = [&](int k, int key1) {
      if (k == 1) return key1;
      if (k < 3) return k < c.kept ? 100 + k : -1;
      return c.kept == 4 ? 100 + k : -1;
    };
    // A run that reads them, sets one value again and is killed too: its record must follow the kept ones,
    // and none that was dropped may follow it (the new record is as long as the second one).
    auto reported = runUntilKilled(path, eng::ProfileDurability::PowerLoss, kDiesByItself, rng,
                                   [&](eng::SettingsStore& store, auto& report) {
                                     for (int k = 0; k < 5; ++k)
                                       if (store.getInt(keyOf(k)) != expected(k, c.kept > 1 ? 101 : -1)) _exit(2);
                                     store.setInt(keyOf(1), 201);
                                     report("set");
                                     raise(SIGKILL);
                                   });
    EXPECT_EQ(reported.size(), 1u) << "the records were read back otherwise";
    eng::RecordingLog log;
    for (int opening = 0; opening < 2; ++opening) {  // then from the database alone
      SCOPED_TRACE("opening " + std::to_string(opening));
      auto store = eng::openSqliteSettingsStore(path, &log);
      for (int k = 0; k < 5; ++k) EXPECT_EQ(store->getInt(keyOf(k)), expected(k, 201)) << "key " << k;
    }
    EXPECT_FALSE(std::filesystem::exists(sets));
    EXPECT_TRUE(log.take().empty());
  }
}

// A profile deleted by hand (its log with it) while a killed run's record file stayed: the new profile
// takes none of those records.
TEST(SettingsStoreDurability, RecordsLeftBesideADeletedProfileAreNotTakenIntoANewOne) {
  TempDir dir;
  const std::string path = dir.file("profile.db");
  std::minstd_rand rng(9);
  runUntilKilled(path, eng::ProfileDurability::PowerLoss, kDiesByItself, rng, [](eng::SettingsStore& store, auto&) {
    store.setInt("coins", 5);
    raise(SIGKILL);
  });
  ASSERT_GT(std::filesystem::file_size(path + "-sets"), 0u);
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
  EXPECT_FALSE(eng::openSqliteSettingsStore(path, nullptr)->has("coins"));
  EXPECT_FALSE(eng::openSqliteSettingsStore(path, nullptr)->has("coins"));
}

// Another store on the profile (the game started twice) reads the first one's sets that are only in its
// record file yet, commits its own sets itself, and leaves the record file to the first store.
TEST(SettingsStore, ASecondStoreOnAProfileSeesTheFirstOnesSetsAndLeavesItsRecordFileAlone) {
  TempDir dir;
  const std::string path = dir.file("profile.db"), sets = path + "-sets";
  auto first = eng::openSqliteSettingsStore(path, nullptr);
  first->setInt("coins", 5);
  {
    eng::SettingsGroup group(*first);
    first->setText("save_cur_stars", "abc");
    first->setInt("score", 9);
  }
  ASSERT_GT(std::filesystem::file_size(sets), 0u);
  auto second = eng::openSqliteSettingsStore(path, nullptr);
  EXPECT_EQ(second->getInt("coins"), 5);
  EXPECT_EQ(second->getText("save_cur_stars"), "abc");
  EXPECT_EQ(second->getInt("score"), 9);
  const std::string records = readFile(sets);
  second->setInt("lives", 3);
  auto third = eng::openSqliteSettingsStore(path, nullptr);
  EXPECT_EQ(third->getInt("lives"), 3);
  EXPECT_EQ(third->getInt("coins"), 5);
  EXPECT_EQ(readFile(sets), records);  // the others neither wrote into it nor emptied it
  first->setInt("coins", 6);
  second.reset();
  third.reset();
  EXPECT_TRUE(std::filesystem::exists(sets));
  first.reset();
  EXPECT_FALSE(std::filesystem::exists(sets));
  auto reopened = eng::openSqliteSettingsStore(path, nullptr);
  EXPECT_EQ(reopened->getInt("coins"), 6);
  EXPECT_EQ(reopened->getText("save_cur_stars"), "abc");
  EXPECT_EQ(reopened->getInt("score"), 9);
  EXPECT_EQ(reopened->getInt("lives"), 3);
}

// A set survives a kill as soon as it returns (above); it reaches the database file itself, synced, within
// a second without anyone asking (a power cut then loses nothing older), and at once when the host asks.
TEST(SettingsStoreDurability, SetsReachTheDatabaseFileWithinASecondAndAtOnceOnSync) {
  TempDir dir;
  std::string path = dir.file("profile.db");
  auto store = eng::openSqliteSettingsStore(path, nullptr);
  auto inFile = [&](const std::string& marker) { return readFile(path).find(marker) != std::string::npos; };

  store->setText("save_cur_stars", "first-marker-1234567890");
  store->flush();
  EXPECT_FALSE(inFile("first-marker-1234567890"));  // in the log only: the set waited for no disk
  bool arrived = false;
  for (int i = 0; i < 300 && !arrived; ++i) {  // 3 s at most; it is due within 1 s
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    arrived = inFile("first-marker-1234567890");
  }
  EXPECT_TRUE(arrived);

  store->setText("save_list_rec", "second-marker-0987654321");
  store->sync();
  EXPECT_TRUE(inFile("second-marker-0987654321"));

  store->setText("user_id", "third-marker-5555555555");
  store.reset();  // exit
  EXPECT_TRUE(inFile("third-marker-5555555555"));
  EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
  EXPECT_FALSE(std::filesystem::exists(path + "-sets"));
}

// Runs `check` on a fresh profile twice: once writing through the record file, once through the store's
// own commits (another store, `holder`, has the record file then; null the first time).
template <class Check>
void forBothWaysOfWriting(Check check) {
  for (const bool second : {false, true}) {
    SCOPED_TRACE(second ? "own commits" : "record file");
    TempDir dir;
    const std::string path = dir.file("profile.db");
    auto holder = second ? eng::openSqliteSettingsStore(path, nullptr) : nullptr;
    auto store = eng::openSqliteSettingsStore(path, nullptr);
    check(path, store, holder);
  }
}

// The game's connection leaves checkpoints to the checkpointer; a burst of writes that never pauses (one
// commit after another, no frame in between) must still not grow the log without end.
TEST(SettingsStoreDurability, LogStaysBoundedThroughALongBurstOfWrites) {
  forBothWaysOfWriting([](const std::string& path, std::unique_ptr<eng::SettingsStore>& store,
                          std::unique_ptr<eng::SettingsStore>& holder) {
    std::uintmax_t largestLog = 0, largestRecords = 0;
    for (int i = 0; i < 60000; ++i) {
      store->setInt("stats_stars_removed", i);
      if (i % 500 == 0) {
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(path + "-wal", ec);
        if (!ec) largestLog = std::max(largestLog, size);
        const std::uintmax_t records = std::filesystem::file_size(path + "-sets", ec);
        if (!ec) largestRecords = std::max(largestRecords, records);
      }
    }
    const std::uintmax_t page = 4096;  // the default page size; each commit adds one page and a header
    EXPECT_LT(largestLog, 8000 * (page + 24));  // without a bound it reaches 60000 pages
    EXPECT_LT(largestRecords, 1536u * 1024u);   // without a bound it passes 2 MB
    store.reset();
    holder.reset();
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(path + "-sets"));
    EXPECT_EQ(eng::openSqliteSettingsStore(path, nullptr)->getInt("stats_stars_removed"), 59999);
  });
}

// Frames in the profile's log (written since it last started over), read through a connection of its own.
int framesInLog(const std::string& path) {
  sqlite3* db = nullptr;
  int logged = -1;
  if (sqlite3_open(path.c_str(), &db) == SQLITE_OK)
    sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logged, nullptr);
  sqlite3_close(db);
  return logged;
}

// A set waits for no disk on the thread that makes it, at any moment of play: the first set after the
// opening, and every set after the checkpointer folded the log into the file (which happens half a second
// after a change in play; sync() here). Starting the log over writes its header, which SQLite syncs before
// anything may follow it; that start belongs to the opening and the checkpointer. A long log still starts
// over, so it stays short.
TEST(SettingsStoreDurability, NoSetWaitsForTheDiskWhenTheLogWasFoldedIn) {
  CountingSyncs counting;
  forBothWaysOfWriting([](const std::string& path, std::unique_ptr<eng::SettingsStore>& store,
                          std::unique_ptr<eng::SettingsStore>&) {
    auto setsSync = [&](int value) {
      const int before = CountingSyncs::onThisThread();
      {
        const eng::SettingsGroup group(*store);
        store->setInt("stats_stars_removed", value);
        store->setText("save_cur_stars", "stars " + std::to_string(value));
      }
      store->setInt("score", value);
      return CountingSyncs::onThisThread() - before;
    };
    for (int round = 0; round < 12; ++round) {
      EXPECT_EQ(setsSync(round), 0) << "round " << round;
      store->sync();
    }
    // A long run of play without a pause: the log passes the length at which the checkpointer starts it over.
    for (int i = 0; i < 1500; ++i) store->setInt("stats_taps", i);
    store->sync();
    EXPECT_LT(framesInLog(path), 100);
    for (int round = 0; round < 4; ++round) {
      EXPECT_EQ(setsSync(100 + round), 0) << "after the long run, round " << round;
      store->sync();
    }
    store.reset();  // exit: the log is folded in and goes
    store = eng::openSqliteSettingsStore(path, nullptr);
    EXPECT_EQ(store->getInt("score"), 103);
    EXPECT_EQ(store->getText("save_cur_stars"), "stars 103");
    EXPECT_EQ(store->getInt("stats_taps"), 1499);
    EXPECT_EQ(setsSync(200), 0) << "the first sets after a reopening";
    store.reset();
  });
}

class DamagedProfile : public ::testing::Test {
 protected:
  // A closed profile of several pages.
  std::string makeProfile() {
    {
      auto s = eng::openSqliteSettingsStore(path, nullptr);
      for (int i = 0; i < 300; ++i) s->setText("key" + std::to_string(i), std::string(40 + i % 90, 'a' + i % 26));
      s->setInt("coins", 77);
    }
    std::string bytes = readFile(path);
    EXPECT_GT(bytes.size(), 4u * 4096u);
    return bytes;
  }

  // Opens `bytes` as the profile and expects it kept aside as `aside`, byte for byte, with one warning
  // naming both paths, and a fresh, empty, working store.
  void expectKeptAside(const std::string& bytes, const std::string& aside) {
    writeFile(path, bytes);
    eng::RecordingLog log;
    auto store = eng::openSqliteSettingsStore(path, &log);
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(store->entries().empty());
    ASSERT_TRUE(std::filesystem::exists(aside));
    EXPECT_EQ(readFile(aside), bytes);
    auto lines = log.take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(path), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(aside), std::string::npos) << lines[0];
    store->setInt("after", 1);  // the fresh file works and keeps what it is given
    store.reset();
    EXPECT_EQ(eng::openSqliteSettingsStore(path, nullptr)->getInt("after"), 1);
  }

  TempDir dir;
  std::string path = dir.file("profile.db");
};

TEST_F(DamagedProfile, ForeignFileIsKeptAsideAndEachDamagedCopyGetsItsOwnName) {
  expectKeptAside("this is a text file, not a settings database\n", path + ".damaged-1");
  // A second bad file never overwrites the first copy.
  std::string second(5000, '\x5a');
  expectKeptAside(second, path + ".damaged-2");
  EXPECT_EQ(readFile(path + ".damaged-1"), "this is a text file, not a settings database\n");
}

TEST_F(DamagedProfile, TruncatedFilesAreKeptAside) {
  std::string good = makeProfile();
  const std::size_t lengths[] = {10, 99, 100, 1000, 4096, 4096 + 17, good.size() / 2, good.size() - 4096,
                                 good.size() - 1};
  int n = 0;
  for (std::size_t len : lengths) {
    SCOPED_TRACE("length " + std::to_string(len));
    expectKeptAside(good.substr(0, len), path + ".damaged-" + std::to_string(++n));
  }
}

TEST_F(DamagedProfile, ScribbledHeaderAndPagesAreKeptAside) {
  std::string good = makeProfile();
  std::minstd_rand rng(7);
  for (int round = 1; round <= 5; ++round) {
    std::string bad = good;
    for (std::size_t i = 0; i < 100; ++i) bad[i] = static_cast<char>(rng());  // the header
    for (int page = 0; page < 3; ++page) {
      std::size_t at = std::uniform_int_distribution<std::size_t>(100, bad.size() - 512)(rng);
      for (std::size_t i = 0; i < 512; ++i) bad[at + i] = static_cast<char>(rng());
    }
    SCOPED_TRACE("round " + std::to_string(round));
    expectKeptAside(bad, path + ".damaged-" + std::to_string(round));
  }
}

TEST_F(DamagedProfile, ScribbledPagesNeverCrashAndAreKeptAsideWhenDetected) {
  std::string good = makeProfile();
  std::minstd_rand rng(11);
  int detected = 0;
  for (int round = 0; round < 12; ++round) {
    std::string bad = good;
    std::size_t page = std::uniform_int_distribution<std::size_t>(1, bad.size() / 4096 - 1)(rng);
    for (std::size_t i = 0; i < 4096; ++i) bad[page * 4096 + i] = static_cast<char>(rng());
    writeFile(path, bad);
    eng::RecordingLog log;
    auto store = eng::openSqliteSettingsStore(path, &log);
    ASSERT_NE(store, nullptr);
    store->getInt("coins");
    store->setInt("coins", 5);  // writing into whatever it opened must not crash either
    EXPECT_EQ(store->getInt("coins"), 5);
    std::string aside = path + ".damaged-" + std::to_string(detected + 1);
    if (!log.take().empty() && std::filesystem::exists(aside)) {
      EXPECT_EQ(readFile(aside), bad);
      ++detected;
    }
    store.reset();
    std::filesystem::remove(path);
  }
  EXPECT_GT(detected, 0);  // a page of noise in a b-tree is found by the check at open
}

TEST_F(DamagedProfile, ProfileHeldByAnotherProgramIsLeftAlone) {
  std::string good = makeProfile();
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                                "UPDATE settings SET value=78 WHERE key='coins';",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  eng::RecordingLog log;
  auto store = eng::openSqliteSettingsStore(path, &log);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(log.take().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(path + ".damaged-1"));
  store->setInt("coins", 1);  // memory only
  store.reset();
  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(eng::openSqliteSettingsStore(path, nullptr)->getInt("coins"), 78);
}

// Runs the profile's opening as an unprivileged user when the tests run as root (who may write anything),
// so that file and folder permissions hold.
class AsUnprivileged {
 public:
  AsUnprivileged() {
    if (geteuid() == 0) dropped_ = setegid(65534) == 0 && seteuid(65534) == 0;
  }
  ~AsUnprivileged() {
    if (dropped_) {
      EXPECT_EQ(seteuid(0), 0);
      EXPECT_EQ(setegid(0), 0);
    }
  }

 private:
  bool dropped_ = false;
};

// A healthy profile that may not be written is read as it stands, the log says once that changes will not
// be kept, and nothing is moved or changed on disk.
class UnwritableProfile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);  // reachable when unprivileged
    std::filesystem::create_directory(folder);
  }
  void TearDown() override {
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    if (std::filesystem::exists(path)) std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }

  // A closed profile holding coins 321 and a saved board, in the store's own WAL format or in the older
  // rollback-journal format.
  void makeProfile(bool wal) {
    if (wal) {
      auto s = eng::openSqliteSettingsStore(path, nullptr);
      s->setInt("coins", 321);
      s->setText("save_cur_stars", std::string(100, '3'));
      return;
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const std::string sql = "PRAGMA journal_mode=DELETE; CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, "
                            "type INTEGER NOT NULL, value); INSERT INTO settings VALUES('coins', 0, 321), "
                            "('save_cur_stars', 2, '" + std::string(100, '3') + "');";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }

  void lock(std::filesystem::perms file, std::filesystem::perms folderPerms) {
    std::filesystem::permissions(path, file);
    std::filesystem::permissions(folder, folderPerms);
  }

  TempDir dir;
  std::string folder = dir.file("ro");
  std::string path = folder + "/profile.db";
};

TEST_F(UnwritableProfile, HealthyProfileIsReadAndKeptWhereItIs) {
  using P = std::filesystem::perms;
  const P rw = P::owner_read | P::owner_write | P::group_read | P::group_write | P::others_read | P::others_write;
  const P ro = P::owner_read | P::group_read | P::others_read;
  const P roDir = ro | P::owner_exec | P::group_exec | P::others_exec;
  struct Case {
    const char* name;
    bool wal;
    P file, folder;
    bool setsLeft = false;  // a killed run left sets in the record file
  };
  const Case cases[] = {
      {"WAL file in a read-only folder", true, rw, roDir},
      {"journal file in a read-only folder", false, rw, roDir},
      {"read-only journal file", false, ro, P::all},
      {"read-only WAL file", true, ro, P::all},
      {"read-only file in a read-only folder", true, ro, roDir},
      {"read-only WAL file and sets a killed run left", true, ro, P::all, true},
      {"read-only file in a read-only folder and sets a killed run left", true, ro, roDir, true},
  };
  std::minstd_rand rng(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::permissions(folder, P::all);
    for (const auto& e : std::filesystem::directory_iterator(folder)) std::filesystem::remove(e.path());
    makeProfile(c.wal);
    if (c.setsLeft) {
      runUntilKilled(path, eng::ProfileDurability::PowerLoss, kDiesByItself, rng, [](eng::SettingsStore& s, auto&) {
        s.setInt("lives", 4);
        s.setText("save_cur_stars", std::string(100, '4'));
        raise(SIGKILL);
      });
    }
    const std::string before = readFile(path);
    lock(c.file, c.folder);
    eng::RecordingLog log;
    {
      AsUnprivileged user;
      auto store = eng::openSqliteSettingsStore(path, &log);
      ASSERT_NE(store, nullptr);
      EXPECT_EQ(store->getInt("coins"), 321);
      EXPECT_EQ(store->getText("save_cur_stars"), std::string(100, c.setsLeft ? '4' : '3'));
      EXPECT_EQ(store->getInt("lives", -1), c.setsLeft ? 4 : -1);
      auto lines = log.take();
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_NE(lines[0].find(path), std::string::npos) << lines[0];
      EXPECT_NE(lines[0].find("will not be kept"), std::string::npos) << lines[0];
      EXPECT_EQ(lines[0].find("damaged"), std::string::npos) << lines[0];
      store->setInt("coins", 5);  // kept for this run, said once already
      store->flush();
      EXPECT_EQ(store->getInt("coins"), 5);
      EXPECT_TRUE(log.take().empty());
    }
    EXPECT_FALSE(std::filesystem::exists(path + ".damaged-1"));
    EXPECT_EQ(readFile(path), before);
    lock(P::owner_all, P::owner_all);
    auto writable = eng::openSqliteSettingsStore(path, nullptr);
    EXPECT_EQ(writable->getInt("coins"), 321);
    EXPECT_EQ(writable->getInt("lives", -1), c.setsLeft ? 4 : -1);
  }
}

TEST_F(UnwritableProfile, DamagedProfileThatCannotBeMovedNamesTheRealReason) {
  using P = std::filesystem::perms;
  writeFile(path, "this is a text file, not a settings database\n");
  lock(P::owner_read | P::group_read | P::others_read, P::owner_read | P::owner_exec | P::others_read |
                                                           P::others_exec | P::group_read | P::group_exec);
  eng::RecordingLog log;
  {
    AsUnprivileged user;
    auto store = eng::openSqliteSettingsStore(path, &log);
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(store->entries().empty());
  }
  auto lines = log.take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("damaged"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find(std::strerror(EACCES)), std::string::npos) << lines[0];
  EXPECT_EQ(readFile(path), "this is a text file, not a settings database\n");
}

TEST(SettingsStore, FolderInPlaceOfTheProfileIsLeftAloneWithItsOwnMessage) {
  TempDir dir;
  std::string path = dir.file("profile.db");
  std::filesystem::create_directory(path);
  writeFile(path + "/inside.txt", "keep me");
  eng::RecordingLog log;
  auto store = eng::openSqliteSettingsStore(path, &log);
  ASSERT_NE(store, nullptr);
  store->setInt("a", 1);
  EXPECT_EQ(store->getInt("a"), 1);
  auto lines = log.take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("is a folder"), std::string::npos) << lines[0];
  EXPECT_TRUE(std::filesystem::is_directory(path));
  EXPECT_EQ(readFile(path + "/inside.txt"), "keep me");
  EXPECT_FALSE(std::filesystem::exists(path + ".damaged-1"));
}

TEST(SettingsStore, UnopenablePathFallsBackToMemoryWithAWarning) {
  TempDir dir;
  eng::RecordingLog log;
  auto store = eng::openSqliteSettingsStore(dir.file("no/such/folder/p.db"), &log);
  ASSERT_NE(store, nullptr);
  store->setInt("a", 1);
  EXPECT_EQ(store->getInt("a"), 1);
  EXPECT_EQ(log.take().size(), 1u);
}

TEST(DefaultProfilePath, FollowsXdgDataHomeElseHome) {
  TempDir dir;
  const char* oldXdg = std::getenv("XDG_DATA_HOME");
  const char* oldHome = std::getenv("HOME");
  std::string savedXdg = oldXdg ? oldXdg : "", savedHome = oldHome ? oldHome : "";

  setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
  EXPECT_EQ(eng::defaultProfilePath(), dir.file("data/lumo/profile.db"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("data/lumo")));

  // Unset or relative: ignored, as the base-directory rules say.
  setenv("HOME", dir.file("home").c_str(), 1);
  for (const char* xdg : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
    if (xdg) setenv("XDG_DATA_HOME", xdg, 1);
    else unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(eng::defaultProfilePath(), dir.file("home/.local/share/lumo/profile.db"));
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("home/.local/share/lumo")));

  if (oldXdg) setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
  if (oldHome) setenv("HOME", savedHome.c_str(), 1);
  else unsetenv("HOME");
}

}  // namespace
