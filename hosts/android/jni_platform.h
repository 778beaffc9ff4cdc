#pragma once
// The app's services behind the engine's interfaces: resources from the app's asset reader, sound through
// the app's audio, text pictures from the app's text method. Each wraps one Java object the app passed to
// nativeInit (held by a global reference) and calls its methods, looked up once by name and signature, on
// the game's main thread (every engine call that reaches them is made there). A method the object lacks is
// not called; an exception it throws is cleared and logged, and the game goes on.
#include <jni.h>

#include <string>
#include <string_view>

#include "engine/assets/file_utils.h"
#include "engine/platform/audio.h"
#include "engine/render/text_rasterizer.h"

namespace lumo::android {

// UTF-8 to a Java string through UTF-16 (JNI's NewStringUTF would misread characters beyond the basic
// plane). Null when out of memory (the exception is cleared).
jstring newJavaString(JNIEnv* env, std::string_view utf8);

// A global reference to an app object and the lookup of its methods.
class JavaObject {
 public:
  JavaObject(JNIEnv* env, jobject object);
  ~JavaObject();
  JavaObject(const JavaObject&) = delete;
  JavaObject& operator=(const JavaObject&) = delete;
  jobject get() const { return object_; }
  // Null (logged once per method) when the object has no such method.
  jmethodID method(JNIEnv* env, const char* name, const char* signature);

 private:
  jobject object_ = nullptr;
};

// byte[] read(String name): the resource's bytes, or null when the app has none of that name.
class JavaAssets : public eng::ResourceReader {
 public:
  JavaAssets(JNIEnv* env, jobject assets);
  bool read(std::string_view name, std::string& out) override;

 private:
  JavaObject object_;
  jmethodID read_ = nullptr;
};

// The engine's audio calls, by the same names, with the game's resource names ("sounds/pop.mp3"). The
// volumes and the music state are also kept here, so the game's questions need no call into Java.
class JavaAudio : public eng::NullAudio {
 public:
  JavaAudio(JNIEnv* env, jobject audio);
  void playEffect(std::string_view path) override;
  void preloadEffect(std::string_view path) override;
  void stopAllEffects() override;
  void setEffectsVolume(float volume) override;
  void playMusic(std::string_view path, bool loop) override;
  void stopMusic(bool release) override;
  void pauseMusic() override;
  void resumeMusic() override;
  void setMusicVolume(float volume) override;

 private:
  enum Method { PlayEffect, PreloadEffect, StopAllEffects, SetEffectsVolume, PlayMusic, StopMusic, PauseMusic,
                ResumeMusic, SetMusicVolume, kMethods };
  void call(Method m, const jvalue* args, std::string_view text = {});
  JavaObject object_;
  jmethodID methods_[kMethods] = {};
};

// int[] drawText(String text, String font, int size): {width, height, then width x height pixels as ARGB
// (white text, straight alpha, rows from the top)}, or null when the app cannot draw that text.
class JavaText : public eng::TextRasterizer {
 public:
  JavaText(JNIEnv* env, jobject text);
  bool rasterize(std::string_view utf8, std::string_view font, int size, eng::TextBitmap& out) override;

 private:
  JavaObject object_;
  jmethodID draw_ = nullptr;
};

}  // namespace lumo::android
