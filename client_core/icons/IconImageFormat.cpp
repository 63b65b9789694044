/*
 * Recognises image files by comparing their first bytes with fixed signatures, and SVG, which has
 * none, by looking for its opening markup.
 */
#include "client_core/icons/IconImageFormat.h"

namespace tavlin {
namespace {

// The length is passed in because a signature may contain zero bytes, as the one starting
// "\x00\x00\x01" does, where a C string would end.
bool StartsWith(const QByteArray& bytes, const char* signature, qsizetype length, qsizetype offset = 0) {
    return bytes.size() >= offset + length && bytes.mid(offset, length) == QByteArray(signature, length);
}

bool LooksLikeSvg(const QByteArray& bytes) {
    QByteArray head = bytes.left(1024);
    if (head.startsWith("\xEF\xBB\xBF")) head = head.mid(3);
    head = head.trimmed();
    if (!head.startsWith("<?xml") && !head.startsWith("<svg") && !head.startsWith("<!--")) {
        return false;
    }
    // The root tag may follow a long prolog or comment, so the search reaches further than the
    // 1024 bytes checked above.
    return bytes.left(4096).contains("<svg");
}

}  // namespace

bool LooksLikeImage(const QByteArray& bytes) {
    return StartsWith(bytes, "\x89PNG\r\n\x1a\n", 8) || StartsWith(bytes, "\xFF\xD8\xFF", 3) ||
           StartsWith(bytes, "GIF87a", 6) || StartsWith(bytes, "GIF89a", 6) ||
           (StartsWith(bytes, "RIFF", 4) && StartsWith(bytes, "WEBP", 4, 8)) || StartsWith(bytes, "BM", 2) ||
           StartsWith(bytes, "\x00\x00\x01\x00", 4) || StartsWith(bytes, "ftypavif", 8, 4) || LooksLikeSvg(bytes);
}

}  // namespace tavlin
