/*
 * Lets the engine read assets, play audio and draw text through objects the app supplies from
 * Java. Each adapter keeps its object in a JavaObject and looks up its method ids once, at
 * construction. A later engine call gets the calling thread's JNIEnv, converts its strings, calls
 * through the stored id and clears any exception before it uses the result. A method the app lacks
 * leaves a null id, and a call that needs it ends before reaching Java.
 */
#include "hosts/android/jni_platform.h"

#include <vector>

#include "engine/platform/log.h"
#include "hosts/android/jni_bridge.h"

namespace lumo::android {

namespace {

// Clears and logs an exception the app's method threw; answers whether there was one.
bool thrown(JNIEnv* env, const char* what) {
  // Most JNI functions may not be called while an exception is pending, so this check follows each
  // call into the app's objects.
  if (!clearException(env)) return false;
  eng::logf(eng::LogLevel::Warning, "JNI: the app's %s threw; the game goes on", what);
  return true;
}

}  // namespace

// Decodes by hand because NewStringUTF wants zero-terminated modified UTF-8, and a string_view
// promises neither. The caller deletes the returned local reference; null means the string could
// not be made, with the exception already cleared.
jstring newJavaString(JNIEnv* env, std::string_view utf8) {
  std::vector<jchar> units;
  units.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i++]);
    char32_t cp = 0xfffd;
    // Continuation bytes the lead byte announces: 0xC3 gives 1, 0xE2 gives 2. A stray continuation
    // byte (0x80 to 0xBF) gives -1 and becomes one U+FFFD.
    int extra = b < 0x80 ? 0 : b >= 0xf0 ? 3 : b >= 0xe0 ? 2 : b >= 0xc0 ? 1 : -1;
    if (extra >= 0) {
      // The mask keeps the lead byte's payload bits: C3 A9 gives 0xC3 & 0x1F = 3, then (3 << 6) |
      // 0x29 = U+00E9.
      cp = extra == 0 ? b : b & (0x3f >> extra);
      for (int k = 0; k < extra; ++k) {
        // The offending byte is not consumed, so it is decoded afresh: C3 41 gives U+FFFD, then
        // "A".
        if (i >= utf8.size() || (static_cast<unsigned char>(utf8[i]) & 0xc0) != 0x80) {
          cp = 0xfffd;
          break;
        }
        cp = (cp << 6) | (static_cast<unsigned char>(utf8[i++]) & 0x3f);
      }
    }
    // UTF-16 needs a surrogate pair here: U+1F600 less 0x10000 is 0xF600, which gives D83D DE00.
    if (cp >= 0x10000 && cp <= 0x10ffff) {
      cp -= 0x10000;
      units.push_back(static_cast<jchar>(0xd800 + (cp >> 10)));
      units.push_back(static_cast<jchar>(0xdc00 + (cp & 0x3ff)));
    } else {
      // Four bytes can encode more than Unicode holds, as F4 90 80 80 does with 0x110000.
      units.push_back(static_cast<jchar>(cp > 0x10ffff ? 0xfffd : cp));
    }
  }
  jstring s = env->NewString(units.data(), static_cast<jsize>(units.size()));
  if (s == nullptr) clearException(env);
  return s;
}

JavaObject::JavaObject(JNIEnv* env, jobject object) {
  // The reference passed in may be local and end with the current native call; the global one
  // lasts until the destructor.
  if (env != nullptr && object != nullptr) object_ = env->NewGlobalRef(object);
}

JavaObject::~JavaObject() {
  JNIEnv* env = currentEnv();
  if (env != nullptr && object_ != nullptr) env->DeleteGlobalRef(object_);
}

jmethodID JavaObject::method(JNIEnv* env, const char* name, const char* signature) {
  if (env == nullptr || object_ == nullptr) return nullptr;
  jclass cls = env->GetObjectClass(object_);
  jmethodID id = cls != nullptr ? env->GetMethodID(cls, name, signature) : nullptr;
  if (id == nullptr) {
    // A failed GetMethodID leaves an exception pending.
    clearException(env);
    eng::logf(eng::LogLevel::Warning, "JNI: the app's object has no method %s%s; it is not called", name,
              signature);
  }
  if (cls != nullptr) env->DeleteLocalRef(cls);
  return id;
}

// --- assets ---------------------------------------------------------------------------------------

JavaAssets::JavaAssets(JNIEnv* env, jobject assets) : object_(env, assets) {
  read_ = object_.method(env, "read", "(Ljava/lang/String;)[B");
}

bool JavaAssets::read(std::string_view name, std::string& out) {
  JNIEnv* env = currentEnv();
  if (env == nullptr || read_ == nullptr) return false;
  jstring jname = newJavaString(env, name);
  if (jname == nullptr) return false;
  auto bytes = static_cast<jbyteArray>(env->CallObjectMethod(object_.get(), read_, jname));
  // Deleted by hand, since on an attached native thread local references otherwise pile up until
  // it detaches.
  env->DeleteLocalRef(jname);
  // The exception test must come first: a throwing call also yields null, and testing that first
  // would leave the exception pending. An empty array is a successful read of an empty file.
  if (thrown(env, "asset reader") || bytes == nullptr) return false;
  const jsize n = env->GetArrayLength(bytes);
  out.resize(static_cast<std::size_t>(n));
  if (n > 0) env->GetByteArrayRegion(bytes, 0, n, reinterpret_cast<jbyte*>(out.data()));
  env->DeleteLocalRef(bytes);
  return true;
}

// --- audio ----------------------------------------------------------------------------------------

JavaAudio::JavaAudio(JNIEnv* env, jobject audio) : object_(env, audio) {
  // The rows must follow the order of the Method values, which index methods_.
  static const char* const kNames[kMethods][2] = {
      {"playEffect", "(Ljava/lang/String;)V"}, {"preloadEffect", "(Ljava/lang/String;)V"},
      {"stopAllEffects", "()V"},               {"setEffectsVolume", "(F)V"},
      {"playMusic", "(Ljava/lang/String;Z)V"}, {"stopMusic", "(Z)V"},
      {"pauseMusic", "()V"},                   {"resumeMusic", "()V"},
      {"setMusicVolume", "(F)V"}};
  for (int i = 0; i < kMethods; ++i) methods_[i] = object_.method(env, kNames[i][0], kNames[i][1]);
}

// Calls method m; a non-empty `text` goes first, before `args` (at most one more argument).
void JavaAudio::call(Method m, const jvalue* args, std::string_view text) {
  JNIEnv* env = currentEnv();
  if (env == nullptr || methods_[m] == nullptr) return;
  // For playMusic("a.mp3", true), all[0] holds the string and all[1] the flag; for setMusicVolume,
  // all[0] holds the volume. JNI reads only as many entries as the signature has arguments.
  jvalue all[2] = {};
  jstring s = nullptr;
  if (!text.empty()) {
    s = newJavaString(env, text);
    if (s == nullptr) return;
    all[0].l = s;
    if (args != nullptr) all[1] = args[0];
  } else if (args != nullptr) {
    all[0] = args[0];
  }
  env->CallVoidMethodA(object_.get(), methods_[m], all);
  if (s != nullptr) env->DeleteLocalRef(s);
  thrown(env, "audio");
}

void JavaAudio::playEffect(std::string_view path) { call(PlayEffect, nullptr, path); }
void JavaAudio::preloadEffect(std::string_view path) { call(PreloadEffect, nullptr, path); }
void JavaAudio::stopAllEffects() { call(StopAllEffects, nullptr); }

void JavaAudio::setEffectsVolume(float volume) {
  // The base class is told first, so it learns of the change even when the Java method is missing
  // or throws.
  NullAudio::setEffectsVolume(volume);
  jvalue v;
  v.f = volume;
  call(SetEffectsVolume, &v);
}

void JavaAudio::playMusic(std::string_view path, bool loop) {
  NullAudio::playMusic(path, loop);
  jvalue v;
  v.z = loop ? JNI_TRUE : JNI_FALSE;
  call(PlayMusic, &v, path);
}

void JavaAudio::stopMusic(bool release) {
  NullAudio::stopMusic(release);
  jvalue v;
  v.z = release ? JNI_TRUE : JNI_FALSE;
  call(StopMusic, &v);
}

void JavaAudio::pauseMusic() {
  NullAudio::pauseMusic();
  call(PauseMusic, nullptr);
}

void JavaAudio::resumeMusic() {
  NullAudio::resumeMusic();
  call(ResumeMusic, nullptr);
}

void JavaAudio::setMusicVolume(float volume) {
  NullAudio::setMusicVolume(volume);
  jvalue v;
  v.f = volume;
  call(SetMusicVolume, &v);
}

// --- text -----------------------------------------------------------------------------------------

JavaText::JavaText(JNIEnv* env, jobject text) : object_(env, text) {
  draw_ = object_.method(env, "drawText", "(Ljava/lang/String;Ljava/lang/String;I)[I");
}

// The Java method answers width, height, then one ARGB int per pixel, row data following directly;
// `out` is changed only on success.
bool JavaText::rasterize(std::string_view utf8, std::string_view font, int size, eng::TextBitmap& out) {
  JNIEnv* env = currentEnv();
  if (env == nullptr || draw_ == nullptr) return false;
  jstring jtext = newJavaString(env, utf8);
  jstring jfont = newJavaString(env, font);
  jintArray px = nullptr;
  if (jtext != nullptr && jfont != nullptr) {
    px = static_cast<jintArray>(env->CallObjectMethod(object_.get(), draw_, jtext, jfont, static_cast<jint>(size)));
  }
  if (jtext != nullptr) env->DeleteLocalRef(jtext);
  if (jfont != nullptr) env->DeleteLocalRef(jfont);
  if (thrown(env, "text method") || px == nullptr) return false;
  const jsize n = env->GetArrayLength(px);
  std::vector<jint> data(static_cast<std::size_t>(n));
  if (n > 0) env->GetIntArrayRegion(px, 0, n, data.data());
  env->DeleteLocalRef(px);
  // A 3 x 2 picture must have 8 ints. The product is taken in 64 bits because 65536 x 65536 would
  // overflow an int.
  if (n < 2 || data[0] < 0 || data[1] < 0 ||
      static_cast<long long>(data[0]) * data[1] != static_cast<long long>(n) - 2) {
    eng::logf(eng::LogLevel::Warning, "JNI: the app's text picture has the wrong size; the text is not drawn");
    return false;
  }
  out = eng::TextBitmap{};
  out.width = data[0];
  out.height = data[1];
  out.rgba.resize(static_cast<std::size_t>(n - 2) * 4);
  for (std::size_t i = 0; i + 2 < data.size(); ++i) {
    const auto argb = static_cast<std::uint32_t>(data[i + 2]);
    // Reorders ARGB to RGBA bytes: 0x80FF4020 becomes FF 40 20 80.
    out.rgba[i * 4] = static_cast<std::uint8_t>(argb >> 16);
    out.rgba[i * 4 + 1] = static_cast<std::uint8_t>(argb >> 8);
    out.rgba[i * 4 + 2] = static_cast<std::uint8_t>(argb);
    out.rgba[i * 4 + 3] = static_cast<std::uint8_t>(argb >> 24);
  }
  return true;
}

}  // namespace lumo::android
