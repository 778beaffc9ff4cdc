// The JNI entry points: JNI_OnLoad registers the native methods of the app's two Java classes (their
// names are build settings), which start the game on the app's services (assets, audio, text pictures),
// draw its frames through GL ES 2 on the app's surface, feed it touches and keys, and hand the platform's
// callbacks to its main thread.
#include <jni.h>

#include <atomic>
#include <memory>
#include <string>

#include "Classes/App/AppDelegate.h"
#include "Classes/Config/GameStringData.h"
#include "Classes/GameScreen/LumoLayer.h"
#include "engine/assets/file_utils.h"
#include "engine/core/director.h"
#include "engine/input/input.h"
#include "engine/platform/bridge.h"
#include "engine/platform/clock.h"
#include "engine/platform/log.h"
#include "engine/platform/services.h"
#include "engine/platform/settings_store.h"
#include "engine/render/freetype_text.h"
#include "engine/render/gles2_renderer.h"
#include "hosts/android/jni_bridge.h"
#include "hosts/android/jni_host.h"
#include "hosts/android/jni_platform.h"

namespace lumo::android {

namespace {

// Everything the running game borrows from the host. What the app did not give stays the fallback: the
// resource folder, the engine's silent audio, FreeType text.
struct Game {
  std::unique_ptr<JavaAssets> assets;
  std::unique_ptr<JavaAudio> audio;
  std::unique_ptr<eng::TextRasterizer> text;
  std::unique_ptr<eng::Gles2Renderer> renderer;
  std::unique_ptr<eng::SettingsStore> store;
  eng::SystemClock clock;
  // On the phone this would be the platform log; stderr is what the desktop JVM shows.
  eng::StderrLog log;
  JniBridge bridge{LUMO_JAVA_BRIDGE_CLASS};
  AppDelegate app;
  bool background = false;
};

std::unique_ptr<Game> g_game;
// Read by the platform's callbacks on their own threads: a request that comes before start-up or after
// shutdown reaches nothing (the engine would otherwise run it in the first frame of the next game).
std::atomic<bool> g_accepting{false};

// The Java side may have passed a phase we do not know; it is dropped then.
bool touchPhase(jint phase, eng::TouchPhase& out) {
  switch (phase) {
    case 0: out = eng::TouchPhase::Began; return true;
    case 1: out = eng::TouchPhase::Ended; return true;
    case 2: out = eng::TouchPhase::Moved; return true;
    case 3: out = eng::TouchPhase::Cancelled; return true;
    default: return false;
  }
}

void resize(int width, int height) {
  if (width <= 0 || height <= 0) return;
  eng::Director::instance().setFrameSize({static_cast<float>(width), static_cast<float>(height)});
  g_game->renderer->setSurfaceSize(width, height);
}

jboolean JNICALL nativeInit(JNIEnv* env, jclass, jstring resourceRoot, jstring profilePath, jint width,
                            jint height, jobject assets, jobject audio, jobject text) {
  if (g_game) return JNI_FALSE;
  auto game = std::make_unique<Game>();
  eng::installLog(&game->log);
  eng::FileUtils::instance().setResourceRoot(toUtf8(env, resourceRoot));
  if (assets != nullptr) {
    game->assets = std::make_unique<JavaAssets>(env, assets);
    eng::FileUtils::instance().setReader(game->assets.get());
  }
  if (audio != nullptr) {
    game->audio = std::make_unique<JavaAudio>(env, audio);
    eng::installAudio(game->audio.get());
  }
  if (text != nullptr)
    game->text = std::make_unique<JavaText>(env, text);
  else
    game->text = std::make_unique<eng::FreeTypeRasterizer>();
  // No GL call before the first frame: the app's context may become current only then.
  game->renderer = std::make_unique<eng::Gles2Renderer>(game->text.get());
  eng::Director::instance().setRenderer(game->renderer.get());
  std::string profile = toUtf8(env, profilePath);
  if (!profile.empty()) game->store = eng::openSqliteSettingsStore(profile, &game->log);
  if (!game->store) {
    eng::logf(eng::LogLevel::Warning, "no profile file: progress is kept only until the game ends");
    game->store = eng::makeMemorySettingsStore();
  }
  eng::installSettings(game->store.get());
  eng::installClock(&game->clock);
  eng::installBridge(&game->bridge);
  g_game = std::move(game);
  resize(width, height);
  // A second start-up in one process must not hold each configuration entry twice.
  getGameStringData()->Clear();
  g_game->app.applicationDidFinishLaunching();
  g_accepting.store(true);
  return JNI_TRUE;
}

void JNICALL nativeResize(JNIEnv*, jclass, jint width, jint height) {
  if (g_game) resize(width, height);
}

// The app's surface (and with it the GL context) was made anew: every picture is uploaded again.
void JNICALL nativeSurfaceCreated(JNIEnv*, jclass) {
  if (g_game) g_game->renderer->contextLost();
}

void JNICALL nativeStep(JNIEnv*, jclass, jdouble dt) {
  if (g_game && dt >= 0.0) eng::Director::instance().step(dt);
}

// (x, y) in surface pixels, origin top left.
void JNICALL nativeTouch(JNIEnv*, jclass, jint phase, jfloat x, jfloat y) {
  eng::TouchPhase p;
  if (!g_game || !touchPhase(phase, p)) return;
  eng::Director& director = eng::Director::instance();
  director.input().queueTouch(p, director.windowToDesign({x, y}));
}

void JNICALL nativeBack(JNIEnv*, jclass) {
  if (g_game) eng::Director::instance().input().queueKeyPress(eng::KeyCode::Back);
}

// The platform may report either change twice in a row; the game hears each once.
void JNICALL nativePause(JNIEnv*, jclass) {
  if (!g_game || g_game->background) return;
  g_game->background = true;
  g_game->app.applicationDidEnterBackground();
}

void JNICALL nativeResume(JNIEnv*, jclass) {
  if (!g_game || !g_game->background) return;
  g_game->background = false;
  g_game->app.applicationWillEnterForeground();
}

void JNICALL nativePlay(JNIEnv*, jclass, jint mode) {
  if (g_game) PlayStraightAway(mode);
}

void JNICALL nativeShutdown(JNIEnv*, jclass) {
  if (!g_game) return;
  g_accepting.store(false);
  eng::Director::instance().reset();
  eng::Director::instance().setRenderer(nullptr);
  g_game->renderer->releaseGl();  // deletes only while a context is current
  eng::FileUtils::instance().setReader(nullptr);
  eng::PlatformRequests::instance().clearHandlers();
  eng::resetServices();
  g_game.reset();
}

void JNICALL startPauseBtn(JNIEnv*, jclass) {
  if (g_accepting.load()) eng::PlatformRequests::instance().postPause();
}

void JNICALL returnUserId(JNIEnv* env, jclass, jstring id) {
  if (g_accepting.load()) eng::PlatformRequests::instance().postUserId(toUtf8(env, id));
}

// A native method's entry (JNI's table takes non-const strings, which RegisterNatives only reads).
template <class Function>
JNINativeMethod native(const char* name, const char* signature, Function* function) {
  return {const_cast<char*>(name), const_cast<char*>(signature), reinterpret_cast<void*>(function)};
}

// Registers each method on its own, so that a class lacking one still gets the others.
void registerEach(JNIEnv* env, const char* className, const JNINativeMethod* methods, int count) {
  jclass cls = env->FindClass(className);
  if (cls == nullptr) {
    clearException(env);
    eng::logf(eng::LogLevel::Warning, "JNI: class %s not found; its native methods are not registered",
              className);
    return;
  }
  for (int i = 0; i < count; ++i) {
    if (env->RegisterNatives(cls, &methods[i], 1) != JNI_OK) {
      clearException(env);
      eng::logf(eng::LogLevel::Warning, "JNI: %s has no native method %s%s", className, methods[i].name,
                methods[i].signature);
    }
  }
  env->DeleteLocalRef(cls);
}

}  // namespace

bool gameRunning() { return g_game != nullptr; }

}  // namespace lumo::android

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
  using namespace lumo::android;
  void* envp = nullptr;
  if (vm->GetEnv(&envp, JNI_VERSION_1_6) != JNI_OK) return JNI_ERR;
  JNIEnv* env = static_cast<JNIEnv*>(envp);
  setJavaVM(vm);

  // nativeInit(String, String, int, int, Assets, Audio, Text): the three are interfaces nested in the
  // native class.
  static const std::string kInit = std::string("(Ljava/lang/String;Ljava/lang/String;IIL") +
                                   LUMO_JAVA_NATIVE_CLASS + "$Assets;L" + LUMO_JAVA_NATIVE_CLASS + "$Audio;L" +
                                   LUMO_JAVA_NATIVE_CLASS + "$Text;)Z";
  const JNINativeMethod kNative[] = {
      native("nativeInit", kInit.c_str(), nativeInit),
      native("nativeResize", "(II)V", nativeResize),
      native("nativeSurfaceCreated", "()V", nativeSurfaceCreated),
      native("nativeStep", "(D)V", nativeStep),
      native("nativeTouch", "(IFF)V", nativeTouch),
      native("nativeBack", "()V", nativeBack),
      native("nativePause", "()V", nativePause),
      native("nativeResume", "()V", nativeResume),
      native("nativePlay", "(I)V", nativePlay),
      native("nativeShutdown", "()V", nativeShutdown),
  };
  const JNINativeMethod kBridge[] = {
      native("StartPauseBtn", "()V", startPauseBtn),
      native("returnUserId", "(Ljava/lang/String;)V", returnUserId),
  };
  registerEach(env, LUMO_JAVA_NATIVE_CLASS, kNative, static_cast<int>(std::size(kNative)));
  registerEach(env, LUMO_JAVA_BRIDGE_CLASS, kBridge, static_cast<int>(std::size(kBridge)));
  return JNI_VERSION_1_6;
}
