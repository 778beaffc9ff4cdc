#pragma once
// The JavaScript side of the web host (lumo_library.js), as C functions.
#include <cstdint>

extern "C" {
void lumo_web_play_effect(const char* path);
void lumo_web_preload_effect(const char* path);
void lumo_web_stop_effects();
void lumo_web_set_volumes(float effects, float music);
void lumo_web_play_music(const char* path, int loop);
void lumo_web_stop_music();
void lumo_web_pause_music();
void lumo_web_resume_music();
// Measures (render 0) or draws (render 1) a text picture; see lumo_library.js.
std::uint8_t* lumo_web_text_picture(const char* text, const char* font, int size, int* width, int* height,
                                    int render);
void lumo_web_persist();
void lumo_web_alert(const char* title, const char* message);
void lumo_web_first_frame();
void lumo_web_finish();
}
