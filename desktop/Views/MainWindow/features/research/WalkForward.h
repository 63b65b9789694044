#pragma once

#include <QString>

#include "desktop/elements/ColorRef.h"

namespace tavlin {

class MainWindow;
class WalkForwardJobResult;

// The "Walk-Forward" research tool: the sweep grid's ranges and the objective sent with a 70/30 split
// of the chart's candles (through the research-run procedure), and its result: a header with the bar
// counts and the winner's settings, the PASS, MIXED or FAIL verdict with its sentence, and the
// in-sample against out-of-sample table. UI thread only.
class WalkForward {
public:
    // The share of the chart's candles the server sweeps on.
    static constexpr double TrainFraction = 0.7;

    struct Verdict {
        QString Word;  // "PASS", "MIXED", "FAIL"
        const char* Brush = "AccentRed";
        QString Sentence;
    };
    // Out-of-sample at or below zero fails; at least half the in-sample return passes (a loss in
    // sample with a gain out of it too); anything else, a missing figure too, is mixed.
    static Verdict VerdictOf(double inSampleReturn, double outOfSampleReturn);
    // "Train n bars → test m bars · best on train: " and the name = value pairs the two lists share.
    static QString HeaderText(const WalkForwardJobResult& result);

    explicit WalkForward(MainWindow& window);

    void OnWalkForward();
    // Also the run history's, after the setup was restored.
    void RenderWalkForward(const WalkForwardJobResult& result);
    void AddWfRow(const QString& label, const QString& inSample, const QString& outOfSample, ColorRef outBrush);

private:
    // A check that stopped the run: the line alone, the tab shown.
    void StopWith(const QString& text);

    MainWindow& window_;
};

}  // namespace tavlin
