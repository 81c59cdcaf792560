// The JPEG decoding of the about box's pictures: any bytes give either a whole picture of the
// size its header states or an Error, never a crash, a leak or a read outside the input.
#include "base/errors.h"
#include "shell/jpegdecode.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        // A smaller limit than the program's keeps each run quick.
        const kestrune::JpegPicture picture = kestrune::decodeJpeg(bytes, 512 * 512);
        if (picture.width <= 0 || picture.height <= 0
            || picture.rgb.size() != size_t(picture.width) * size_t(picture.height) * 3)
            std::abort();
    } catch (const kestrune::Error&) {
    }
    return 0;
}
