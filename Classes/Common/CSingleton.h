#pragma once
// Base of the explicitly built singletons (the resource manifest, the platform bridge object).
// The object is made with new at start-up and registers itself; Instance() never builds one.
// A second construction is a programming error: it is logged and the newer object takes over.
// The line numbers in the messages are fixed so that log readers can match them.
#include "engine/platform/log.h"

template <typename T>
class CSingleton {
 public:
  static T* Instance() { return static_cast<T*>(ms_Instance); }

  CSingleton(const CSingleton&) = delete;
  CSingleton& operator=(const CSingleton&) = delete;

 protected:
  CSingleton() {
    if (ms_Instance != nullptr) {
      eng::logf(eng::LogLevel::Error, "%s function:%s line:%d", __FILE__, "CSingleton", 19);
    }
    ms_Instance = this;
  }

  virtual ~CSingleton() {
    if (ms_Instance == nullptr) {
      eng::logf(eng::LogLevel::Error, "%s function:%s line:%d", __FILE__, "~CSingleton", 25);
    }
    ms_Instance = nullptr;
  }

 private:
  // Kept as the base pointer: the derived part is not built yet when the constructor runs, and the
  // downcast in Instance() happens only once it is.
  inline static CSingleton* ms_Instance = nullptr;
};
