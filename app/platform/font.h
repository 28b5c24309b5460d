#pragma once

// Fonts as plain values. The family is the layer's: "Microsoft YaHei" where
// installed, else "WenQuanYi Micro Hei" (Debian's fonts-wqy-microhei), both
// carrying the interface's Chinese characters.

namespace ombrel::platform {

struct Font {
    int pixelHeight = 16; // character height in pixels, internal leading excluded
    int weight = 400;     // 100 to 900; 400 regular, 600 semi-bold
    friend bool operator==(Font, Font) = default;
};

} // namespace ombrel::platform
