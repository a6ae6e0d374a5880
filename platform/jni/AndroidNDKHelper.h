#pragma once
// The game's library on Android: the JNI end of the message bridge. The platform side's Java
// class is built against these exact names, so they stay as they are ("Recieve" included).
//
// Java hands the game a message text through the static native
// AndroidNDKHelper.CPPNativeCallHandler(String); the game's messages go to the static
// AndroidNDKHelper.RecieveCppMessage(String). Sending works only on threads the VM already
// knows (the platform side runs the game on one of its own); a send from any other thread is
// dropped, and so is every send while the class or the method cannot be found.
namespace platform::jni {

inline constexpr const char* kHelperClass = "com/Quillmere/seamora/AndroidNDKHelper";
inline constexpr const char* kReceiveMethod = "RecieveCppMessage";
inline constexpr const char* kReceiveSignature = "(Ljava/lang/String;)V";

}  // namespace platform::jni
