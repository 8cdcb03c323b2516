// The file:// address of a local file, for handing a page that ships with the game to the
// system's browser.
#pragma once

#include <filesystem>
#include <string>

namespace dusk {

// "file://" and the absolute, normalised path, every byte other than letters, digits,
// "-._~" and "/" written as %HH, so that spaces and other signs in a folder's name can
// neither end the address nor change what it means.
std::string fileUrl(const std::filesystem::path& file);

}  // namespace dusk
