package com.Quillmere.seamora;

import java.io.IOException;
import java.lang.reflect.Method;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

/**
 * Drives the game's library through its JNI entry inside this JVM and checks, as text, what the
 * platform side receives and what the game stores.
 *
 * <p>Usage: BridgeTest MODE [TEXT] with the system properties atelier.jni and atelier.probe (the
 * libraries' absolute paths) and atelier.stores (a folder for settings stores). MODE is one of
 * "cases", "deliver" (TEXT must go unanswered), "null" (a null text must go unanswered),
 * "without-receiver" and "without-class" (the platform class lacks its receiving method, or is
 * missing).
 */
public final class BridgeTest {
  private static final String HIDE_AD = "{\"calling_method_name\":\"hideAd\"}";

  private static int passed;
  private static int failed;

  public static void main(String[] args) throws IOException {
    System.load(System.getProperty("atelier.jni"));
    System.load(System.getProperty("atelier.probe"));
    String mode = args.length > 0 ? args[0] : "";
    switch (mode) {
      case "cases" -> cases();
      case "deliver" -> unanswered(args.length > 1 ? args[1] : "");
      case "null" -> unanswered(null);
      case "without-receiver" -> withoutReceiver();
      case "without-class" -> withoutClass();
      default -> check("mode \"" + mode + "\" is known", false, "");
    }
    System.out.println(passed + " passed, " + failed + " failed");
    System.exit(failed == 0 ? 0 : 1);
  }

  private static void check(String name, boolean ok, String detail) {
    if (ok) {
      passed++;
      System.out.println("ok   " + name);
    } else {
      failed++;
      System.out.println("FAIL " + name + ": " + detail);
    }
  }

  private static String message(String nameJson, String paramsJson) {
    return "{\"calling_method_name\":" + nameJson + ",\"calling_method_params\":" + paramsJson
        + "}";
  }

  private static String banner(String bundleidJson) {
    return message("\"returnFromBanner\"", "{\"bundleid\":" + bundleidJson + "}");
  }

  private static void freshStore() throws IOException {
    Path dir = Files.createTempDirectory(Paths.get(System.getProperty("atelier.stores")), "store");
    if (!BridgeProbe.openStore(dir.toString())) throw new IOException("cannot open a store");
  }

  /** Delivers text on a fresh store and returns what the platform side received. */
  private static List<String> deliver(String text) throws IOException {
    freshStore();
    AndroidNDKHelper.received.clear();
    AndroidNDKHelper.CPPNativeCallHandler(text);
    return new ArrayList<>(AndroidNDKHelper.received);
  }

  private static String stored() {
    return "adData " + BridgeProbe.setting("adData") + ", scaleY " + BridgeProbe.setting("scaleY");
  }

  private static void cases() throws IOException {
    answered();
    silent();
    sends();
    failingReceiver();
  }

  /** A banner height: hideAd back, the height's leading digits and scaleY stored. */
  private static void answered() throws IOException {
    String[][] table = {
      {"digits then letters", banner("\"90abc\""), "adData 90, scaleY true"},
      {"letters only", banner("\"abc\""), "adData 0, scaleY true"},
      {"60 KB message", banner("\"7\",\"pad\":\"" + "x".repeat(60000) + "\""),
       "adData 7, scaleY true"},
    };
    for (String[] c : table) {
      List<String> got = deliver(c[1]);
      check("banner, " + c[0] + ": answered with hideAd", got.equals(List.of(HIDE_AD)),
          "received " + got);
      check("banner, " + c[0] + ": " + c[2], stored().equals(c[2]), stored());
    }
  }

  /** Messages the game must neither answer nor act on. */
  private static void silent() throws IOException {
    String deep = "[".repeat(30000) + "]".repeat(30000);
    String[][] table = {
      {"unknown name", message("\"returnFromBanners\"", "{\"bundleid\":\"90\"}")},
      {"an array", "[\"returnFromBanner\",{\"bundleid\":\"90\"}]"},
      {"a string", "\"returnFromBanner\""},
      {"a number", "90"},
      {"no name", "{\"calling_method_params\":{\"bundleid\":\"90\"}}"},
      {"a number as name", message("90", "{\"bundleid\":\"90\"}")},
      {"a null name", message("null", "{\"bundleid\":\"90\"}")},
      {"bundleid a number", banner("90")},
      {"bundleid an array", banner("[\"90\"]")},
      {"no bundleid", message("\"returnFromBanner\"", "{}")},
      {"params a string", message("\"returnFromBanner\"", "\"90\"")},
      {"no params", "{\"calling_method_name\":\"returnFromBanner\"}"},
      {"30000 nested arrays", deep},
      {"a 5 MB message, over the limit",
       banner("\"7\",\"pad\":\"" + "x".repeat(5 << 20) + "\"")},
    };
    for (String[] c : table) {
      List<String> got = deliver(c[1]);
      check(c[0] + ": no answer", got.isEmpty(), "received " + got);
      check(c[0] + ": nothing stored", BridgeProbe.setting("adData") == null, stored());
    }
  }

  /** The game's own sends, as the platform side receives them. */
  private static void sends() throws IOException {
    freshStore();
    AndroidNDKHelper.received.clear();
    BridgeProbe.sendSamples();
    List<String> want = List.of(
        "{\"calling_method_name\":\"sample\",\"calling_method_params\":"
            + "{\"zone\":\"top\",\"align\":\"left\"}}",
        "{\"calling_method_name\":\"text\",\"calling_method_params\":"
            + "{\"word\":\"caf\\u00E9 \\uD83D\\uDE00\"}}");
    check("sends: empty name skipped, number left out, key order kept, \\u escapes",
        AndroidNDKHelper.received.equals(want), "received " + AndroidNDKHelper.received);

    AndroidNDKHelper.received.clear();
    BridgeProbe.sendRepeatedly(1000);
    check("sends: 1000 in one native call all arrive", AndroidNDKHelper.received.size() == 1000
        && AndroidNDKHelper.received.stream().allMatch("{\"calling_method_name\":\"ping\"}"::equals),
        AndroidNDKHelper.received.size() + " received");

    AndroidNDKHelper.received.clear();
    BridgeProbe.sendFromUnattachedThread();
    check("sends: a thread the VM does not know sends nothing", AndroidNDKHelper.received.isEmpty(),
        "received " + AndroidNDKHelper.received);
  }

  /** A receiver that throws: the exception stays on the native side and the next call works. */
  private static void failingReceiver() throws IOException {
    AndroidNDKHelper.failOnReceive = true;
    Throwable surfaced = null;
    List<String> got = List.of();
    try {
      got = deliver(banner("\"90\""));
    } catch (Throwable t) {
      surfaced = t;
    } finally {
      AndroidNDKHelper.failOnReceive = false;
    }
    check("throwing receiver: its exception does not reach the caller", surfaced == null,
        String.valueOf(surfaced));
    check("throwing receiver: it was called", got.equals(List.of(HIDE_AD)), "received " + got);
    got = deliver(banner("\"12\""));
    check("throwing receiver: the next message is answered", got.equals(List.of(HIDE_AD)),
        "received " + got);
  }

  private static void unanswered(String text) throws IOException {
    List<String> got = deliver(text);
    check("no answer", got.isEmpty(), "received " + got);
    check("nothing stored", BridgeProbe.setting("adData") == null, stored());
  }

  /** The game's sends against a helper class without RecieveCppMessage. */
  private static void withoutReceiver() throws IOException {
    boolean lacksReceiver = Arrays.stream(AndroidNDKHelper.class.getDeclaredMethods())
        .map(Method::getName).noneMatch("RecieveCppMessage"::equals);
    check("the helper class on the class path lacks the receiver", lacksReceiver,
        "the full helper class was loaded");
    freshStore();
    Throwable surfaced = null;
    try {
      AndroidNDKHelper.CPPNativeCallHandler(banner("\"90abc\""));
      BridgeProbe.sendSamples();
    } catch (Throwable t) {
      surfaced = t;
    }
    check("no exception surfaces", surfaced == null, String.valueOf(surfaced));
    check("the message was still handled",
        stored().equals("adData 90, scaleY true"), stored());
  }

  /** The game's sends while the helper class is not on the class path at all. */
  private static void withoutClass() throws IOException {
    boolean missing = BridgeTest.class.getClassLoader()
        .getResource("com/Quillmere/seamora/AndroidNDKHelper.class") == null;
    check("the helper class is not on the class path", missing, "it is");
    freshStore();
    Throwable surfaced = null;
    try {
      BridgeProbe.sendSamples();
      BridgeProbe.sendRepeatedly(100);
    } catch (Throwable t) {
      surfaced = t;
    }
    check("no exception surfaces", surfaced == null, String.valueOf(surfaced));
  }
}
