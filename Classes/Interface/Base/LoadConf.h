#pragma once
// The manifest of sprite atlases the loading screen preloads before the first game screen of a run.
#include <deque>
#include <string>

#include "Classes/Common/CSingleton.h"

class LoadConf : public CSingleton<LoadConf> {
 public:
  // Fills the list with the fixed atlas pictures, in load order; called once at start-up.
  void Init();
  // The pictures; each atlas description lies beside its picture with ".plist" in place of ".png".
  std::deque<std::string>& getUIFileNameDeq() { return m_uiFileNames; }

 private:
  std::deque<std::string> m_uiFileNames;
};
