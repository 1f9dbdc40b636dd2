#pragma once

#include <string>
#include <string_view>

namespace lumograph::exif {

// The text of an EXIF ASCII value as UTF-8: up to its first NUL; bytes that are not valid
// UTF-8 are read as ISO 8859-1, which older cameras write, so the text stays readable and
// every text the report stores is valid UTF-8.
std::string textFromBytes(std::string_view bytes);

}  // namespace lumograph::exif
