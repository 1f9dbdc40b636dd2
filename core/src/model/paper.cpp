/*
 * Maps a paper kind to its key, its label and its portrait size, with US Letter as the fallback.
 */
#include "lumograph/model/paper.h"

namespace lumograph {

std::string_view rawValue(Paper value) {
    switch (value) {
        case Paper::letter: return "letter";
        case Paper::a4: return "a4";
    }
    return "letter";
}

std::string_view label(Paper value) {
    switch (value) {
        case Paper::letter: return "US Letter";
        case Paper::a4: return "A4";
    }
    return "US Letter";
}

// In points, 72 to the inch: 612 x 792 is 8.5 x 11 inches.
Size paperSize(Paper value) {
    switch (value) {
        case Paper::letter: return {612, 792};
        case Paper::a4: return {595.28, 841.89};
    }
    return {612, 792};
}

}  // namespace lumograph
