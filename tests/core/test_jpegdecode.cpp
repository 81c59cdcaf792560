/*
 * Decodes a bundled logo with decodeJpeg and checks its size, progressive flag and packed RGB
 * bytes. It then feeds damaged or resized copies, checking that each failure arrives as an Error
 * whose text is "Damaged JPEG picture: " followed by the decoder's reason or a size refusal. The
 * size refusal is judged against a pixel limit that the caller may pass.
 */
#include "base/errors.h"
#include "shell/jpegdecode.h"
#include "testsupport.h"

#include <gtest/gtest.h>

using namespace kestrune;
using namespace kestrune::test;

namespace {

// Read once during static initialisation; every test starts from these bytes.
const std::string kLogo = readFile(std::filesystem::path(KESTRUNE_PICTURES_DIR) / "about" / "logo.jpg");

// Returns the what() text of a thrown Error, or "decoded" when decodeJpeg returns; any other
// exception type passes through to the test.
std::string decodeFailure(std::string_view bytes, std::size_t maxPixels = MaxJpegPixels)
{
    try {
        decodeJpeg(bytes, maxPixels);
    } catch (const Error& error) {
        return error.what();
    }
    return "decoded";
}

// The logo with another size written into its frame header.
std::string withSize(std::string jpeg, unsigned width, unsigned height)
{
    // Finds the first FF C0 baseline frame marker and throws if the picture has none.
    const auto sof = jpeg.find("\xFF\xC0");
    if (sof == std::string::npos)
        throw std::runtime_error("no baseline frame header");
    // After the marker come a two-byte length and a precision byte, then height and width, each
    // big-endian. For example, width 65000 (0xFDE8) is written as the bytes FD at +7 and E8 at +8.
    jpeg[sof + 5] = char(height >> 8);
    jpeg[sof + 6] = char(height & 0xFF);
    jpeg[sof + 7] = char(width >> 8);
    jpeg[sof + 8] = char(width & 0xFF);
    return jpeg;
}

TEST(JpegDecode, BaselinePictureIntoRgbRows)
{
    const JpegPicture logo = decodeJpeg(kLogo);
    EXPECT_EQ(logo.width, 66);
    EXPECT_EQ(logo.height, 46);
    EXPECT_FALSE(logo.progressive);
    // Three bytes per pixel, with rows packed and no padding: 66 * 46 * 3 = 9108.
    ASSERT_EQ(logo.rgb.size(), 66u * 46u * 3u);
    // White at the top-left corner, the blue of the tile in the middle of the top half.
    EXPECT_GT(logo.rgb[0] + logo.rgb[1] + logo.rgb[2], 3 * 230);
    // The pixel at row 10, column 22, which starts at byte (10 * 66 + 22) * 3 = 2046; its blue
    // must exceed its red by more than 60.
    const auto* tile = &logo.rgb[(10 * 66 + 22) * 3];
    EXPECT_GT(tile[2], tile[0] + 60) << int(tile[0]) << " " << int(tile[1]) << " " << int(tile[2]);
}

TEST(JpegDecode, DamagedDataIsRefusedWithLibjpegsReason)
{
    // Each row pairs the input bytes with the decoder's expected reason: an empty input, a PNG
    // header, three truncations of the logo, and a width of zero.
    const std::pair<std::string, const char*> table[] = {
        {"", "Empty input file"},
        {"\x89PNG\r\n\x1a\n\0\0\0\rIHDR", "Not a JPEG file: starts with 0x89 0x50"},
        {kLogo.substr(0, 2), "Premature end of JPEG file"},
        {kLogo.substr(0, kLogo.size() / 2), "Premature end of JPEG file"},
        {kLogo.substr(0, kLogo.size() - 2), "Premature end of JPEG file"},
        {withSize(kLogo, 0, 46), "Empty JPEG image (DNL not supported)"},
    };
    for (const auto& [bytes, reason] : table)
        EXPECT_EQ(decodeFailure(bytes), std::string("Damaged JPEG picture: ") + reason) << bytes.size();
}

TEST(JpegDecode, OversizedPictureIsRefusedBeforeItsMemoryIsTaken)
{
    // 65000 x 65000 is about 4.2 billion pixels; it must be refused before any memory for the
    // pixels is taken.
    EXPECT_EQ(decodeFailure(withSize(kLogo, 65000, 65000)),
        "Damaged JPEG picture: picture of 65000 x 65000 pixels is too large");
    // A limit of 3035 refuses the 3036-pixel logo and a limit of 3036 accepts it, so a picture of
    // exactly the limit decodes.
    EXPECT_EQ(decodeFailure(kLogo, 66 * 46 - 1), "Damaged JPEG picture: picture of 66 x 46 pixels is too large");
    EXPECT_EQ(decodeFailure(kLogo, 66 * 46), "decoded");
}

} // namespace
