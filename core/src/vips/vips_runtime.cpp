#include "vips/vips_runtime.h"


namespace lumograph::vips {

bool vipsStarted() {
    static const bool started = [] {
        if (VIPS_INIT("lumograph") != 0) return false;
        // The application writes no log: libvips's warnings about the files it reads
        // (ignored colour profiles, damaged JPEG data) are dropped.
        g_log_set_handler("VIPS",
                          static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO |
                                                      G_LOG_LEVEL_DEBUG),
                          [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
        // Callers parallelise by photo; one libvips thread per operation avoids starting
        // a pool of threads inside each of theirs.
        vips_concurrency_set(1);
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
