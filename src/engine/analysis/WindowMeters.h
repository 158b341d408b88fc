#pragma once
// The RMS, average and peak of an input over the last "calLen" seconds (fewer at the start of a run).

#include "engine/analysis/Analyzer.h"
#include "engine/analysis/SlidingWindow.h"

namespace sonvarex {

class WindowMeter : public Analyzer {
public:
    void configure(const SignalInfo& signal, const AnalysisSettings& settings,
                   const PreferencesStore& preferences) override;
    void push(const Samples& samples, std::int64_t count, const LocalDateTime& time) override;
    void reset() override;

    // The settings and preferences given to configure (not copies); defaults until then.
    const AnalysisSettings& settings() const;
    const PreferencesStore* preferences() const { return preferences_; }

    SignalInfo signal;
    bool valid = false;

protected:
    explicit WindowMeter(unsigned tracked) : window(tracked) {}
    virtual void update() = 0;
    virtual void onConfigure() {}
    virtual void onReset() {}
    SlidingWindow window;

private:
    const AnalysisSettings* settings_ = nullptr;
    const PreferencesStore* preferences_ = nullptr;
};

class RmsMeter : public WindowMeter {
public:
    RmsMeter() : WindowMeter(SlidingWindow::squares) {}
    double value = 0.0;

private:
    void update() override { value = window.rms(); }
};

class AverageMeter : public WindowMeter {
public:
    AverageMeter() : WindowMeter(SlidingWindow::sums) {}
    double value = 0.0;

private:
    void update() override { value = window.mean(); }
};

class PeakMeter : public WindowMeter {
public:
    PeakMeter() : WindowMeter(SlidingWindow::extremes) {}
    double maximum = 0.0;
    double minimum = 0.0;

private:
    void update() override
    {
        maximum = window.maximum();
        minimum = window.minimum();
    }
    void onConfigure() override { maximum = minimum = 0.0; }
    void onReset() override { valid = false; }
};

} // namespace sonvarex
