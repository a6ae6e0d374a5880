package com.Quillmere.seamora;

/** A platform side that lacks the receiving method: the game's sends must be dropped quietly. */
public final class AndroidNDKHelper {
  static native void CPPNativeCallHandler(String json);

  private AndroidNDKHelper() {}
}
