#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "desktop/app/ApiBase.h"

namespace tavlin::testing {
namespace {

TEST(ApiBaseTest, TheEnvironmentValueIsTakenUnchangedEvenWhenEmpty) {
    EXPECT_EQ(ApiBase::Resolve(std::nullopt), ApiBase::BuiltIn());
    EXPECT_EQ(ApiBase::Resolve(std::string("http://localhost:5001")), "http://localhost:5001");
    EXPECT_EQ(ApiBase::Resolve(std::string("")), "");
    EXPECT_TRUE(ApiBase::IsUsable(ApiBase::BuiltIn()));
    EXPECT_EQ(ApiBase::BuiltIn().rfind("https://", 0), 0u);
}

// Plain http is for this computer only: anywhere else passwords and tokens would travel in the clear.
// The decision is made from the text, so none of these looks a name up or opens a connection.
TEST(ApiBaseTest, OnlyHttpsOrLoopbackHttpAddressesAreUsable) {
    struct Case {
        const char* base;
        bool usable;
    };
    const Case cases[] = {
        {"http://localhost:5001", true},
        {"http://LOCALHOST:5001", true},
        {"https://api.example.com/", true},
        {"https://203.0.113.7:8443", true},
        {"http://127.0.0.1:8080/", true},
        {"http://127.8.9.10/", true},
        {"http://[::1]:5001", true},
        {"http://api.example.com/", false},
        {"http://203.0.113.7:5001", false},
        {"http://localhost.example.com/", false},
        {"http://[::2]:5001", false},
        {"http://0.0.0.0:5001", false},
        {"", false},
        {"localhost:5001", false},
        {"ftp://host", false},
        {"http://", false},
        {"not a url", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ApiBase::IsUsable(c.base), c.usable) << c.base;
    }
    EXPECT_NE(ApiBase::UnusableMessage("ftp://x").find("\"ftp://x\""), std::string::npos);
    const std::string plain = ApiBase::UnusableMessage("http://api.example.com");
    EXPECT_NE(plain.find("\"http://api.example.com\""), std::string::npos);
    EXPECT_NE(plain.find("unencrypted"), std::string::npos);
    EXPECT_NE(plain.find("https"), std::string::npos);
}

#ifdef TAVLIN_PROGRAM
// The program itself stops at once with exit code 2 and says why, before it makes a window or a
// connection. (0.0.0.0 is no loopback address, yet would stay on this machine were the check broken.)
TEST(ApiBaseTest, TheProgramRefusesPlainHttpToAnotherHostAtStart) {
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TAVLIN_API"), QStringLiteral("http://0.0.0.0:5001"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(TAVLIN_PROGRAM), {});
    ASSERT_TRUE(program.waitForFinished(20'000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 2);
    EXPECT_NE(program.readAllStandardError().indexOf("passwords and tokens would travel unencrypted"), -1);
    EXPECT_TRUE(QDir(home.path()).isEmpty());
}
#endif

}  // namespace
}  // namespace tavlin::testing
