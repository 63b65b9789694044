/*
 * Converts crash levels to lower-case names and back, falling back to error for what it doesn't
 * know.
 */
#include "desktop/crash/CrashEvent.h"

namespace tavlin {

const char* CrashLevelName(CrashLevel level) {
    switch (level) {
        case CrashLevel::Debug: return "debug";
        case CrashLevel::Info: return "info";
        case CrashLevel::Warning: return "warning";
        case CrashLevel::Error: return "error";
        case CrashLevel::Fatal: return "fatal";
    }
    return "error";
}

CrashLevel CrashLevelFromName(const std::string& name) {
    // Error is left out because the fallback below covers it. Case matters: "Fatal" gives Error.
    for (CrashLevel level : {CrashLevel::Debug, CrashLevel::Info, CrashLevel::Warning, CrashLevel::Fatal}) {
        if (name == CrashLevelName(level)) {
            return level;
        }
    }
    return CrashLevel::Error;
}

}  // namespace tavlin
