#pragma once
// A profile in a real SQLite file, so that "written through" means another store opened on the same file
// sees the value. restart() plays a new launch: a fresh store on the file, a freshly built manager.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Classes/User/LumoDataMgr.h"
#include "engine/platform/services.h"
#include "tests/platform/temp_dir.h"

class ProfileFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::installLog(&log_);
    restart();
  }
  void TearDown() override {
    eng::installSettings(nullptr);
    eng::installClock(nullptr);
    eng::installLog(nullptr);
    store_.reset();
  }

  // The profile file and the journal files SQLite keeps beside it.
  void removeFiles() {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(path_.string() + suffix);
  }

  void restart() {
    eng::installSettings(nullptr);
    store_.reset();
    store_ = eng::openSqliteSettingsStore(path_.string(), &log_);
    eng::installSettings(store_.get());
    LumoDataMgr::ResetForTests();
    onRestart();
  }
  // After each launch (the manager is built on its first use, so a test may still write the file first).
  virtual void onRestart() {}

  lumo_test::TempDir scratch_;
  const std::filesystem::path path_ = scratch_.root() / "profile.db";
  eng::RecordingLog log_;
  std::unique_ptr<eng::SettingsStore> store_;
};
