#include "charts/AxisSettingsDialog.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "charts/AxisArithmetic.h"
#include "charts/ChartSeries.h"
#include "forms/ChoiceRow.h"
#include "forms/FormDialog.h"
#include "forms/FormRows.h"
#include "model/NumberText.h"
#include "ui/Texts.h"

namespace sonvarex::ui {

AxisSettingsEditor::AxisSettingsEditor(const AppLocalizations& localizations, AxisSettings& settings, bool showMode,
                                       DrawnRange drawn, QWidget* parent)
    : QWidget(parent), localizations(localizations), edited(settings), showMode(showMode), drawn(std::move(drawn))
{
    rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rebuild();
}

void AxisSettingsEditor::rebuild()
{
    clearRowsForRebuild(rows, this);
    const auto text = [this](std::string_view english, std::string_view chinese) {
        return localizedText(localizations, english, chinese);
    };
    if (showMode) {
        rows->addWidget(makeChoiceRow<AxisMode>(
            text("Mode", "模式"), edited.mode, {AxisMode::linear, AxisMode::log},
            {text("Linear", "线性"), text("Log or dB", "对数或dB")},
            [](AxisMode mode) { return mode == AxisMode::log ? QStringLiteral("log") : QStringLiteral("linear"); },
            [this](const AxisMode& mode) {
                edited.mode = mode;
                rebuild();
            },
            {}, this));
    }
    rows->addWidget(makeChoiceRow<bool>(
        text("Range", "范围"), edited.autoScale, {true, false}, {text("Auto", "自动"), text("Manual", "手动")},
        [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); },
        [this](const bool& autoScale) {
            edited.autoScale = autoScale;
            rebuild();
        },
        {}, this));
    if (edited.autoScale)
        return;
    NumberInputSpec decimal;
    decimal.isDecimal = true;
    const auto number = [this](void (*apply)(AxisSettings&, double)) {
        return [this, apply](const NumberInputValue& value) {
            if (const auto* real = std::get_if<double>(&value)) {
                apply(edited, *real);
                rebuild();
            }
        };
    };
    // The numbers as the chart's labels write them.
    const AxisRange shown = drawn ? drawn(edited) : AxisRange{edited.min, edited.max};
    rows->addWidget(new TextValueRow(localizations, text("Max", "最大"), toQString(formatNumber(shown.max)),
                                     number(&setAxisMax), decimal, this));
    rows->addWidget(new TextValueRow(localizations, text("Min", "最小"), toQString(formatNumber(shown.min)),
                                     number(&setAxisMin), decimal, this));
}

std::optional<AxisSettings> showAxisSettingsDialog(QWidget* parent, const AppLocalizations& localizations,
                                                   const QString& title, const AxisSettings& settings, bool showMode,
                                                   DrawnRange drawn)
{
    AxisSettings copy = copyAxisSettings(settings);
    FormDialog dialog(parent, title);
    dialog.body()->addWidget(
        new AxisSettingsEditor(localizations, copy, showMode, std::move(drawn), dialog.widget()));
    dialog.body()->addSpacing(16);
    dialog.addButton(localizedText(localizations, "Cancel", "取消"), [&dialog] { dialog.widget()->reject(); });
    dialog.addButton(okText(localizations), {}, true);
    if (!dialog.exec())
        return std::nullopt;
    return copy;
}

} // namespace sonvarex::ui

#include "moc_AxisSettingsDialog.cpp"
