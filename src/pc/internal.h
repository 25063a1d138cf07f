// State shared by the parts of the emulated PC. Not for use outside src/pc.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/journal.h"
#include "pc/pc.h"

namespace pc::detail {

// The first megabyte of the real-mode address space (plus the 64 KB above it), so that
// every segment:offset pair has a home.
constexpr uint32_t real_size = 0x110000;
// The byte of an adapter window at a real-mode address, or null where no window lies.
uint8_t* window_byte(uint32_t linear);

constexpr uint16_t rom_seg = 0xC000;     // video BIOS tables: the VESA mode list
constexpr uint16_t sysrom_seg = 0xF000;  // system BIOS tables: the configuration table

const Config& config();
Journal* journal();  // null when none is set

// Parts of boot() and teardown() kept beside the state they own.
void video_boot();
void video_teardown();
void dos_boot();
void dos_teardown();
void heap_boot();
void heap_teardown();
void keyboard_boot();

// The text screen: cleared by every mode set; text goes through the teletype in a text
// mode (crlf: a line feed also returns the carriage, as standard output's text does).
void text_clear();
void text_write(const char* s, size_t n, bool crlf);
// INT 09h: a scan code that the INT 15h handler left to the BIOS.
void keyboard_bios(uint8_t code);

// The DOS file services on the host's files (dos.cpp); files.cpp offers them through the
// journal. A read or write that met a device error says so; critical_error asks the
// program's critical-error handler about it.
bool file_exists(const char* name);
bool file_can_read_write(const char* name);
int file_create_new(const char* name);
int file_open_exclusive(const char* name);
int file_open_read(const char* name);
int file_create(const char* name);
FileResult file_read(int handle, void* buf, unsigned n);
FileResult file_write(int handle, const void* buf, unsigned n);
bool file_seek_start(int handle);
bool file_close(int handle);
bool file_delete(const char* name);
void critical_error(bool write);

// Glyph tables of the video BIOS.
const uint8_t* rom_font_8x8();   // 128 glyphs of 8 bytes
const uint8_t* rom_font_8x14();  // 256 glyphs of 14 bytes

}  // namespace pc::detail
