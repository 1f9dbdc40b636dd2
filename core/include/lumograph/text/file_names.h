#pragma once

#include <string_view>

namespace lumograph::text {

// The name without its last extension: everything before the last "."; a name without
// one stays whole ("archive.tar.gz" -> "archive.tar", "IMG_0042.HEIC" -> "IMG_0042").
std::string_view removingLastExtension(std::string_view fileName);

}  // namespace lumograph::text
