#include "charts/SpectrogramSettingsDialog.h"

#include <QVBoxLayout>
#include <variant>

#include "charts/ChartSeries.h"
#include "charts/SpectrogramChart.h"
#include "forms/ChoiceRow.h"
#include "forms/FormDialog.h"
#include "forms/FormRows.h"
#include "model/AnalysisSettings.h"
#include "model/NumberText.h"
#include "ui/Texts.h"

namespace sonvarex::ui {

namespace {

// The rows of the dialog: the span (live only), the automatic or a typed top, the range. Rebuilt on a choice.
class SpectrogramSettingsEditor : public QWidget {
public:
    SpectrogramSettingsEditor(const AppLocalizations& localizations, SpectrogramViewSettings& edited, bool showSpan,
                              double shownTop, QWidget* parent)
        : QWidget(parent), localizations(localizations), edited(edited), showSpan(showSpan), shownTop(shownTop)
    {
        rows = new QVBoxLayout(this);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        rebuild();
    }

private:
    void rebuild()
    {
        clearRowsForRebuild(rows, this);
        const auto text = [this](std::string_view english, std::string_view chinese) {
            return localizedText(localizations, english, chinese);
        };
        const auto decimal = [](double min, double max) {
            NumberInputSpec spec;
            spec.isDecimal = true;
            spec.min = min;
            spec.max = max;
            return spec;
        };
        const auto number = [this](double SpectrogramViewSettings::*field) {
            return [this, field](const NumberInputValue& value) {
                if (const auto* real = std::get_if<double>(&value)) {
                    edited.*field = *real;
                    rebuild();
                }
            };
        };
        if (showSpan)
            rows->addWidget(new TextValueRow(localizations, text("Span (s)", "时间跨度 (s)"),
                                             toQString(formatNumber(edited.span)),
                                             number(&SpectrogramViewSettings::span), decimal(0.5, maxSpectrogramSpan),
                                             this));
        rows->addWidget(makeChoiceRow<bool>(
            text("Top", "顶端"), edited.top.has_value(), {false, true}, {text("Auto", "自动"), text("Manual", "手动")},
            [](bool manual) { return manual ? QStringLiteral("manual") : QStringLiteral("auto"); },
            [this](const bool& manual) {
                if (manual && !edited.top)
                    edited.top = shownTop;
                if (!manual)
                    edited.top.reset();
                rebuild();
            },
            {}, this));
        if (edited.top) {
            NumberInputSpec any;
            any.isDecimal = true;
            rows->addWidget(new TextValueRow(
                localizations, text("Top (dB)", "顶端 (dB)"), toQString(levelText(*edited.top, axisDigits)),
                [this](const NumberInputValue& value) {
                    if (const auto* real = std::get_if<double>(&value)) {
                        edited.top = *real;
                        rebuild();
                    }
                },
                any, this));
        }
        rows->addWidget(new TextValueRow(localizations, text("Range (dB)", "色标范围 (dB)"),
                                         toQString(levelText(edited.range, axisDigits)),
                                         number(&SpectrogramViewSettings::range), decimal(1.0, maxSpectrogramRange),
                                         this));
    }

    const AppLocalizations& localizations;
    SpectrogramViewSettings& edited;
    bool showSpan;
    double shownTop; // where a switch to a manual top starts
    QVBoxLayout* rows = nullptr;
};

} // namespace

std::optional<SpectrogramViewSettings> editSpectrogramViewSettings(QWidget* parent,
                                                                   const AppLocalizations& localizations,
                                                                   const SpectrogramViewSettings& current,
                                                                   bool showSpan, double shownTop)
{
    FormDialog dialog(parent, localizedText(localizations, "Colour Scale", "色标设置"));
    SpectrogramViewSettings edited = current;
    auto* editor = new SpectrogramSettingsEditor(localizations, edited, showSpan, shownTop, dialog.widget());
    dialog.body()->addWidget(editor);
    dialog.body()->addSpacing(16);
    dialog.addButton(localizedText(localizations, "Cancel", "取消"), [&dialog] { dialog.widget()->reject(); });
    dialog.addButton(okText(localizations), {}, true);
    if (!dialog.exec())
        return std::nullopt;
    return edited;
}

} // namespace sonvarex::ui
