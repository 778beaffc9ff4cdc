#pragma once
// Key-value settings: int, bool and text by key. Every set is durable when it returns; reads are served
// from memory. A value read with another type than it was written is converted (bool <-> 0/1, text <->
// decimal), an absent key answers the default.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace eng {

class Log;

using SettingValue = std::variant<int, bool, std::string>;

struct SettingEntry {
  std::string key;
  SettingValue value;
};

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  virtual int getInt(std::string_view key, int fallback = 0) const = 0;
  virtual bool getBool(std::string_view key, bool fallback = false) const = 0;
  virtual std::string getText(std::string_view key, std::string_view fallback = {}) const = 0;
  virtual bool has(std::string_view key) const = 0;
  virtual void setInt(std::string_view key, int value) = 0;
  virtual void setBool(std::string_view key, bool value) = 0;
  virtual void setText(std::string_view key, std::string_view value) = 0;
  // Sets are already durable against a killed process; flush only finishes any housekeeping (kept for
  // callers that ask for it) and never waits for a disk.
  virtual void flush() = 0;
  // Makes every set that returned survive a power cut as well, now (the stores do so on their own within
  // a second of a change); waits for the disk. Hosts call it when the app goes to the background and
  // before it exits.
  virtual void sync() {}
  // Every entry, sorted by key.
  virtual std::vector<SettingEntry> entries() const = 0;
  // Sets between beginGroup() and the matching endGroup() are kept together, with one commit: when the
  // outermost endGroup() returns, all of them survive a kill; a kill before that keeps none of them.
  // Groups nest. For the several values one event changes in one frame. Reads see every set at once.
  virtual void beginGroup() {}
  virtual void endGroup() {}
  // Changes with every set that changes a value, and no two stores ever answer the same: a value read once
  // stays right while the same store answers the same revision.
  virtual std::uint64_t revision() const = 0;
};

// A revision no store has answered yet (SettingsStore::revision).
std::uint64_t newSettingsRevision();

// Keeps the sets of its lifetime together (SettingsStore::beginGroup).
class SettingsGroup {
 public:
  explicit SettingsGroup(SettingsStore& store) : store_(store) { store_.beginGroup(); }
  ~SettingsGroup() { store_.endGroup(); }
  SettingsGroup(const SettingsGroup&) = delete;
  SettingsGroup& operator=(const SettingsGroup&) = delete;

 private:
  SettingsStore& store_;
};

// In memory only (tests, and the fallback when no profile can be opened at all).
std::unique_ptr<SettingsStore> makeMemorySettingsStore();

// One SQLite database file per profile. A file that cannot be read as a database is renamed aside (never
// deleted or overwritten), the log says so, and the store starts empty. A healthy file that may not be
// written is read, the log says once that changes will not be kept, and the store keeps them in memory.
// Anything else that cannot be opened (a folder in the profile's place, a missing folder) gives a store in
// memory and one log line; nothing is moved.
// PowerLoss: every returned set survives a kill at once and a power cut within a second (the default).
// ProcessOnly: only the kill (a scratch profile deleted after the run); nothing waits for a disk.
enum class ProfileDurability { PowerLoss, ProcessOnly };
std::unique_ptr<SettingsStore> openSqliteSettingsStore(const std::string& path, Log* log,
                                                       ProfileDurability durability = ProfileDurability::PowerLoss);

// The desktop profile: $XDG_DATA_HOME/lumo/profile.db, or ~/.local/share/lumo/profile.db when that variable
// is unset or not absolute. Creates the folders; answers empty when no home folder is known.
std::string defaultProfilePath();

// Where a damaged profile goes: "<path>.damaged-<n>" for the smallest n >= 1 not yet taken. Answers empty
// when the rename failed (the file then stays where it was), with the rename's errno in `*error`.
std::string moveAsideDamaged(const std::string& path, int* error = nullptr);

}  // namespace eng
