# Third-party libraries for the web build, made by scripts/web-deps from Debian's source packages:
# -DLUMO_WEB_DEPS=<dir>/prefix (include/ and lib/). Targets carry the names the native build uses, so the
# engine's and the game's CMake files stay as they are.
set(LUMO_WEB_DEPS "" CACHE PATH "Prefix of the WebAssembly libraries built by scripts/web-deps")
if(NOT EXISTS "${LUMO_WEB_DEPS}/lib/libsqlite3.a")
  message(FATAL_ERROR "LUMO_WEB_DEPS must name the prefix scripts/web-deps built (scripts/web does both)")
endif()

function(lumo_web_library target file)
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION "${LUMO_WEB_DEPS}/lib/${file}"
                                             INTERFACE_INCLUDE_DIRECTORIES "${LUMO_WEB_DEPS}/include")
endfunction()

lumo_web_library(SQLite::SQLite3 libsqlite3.a)
lumo_web_library(PkgConfig::TINYXML libtinyxml.a)
lumo_web_library(lumo_web_md5 libmd.a)
set_target_properties(lumo_web_md5 PROPERTIES INTERFACE_COMPILE_DEFINITIONS LUMO_MD5_LIBMD=1)
set(LUMO_MD5_LIBS lumo_web_md5)
# One thread in the page: no shared memory, so no cross-origin isolation is needed to serve it. Code that
# would start a thread of its own does its work inline when LUMO_NO_THREADS is set.
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)
set_target_properties(Threads::Threads PROPERTIES INTERFACE_COMPILE_DEFINITIONS LUMO_NO_THREADS=1)
