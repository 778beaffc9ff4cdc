#pragma once
// One setting that is asked for many times a frame and changes rarely: read from the installed store once,
// then kept while that store answers the same revision. Every set that changes a value gives a new revision
// and no two stores share one (SettingsStore::revision), so the kept value is always the one a fresh read
// would give: after a change made straight in the store, and after another store is installed.
#include <cstdint>

#include "engine/platform/services.h"

namespace eng {

template <class T, T (*Read)(const SettingsStore&)>
class CachedSetting {
 public:
  T get() {
    const SettingsStore& store = settings();
    const std::uint64_t now = store.revision();
    if (!read_ || now != revision_) {
      value_ = Read(store);
      revision_ = now;
      read_ = true;
    }
    return value_;
  }

 private:
  T value_{};
  std::uint64_t revision_ = 0;
  bool read_ = false;
};

}  // namespace eng
