// The About card's version row in each state of the version check, its links, and the legal notices:
// the document's paragraphs, the card that lists them and what it does with a missing document.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QListView>
#include <QTemporaryFile>

#include "api_contracts/market/VersionInfoDto.h"
#include "api_contracts/registry/ApiJsonContext.h"
#include "desktop/Views/MainWindow/features/shell/AboutDialog.h"
#include "desktop/Views/MainWindow/features/shell/LegalNotices.h"
#include "desktop/app/ApplicationStyles.h"
#include "desktop/elements/StackPanel.h"
#include "golden/GoldenImage.h"
#include "tests/desktop/Views/features/shell/UpdateTestSupport.h"

namespace tavlin::testing {
namespace {

// The helpers find the card's parts by object name and go through window, so every test calls
// Start before it uses one of them.
class AboutTest : public UpdateWindowTest {
protected:
    // The texts of the version row, left to right.
    QStringList Row() const {
        // Hidden texts are left out, so a link counts only while the row shows it. isVisibleTo
        // asks about the row alone, which keeps the answer independent of whether the window
        // itself is on screen. Without a row the list is empty.
        QStringList texts;
        StackPanel* row = window->About().VersionRow();
        if (row == nullptr) return texts;
        for (TextBlock* text : row->findChildren<TextBlock*>()) {
            if (text->isVisibleTo(row)) texts << text->text();
        }
        return texts;
    }
    // Null when there is no row or no link of that name. Unlike Row, it finds a hidden link too.
    TextBlock* RowLink(const char* name) const {
        StackPanel* row = window->About().VersionRow();
        return row == nullptr ? nullptr : row->findChild<TextBlock*>(QString::fromLatin1(name));
    }
    // Needs an open dialog, since a closed one has a null overlay.
    QWidget* Card() const { return About().Overlay()->findChild<QWidget*>("ModalCard"); }
    AboutDialog& About() const { return window->About(); }
};

TEST_F(AboutTest, TheVersionRowInEachStateTable) {
    const QString dot = QString::fromUtf8("·");
    struct Case {
        const char* Name;
        Answer Given;
        // False takes the Update link away: the same 0.3.0 answer then ends the row at "0.3.0
        // available".
        bool Installed;
        bool FailStartUpCheck;
        QStringList Texts;
    };
    const Case cases[] = {
        {"up to date", {"0.0.0", "0.1.0"}, true, false, {"Version 0.1.0", dot, "Up to date", "Check now"}},
        {"an update, installed", {"0.0.0", "0.3.0"}, true, false, {"Version 0.1.0", dot, "0.3.0 available", "Update"}},
        {"an update, not installed", {"0.0.0", "0.3.0"}, false, false, {"Version 0.1.0", dot, "0.3.0 available"}},
        {"the check failed",
         {"0.0.0", "0.3.0"},
         true,
         true,
         {"Version 0.1.0", dot, "Couldn't check for updates", "Check again"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.FailStartUpCheck) {
            // Scripted before Start, because the start-up check is what has to use it up. The
            // answer given to Start names 0.3.0, yet the row must offer no version after a failed
            // check.
            server->Http().Route("GET", "/api/version").RespondOnce(devserver::ScriptedResponse::Error(500, "boom"));
        }
        Start(c.Given, c.Installed);
        window->ShowAbout();
        ASSERT_NE(About().Overlay(), nullptr);
        EXPECT_EQ(Row(), c.Texts);
        // Opened after a failed check, it starts none.
        EXPECT_EQ(Versions().ChecksRunning(), 0);
        // The fixture is rebuilt by hand, so that no row inherits the version answer of the one
        // before. The loop ends on SetUp because gtest runs TearDown once more after the test
        // body.
        TearDown();
        steps.clear();
        SetUp();
    }
}

TEST_F(AboutTest, OpenedBeforeAnyAnswerItChecksAndRendersAgain) {
    // Only the first request hangs. The check that opening the dialog starts gets the ordinary
    // answer, which takes the row from "Checking for updates…" to "0.3.0 available".
    server->Http().Route("GET", "/api/version").RespondOnce(devserver::ScriptedResponse::Hanging());
    Start({"0.0.0", "0.3.0"});
    ASSERT_FALSE(Versions().VersionChecked());  // the start-up check still waits
    window->ShowAbout();
    EXPECT_EQ(Row(),
              (QStringList{"Version 0.1.0", QString::fromUtf8("·"), QString::fromUtf8("Checking for updates…")}));
    EXPECT_TRUE(SpinUntil([&] { return Row().contains("0.3.0 available"); }));
}

TEST_F(AboutTest, CheckNowTakesTheLinkAwayUntilTheCheckEnds) {
    Start({"0.0.0", "0.1.0"});
    window->ShowAbout();
    ASSERT_NE(RowLink("AboutCheckLink"), nullptr);
    // The window already knows 0.1.0, so only the click can bring 0.3.0 into the row.
    SetAnswer({"0.0.0", "0.3.0"});
    server->Http().Route("GET", "/api/version").RespondOnce([] {
        devserver::ScriptedResponse slow = devserver::ScriptedResponse::Json(
            QByteArray::fromStdString(ApiJsonContext::Write(VersionInfoDto("dev", "0.0.0", "0.3.0", {}))));
        // Long enough for the row to be read while the check is still running; an immediate reply
        // could replace the text before the comparison below.
        slow.Delay = std::chrono::milliseconds(300);
        return slow;
    }());
    QTest::mouseClick(RowLink("AboutCheckLink"), Qt::LeftButton);
    QApplication::processEvents();
    // With an earlier answer known, the row says "Checking…" and not "Checking for updates…". The
    // exact comparison also proves that the link is gone, so a second click can't start another
    // check.
    EXPECT_EQ(Row(), (QStringList{"Version 0.1.0", QString::fromUtf8("·"), QString::fromUtf8("Checking…")}));
    EXPECT_TRUE(SpinUntil([&] { return Row().contains("0.3.0 available"); }));
}

TEST_F(AboutTest, ClosedWhileItsCheckRunsNothingResumesIntoIt) {
    // The failed start-up check leaves a link to click and no known version. The 0.3.0 expected
    // below can therefore come only from the check that the click starts.
    server->Http().Route("GET", "/api/version").RespondOnce(devserver::ScriptedResponse::Error(500, "boom"));
    Start({"0.0.0", "0.3.0"});
    window->ShowAbout();
    QTest::mouseClick(RowLink("AboutCheckLink"), Qt::LeftButton);
    // Sent with no event loop turn of the test's own after the click, so the dialog closes while
    // the check is under way.
    QTest::keyClick(About().Overlay(), Qt::Key_Escape);
    EXPECT_EQ(About().Overlay(), nullptr);
    EXPECT_TRUE(SpinUntil([&] { return Versions().ChecksRunning() == 0; }));
    // The check belongs to the window's version state and not to the dialog: its result is kept
    // although the card that asked for it has gone.
    EXPECT_EQ(Versions().UpdateVersion(), QStringLiteral("0.3.0"));
    // And the window closed during one.
    window->ShowAbout();
    devserver::ScriptedResponse slow = devserver::ScriptedResponse::Error(500, "slow");
    slow.Delay = std::chrono::milliseconds(200);
    server->Http().Route("GET", "/api/version").RespondOnce(slow);
    FireAndForget(About().CheckThenRenderAsync());
    // The reply is 200 ms away, so the coroutine is still suspended when the window and its About
    // dialog are destroyed.
    window.reset();
    for (int i = 0; i < 20; ++i) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

TEST_F(AboutTest, TheUpdateLinkClosesAboutAndOpensTheUpdateDialog) {
    Publish();
    Start({"0.0.0", "0.3.0"});
    window->ShowAbout();
    QTest::mouseClick(RowLink("AboutUpdateLink"), Qt::LeftButton);
    // About has to be gone as soon as the click returns, while the update dialog may take up to a
    // second of event loop turns to appear.
    EXPECT_EQ(About().Overlay(), nullptr);
    EXPECT_TRUE(SpinUntil([&] { return UpdateDialogs() == 1; }, 1000));
}

TEST_F(AboutTest, ClosedByTheGlyphTheBackdropAndEscape) {
    Start({"0.0.0", "0.1.0"});
    // Each closer looks the overlay up when it is called, because every pass of the loop opens a
    // new one and a pointer kept from an earlier pass would dangle.
    const std::function<void()> closers[] = {
        [&] { QTest::mouseClick(About().Overlay()->findChild<QWidget*>("CloseGlyph"), Qt::LeftButton); },
        [&] { QTest::mouseClick(About().Overlay(), Qt::LeftButton, {}, QPoint(5, 5)); },
        [&] { QTest::keyClick(About().Overlay(), Qt::Key_Escape); },
    };
    for (const auto& close : closers) {
        window->ShowAbout();
        ASSERT_NE(About().Overlay(), nullptr);
        EXPECT_EQ(window->RootGrid->OverlayZIndex(About().Overlay()), DialogKit::AboutZIndex);
        close();
        QApplication::processEvents();
        EXPECT_EQ(About().Overlay(), nullptr);
    }
}

TEST_F(AboutTest, GoldenAboutInEachStateAndBothThemes) {
    // The golden images are drawn with the application's styles, so these have to be in place
    // before a window is built.
    ApplicationStyles::Install(*qApp);
    const struct {
        const char* Name;
        Answer Given;
        bool Fail;
    } states[] = {{"up_to_date", {"0.0.0", "0.1.0"}, false},
                  {"available", {"0.0.0", "0.3.0"}, false},
                  {"failed", {"0.0.0", "0.1.0"}, true}};
    for (const auto& state : states) {
        if (state.Fail)
            server->Http().Route("GET", "/api/version").RespondOnce(devserver::ScriptedResponse::Error(500, "x"));
        Start(state.Given);
        // The start-up check has its answer before the dialog opens, so the dialog starts none.
        SpinUntil([&] { return Versions().VersionChecked() || Versions().VersionCheckFailed(); });
        for (const char* theme : {"Dark", "Light"}) {
            SCOPED_TRACE(std::string(state.Name) + " " + theme);
            // Applied before the card opens, with a fixed accent colour, so that the picture
            // depends on nothing but the state and the theme.
            ThemeManager::ApplyTheme(QString::fromLatin1(theme), QStringLiteral("#0077EE"));
            window->ShowAbout();
            // A focus mark would make the picture depend on which widget happened to get the
            // focus.
            if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
            QApplication::processEvents();
            // The state and the lower-case theme make the file name, as in
            // about_up_to_date_dark.png.
            const QString name =
                QStringLiteral("/about_%1_%2.png").arg(state.Name, QString::fromLatin1(theme).toLower());
            EXPECT_TRUE(MatchesGolden(RenderWidget(*Card()), GoldenFolder("desktop/Views") + name));
            // Closes the card so that the next theme gets one built under its own colours.
            QTest::keyClick(About().Overlay(), Qt::Key_Escape);
        }
        TearDown();
        steps.clear();
        SetUp();
    }
}

// Paragraphs are parted by pairs of line feeds, after CRLF has become a line feed, and empty parts
// are dropped. In "A\n\n\nB" the first two line feeds part the text and the third stays with B,
// giving "\nB"; four make two separators with an empty part between them, which leaves just A and
// B. A single line feed stays inside its paragraph.
TEST(LegalNoticesTextTest, ParagraphsTable) {
    const struct {
        const char* Name;
        const char* Text;
        QStringList Paragraphs;
    } cases[] = {
        {"line feeds", "Heading\n\nFirst line\nsecond line\n\nLast", {"Heading", "First line\nsecond line", "Last"}},
        {"CRLF",
         "Heading\r\n\r\nFirst line\r\nsecond line\r\n\r\nLast",
         {"Heading", "First line\nsecond line", "Last"}},
        {"three line feeds", "A\n\n\nB", {"A", "\nB"}},
        {"four line feeds", "A\n\n\n\nB", {"A", "B"}},
        {"blank ends", "\n\nA\n\n", {"A"}},
        {"empty", "", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LegalNotices::SplitParagraphs(QString::fromUtf8(c.Text)), c.Paragraphs) << c.Name;
    }
}

class LegalNoticesTest : public UpdateWindowTest {
protected:
    // Null while no overlay holds the list, which is how the tests tell that the card has opened
    // or closed.
    QListView* List() const {
        for (QWidget* overlay : Overlays()) {
            if (auto* list = overlay->findChild<QListView*>("LegalNoticesList")) return list;
        }
        return nullptr;
    }
    // Reads the model and not the painted rows, so paragraphs below the visible part count as
    // well. The card must be open.
    QStringList Shown() const {
        QStringList texts;
        QAbstractItemModel* model = List()->model();
        for (int i = 0; i < model->rowCount(); ++i) texts << model->index(i, 0).data().toString();
        return texts;
    }
};

TEST_F(LegalNoticesTest, TheResourceNamesEveryLinkedLibrary) {
    Start({"0.0.0", "0.1.0"});
    const QString text = window->Legal().ReadNotices();
    // Stops here when the document didn't load, so the failure isn't reported as a run of missing
    // libraries.
    ASSERT_NE(text, LegalNotices::Unavailable);
    EXPECT_TRUE(text.startsWith("Legal Notices\n\n"));
    // A newly linked library needs its name added here, or the test won't notice that its notice
    // is absent.
    for (const char* library : {"Qt (Core, Gui, Widgets, Network)", "Qt WebSockets", "Qt SVG", "QCoro", "nlohmann-json",
                                "{fmt}", "spdlog", "SQLite", "SQLiteCpp", "QtKeychain", "libsodium"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(library))) << library;
    }
    EXPECT_FALSE(text.contains(QLatin1Char('\r')));
}

TEST_F(LegalNoticesTest, TheLinkOpensTheCardWithTheParagraphs) {
    Start({"0.0.0", "0.1.0"});
    window->ShowAbout();
    auto* link = window->About().Overlay()->findChild<TextBlock*>("LegalNoticesLink");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->text(), "Legal Notices");
    QTest::mouseClick(link, Qt::LeftButton);
    // The card appears some event loop turns after the click, and the lines below dereference
    // List().
    ASSERT_TRUE(SpinUntil([&] { return List() != nullptr; }, 1000));
    // About made way: the card is the one dialog shown, so nothing covers it.
    EXPECT_EQ(window->About().Overlay(), nullptr);
    EXPECT_TRUE(List()->isVisibleTo(window.get()));
    const QStringList paragraphs = LegalNotices::SplitParagraphs(window->Legal().ReadNotices());
    EXPECT_EQ(Shown(), paragraphs);
    // Guards the comparison above: had the document failed to load, both sides would hold the same
    // single fallback paragraph and still be equal.
    EXPECT_GT(paragraphs.size(), 100);
    EXPECT_EQ(List()->height(), 440);
    // Selected paragraphs copy as text.
    List()->setFocus();
    // Select adds to the selection without clearing it, so after the next line both rows are
    // selected.
    List()->selectionModel()->select(List()->model()->index(0, 0), QItemSelectionModel::Select);
    List()->selectionModel()->select(List()->model()->index(1, 0), QItemSelectionModel::Select);
    QTest::keyClick(List(), Qt::Key_C, Qt::ControlModifier);
    // The copied rows are joined by a blank line, the same separator the document was split at.
    EXPECT_EQ(QApplication::clipboard()->text(), paragraphs[0] + "\n\n" + paragraphs[1]);
    QTest::keyClick(List(), Qt::Key_Escape);
    EXPECT_TRUE(SpinUntil([&] { return List() == nullptr; }, 1000));
}

TEST_F(LegalNoticesTest, AMissingOrOddDocumentTable) {
    QTemporaryDir folder;
    const QString crlf = folder.filePath("crlf.txt");
    // Starts with the UTF-8 byte-order mark, which must not end up in the heading. Without the
    // carriage returns three line feeds stand before End, so the last paragraph is "\nEnd". A hex
    // escape takes in every hex digit that follows it, so text beginning with A to F or a digit
    // can't directly follow these bytes.
    WriteFileAt(crlf, "\xEF\xBB\xBFHeading\r\n\r\nMIT \xC2\xA9 2024\r\n\r\n\r\nEnd");
    const struct {
        const char* Name;
        QString Resource;
        QStringList Paragraphs;
    } cases[] = {
        {"missing", folder.filePath("nothing.txt"), {"The notices couldn't be loaded."}},
        {"CRLF with a byte-order mark", crlf, {"Heading", QString::fromUtf8("MIT © 2024"), "\nEnd"}},
    };
    Start({"0.0.0", "0.1.0"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A second instance on the same window, reading the case's own file; the window's notices
        // are left alone.
        LegalNotices legal(*window, c.Resource);
        EXPECT_EQ(LegalNotices::SplitParagraphs(legal.ReadNotices()), c.Paragraphs);
    }
}

TEST_F(LegalNoticesTest, GoldenCardInBothThemes) {
    ApplicationStyles::Install(*qApp);
    Start({"0.0.0", "0.1.0"});
    for (const char* theme : {"Dark", "Light"}) {
        SCOPED_TRACE(theme);
        ThemeManager::ApplyTheme(QString::fromLatin1(theme), QStringLiteral("#0077EE"));
        window->Legal().ShowLegalNotices();
        ASSERT_TRUE(SpinUntil([&] { return List() != nullptr; }, 1000));
        if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
        for (int i = 0; i < 10; ++i) QApplication::processEvents();  // the first batches laid out
        // Climbs from the list to the enclosing card, the part the picture shows. It ends with
        // null if the list sits in another top-level window or no ancestor has that name.
        QWidget* card = List()->window() == window.get() ? List()->parentWidget() : nullptr;
        while (card != nullptr && card->objectName() != "ModalCard") card = card->parentWidget();
        ASSERT_NE(card, nullptr);
        EXPECT_TRUE(MatchesGolden(RenderWidget(*card), GoldenFolder("desktop/Views") + "/legal_notices_" +
                                                           QString::fromLatin1(theme).toLower() + ".png"));
        QTest::keyClick(List(), Qt::Key_Escape);
        // Without this wait the next theme could find the old list still open and picture the
        // wrong card.
        ASSERT_TRUE(SpinUntil([&] { return List() == nullptr; }, 1000));
    }
}

}  // namespace
}  // namespace tavlin::testing
