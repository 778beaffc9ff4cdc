#pragma once
// The profile in the browser: the same SQLite store as the desktop, on a file in an IndexedDB-backed folder.
// The store writes the file when a set returns; this wrapper then asks the page to copy the folder into
// IndexedDB (writes in flight are merged, and leaving the page copies it too). A file that cannot be read
// is moved aside by the store itself, and the page keeps the moved file as well.
#include <memory>
#include <string>

#include "engine/platform/settings_store.h"

namespace lumo::web {

class PersistingStore : public eng::SettingsStore {
 public:
  PersistingStore(std::unique_ptr<eng::SettingsStore> inner, void (*persist)());
  int getInt(std::string_view key, int fallback) const override { return inner_->getInt(key, fallback); }
  bool getBool(std::string_view key, bool fallback) const override { return inner_->getBool(key, fallback); }
  std::string getText(std::string_view key, std::string_view fallback) const override {
    return inner_->getText(key, fallback);
  }
  bool has(std::string_view key) const override { return inner_->has(key); }
  void setInt(std::string_view key, int value) override;
  void setBool(std::string_view key, bool value) override;
  void setText(std::string_view key, std::string_view value) override;
  void flush() override;
  void sync() override;
  std::vector<eng::SettingEntry> entries() const override { return inner_->entries(); }
  void beginGroup() override { inner_->beginGroup(); }
  std::uint64_t revision() const override { return inner_->revision(); }
  void endGroup() override;

 private:
  std::unique_ptr<eng::SettingsStore> inner_;
  void (*persist_)();
};

}  // namespace lumo::web
