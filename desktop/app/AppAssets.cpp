/*
 * Registers the compiled-in resources once, however often it is asked to.
 */
#include "desktop/app/AppAssets.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void InitAppAssets() { Q_INIT_RESOURCE(AppAssets); }

namespace tavlin {

void LoadAppAssets() {
    static const bool loaded = (InitAppAssets(), true);
    (void)loaded;
}

}  // namespace tavlin
