#include "Classes/Interface/Base/LoadConf.h"

void LoadConf::Init() {
  // "GameLayer.png" is listed twice on purpose: the loading screen requests and counts it twice.
  static const char* const kPictures[] = {
      "AwardScoreLayer.png", "baozha.png", "crycry.png",  "daiji.png",     "feichu.png",  "GameLayer.png",
      "happy111.png",        "huxi.png",   "mobang.png",  "Pause.png",     "GameLayer.png", "zhadan.png",
      "onlybear.png",        "yueliang.png", "diaopai.png", "effect/destroy_effect.png",
  };
  m_uiFileNames.assign(std::begin(kPictures), std::end(kPictures));
}
