// Test fixture: natives on com.Quillmere.seamora.BridgeProbe that let the JVM test reach the
// settings store and the game's send path. It links against atelier_jni, not the static
// libraries, so the process holds one copy of every engine and game singleton. (Loading it runs
// atelier_jni's JNI_OnLoad once more, as the VM finds that symbol through the probe's
// dependencies; that installs the same platform method again.)
#include <jni.h>

#include <optional>
#include <string>
#include <thread>

#include "engine/settings.h"
#include "engine/value.h"
#include "game/framework/NativeBridge.h"

namespace {

std::string utf(JNIEnv* env, jstring s) {
  const char* chars = env->GetStringUTFChars(s, nullptr);
  std::string out = chars ? chars : "";
  if (chars) env->ReleaseStringUTFChars(s, chars);
  return out;
}

}  // namespace

extern "C" {

JNIEXPORT jboolean JNICALL Java_com_Quillmere_seamora_BridgeProbe_openStore(JNIEnv* env, jclass,
                                                                            jstring dir) {
  return engine::Settings::instance().open(utf(env, dir) + "/" + engine::Settings::kFileName);
}

JNIEXPORT jstring JNICALL Java_com_Quillmere_seamora_BridgeProbe_setting(JNIEnv* env, jclass,
                                                                         jstring key) {
  std::optional<std::string> value = engine::Settings::instance().describe(utf(env, key));
  return value ? env->NewStringUTF(value->c_str()) : nullptr;
}

// In this order: an empty name, a dictionary holding a number between two texts (keys not in
// sorted order), and text beyond ASCII ("café" and U+1F600 spelled as UTF-8 bytes).
JNIEXPORT void JNICALL Java_com_Quillmere_seamora_BridgeProbe_sendSamples(JNIEnv*, jclass) {
  engine::Value banner(engine::ValueMap{{"bundleid", "90"}});
  SendMessageWithParams("", &banner);
  engine::Value mixed(engine::ValueMap{{"zone", "top"}, {"count", 5}, {"align", "left"}});
  SendMessageWithParams("sample", &mixed);
  engine::Value word(engine::ValueMap{{"word", "caf\xc3\xa9 \xf0\x9f\x98\x80"}});
  SendMessageWithParams("text", &word);
}

// Many sends inside one native frame, as the game's thread makes them.
JNIEXPORT void JNICALL Java_com_Quillmere_seamora_BridgeProbe_sendRepeatedly(JNIEnv*, jclass,
                                                                             jint count) {
  for (jint i = 0; i < count; ++i)
    SendMessageWithParams("ping", nullptr);
}

JNIEXPORT void JNICALL Java_com_Quillmere_seamora_BridgeProbe_sendFromUnattachedThread(JNIEnv*,
                                                                                       jclass) {
  std::thread([] { SendMessageWithParams("fromThread", nullptr); }).join();
}

}  // extern "C"
