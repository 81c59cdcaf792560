#include "shell/jpegdecode.h"

#include "base/errors.h"

#include <csetjmp>
#include <cstdio>
#include <new>
#include <string>

#include <jpeglib.h>

namespace kestrune {
namespace {

// libjpeg reports failures through callbacks that must not return; they jump back to decode().
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// More scans than any real picture has; a crafted progressive file could otherwise keep the
// decoder busy for minutes.
constexpr int MaxScans = 500;

[[noreturn]] void failWithLibjpegMessage(j_common_ptr info)
{
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

void onMessage(j_common_ptr info, int level)
{
    if (level < 0) // a warning: the data is damaged
        failWithLibjpegMessage(info);
}

void onProgress(j_common_ptr info)
{
    if (!info->is_decompressor)
        return;
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > MaxScans) {
        auto* errors = reinterpret_cast<ErrorManager*>(info->err);
        std::snprintf(errors->message, sizeof errors->message, "more than %d scans", MaxScans);
        std::longjmp(errors->jump, 1);
    }
}

// No object with a destructor may live in this function's frame: longjmp would skip it. The
// picture is the caller's, and its memory is taken only between two libjpeg calls.
bool decode(
    const unsigned char* data, unsigned long size, std::size_t maxPixels, JpegPicture& picture, ErrorManager& errors)
{
    // Zeroed, because the failure path destroys `info`, and jpeg_create_decompress can fail (a
    // library of another version) before it has set a single field.
    jpeg_decompress_struct info {};
    jpeg_progress_mgr progress {};
    info.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = failWithLibjpegMessage;
    errors.pub.emit_message = onMessage;
    errors.message[0] = '\0';
    progress.progress_monitor = onProgress;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    info.progress = &progress;
    jpeg_mem_src(&info, data, size);
    jpeg_read_header(&info, TRUE);
    if (std::size_t(info.image_width) * info.image_height > maxPixels) {
        std::snprintf(errors.message, sizeof errors.message, "picture of %u x %u pixels is too large",
            unsigned(info.image_width), unsigned(info.image_height));
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    if (info.output_components != 3) {
        std::snprintf(errors.message, sizeof errors.message, "unexpected %d colour components", info.output_components);
        jpeg_destroy_decompress(&info);
        return false;
    }

    const std::size_t stride = std::size_t(info.output_width) * 3;
    bool allocated = true;
    try {
        picture.rgb.assign(stride * info.output_height, 0);
    } catch (const std::bad_alloc&) {
        allocated = false;
    }
    if (!allocated) {
        std::snprintf(errors.message, sizeof errors.message, "out of memory");
        jpeg_destroy_decompress(&info);
        return false;
    }
    picture.width = int(info.output_width);
    picture.height = int(info.output_height);
    picture.progressive = info.progressive_mode != 0;
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = picture.rgb.data() + info.output_scanline * stride;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

} // namespace

JpegPicture decodeJpeg(std::string_view bytes, std::size_t maxPixels)
{
    JpegPicture picture;
    ErrorManager errors;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    if (!decode(data, static_cast<unsigned long>(bytes.size()), maxPixels, picture, errors))
        throw Error(std::string("Damaged JPEG picture: ") + errors.message);
    return picture;
}

} // namespace kestrune
