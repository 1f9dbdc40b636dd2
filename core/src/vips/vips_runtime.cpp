#include "vips/vips_runtime.h"


namespace lumograph::vips {

bool vipsStarted() {
    static const bool started = [] {
        if (VIPS_INIT("lumograph") != 0) return false;
        vips_cache_set_max(0);
        vips_cache_set_max_mem(0);
        vips_cache_set_max_files(0);
        vips_block_untrusted_set(TRUE);
        for (const char* loader : {"VipsForeignLoadPdf", "VipsForeignLoadSvg", "VipsForeignLoadMagick"}) {
            vips_operation_block_set(loader, TRUE);
        }
        return true;
    }();
    return started;
}

}  // namespace lumograph::vips
