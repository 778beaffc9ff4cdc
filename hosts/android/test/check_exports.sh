#!/bin/sh
# The shipped library's dynamic symbols: JNI_OnLoad and nothing else (it registers the native methods
# itself), so no probe, nothing of the engine or the game is reachable from outside.
syms=$(nm -D --defined-only "$1" | awk '{print $3}' | sort | tr '\n' ' ')
echo "exported: $syms"
[ "$syms" = "JNI_OnLoad " ]
