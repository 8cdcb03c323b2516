// Pictures through libpng's simplified interface, which reports every fault of a file as an
// error (no jump out of our code, no read past the data), behind two calls.
#include "engine/render/gl/image_io.h"

#include <png.h>

#include <cstring>

#include "engine/core/files.h"

namespace dusk {

namespace {
// Frees what libpng holds for a picture on every way out.
struct PngImage {
    png_image image;
    PngImage() {
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
    }
    ~PngImage() { png_image_free(&image); }
};
}  // namespace

bool decodePng(const std::string& bytes, const std::string& name, Image8& out, std::string& error) {
    auto damaged = [&](const char* why) {
        error = "picture " + name + " is damaged or not a picture (" + why + ")";
        return false;
    };
    // The signature first: libpng is not even asked about what is plainly no PNG.
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() < 8 + 25 || std::memcmp(bytes.data(), signature, 8) != 0)
        return damaged(bytes.empty() ? "empty" : "not a PNG file");
    PngImage png;
    if (!png_image_begin_read_from_memory(&png.image, bytes.data(), bytes.size()))
        return damaged(png.image.message);
    // The size before the pixels, so that a damaged header can not make us ask for gigabytes.
    const png_uint_32 w = png.image.width, h = png.image.height;
    if (w == 0 || h == 0) return damaged("no pixels");
    if (w > png_uint_32(kMaxPictureSide) || h > png_uint_32(kMaxPictureSide)) {
        error = "picture " + name + " is " + std::to_string(w) + "x" + std::to_string(h) +
                " pixels; pictures have at most " + std::to_string(kMaxPictureSide) + " on a side";
        return false;
    }
    png.image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(png.image));
    // A negative row stride stores the rows from the bottom, as GL wants them.
    const png_int_32 stride = -png_int_32(PNG_IMAGE_ROW_STRIDE(png.image));
    if (!png_image_finish_read(&png.image, nullptr, pixels.data(), stride, nullptr))
        return damaged(png.image.message);
    out.width = int(w);
    out.height = int(h);
    out.rgba = std::move(pixels);
    return true;
}

bool loadImage(const std::filesystem::path& file, Image8& out, std::string& error) {
    std::string readError;
    ReadFailure why = ReadFailure::None;
    auto bytes = readFile(file, &readError, kMaxPictureBytes, &why);
    if (why == ReadFailure::TooLarge) {
        error = "picture " + readError + "; pictures are read up to " +
                std::to_string(kMaxPictureBytes >> 20) + " MiB";
        return false;
    }
    if (!bytes) {
        error = "can not read picture " + file.string() + " (" + readError + ")";
        return false;
    }
    return decodePng(*bytes, file.string(), out, error);
}

bool writePng(const std::filesystem::path& file, const Image8& image, std::string& error) {
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != std::size_t(image.width) * std::size_t(image.height) * 4) {
        error = "no picture to write to " + file.string();
        return false;
    }
    PngImage png;
    png.image.width = png_uint_32(image.width);
    png.image.height = png_uint_32(image.height);
    png.image.format = PNG_FORMAT_RGBA;
    const png_int_32 stride = -png_int_32(image.width * 4);  // rows from the bottom
    png_alloc_size_t size = 0;
    std::vector<std::uint8_t> encoded;
    if (png_image_write_to_memory(&png.image, nullptr, &size, 0, image.rgba.data(), stride,
                                  nullptr)) {
        encoded.resize(size);
        if (!png_image_write_to_memory(&png.image, encoded.data(), &size, 0, image.rgba.data(),
                                       stride, nullptr))
            size = 0;
    }
    if (size == 0) {
        error =
            "could not encode the picture for " + file.string() + " (" + png.image.message + ")";
        return false;
    }
    if (auto failed = writeFileAtomic(
            file, std::string_view(reinterpret_cast<const char*>(encoded.data()), size))) {
        error = *failed;
        return false;
    }
    return true;
}

}  // namespace dusk
