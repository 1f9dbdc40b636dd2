#include "lumograph/model/report_photo.h"

namespace lumograph {

int ReportPhoto::turns() const {
    // % keeps the sign of the dividend and cannot overflow for a divisor of 4.
    return static_cast<int>(((quarterTurns % 4) + 4) % 4);
}

PixelSize ReportPhoto::orientedPixelSize() const {
    if (turns() % 2 == 1) return {meta.pixelHeight, meta.pixelWidth};
    return {meta.pixelWidth, meta.pixelHeight};
}

double ReportPhoto::aspect() const {
    PixelSize size = orientedPixelSize();
    if (size.width > 0 && size.height > 0) {
        return static_cast<double>(size.width) / static_cast<double>(size.height);
    }
    return 4.0 / 3.0;
}

}  // namespace lumograph
