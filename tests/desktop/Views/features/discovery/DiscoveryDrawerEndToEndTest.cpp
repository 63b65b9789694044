// The discovery drawer with the real developer tool and development discovery service, found from the
// project folder the build writes, signing in to the development server that the window talks to.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTest>
#include <cerrno>
#include <csignal>

#include "devserver/routes/AuthRoutes.h"
#include "tests/desktop/Views/features/discovery/DiscoveryWindow.h"

#if defined(TAVLIN_DEVTOOL_DIR) && defined(TAVLIN_PROJECT_VERSION)

namespace tavlin::testing {
namespace {

constexpr const char* Email = "you@example.com";
constexpr const char* Password = "correct-horse-drawer-e2e";

bool GroupGone(qint64 group) { return ::kill(static_cast<pid_t>(-group), 0) != 0 && errno == ESRCH; }

class DiscoveryDrawerEndToEnd : public DiscoveryWindowTest {
protected:
    void SetUp() override {
        DiscoveryWindowTest::SetUp();
        SharedDevServer().Auth().AddAccount(Email, Password);
        // The tool by its command name, its folder first on the search path, as scripts/run.sh puts it.
        path_ = qgetenv("PATH");
        qputenv("PATH", QByteArray(TAVLIN_DEVTOOL_DIR) + ":" + path_);
        qputenv("TAVLIN_DISCOVERY_DATA", QFile::encodeName(temp_.filePath("service")));
    }
    void TearDown() override {
        qputenv("PATH", path_);
        qunsetenv("TAVLIN_DISCOVERY_DATA");
    }
    // The real tool, found from the test program's folder like the program finds it from its own.
    DiscoveryOptions RealOptions() const {
        DiscoveryOptions options = Options();
        options.Launcher = DiscoveryServiceSettings();
        options.Launcher.Port = port_;
        options.Launcher.DataRoot = temp_.filePath("data");
        options.Timings.WatchInterval = std::chrono::milliseconds(200);
        return options;
    }
    QByteArray path_;
};

TEST_F(DiscoveryDrawerEndToEnd, SwitchOnAuthorizeRenewReauthorizeSwitchOffAndClose) {
    auto window = Window(RealOptions());
    UseServerOf(*window);
    const QString ready = QStringLiteral("Service ready · v%1 (%2)").arg(TAVLIN_PROJECT_VERSION, Email);
    const auto shows = [&](const QString& text) {
        return WaitUntil([&] { return window->DiscoveryServiceStatus->text() == text; }, 30'000);
    };
    window->OnDiscoveryToggle(nullptr, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return window->DiscoveryStatusDot->FillRef().Key() == "Amber"; }));

    // First time: e-mail and password.
    window->DiscoveryEmail->setText(Email);
    window->DiscoveryPassword->setText(Password);
    window->DiscoveryServiceToggle->setChecked(true);
    ASSERT_TRUE(shows(ready)) << window->DiscoveryServiceStatus->text().toStdString() << " / "
                              << FileText(window->DiscoveryLauncher().LogFilePath()).toStdString();
    EXPECT_EQ(settings_.Get(Key("discovery_bootstrapped::"), ""), "1");
    EXPECT_EQ(settings_.Get(Key("discovery_email::"), ""), Email);
    EXPECT_TRUE(window->DiscoveryReauth->isVisible());
    EXPECT_FALSE(window->DiscoveryAccessCard->isVisible());
    EXPECT_EQ(window->DiscoveryStatusDot->FillRef().Key(), "AccentGreen");
    EXPECT_TRUE(window->DiscoveryServiceToggle->isChecked());
    EXPECT_EQ(window->DiscoveryCredHint->text(), DiscoveryAvailability::AuthorizedHint);

    // Switched off: our child goes with its whole group.
    const qint64 first = *window->DiscoveryLauncher().ProcessGroup();
    window->DiscoveryServiceToggle->setChecked(false);
    ASSERT_TRUE(WaitUntil([&] { return window->DiscoveryStatusText->text() == DiscoveryAvailability::StoppedText; }));
    EXPECT_TRUE(GroupGone(first));
    ASSERT_TRUE(shows(DiscoveryAvailability::OfflineText));

    // Again with an empty password: reopening the drawer empties the field, the kept session renews.
    window->OnDiscoveryToggle(nullptr, nullptr);
    window->OnDiscoveryToggle(nullptr, nullptr);
    EXPECT_TRUE(window->DiscoveryPassword->text().isEmpty());
    EXPECT_EQ(window->DiscoveryEmail->text(), Email);
    window->DiscoveryServiceToggle->setChecked(true);
    ASSERT_TRUE(shows(ready));

    // Re-authorize: the kept session is refused from now on, the password typed again signs in anew.
    QTest::mouseClick(window->DiscoveryReauth, Qt::LeftButton);
    EXPECT_EQ(settings_.Get(Key("discovery_bootstrapped::"), ""), "0");
    EXPECT_TRUE(window->DiscoveryAccessCard->isVisible());
    SharedDevServer().Auth().RevokeRefreshTokens();
    window->DiscoveryPassword->setText(Password);
    window->DiscoveryServiceToggle->setChecked(false);
    ASSERT_TRUE(WaitUntil([&] { return window->DiscoveryStatusText->text() == DiscoveryAvailability::StoppedText; }));
    // The line under the switch still shows the stopped service as ready until the watch's next look.
    ASSERT_TRUE(shows(DiscoveryAvailability::OfflineText));
    window->DiscoveryServiceToggle->setChecked(true);
    ASSERT_TRUE(shows(ready));
    EXPECT_EQ(settings_.Get(Key("discovery_bootstrapped::"), ""), "1");

    // The password is in no stored value, no line of the service's log, and not among its arguments.
    const qint64 last = *window->DiscoveryLauncher().ProcessGroup();
    EXPECT_FALSE(FileText(QStringLiteral("/proc/%1/cmdline").arg(last)).contains(Password));
    for (const char* key : {"discovery_email::", "discovery_bootstrapped::"}) {
        EXPECT_EQ(settings_.Get(Key(key), "").find(Password), std::string::npos);
    }
    EXPECT_FALSE(FileText(window->DiscoveryLauncher().LogFilePath()).contains(Password));

    // Closing the window stops the service it started.
    window->close();
    EXPECT_TRUE(GroupGone(last));
    EXPECT_FALSE(window->DiscoveryLauncher().IsRunning());
}

}  // namespace
}  // namespace tavlin::testing

#endif
