#pragma once

// Control codes of the terminal's stream drivers.

#include "platform/core/Win32Types.h"

// "PIO1:", keys and the rear-camera signal. Enabling takes the 32-bit mask
// of the event bits wanted; waiting returns the next 32-bit event word, and
// a 1-byte read after it gives that event's level (0: active).
constexpr DWORD IOCTL_PIO_ENABLE_EVENTS = 0x80001005;
constexpr DWORD IOCTL_PIO_WAIT_EVENT = 0x80001002;

// Event bits of "PIO1:".
constexpr DWORD PIO_EVENT_REARCAM = 0x04;
constexpr DWORD PIO_EVENT_CALLSERVICE = 0x08;
constexpr DWORD PIO_EVENT_LAUNCHER = 0x10;
constexpr DWORD PIO_EVENT_VOLUME_UP = 0x20;
constexpr DWORD PIO_EVENT_VOLUME_DOWN = 0x40;

// "CAM1:", the rear camera: the set-up request takes one 32-bit value.
constexpr DWORD IOCTL_CAM_SETUP = 0x0101A004;

// "BKL1:", the display backlight: set takes the 32-bit device value, get
// returns it as one byte.
constexpr DWORD IOCTL_BKL_SET_LEVEL = 0x80001100;
constexpr DWORD IOCTL_BKL_GET_LEVEL = 0x80001101;
