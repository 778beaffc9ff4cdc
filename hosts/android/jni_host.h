#pragma once
// What the JNI entry points share with the test probes.
namespace lumo::android {

// Whether nativeInit has started the game (and nativeShutdown not yet ended it).
bool gameRunning();

}  // namespace lumo::android
