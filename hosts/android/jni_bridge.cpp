#include "hosts/android/jni_bridge.h"

#include <atomic>

namespace lumo::android {

namespace {

std::atomic<JavaVM*> g_vm{nullptr};

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The class and the static method, or null for both (with any lookup exception cleared). The caller
// releases the class reference.
struct StaticMethod {
  jclass cls = nullptr;
  jmethodID id = nullptr;
};

StaticMethod findStatic(JNIEnv* env, const std::string& className, const char* name, const char* signature) {
  StaticMethod m;
  if (env == nullptr) return m;
  m.cls = env->FindClass(className.c_str());
  if (m.cls == nullptr) {
    clearException(env);
    return m;
  }
  m.id = env->GetStaticMethodID(m.cls, name, signature);
  if (m.id == nullptr) {
    clearException(env);
    env->DeleteLocalRef(m.cls);
    m.cls = nullptr;
  }
  return m;
}

}  // namespace

void setJavaVM(JavaVM* vm) { g_vm.store(vm); }

JavaVM* javaVM() { return g_vm.load(); }

JNIEnv* currentEnv() {
  JavaVM* vm = g_vm.load();
  if (vm == nullptr) return nullptr;
  void* env = nullptr;
  jint got = vm->GetEnv(&env, JNI_VERSION_1_6);
  if (got == JNI_EDETACHED) {
    // A native thread stays attached for its whole life: attaching costs, and the game's main thread
    // calls Java again and again.
    if (vm->AttachCurrentThread(&env, nullptr) != JNI_OK) return nullptr;
  } else if (got != JNI_OK) {
    return nullptr;
  }
  return static_cast<JNIEnv*>(env);
}

std::string toUtf8(JNIEnv* env, jstring s) {
  std::string out;
  if (env == nullptr || s == nullptr) return out;
  jsize n = env->GetStringLength(s);
  const jchar* units = env->GetStringChars(s, nullptr);
  if (units == nullptr) {
    clearException(env);  // out of memory: the text is lost, the game goes on
    return out;
  }
  out.reserve(static_cast<std::size_t>(n));
  for (jsize i = 0; i < n; ++i) {
    char32_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      u = 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      u = 0xFFFD;
    }
    appendUtf8(out, u);
  }
  env->ReleaseStringChars(s, units);
  return out;
}

bool clearException(JNIEnv* env) {
  if (env == nullptr || !env->ExceptionCheck()) return false;
  env->ExceptionClear();
  return true;
}

bool JniBridge::callVoid(const char* name, const char* signature, const jvalue* args) {
  JNIEnv* env = currentEnv();
  StaticMethod m = findStatic(env, className_, name, signature);
  if (m.id == nullptr) return false;
  env->CallStaticVoidMethodA(m.cls, m.id, args);
  // An exception thrown by the app's method stays on the Java side; the game carries on.
  clearException(env);
  env->DeleteLocalRef(m.cls);
  return true;
}

bool JniBridge::AddData(int code) {
  jvalue arg;
  arg.i = code;
  return callVoid("AddData", "(I)V", &arg);
}

bool JniBridge::SendData() {
  jvalue none{};
  return callVoid("SendData", "()V", &none);
}

bool JniBridge::More() {
  jvalue none{};
  return callVoid("More", "()V", &none);
}

bool JniBridge::FinishGame() {
  jvalue none{};
  return callVoid("FinishGame", "()V", &none);
}

std::optional<bool> JniBridge::isYLF() {
  JNIEnv* env = currentEnv();
  StaticMethod m = findStatic(env, className_, "isYLF", "()Z");
  if (m.id == nullptr) return std::nullopt;
  jboolean answer = env->CallStaticBooleanMethod(m.cls, m.id);
  bool threw = clearException(env);
  env->DeleteLocalRef(m.cls);
  if (threw) return false;  // the method exists; a failed answer counts as "no user id"
  return answer == JNI_TRUE;
}

}  // namespace lumo::android
