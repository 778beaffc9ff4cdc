package org.lumo.game.test;

/** Read-only queries into the running game, for the JVM tests (implemented in liblumo_jni). */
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
}
