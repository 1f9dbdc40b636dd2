/*
 * Cuts a name at its last dot, so ".profile" becomes empty; the result views the caller's
 * characters.
 */
#include "lumograph/text/file_names.h"

namespace lumograph::text {

std::string_view removingLastExtension(std::string_view fileName) {
    std::size_t dot = fileName.rfind('.');
    return dot == std::string_view::npos ? fileName : fileName.substr(0, dot);
}

}  // namespace lumograph::text
