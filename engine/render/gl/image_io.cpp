// stb_image and stb_image_write behind two calls.
#include "engine/render/gl/image_io.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdio>
#include <fstream>

namespace dusk {

bool loadImage(const std::filesystem::path& file, Image8& out, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (!in || ec) {
        error = "can not read picture " + file.string();
        return false;
    }
    if (size > kMaxPictureBytes) {
        error = "picture " + file.string() + " is " + std::to_string(size >> 20) +
                " MiB; pictures are read up to " + std::to_string(kMaxPictureBytes >> 20) + " MiB";
        return false;
    }
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    int w = 0, h = 0, n = 0;
    // The size first, so that a damaged header can not make the decoder ask for gigabytes.
    if (stbi_info_from_memory(bytes.data(), int(bytes.size()), &w, &h, &n) &&
        (w > kMaxPictureSide || h > kMaxPictureSide)) {
        error = "picture " + file.string() + " is " + std::to_string(w) + "x" + std::to_string(h) +
                " pixels; pictures have at most " + std::to_string(kMaxPictureSide) + " on a side";
        return false;
    }
    stbi_set_flip_vertically_on_load(1);
    unsigned char* px = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &n, 4);
    if (!px) {
        const char* why = stbi_failure_reason();
        error = "picture " + file.string() + " is damaged or not a picture (" +
                (why ? why : "unreadable") + ")";
        return false;
    }
    out.width = w;
    out.height = h;
    out.rgba.assign(px, px + std::size_t(w) * std::size_t(h) * 4);
    stbi_image_free(px);
    return true;
}

bool writePng(const std::filesystem::path& file, const Image8& image, std::string& error) {
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != std::size_t(image.width) * std::size_t(image.height) * 4) {
        error = "no picture to write to " + file.string();
        return false;
    }
    std::vector<std::uint8_t> png;
    stbi_flip_vertically_on_write(1);
    int ok = stbi_write_png_to_func(
        [](void* ctx, void* data, int size) {
            auto* out = static_cast<std::vector<std::uint8_t>*>(ctx);
            auto* b = static_cast<std::uint8_t*>(data);
            out->insert(out->end(), b, b + size);
        },
        &png, image.width, image.height, 4, image.rgba.data(), image.width * 4);
    stbi_flip_vertically_on_write(0);
    if (!ok) {
        error = "could not encode the picture for " + file.string();
        return false;
    }
    auto tmp = file;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        out.flush();
        if (!out) {
            error = "can not write " + tmp.string();
            std::error_code ec;
            std::filesystem::remove(tmp, ec);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        error = "can not rename " + tmp.string() + " to " + file.string() + ": " + ec.message();
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

}  // namespace dusk
