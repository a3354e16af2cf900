// The file readers behind LoadImageMemory (internal to platform/image).
#pragma once
#include "platform/image/Image.h"

#include <string_view>

namespace plat::image_detail {

// One line "Image NAME: WHY" through plat::LogLine; always returns false so a
// reader can `return Refuse(...)`.
bool Refuse(std::string_view name, std::string_view why);

bool ReadDds(const uint8_t* data, size_t size, std::string_view name, Image& out, const ImageLoadOptions& options);
// Targa and Windows bitmaps through stb_image.
bool ReadStbImage(const uint8_t* data, size_t size, std::string_view name, ImageFileType type, Image& out);

} // namespace plat::image_detail
