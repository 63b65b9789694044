/*
 * Stores two envelopes in a fresh temporary folder, then checks their permissions, their listing
 * order and the content read back.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QTemporaryDir>

#include <filesystem>

#include "desktop/crash/ReportCache.h"

namespace tavlin::testing {
namespace {

TEST(ReportCacheTest, EnvelopesAreOwnerOnlyWhateverTheUmaskAndReadBackOldestFirst) {
    QTemporaryDir temp;
    ReportCache cache(std::filesystem::path(temp.path().toStdString()) / "sentry", 10);
    // A zero umask masks no permission bits, so 0600 must come from the cache itself. The mask
    // belongs to the whole process and is put back right after.
    const mode_t previous = ::umask(0);
    const auto first = cache.Store("first envelope");
    const auto second = cache.Store("second envelope");
    ::umask(previous);
    ASSERT_TRUE(first && second);
    for (const auto& path : {*first, *second}) {
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0) << path;
        EXPECT_EQ(info.st_mode & 0777, 0600u) << path;
    }
    EXPECT_EQ(cache.Pending(), (std::vector<std::filesystem::path>{*first, *second}));
    EXPECT_EQ(ReportCache::Read(*second), "second envelope");
}

}  // namespace
}  // namespace tavlin::testing
