/*
 * The path of an account's database is built from a data folder, a server address and an account
 * id, so that accounts on different servers never share a file by having the same id.
 */
#include "client_core/account/AccountDbPath.h"

#include <gtest/gtest.h>

#include "../storage/TempFolder.h"

namespace tavlin::testing {
namespace {

TEST(AccountDbPathTest, NamesTheFileAfterTheServerAndTheAccountAndMakesTheFolder) {
    TempFolder folder;
    const auto id = Uuid::TryParse("0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9");
    ASSERT_TRUE(id);
    const auto dataFolder = folder.Path() / "Tavlin";
    const std::string path = AccountDbPath::For(dataFolder, "https://api.example.com:8443/v1/", *id);
    // "://" shrinks to one underscore, and each later colon or slash becomes one as well. The id
    // follows a hyphen in lower case without its dashes. Asking for the path also creates the
    // missing data folder.
    EXPECT_EQ(path,
              (dataFolder / "tavlin-https_api.example.com_8443_v1_-0a1b2c3d4e5f60718293a4b5c6d7e8f9.db").string());
    EXPECT_TRUE(std::filesystem::is_directory(dataFolder));
    EXPECT_EQ(AccountDbPath::ServerKey("http://127.0.0.1:5000"), "http_127.0.0.1_5000");
}

}  // namespace
}  // namespace tavlin::testing
