#include "platform/picture/JpegDecoder.h"

#include <csetjmp>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

namespace ce {

namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void OnError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// libjpeg only warns when the data ends early, and pads the picture with
// grey; a truncated file must fail instead. Other warnings are harmless.
void OnMessage(j_common_ptr info, int level)
{
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void Quiet(j_common_ptr)
{
}

jpeg_error_mgr* Install(ErrorManager& errors)
{
    jpeg_error_mgr* base = jpeg_std_error(&errors.base);
    errors.base.error_exit = OnError;
    errors.base.emit_message = OnMessage;
    errors.base.output_message = Quiet;
    return base;
}

// The picture's size from its header. Like Run, kept apart so that nothing
// set after setjmp is read after a jump back.
bool ReadSize(jpeg_decompress_struct& info, ErrorManager& errors, Bytes data, unsigned& width, unsigned& height)
{
    if (setjmp(errors.jump))
        return false;
    jpeg_mem_src(&info, const_cast<unsigned char*>(data.data()), static_cast<unsigned long>(data.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK)
        return false;
    width = info.image_width;
    height = info.image_height;
    return true;
}

// Runs the decoder; kept apart so that no C++ object lives across setjmp.
bool Run(jpeg_decompress_struct& info, ErrorManager& errors, Bytes data, DecodedImage& out, JSAMPLE* row)
{
    if (setjmp(errors.jump))
        return false;
    jpeg_mem_src(&info, const_cast<unsigned char*>(data.data()), static_cast<unsigned long>(data.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK)
        return false;
    bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    if (!DecodedImage::SizeAcceptable(info.image_width, info.image_height))
        return false;
    jpeg_start_decompress(&info);
    int width = static_cast<int>(info.output_width);
    int components = info.output_components;
    if ((cmyk && components != 4) || (!cmyk && components != 3))
        return false;
    if (static_cast<std::size_t>(width) != out.pixels.size() / out.height)
        return false;
    JSAMPROW rows[1] = { row };
    while (info.output_scanline < info.output_height) {
        JDIMENSION y = info.output_scanline;
        if (jpeg_read_scanlines(&info, rows, 1) != 1)
            return false;
        std::uint32_t* dst = out.pixels.data() + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            const JSAMPLE* p = row + static_cast<std::size_t>(x) * components;
            std::uint32_t r, g, b;
            if (cmyk) {
                // Adobe writes CMYK inverted: each value is already 255 - ink.
                r = p[0] * p[3] / 255;
                g = p[1] * p[3] / 255;
                b = p[2] * p[3] / 255;
            } else {
                r = p[0];
                g = p[1];
                b = p[2];
            }
            dst[x] = 0xFF000000 | (r << 16) | (g << 8) | b;
        }
    }
    jpeg_finish_decompress(&info);
    return true;
}

}

bool JpegDecoder::DeclaredSize(Bytes data, unsigned& width, unsigned& height)
{
    if (data.size() < 4)
        return false;
    jpeg_decompress_struct probe {};
    ErrorManager errors {};
    probe.err = Install(errors);
    jpeg_create_decompress(&probe);
    bool known = ReadSize(probe, errors, data, width, height);
    jpeg_destroy_decompress(&probe);
    return known;
}

bool JpegDecoder::Decode(Bytes data, DecodedImage& out)
{
    // The header is read once first, so that the buffers can be made
    // before the decoder runs under setjmp.
    unsigned width = 0;
    unsigned height = 0;
    if (!DeclaredSize(data, width, height) || !DecodedImage::SizeAcceptable(width, height))
        return false;
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.has_alpha = false;
    out.pixels.assign(static_cast<std::size_t>(width) * height, 0xFF000000);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 4);

    jpeg_decompress_struct info {};
    ErrorManager errors {};
    info.err = Install(errors);
    jpeg_create_decompress(&info);
    bool ok = Run(info, errors, data, out, row.data());
    jpeg_destroy_decompress(&info);
    return ok;
}

}
