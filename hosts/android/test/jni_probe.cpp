// Read-only queries for the JVM tests (the test class org.lumo.game.test.LumoProbe): what the scene
// holds, where a button is, what the board and the profile hold; and an off-screen GL ES context for the
// library to draw into, with its pixels read back. Built only into the test library (liblumo_jni_probe,
// the shipped library's code plus these); the app never calls them.
#include <jni.h>

#include <string>
#include <vector>

#include <GLES2/gl2.h>

#include <memory>

#include "Classes/Board/Lumo.h"
#include "Classes/GameScreen/LumoLayer.h"
#include "Classes/User/LumoDataMgr.h"
#include "engine/core/director.h"
#include "engine/core/node.h"
#include "engine/platform/services.h"
#include "engine/platform/settings_store.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "hosts/android/jni_bridge.h"
#include "hosts/android/jni_host.h"
#include "hosts/egl/egl_offscreen.h"

namespace {

// The topmost enabled, visible button of that name (walked in draw order, the last match wins).
void findButton(eng::Node* node, const std::string& name, eng::Button*& best) {
  const auto& kids = node->getChildren();
  std::size_t i = 0;
  for (; i < kids.size() && kids[i]->getLocalZOrder() < 0; ++i) findButton(kids[i], name, best);
  if (auto* b = dynamic_cast<eng::Button*>(node)) {
    bool named = b->getName().empty() ? b->getNormalImage() == name : b->getName() == name;
    if (named && b->isEnabled() && b->isRunning() && b->isVisibleInTree() && !b->isDoomed()) best = b;
  }
  for (; i < kids.size(); ++i) findButton(kids[i], name, best);
}

Lumo* board() {
  LumoLayer* screen = LumoLayer::inRunningScene();
  return screen ? screen->getBoard() : nullptr;
}

std::unique_ptr<lumo::EglOffscreen> g_egl;

jbyteArray bytesOf(JNIEnv* env, const std::string& text) {
  jbyteArray out = env->NewByteArray(static_cast<jsize>(text.size()));
  if (out != nullptr)
    env->SetByteArrayRegion(out, 0, static_cast<jsize>(text.size()), reinterpret_cast<const jbyte*>(text.data()));
  return out;
}

}  // namespace

extern "C" {

// The board's 100-character text (bottom row first, '0' empty, '1'..'5' colours), or null without a board.
JNIEXPORT jbyteArray JNICALL Java_org_lumo_game_test_LumoProbe_boardText(JNIEnv* env, jclass) {
  Lumo* b = board();
  return b ? bytesOf(env, b->gridText()) : nullptr;
}

// Whether the board takes a tap now.
JNIEXPORT jboolean JNICALL Java_org_lumo_game_test_LumoProbe_boardReady(JNIEnv*, jclass) {
  Lumo* b = board();
  return b != nullptr && b->CheckCanClick() ? JNI_TRUE : JNI_FALSE;
}

// Makes a GL ES 2 context with a width x height surface current on the calling thread; null on success,
// otherwise why not.
JNIEXPORT jstring JNICALL Java_org_lumo_game_test_LumoProbe_eglStart(JNIEnv* env, jclass, jint width, jint height) {
  g_egl = std::make_unique<lumo::EglOffscreen>(width, height);
  if (g_egl->ok()) return nullptr;
  std::string why = g_egl->error();
  g_egl.reset();
  return env->NewStringUTF(why.c_str());
}

// Destroys the context and its surface and makes new ones (a lost surface); answers success.
JNIEXPORT jboolean JNICALL Java_org_lumo_game_test_LumoProbe_eglRecreate(JNIEnv*, jclass) {
  return g_egl && g_egl->recreate() ? JNI_TRUE : JNI_FALSE;
}

// What the context's framebuffer shows: width x height RGBA bytes, rows from the top.
JNIEXPORT jbyteArray JNICALL Java_org_lumo_game_test_LumoProbe_framePixels(JNIEnv* env, jclass) {
  if (!g_egl) return nullptr;
  const int w = g_egl->width(), h = g_egl->height();
  std::string px(static_cast<std::size_t>(w) * h * 4, '\0');
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  std::string flipped(px.size(), '\0');
  const std::size_t row = static_cast<std::size_t>(w) * 4;
  for (int y = 0; y < h; ++y) flipped.replace(static_cast<std::size_t>(y) * row, row, px, (h - 1 - y) * row, row);
  return bytesOf(env, flipped);
}

// Ends the context.
JNIEXPORT void JNICALL Java_org_lumo_game_test_LumoProbe_eglStop(JNIEnv*, jclass) { g_egl.reset(); }

// The tags of the running scene's children, in child order (empty without a scene).
JNIEXPORT jintArray JNICALL Java_org_lumo_game_test_LumoProbe_sceneTags(JNIEnv* env, jclass) {
  std::vector<jint> tags;
  if (eng::Scene* scene = eng::Director::instance().getRunningScene()) {
    for (eng::Node* child : scene->getChildren())
      if (!child->isDoomed()) tags.push_back(child->getTag());
  }
  jintArray out = env->NewIntArray(static_cast<jsize>(tags.size()));
  if (out != nullptr) env->SetIntArrayRegion(out, 0, static_cast<jsize>(tags.size()), tags.data());
  return out;
}

// The design-space centre {x, y} of the button a player could press now, or null.
JNIEXPORT jfloatArray JNICALL Java_org_lumo_game_test_LumoProbe_buttonCenter(JNIEnv* env, jclass, jstring name) {
  eng::Scene* scene = eng::Director::instance().getRunningScene();
  eng::Button* button = nullptr;
  if (scene != nullptr) findButton(scene, lumo::android::toUtf8(env, name), button);
  if (button == nullptr) return nullptr;
  eng::Size s = button->getContentSize();
  eng::Vec2 c = button->convertToWorldSpace({s.width * 0.5f, s.height * 0.5f});
  jfloat xy[2] = {c.x, c.y};
  jfloatArray out = env->NewFloatArray(2);
  if (out != nullptr) env->SetFloatArrayRegion(out, 0, 2, xy);
  return out;
}

// The UTF-8 bytes a visible label of that name shows (searched through the whole scene), or null.
JNIEXPORT jbyteArray JNICALL Java_org_lumo_game_test_LumoProbe_labelText(JNIEnv* env, jclass, jstring name) {
  eng::Scene* scene = eng::Director::instance().getRunningScene();
  auto* label = scene ? scene->findAs<eng::Label>(lumo::android::toUtf8(env, name)) : nullptr;
  if (label == nullptr || !label->isVisibleInTree()) return nullptr;
  return bytesOf(env, label->getString());
}

// The UTF-8 text the library makes of a Java string (the conversion every string argument goes through).
JNIEXPORT jbyteArray JNICALL Java_org_lumo_game_test_LumoProbe_utf8(JNIEnv* env, jclass, jstring s) {
  return bytesOf(env, lumo::android::toUtf8(env, s));
}

// The player data's usage-event send flag (false when the game does not run).
JNIEXPORT jboolean JNICALL Java_org_lumo_game_test_LumoProbe_sendFlag(JNIEnv*, jclass) {
  if (!lumo::android::gameRunning()) return JNI_FALSE;
  return getLumoDataMgr()->getIsSendData() ? JNI_TRUE : JNI_FALSE;
}

// The raw bytes stored under `key` in the profile file at `path` (opened afresh, so call it after
// nativeShutdown), or null when the key is absent.
JNIEXPORT jbyteArray JNICALL Java_org_lumo_game_test_LumoProbe_storedText(JNIEnv* env, jclass, jstring path,
                                                                         jstring key) {
  if (lumo::android::gameRunning()) return nullptr;  // the game owns the file while it runs
  eng::RecordingLog quiet;
  std::unique_ptr<eng::SettingsStore> store =
      eng::openSqliteSettingsStore(lumo::android::toUtf8(env, path), &quiet);
  std::string k = lumo::android::toUtf8(env, key);
  if (!store || !store->has(k)) return nullptr;
  return bytesOf(env, store->getText(k));
}

}  // extern "C"
