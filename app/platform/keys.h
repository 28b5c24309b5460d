#pragma once

// Keys and the held-key state. A key counts as held from its press to its
// release, wherever the keyboard focus is inside the program (the camera
// keys read this while the main window has the focus). Every held key is
// released when the main window loses the focus or the program is
// deactivated, so no key stays stuck while its release goes elsewhere.

namespace ombrel::platform {

// Values follow the classic virtual-key numbering; letters and digits are
// their upper-case ASCII codes.
enum class Key : int {
    Other = 0,
    Backspace = 8,
    Tab = 9,
    Return = 13,
    Shift = 16,
    Control = 17,
    Alt = 18,
    Escape = 27,
    Space = 32,
    PageUp = 33,
    PageDown = 34,
    End = 35,
    Home = 36,
    Left = 37,
    Up = 38,
    Right = 39,
    Down = 40,
    Delete = 46,
    D0 = '0', D1, D2, D3, D4, D5, D6, D7, D8, D9,
    A = 'A', B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    F1 = 112, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};

// Whether the key is held now.
bool keyHeld(Key key);

// Releases every held key.
void releaseHeldKeys();

} // namespace ombrel::platform
