// The discovery drawer: the local discovery service's switches, access card, search settings and run.
#include <QStringList>

#include "desktop/Views/MainWindow/regions/DrawerParts.h"
#include "desktop/elements/PasswordBox.h"

namespace tavlin {

using namespace drawer_parts;

namespace {

// An info button's explanation: one text, or a lead with bullets, wrapping at maxWidth.
QWidget* InfoContent(double maxWidth, const QString& lead, const QStringList& bullets) {
    // The lead and the bullets are separate wrapped blocks in one column, 5 DIPs apart. An empty
    // bullet list leaves just the lead.
    auto* list = Vertical("", 5);
    auto* leadText = list->Add(Wrapping(Text("", lead, "TextPrimary", 12)));
    // This sets a fixed width, not an upper limit: a short lead still takes the whole maxWidth.
    // Word wrap needs a definite width to work out the height, so each bullet below gets the same
    // one.
    FixedWidth(leadText, maxWidth);
    for (const QString& bullet : bullets) {
        FixedWidth(list->Add(Wrapping(Text("", bullet, "TextSecondary", 12))), maxWidth);
    }
    return list;
}

// A round "i" badge whose flyout, below it, explains the setting beside it; it changes nothing.
Button* InfoButton(const QString& tooltip, double maxWidth, const QString& lead, const QStringList& bullets = {}) {
    // The button's own theme, background and padding are stripped back so that just the badge set
    // as its content shows. No click handler is connected here; the attached flyout is the
    // button's whole purpose.
    auto* button = Element<Button>("");
    button->ControlTheme(QStringLiteral("TavlinButtonBase")).TransparentBackground().Padding(0);
    Clickable(button, tooltip);
    auto* badge = Element<Border>("");
    // The radius is half of the 14 DIP side, which turns the square border into a circle. Changing
    // the size means changing the radius with it.
    badge->Width(14).Height(14).CornerRadius(7).BorderBrush("TextSecondary").BorderThickness(1);
    auto* letter = badge->SetChild(Text("", "i", "TextSecondary", 10));
    letter->setAlignment(Qt::AlignCenter);
    // Contents margins are given to Qt in pixels, so the 1 DIP nudge that centres the letter by
    // eye has to be worked out again whenever the scale changes.
    OnScale(letter, [letter] { letter->setContentsMargins(0, Px(1), 0, 0); });
    button->AttachFlyout(Flyout::Placement::Bottom)->SetContent(InfoContent(maxWidth, lead, bullets));
    button->SetContent(badge);
    // A fixed policy in both directions keeps the button at the badge's size when its row or grid
    // cell has room to spare.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

// The dimmed caption used for the settings. With the default empty tooltip Qt shows none, which
// suits the labels that have an info button beside them.
TextBlock* Label(const QString& text, const QString& tooltip = QString()) {
    auto* label = Text("", text, "TextSecondary", 13);
    label->setToolTip(tooltip);
    return label;
}

// Creates the switch and connects nothing. A switch that must act at once is hooked by the caller,
// as the service and background scanning switches are.
ToggleSwitch* Switch(const char* name, const QString& tooltip = QString()) {
    auto* toggle = Element<ToggleSwitch>(name);
    toggle->setToolTip(tooltip);
    return toggle;
}

// A label and its info button side by side.
StackPanel* LabelWithInfo(TextBlock* label, QWidget* info) {
    // The row has no spacing of its own; the 7 DIP gap comes from the badge's left margin. The
    // closing stretch takes the spare width, so label and badge stay together on the left even in
    // a star column.
    auto* row = Horizontal("", 0);
    row->Add(label, Qt::AlignVCenter);
    Add(row, info, {7, 0, 0, 0}, Qt::AlignVCenter);
    row->AddStretch();
    return row;
}

// Puts the two steppers, joined by a dash, at the right edge of the row. The label column is Auto
// and the pair's column is a star, so the pairs of different rows line up on the right whatever
// the length of their labels.
QWidget* RangeRow(const QString& label, const QString& tooltip, TavlinStepper* low, TavlinStepper* high) {
    auto* pair = Horizontal("", 4);
    pair->Add(low);
    pair->Add(Text("", "–", "TextSecondary", 13), Qt::AlignVCenter);
    pair->Add(high);
    auto* row = Element<Grid>("");
    row->Columns({{GridLength::Auto()}, {GridLength::Star()}});
    row->Place(Label(label, tooltip), 0, 0);
    // A layout can align only a widget it already holds, so this must follow the Place call. The
    // label was made inline, and it is fetched back from its cell instead of being kept in a
    // variable.
    row->Layout()->setAlignment(row->Layout()->itemAtPosition(0, 0)->widget(), Qt::AlignVCenter);
    row->Place(pair, 0, 1);
    row->Layout()->setAlignment(pair, Qt::AlignRight | Qt::AlignVCenter);
    return row;
}

// The cancel button carries its own look instead of a control theme; the look follows the theme
// and the interface scale.
void StyleCancel(QPushButton* cancel) {
    const auto restyle = [cancel] {
        // The two colours fill %1 and %2 in one call, and every later arg fills the lowest marker
        // still open, so the order of the calls matters. At a scale of 1 they give a 1px border,
        // radius 6px, padding 6px 14px and font size 14px. HexArgb keeps the alpha of a
        // translucent theme colour.
        cancel->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: %3px solid %2; "
                                             "border-radius: %4px; padding: %5px %6px; font-size: %7px; }")
                                  .arg(ThemeManager::GetColor("TextSecondary").name(QColor::HexArgb),
                                       ThemeManager::GetColor("WhiteHair").name(QColor::HexArgb))
                                  .arg(Px(1))
                                  .arg(Px(6))
                                  .arg(Px(6))
                                  .arg(Px(14))
                                  .arg(Px(14)));
    };
    // OnScale also runs restyle at once, which gives the button its first look. The theme
    // connection below does not, and it has the button as its context, so it ends with the button
    // and the captured pointer is not used afterwards.
    OnScale(cancel, restyle);
    QObject::connect(&ThemeManager::Notifier(), &ThemeNotifier::ThemeChanged, cancel, restyle);
}

}  // namespace

// Builds the drawer from top to bottom and returns it for the caller to place. It sets up the idle
// state: service offline, background scanning disabled, and the re-authorize link, cancel button
// and progress bar hidden. This body keeps no pointer to a part in a member; parts are told apart
// by the names given to Element.
Border* MainWindow::BuildDiscoveryDrawer() {
    auto* drawer = Element<Border>("DiscoveryDrawer");
    auto* body = ScrollingBody(drawer->SetChild(Element<ScrollViewer>("")));

    // 1-2: header and rule.
    auto* header = body->Add(Element<Grid>(""));
    // The empty star column takes the remaining width, which holds the title and its badge
    // together on the left.
    header->Columns({{GridLength::Auto()}, {GridLength::Auto()}, {GridLength::Star()}});
    header->Place(SectionTitle("DISCOVERY"), 0, 0);
    header->Layout()->setAlignment(header->Layout()->itemAtPosition(0, 0)->widget(), Qt::AlignVCenter);
    // The top margin of -1 lifts the badge by one DIP against the title's small capitals.
    Place(header,
          InfoButton("About discovery", 260,
                     "Runs a guided search on the current chart ticker to find the top strategies, ranked by "
                     "out-of-sample score. Requires the local discovery service."),
          {7, -1, 0, 0}, 0, 1, Qt::AlignVCenter);
    // Margins add to the body's spacing of 12, so the rule has 16 DIPs above it and 14 below.
    Add(body, Rule(), {0, 4, 0, 2});

    // 3: the service switch and, across both columns below it, its status line.
    auto* serviceBlock = body->Add(Vertical("", 0));
    // The block has no spacing, so the status line sits 2 DIPs under the switch instead of the
    // body's usual 12, and the two read as one setting.
    auto* service = serviceBlock->Add(Element<Grid>(""));
    service->Columns({{GridLength::Star()}, {GridLength::Auto()}});
    auto* serviceTitle = service->Place(Text("", "Discovery Service", "TextPrimary", 13, true), 0, 0);
    service->Layout()->setAlignment(serviceTitle, Qt::AlignVCenter);
    auto* serviceToggle =
        service->Place(Switch("DiscoveryServiceToggle", "Start / stop the local discovery service"), 0, 1);
    service->Layout()->setAlignment(serviceToggle, Qt::AlignVCenter);
    HookChecked(serviceToggle, &MainWindow::OnToggleDiscoveryService);
    auto* statusLine = Add(serviceBlock, Element<Grid>(""), {0, 2, 0, 0});
    statusLine->Columns({{GridLength::Auto()}, {GridLength::Star()}});
    // The red dot and the text "Service offline" state the same thing twice. Code that changes one
    // has to change the other as well.
    auto* dot = Element<Ellipse>("DiscoveryStatusDot", 8);
    dot->Fill("AccentRed");
    Place(statusLine, dot, {0, 0, 7, 0}, 0, 0, Qt::AlignVCenter);
    auto* serviceStatus =
        statusLine->Place(Wrapping(Text("DiscoveryServiceStatus", "Service offline", "TextSecondary", 12)), 0, 1);
    statusLine->Layout()->setAlignment(serviceStatus, Qt::AlignVCenter);
    // This is a text block, not a button, so Press gives it the hand cursor, the tooltip and the
    // handler that a button would get through HookClick.
    auto* reauth = Hidden(Text("DiscoveryReauth", "Re-authorize", "Brand", 12));
    Press(reauth, this, &MainWindow::OnDiscoveryReauth,
          "Session expired (401 on a scan) or switching accounts? Re-enter your password, then toggle the service "
          "Off and On.");
    // On a row of its own, so that the status line keeps the whole width for the version and e-mail.
    Place(statusLine, reauth, {0, 2, 0, 0}, 1, 1, Qt::AlignLeft);

    // 4: the access card.
    auto* card = body->Add(Element<Border>("DiscoveryAccessCard"));
    // The card collects the e-mail and password but connects no handler to either box, so typing
    // in them starts nothing by itself.
    card->Background("CardRaised").CornerRadius(6).Padding(10);
    auto* access = card->SetChild(Vertical("", 6));
    access->Add(Text("", "SERVICE ACCESS", "TextSecondary", 10, true));
    auto* email = access->Add(FontSize(Element<TextBox>("DiscoveryEmail"), 12));
    email->setPlaceholderText("Account email");
    auto* password = access->Add(FontSize(Element<PasswordBox>("DiscoveryPassword"), 12));
    password->setPlaceholderText("Password (first time only)");
    access->Add(Wrapping(Text("DiscoveryCredHint",
                              "Your password is used once to authorize this machine, then discarded — only a "
                              "revocable token is kept.",
                              "TextSecondary", 11)));

    // 5-6: background scanning.
    auto* worker = body->Add(Element<Grid>(""));
    // Row 0 holds the title and the switch; the status text goes in row 1 and spans both columns.
    worker->Columns({{GridLength::Star()}, {GridLength::Auto()}});
    auto* workerTitle = worker->Place(
        LabelWithInfo(Text("", "Background Scanning", "TextPrimary", 13, true),
                      InfoButton("About background scanning", 260,
                                 "Continuously scans your watchlist across the default timeframes on this device, "
                                 "keeping each leaderboard fresh (weekly per pair). Runs while the service is up.")),
        0, 0);
    worker->Layout()->setAlignment(workerTitle, Qt::AlignVCenter);
    // The switch has no tooltip, as the info button beside its title carries the explanation.
    auto* workerToggle = worker->Place(Switch("DiscoveryWorkerToggle"), 0, 1);
    worker->Layout()->setAlignment(workerToggle, Qt::AlignVCenter);
    HookChecked(workerToggle, &MainWindow::OnToggleWorker);
    // Usable only while the service answers.
    workerToggle->setEnabled(false);
    // Under the title across the whole width: the sentence asking to start the service keeps to one line.
    worker->Place(Wrapping(Text("DiscoveryWorkerStatus", "Off", "TextSecondary", 11)), 1, 0, 1, 2);
    Add(body, Rule(), {0, 6, 0, 2});

    // 7: the target.
    auto* target = Text("DiscoveryTargetLabel", "—", "TextPrimary", 13, true);
    target->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    target->CharacterEllipsis();
    // Ignoring the text's own width stops a long ticker from widening the drawer. The label gets
    // what the star column leaves, and the ellipsis set above cuts whatever does not fit.
    target->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* targetRow = body->Add(Element<Grid>(""));
    targetRow->Columns({{GridLength::Auto()}, {GridLength::Star()}});
    targetRow->Place(Label("Ticker"), 0, 0);
    targetRow->Place(target, 0, 1);

    // 8-9: search depth and thoroughness chips.
    auto* depth = body->Add(Vertical("", 4));
    depth->Add(Label("Search Depth", "1 = single-condition entries; 2 = also try AND-pairs (a trigger + a filter)"));
    // An empty row that keeps the place for the chips; this method adds none. The thoroughness and
    // buy-and-hold rows below are set up the same way.
    depth->Add(Horizontal("DiscoveryDepthChipsHost", 0));
    auto* thorough = body->Add(Vertical("", 4));
    thorough->Add(LabelWithInfo(
        Label("Thoroughness"),
        InfoButton("About thoroughness", 300,
                   "How exhaustively the search explores condition combinations — a trade-off between speed and "
                   "completeness. All levels are exhaustive within their scope; the time limit is the ceiling.",
                   {"• Quick — only the top-scoring conditions get paired up, light stop-loss/take-profit tuning. "
                    "Fastest.",
                    "• Standard — a broad set of condition pairs, moderate tuning. The balanced default.",
                    "• Thorough — every viable condition pair, deep tuning. The most complete, but slowest (the 'run "
                    "all day' setting)."})));
    thorough->Add(Horizontal("DiscoveryThoroughChipsHost", 0));

    // 10-12: time limit, training share, leaderboard size.
    body->Add(SettingRow("",
                         Label("Time Limit (minutes)",
                               "Safety ceiling — stop after this many minutes even if the scope isn't fully explored. "
                               "0 = run to completion (no limit)."),
                         Stepper("DiscoveryTimeLimit", 90, "0", "0", "1440", "5")));
    // After the width, Stepper takes the start value, minimum, maximum and step as text. Its
    // limits and step are dereferenced without a check, so they must be valid decimals. Here the
    // start is 70, moving by 5 between 30 and 90; at the maximum of 90, 10% of the candles still
    // remain for the out-of-sample test.
    body->Add(SettingRow(
        "",
        LabelWithInfo(Label("Train %"),
                      InfoButton("About Train %", 300,
                                 "The search learns on the first part of the price history, then proves the winners on "
                                 "the untouched rest. Train % is how much goes to that learning half — 70% means it "
                                 "searches over the oldest 70% of candles (\"in-sample\") and grades the survivors on "
                                 "the unseen last 30% (\"out-of-sample\"). Higher = more data to learn from; lower = a "
                                 "tougher honesty check against overfitting.")),
        Stepper("DiscoveryTrainPct", 90, "70", "30", "90", "5", "%")));
    body->Add(SettingRow("", Label("Keep Top", "Leaderboard size kept per ticker + timeframe"),
                         Stepper("DiscoveryTopN", 90, "10", "1", "50", "1")));

    // 13-16: stop-loss and take-profit ranges with the worst-case reward to risk.
    Add(body, SectionTitle("Stop-Loss / Take-Profit Range"), {0, 2, 0, 0});
    // The minimum of 0.5 matters beyond this row: the largest stop-loss is the divisor of the
    // reward to risk ratio below, and it cannot be set to zero here.
    body->Add(RangeRow("Stop-Loss", "Smallest → largest stop-loss the search will try",
                       Stepper("DiscoverySlMin", 72, "2", "0.5", "100", "0.5", "%"),
                       Stepper("DiscoverySlMax", 72, "20", "0.5", "100", "0.5", "%")));
    // Targets may go up to 200%, twice the stop-loss limit, with the same step and the same lowest
    // value.
    body->Add(RangeRow("Take-Profit", "Smallest → largest take-profit the search will try",
                       Stepper("DiscoveryTpMin", 72, "3", "0.5", "200", "0.5", "%"),
                       Stepper("DiscoveryTpMax", 72, "40", "0.5", "200", "0.5", "%")));
    // The readout starts as a dash and is not calculated here. With the starting ranges, the
    // smallest take-profit of 3 divided by the largest stop-loss of 20 gives 0.15.
    body->Add(SettingRow(
        "",
        LabelWithInfo(
            Label("Worst-Case Reward:Risk"),
            InfoButton("About reward:risk", 300,
                       "Reward:risk is a standard trader metric — how much a trade aims to make versus how much it "
                       "risks (take-profit ÷ stop-loss). Because the search tries a whole range of stops and targets, "
                       "this shows the WORST case it could land on: the smallest take-profit ÷ the largest stop-loss. "
                       "Above 1.0 means even the stingiest setup targets more than it risks; below 1.0 means it could "
                       "risk more than it aims to gain (which only pays off with a high win rate).")),
        Text("DiscoveryRrReadout", "—", "TextPrimary", 13, true)));

    // 17-18: all timeframes and the buy-and-hold filter.
    body->Add(SettingRow("",
                         Label("Scan all timeframes",
                               "Run the search across all default timeframes (5m…1w) for this ticker, keeping the top "
                               "per timeframe"),
                         Switch("DiscoveryScanAllToggle")));
    auto* hold = body->Add(Vertical("", 4));
    hold->Add(LabelWithInfo(
        Label("Outperforms B&H"),
        InfoButton("About the Buy & Hold filter", 300,
                   "Filters the results to strategies that beat simply buying and holding the asset over the same "
                   "period.",
                   {"• Off — show every strategy.", "• Return — keep only those whose total return beat Buy & Hold.",
                    "• Risk-adj — keep only those with a better risk-adjusted return (Sharpe) than Buy & Hold: a "
                    "smoother ride, even if the raw return is lower."})));
    hold->Add(Horizontal("DiscoveryBhChipsHost", 0));

    // 19-21: run and cancel, progress and the message line.
    auto* runRow = Add(body, Element<Grid>(""), {0, 4, 0, 0});
    // Run keeps its fixed width in the Auto column and cancel fills the star column, so showing or
    // hiding cancel does not move run.
    runRow->Columns({{GridLength::Auto()}, {GridLength::Star()}}).ColumnSpacing(8);
    // FixedSize and FontSize return the control they were given, which lets them nest inside
    // Place.
    auto* run = runRow->Place(FixedSize(FontSize(Element<Button>("DiscoveryRunBtn"), 13), 42, 30), 0, 0);
    run->ControlTheme(QStringLiteral("TavlinPrimaryButton"));
    // The button shows just a play sign, so the tooltip is the one place where its action is put
    // into words.
    run->setToolTip("Run discovery");
    run->SetContent(Element<Viewbox>("", 13.0))->SetChild(PlayIcon(13));
    HookClick(run, &MainWindow::OnRunDiscovery);
    // Cancel starts hidden because no search is running when the drawer is built. It gets no
    // ControlTheme call; StyleCancel supplies its look.
    auto* cancel = runRow->Place(Hidden(Element<Button>("DiscoveryCancelBtn")), 0, 1);
    cancel->setText("Cancel");
    cancel->setCursor(Qt::PointingHandCursor);
    cancel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    StyleCancel(cancel);
    HookClick(cancel, &MainWindow::OnCancelDiscovery);
    // The bar is hidden while idle, and the empty message line below it stays in place to receive
    // text.
    auto* progress = Add(body, Hidden(Element<ProgressBar>("DiscoveryProgress")), {0, 2, 0, 0});
    progress->Height(4);
    body->Add(Wrapping(Text("DiscoveryStatusText", QString(), "TextSecondary", 12)));
    // The stretch gathers spare height at the bottom, so in a tall window the rows stay packed at
    // the top instead of spreading out.
    body->AddStretch();
    return drawer;
}

}  // namespace tavlin
