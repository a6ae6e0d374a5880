package com.Quillmere.seamora;

import java.util.ArrayList;
import java.util.List;

/** The platform side's class as the game's library expects it; it records what the game sends. */
public final class AndroidNDKHelper {
  static final List<String> received = new ArrayList<>();
  /** When set, the receiver throws after recording, as a failing platform side would. */
  static boolean failOnReceive = false;

  static native void CPPNativeCallHandler(String json);

  static void RecieveCppMessage(String json) {
    received.add(json);
    if (failOnReceive) throw new IllegalStateException("platform side failed");
  }

  private AndroidNDKHelper() {}
}
