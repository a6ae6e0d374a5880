package com.Quillmere.seamora;

/** Test-only natives (bridge_probe) reaching the settings store and the game's send path. */
final class BridgeProbe {
  /** Opens the shared settings store in dir. */
  static native boolean openStore(String dir);

  /** The stored value as text, or null when absent. */
  static native String setting(String key);

  static native void sendSamples();

  static native void sendRepeatedly(int count);

  static native void sendFromUnattachedThread();

  private BridgeProbe() {}
}
