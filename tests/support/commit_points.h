#pragma once
// A settings store that remembers every profile a killed process could leave behind: the profile store
// commits each set made outside a group, and a group at its outermost end, so those are the moments a
// kill can split an event at. Tests install it, play one event, and check each remembered profile.
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/platform/services.h"
#include "engine/platform/settings_store.h"

namespace lumo_test {

using Profile = std::map<std::string, eng::SettingValue, std::less<>>;

inline int intIn(const Profile& p, std::string_view key) {
  auto it = p.find(key);
  if (it == p.end()) return 0;
  if (auto* i = std::get_if<int>(&it->second)) return *i;
  if (auto* b = std::get_if<bool>(&it->second)) return *b ? 1 : 0;
  return std::atoi(std::get<std::string>(it->second).c_str());
}

inline std::string textIn(const Profile& p, std::string_view key) {
  auto it = p.find(key);
  if (it == p.end()) return {};
  if (auto* s = std::get_if<std::string>(&it->second)) return *s;
  return {};
}

class CommitPointStore : public eng::SettingsStore {
 public:
  // Starts with every value of `from`, so that the remembered profiles are whole.
  explicit CommitPointStore(const eng::SettingsStore& from) : inner_(eng::makeMemorySettingsStore()) {
    for (const eng::SettingEntry& e : from.entries()) {
      if (auto* i = std::get_if<int>(&e.value)) inner_->setInt(e.key, *i);
      else if (auto* b = std::get_if<bool>(&e.value)) inner_->setBool(e.key, *b);
      else inner_->setText(e.key, std::get<std::string>(e.value));
    }
  }

  // Forgets what came before: the next profiles are those of the event about to be played, the first
  // being the profile as it stands now (a kill before the event's first commit).
  void watch() {
    points_.clear();
    remember();
  }
  const std::vector<Profile>& points() const { return points_; }
  Profile now() const { return profile(); }

  int getInt(std::string_view key, int fallback = 0) const override { return inner_->getInt(key, fallback); }
  bool getBool(std::string_view key, bool fallback = false) const override { return inner_->getBool(key, fallback); }
  std::string getText(std::string_view key, std::string_view fallback = {}) const override {
    return inner_->getText(key, fallback);
  }
  bool has(std::string_view key) const override { return inner_->has(key); }
  void setInt(std::string_view key, int value) override {
    inner_->setInt(key, value);
    committed();
  }
  void setBool(std::string_view key, bool value) override {
    inner_->setBool(key, value);
    committed();
  }
  void setText(std::string_view key, std::string_view value) override {
    inner_->setText(key, value);
    committed();
  }
  void flush() override {}
  std::vector<eng::SettingEntry> entries() const override { return inner_->entries(); }
  void beginGroup() override { ++depth_; }
  void endGroup() override {
    if (depth_ > 0 && --depth_ == 0) remember();
  }
  std::uint64_t revision() const override { return inner_->revision(); }

 private:
  void committed() {
    if (depth_ == 0) remember();
  }
  void remember() { points_.push_back(profile()); }
  Profile profile() const {
    Profile p;
    for (eng::SettingEntry& e : inner_->entries()) p.emplace(std::move(e.key), std::move(e.value));
    return p;
  }

  std::unique_ptr<eng::SettingsStore> inner_;
  std::vector<Profile> points_;
  int depth_ = 0;
};

// Puts a CommitPointStore with every value of `store` in its place, installs it and starts watching.
inline CommitPointStore* watchCommits(std::unique_ptr<eng::SettingsStore>& store) {
  auto points = std::make_unique<CommitPointStore>(*store);
  CommitPointStore* watched = points.get();
  store = std::move(points);
  eng::installSettings(watched);
  watched->watch();
  return watched;
}

}  // namespace lumo_test
