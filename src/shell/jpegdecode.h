#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace kestrune {

struct JpegPicture {
    int width = 0;
    int height = 0;
    bool progressive = false;
    // Three bytes (red, green, blue) a pixel, rows from the top, no padding.
    std::vector<unsigned char> rgb;
};

// Pictures larger than this are refused before any pixel memory is taken.
inline constexpr std::size_t MaxJpegPixels = 4096 * 4096;

// Decodes a JPEG picture with libjpeg into RGB. Damaged data throws Error with libjpeg's reason;
// data that libjpeg could only decode with a warning (a truncated file, for one) counts as
// damaged too, so that a picture is either whole or refused.
JpegPicture decodeJpeg(std::string_view bytes, std::size_t maxPixels = MaxJpegPixels);

} // namespace kestrune
