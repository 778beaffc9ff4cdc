#pragma once
// The platform bridge on the phone: the game's calls become calls of static methods of the app's Java
// bridge class, looked up by name and JNI signature at each call, so a method the app leaves out makes
// the call do nothing. Calls are made on the game's main thread.
#include <jni.h>

#include <optional>
#include <string>

#include "engine/platform/bridge.h"

namespace lumo::android {

// The JavaVM kept from JNI_OnLoad, and the JNIEnv of the calling thread (attached to the VM first when
// it is a native thread the VM does not know; null when there is no VM).
void setJavaVM(JavaVM* vm);
JavaVM* javaVM();
JNIEnv* currentEnv();

// Java string to UTF-8. JNI's own "UTF" is modified UTF-8 (characters beyond the basic plane become two
// 3-byte surrogates), so the text is converted from its UTF-16 units; an unpaired surrogate becomes
// U+FFFD. A null string gives "".
std::string toUtf8(JNIEnv* env, jstring s);

// Clears a pending Java exception; answers whether there was one.
bool clearException(JNIEnv* env);

class JniBridge : public eng::PlatformBridge {
 public:
  // `className` in JNI form ("org/lumo/game/LumoBridge").
  explicit JniBridge(std::string className) : className_(std::move(className)) {}

  bool AddData(int code) override;
  bool SendData() override;
  bool More() override;
  bool FinishGame() override;
  std::optional<bool> isYLF() override;

 private:
  // Calls a static void method; answers whether it was found.
  bool callVoid(const char* name, const char* signature, const jvalue* args);

  std::string className_;
};

}  // namespace lumo::android
