#include "platform/jni/AndroidNDKHelper.h"

#include <jni.h>

#include <string>

#include "engine/log.h"
#include "game/framework/NativeBridge.h"

namespace platform::jni {
namespace {

// A failed lookup leaves an exception pending; any further JNI call with it pending is an
// error, and it would be thrown into the Java code the game happens to return to.
bool cleared(JNIEnv* env) {
  if (!env->ExceptionCheck()) return false;
  env->ExceptionClear();
  return true;
}

// Local references stay alive until the native frame that made them returns. The game's thread
// sends from inside one long native call, where the VM's small local reference table would
// fill up, so every reference made here is deleted before returning.
void sendToJava(JavaVM* vm, const std::string& text) {
  JNIEnv* env = nullptr;
  // Attaching the thread here would leave it attached with nobody to detach it.
  if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) return;
  jclass helper = env->FindClass(kHelperClass);
  if (!helper) {
    cleared(env);
    return;
  }
  jmethodID receive = env->GetStaticMethodID(helper, kReceiveMethod, kReceiveSignature);
  if (!receive) {
    cleared(env);
    env->DeleteLocalRef(helper);
    return;
  }
  // NewStringUTF reads modified UTF-8, which differs from UTF-8 only for NUL and characters
  // beyond U+FFFF. The bridge's texts are pure ASCII (everything else is \u-escaped), so they
  // arrive unchanged.
  jstring jtext = env->NewStringUTF(text.c_str());
  if (jtext) {
    env->CallStaticVoidMethod(helper, receive, jtext);
    if (cleared(env)) engine::log("jni: %s threw on a message; dropped it", kReceiveMethod);
    env->DeleteLocalRef(jtext);
  } else {
    cleared(env);  // out of memory
  }
  env->DeleteLocalRef(helper);
}

}  // namespace
}  // namespace platform::jni

// The VM outlives every call the game makes, so the method keeps the pointer it was given.
extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
  setPlatformMethod([vm](const std::string& text) { platform::jni::sendToJava(vm, text); });
  return JNI_VERSION_1_6;
}

extern "C" JNIEXPORT void JNICALL JNI_OnUnload(JavaVM*, void*) {
  setPlatformMethod(nullptr);
}

extern "C" JNIEXPORT void JNICALL Java_com_Quillmere_seamora_AndroidNDKHelper_CPPNativeCallHandler(
    JNIEnv* env, jclass, jstring text) {
  if (!text) {
    CPPNativeCallHandler("");
    return;
  }
  const char* chars = env->GetStringUTFChars(text, nullptr);
  if (!chars) return;  // out of memory; the pending error is thrown when we return
  CPPNativeCallHandler(chars);
  // The VM copied or pinned the characters for us; only the release gives them back.
  env->ReleaseStringUTFChars(text, chars);
}
