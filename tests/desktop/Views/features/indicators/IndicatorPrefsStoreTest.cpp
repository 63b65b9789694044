// The indicator setup as the open account keeps it: what each stored text reads as (the defaults for
// anything unusable, never what was shown before), the exact text a save writes, and the guard that
// keeps a setup from reaching an account whose own was not read.
#include <gtest/gtest.h>

#include <limits>

#include "desktop/Views/MainWindow/features/indicators/IndicatorPrefsStore.h"
#include "desktop/Views/MainWindow/features/shell/AccountLoadGuard.h"
#include "tavlin_testing/CapturedLog.h"
#include "tests/desktop/Views/features/chart/ChartAccountFixture.h"

namespace tavlin::testing {
namespace {

OverlaySpec Overlay(OverlayKind kind, int period, double std, const char* colour, std::optional<QString> tf = {}) {
    OverlaySpec spec;
    spec.Kind = kind;
    spec.Period = period;
    spec.Std = std;
    spec.Color = QString::fromLatin1(colour);
    spec.Tf = std::move(tf);
    return spec;
}

OscSpec Osc(OscKind kind, int p1, int p2 = 0, int p3 = 0, std::optional<QString> tf = {},
            std::optional<QString> colour = {}) {
    OscSpec spec;
    spec.Kind = kind;
    spec.P1 = p1;
    spec.P2 = p2;
    spec.P3 = p3;
    spec.Tf = std::move(tf);
    spec.Color = std::move(colour);
    return spec;
}

// One element of the wrong type costs the whole setup, which then reads as the defaults, while an
// unusable colour is mended alone: an overlay takes the palette entry of its position, so the
// third one gets #81c784, and a pane is left without a colour.
TEST(IndicatorPrefsStoreTest, StoredTextsReadAsTheirSetupOrTheDefaults) {
    const IndicatorPrefsStore::Setup defaults = IndicatorPrefsStore::Defaults();
    struct Case {
        const char* Name;
        std::optional<std::string> Payload;
        IndicatorPrefsStore::Setup Expected;
    };
    // Version 0, or none, drops each Tf and asks for a save; version 1 keeps them. The text with a
    // NUL is given its length, 13 characters of JSON, the NUL and 7 more, 21 in all, because the
    // literal would otherwise end at the NUL and read as a valid setup with empty lists. An absent
    // Std becomes 2.
    const Case cases[] = {
        {"nothing stored", std::nullopt, defaults},
        {"white space", " \n\t ", defaults},
        {"JSON null", "null", defaults},
        {"garbled", R"({"Version":1,"Overlays":[{"Kind":0,"Per)", defaults},
        {"a member of the wrong type", R"({"Version":1,"Overlays":"many"})", defaults},
        {"an element of the wrong type", R"({"Version":1,"Oscillators":[{"Kind":"Rsi"}]})", defaults},
        {"a NUL inside", std::string("{\"Version\":1}\0garbage", 21), defaults},
        {"a number", "42", defaults},
        {"version 1 keeps its timeframes",
         R"({"Version":1,"Overlays":[{"Kind":1,"Period":50,"Std":2,"Color":"#26c6da","Tf":"4h"}],)"
         R"("Oscillators":[{"Kind":0,"P1":21,"P2":0,"P3":0,"Tf":"1d","RsiTrigger":0,"Color":null}]})",
         {{Overlay(OverlayKind::Ema, 50, 2, "#26c6da", "4h")}, {Osc(OscKind::Rsi, 21, 0, 0, "1d")}, false}},
        {"version 0 drops its timeframes and is written back",
         R"({"Version":0,"Overlays":[{"Kind":1,"Period":50,"Std":2,"Color":"#26c6da","Tf":"4h"}],)"
         R"("Oscillators":[{"Kind":0,"P1":21,"Tf":"1d"}]})",
         {{Overlay(OverlayKind::Ema, 50, 2, "#26c6da")}, {Osc(OscKind::Rsi, 21)}, true}},
        {"no version counts as 0",
         R"({"Overlays":[],"Oscillators":[{"Kind":8,"P1":20,"Tf":"1h"}]})",
         {{}, {Osc(OscKind::Rvol, 20)}, true}},
        {"null lists are empty", R"({"Version":1,"Overlays":null,"Oscillators":null})", {{}, {}, false}},
        {"absent lists are empty", R"({"Version":1})", {{}, {}, false}},
        {"unknown members are skipped, absent ones defaulted",
         R"({"Version":1,"Extra":{"a":[1]},"Overlays":[{"Kind":2,"Period":20,"Color":"#ef5350","Wide":true}]})",
         {{Overlay(OverlayKind::Bb, 20, 2, "#ef5350")}, {}, false}},
        {"kinds beyond the members are kept",
         R"({"Version":1,"Overlays":[{"Kind":9,"Period":5,"Color":"#2196f3"}],"Oscillators":[{"Kind":42,"P1":7}]})",
         {{Overlay(static_cast<OverlayKind>(9), 5, 2, "#2196f3")}, {Osc(static_cast<OscKind>(42), 7)}, false}},
        {"bad overlay colours take their palette colour by position",
         R"({"Version":1,"Overlays":[{"Kind":0,"Period":20,"Color":"#2196f3"},{"Kind":0,"Period":30,"Color":"red"},)"
         R"({"Kind":0,"Period":40,"Color":null},{"Kind":0,"Period":50,"Color":"#12345"}]})",
         {{Overlay(OverlayKind::Sma, 20, 2, "#2196f3"), Overlay(OverlayKind::Sma, 30, 2, "#26c6da"),
           Overlay(OverlayKind::Sma, 40, 2, "#81c784"), Overlay(OverlayKind::Sma, 50, 2, "#ffb74d")},
          {},
          false}},
        {"colours with alpha or upper case stand",
         R"({"Version":1,"Overlays":[{"Kind":0,"Period":20,"Color":"#2196F380"}],)"
         R"("Oscillators":[{"Kind":8,"P1":20,"Color":"#EF5350"},{"Kind":2,"P1":14,"Color":"#ef53"}]})",
         {{Overlay(OverlayKind::Sma, 20, 2, "#2196F380")},
          {Osc(OscKind::Rvol, 20, 0, 0, {}, "#EF5350"), Osc(OscKind::Mfi, 14)},
          false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const IndicatorPrefsStore::Setup read = IndicatorPrefsStore::Parse(c.Payload);
        // Overlay colours are compared as text, so #2196F380 must keep both its upper case and its
        // alpha digits.
        EXPECT_EQ(read.Overlays, c.Expected.Overlays);
        EXPECT_EQ(read.Oscillators, c.Expected.Oscillators);
        EXPECT_EQ(read.NeedsSave, c.Expected.NeedsSave);
    }
}

// Kinds are stored as numbers, 0 for Sma or Rsi and 6 for TavlinTide, so reordering the enums
// would change what stored setups mean. The text is compared whole, which makes the member order,
// the lack of white space, the 2 without decimals and the explicit nulls part of the format.
TEST(IndicatorPrefsStoreTest, TheSavedTextIsFormatOneInDeclaredOrder) {
    IndicatorPrefsStore::Setup setup = IndicatorPrefsStore::Defaults();
    // Appended after the default Tide, and the text must list the two in that same order.
    setup.Oscillators.push_back(Osc(OscKind::Rsi, 14));
    EXPECT_EQ(IndicatorPrefsStore::ToJson(setup.Overlays, setup.Oscillators),
              R"({"Version":1,"Overlays":[{"Kind":0,"Period":20,"Std":2,"Color":"#2196f3","Tf":null}],)"
              R"("Oscillators":[{"Kind":6,"P1":9,"P2":12,"P3":3,"Tf":null,"RsiTrigger":0,"Color":null},)"
              R"({"Kind":0,"P1":14,"P2":0,"P3":0,"Tf":null,"RsiTrigger":0,"Color":null}]})");
    // What is written reads back as it was.
    const auto again = IndicatorPrefsStore::Parse(IndicatorPrefsStore::ToJson(setup.Overlays, setup.Oscillators));
    EXPECT_EQ(again.Overlays, setup.Overlays);
    EXPECT_EQ(again.Oscillators, setup.Oscillators);
    // The version written is the current one, so reading it back must not ask for another save.
    EXPECT_FALSE(again.NeedsSave);
}

// A save goes through only once the open account's own setup was read without an error. Loading
// returns the defaults both for an empty store and for a failing one, so its result cannot tell
// the two apart and the guard has to.
TEST(IndicatorPrefsStoreTest, WritesWaitForTheOpenAccountsOwnRead) {
    struct Case {
        const char* Name;
        bool Read;
        bool FailRead;
        bool SwitchAfterRead;
        bool ExpectWritten;
    };
    const Case cases[] = {
        {"before any read", false, false, false, false},
        {"after the read", true, false, false, true},
        {"after a read that threw", true, true, false, false},
        {"after another account was opened", true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Accounts and guard are new in each turn, so a read made in one case cannot permit a
        // write in the next.
        SwitchableAccounts accounts;
        AccountLoadGuard guard;
        const Uuid first = Uuid::NewRandom();
        accounts.Open(first);
        accounts.StoreOf(first)->failReads = c.FailRead;
        IndicatorPrefsStore store(accounts, guard, Logger());
        if (c.Read) {
            const auto read = store.LoadIndicatorPrefs();
            EXPECT_EQ(read, IndicatorPrefsStore::Defaults());
        }
        // Reads work again from here, so the check at the end can look into the store, but the
        // save must still be refused because of the earlier failure.
        accounts.StoreOf(first)->failReads = false;
        // The second account has not been read, so the permission gained for the first must not
        // carry over to it.
        if (c.SwitchAfterRead) accounts.Open(Uuid::NewRandom());
        const auto defaults = IndicatorPrefsStore::Defaults();
        EXPECT_EQ(store.SaveIndicatorPrefs(defaults.Overlays, defaults.Oscillators), c.ExpectWritten);
        // Store is that of the account now open. After a switch that is the second one, which must
        // not have received a setup.
        const auto stored = accounts.Store()->Get("indicators", "main");
        EXPECT_EQ(stored.has_value(), c.ExpectWritten);
    }
}

TEST(IndicatorPrefsStoreTest, AFailedWriteIsLoggedAndLeavesTheStoredSetup) {
    SwitchableAccounts accounts;
    AccountLoadGuard guard;
    const Uuid account = Uuid::NewRandom();
    accounts.Open(account);
    auto log = std::make_shared<CapturedLog>();
    IndicatorPrefsStore store(accounts, guard, Logger(log, "Test"));
    // The read has to come first, or the guard would refuse the save, as in the test above, and
    // the failing write would not be reached.
    store.LoadIndicatorPrefs();
    accounts.StoreOf(account)->failWrites = true;
    const auto defaults = IndicatorPrefsStore::Defaults();
    EXPECT_FALSE(store.SaveIndicatorPrefs(defaults.Overlays, defaults.Oscillators));
    EXPECT_EQ(log->Count(LogLevel::Warning, "could not store indicators/main"), 1u);
    // A Std that is not a number cannot be written: nothing is, nothing throws.
    accounts.StoreOf(account)->failWrites = false;
    std::vector<OverlaySpec> bad = defaults.Overlays;
    // JSON has no way to write NaN. As failWrites is off again, this value is the only cause left
    // for the false below.
    bad[0].Std = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(store.SaveIndicatorPrefs(bad, defaults.Oscillators));
    // The account began empty, and neither of the two failed saves may leave anything under the
    // key.
    EXPECT_FALSE(accounts.Store()->Get("indicators", "main").has_value());
}

}  // namespace
}  // namespace tavlin::testing
