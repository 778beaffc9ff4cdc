package org.lumo.game.test;

/**
 * Read-only queries into the running game and an off-screen GL ES context, for the JVM tests (implemented
 * in the test library liblumo_jni_probe, the shipped library plus these).
 */
final class LumoProbe {
    private LumoProbe() {}

    /** Tags of the running scene's children. */
    static native int[] sceneTags();

    /** Design-space centre {x, y} of the button of that name a player could press now, or null. */
    static native float[] buttonCenter(String name);

    /** UTF-8 bytes shown by the visible label of that name, or null. */
    static native byte[] labelText(String name);

    /** The UTF-8 bytes the library makes of a Java string. */
    static native byte[] utf8(String s);

    /** The player data's usage-event send flag. */
    static native boolean sendFlag();

    /** UTF-8 bytes stored under key in the profile file (only after nativeShutdown), or null. */
    static native byte[] storedText(String profilePath, String key);

    /** The board's text (100 characters, bottom row first, '0' empty, '1'..'5' colours), or null. */
    static native byte[] boardText();

    /** Whether the board takes a tap now. */
    static native boolean boardReady();

    /** A GL ES 2 context with a width x height surface, current on this thread: null, or why not. */
    static native String eglStart(int width, int height);

    /** The context and its surface destroyed and made again (a lost surface). */
    static native boolean eglRecreate();

    /** The surface's pixels: RGBA bytes, rows from the top. */
    static native byte[] framePixels();

    /** Ends the context. */
    static native void eglStop();
}
