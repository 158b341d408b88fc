/*
 * Shows one calibration as labelled fields and a table, and turns a confirmed delete into the
 * page's result. The widgets are built once, when the page starts, from texts that
 * calibrationResultView() derives from the subject and the preferences. The delete action asks
 * first, and a yes finishes the page with true.
 */
#include "screens/sensors/CalibrationResultPage.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "screens/sensors/SetupWidgets.h"
#include "ui/PageNavigator.h"
#include "ui/Texts.h"

namespace sonvarex::ui {

CalibrationResultPage::CalibrationResultPage(const PreferencesStore& preferences, CalibrationResultSubject subject,
                                             QWidget* parent)
    : Page(parent), preferences(preferences), subject(std::move(subject))
{
    // The text is English here because the localizations need a navigator; build() later sets a
    // localized tooltip.
    deleteAction = makeTitleAction(this, "delete", QStringLiteral("Delete"));
    connect(deleteAction, &QAction::triggered, this, [this] { confirmDelete(); });
}

QString CalibrationResultPage::title() const
{
    const AppLocalizations& l = navigator() ? localizations() : AppLocalizations::english();
    return localizedText(l, "Calibration Result", "校准结果");
}

QList<QAction*> CalibrationResultPage::titleActions()
{
    return {deleteAction};
}

void CalibrationResultPage::started()
{
    build();
}

void CalibrationResultPage::build()
{
    // A second call would build another body. Without a navigator built stays false, so a later
    // call can still do the work.
    if (built || !navigator())
        return;
    built = true;
    const AppLocalizations& l = localizations();
    const CalibrationResultView view = calibrationResultView(subject, preferences, l);

    QWidget* body = makeScrollingBody();
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(16, 8, 16, 16);
    const std::pair<QString, std::string> fields[] = {
        {localizedText(l, "Name", "名称"), view.name},
        {localizedText(l, "Manufacture", "制造商"), view.manufacture},
        {localizedText(l, "Model & SN", "型号和序列号"), view.modelSn},
        {localizedText(l, "Channel/Label", "通道/标签"), view.channelLabel},
        {localizedText(l, "Calibration Date", "校准日期"), view.date},
    };
    // makeLabelledField() returns the line edit, so it is the edit's parent that goes into the
    // layout.
    for (const auto& [label, value] : fields)
        layout->addWidget(makeLabelledField(body, label, toQString(value))->parentWidget());

    auto* table = new QWidget(body);
    table->setObjectName(QStringLiteral("calibrationResultTable"));
    auto* grid = new QGridLayout(table);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 12, 0, 0);
    for (std::size_t r = 0; r < view.table.size(); ++r)
        for (std::size_t c = 0; c < 3; ++c) {
            auto* cell = new QLabel(toQString(view.table[r][c]), table);
            cell->setAlignment(Qt::AlignCenter);
            cell->setWordWrap(true);
            cell->setFrameStyle(QFrame::Box | QFrame::Plain);
            cell->setMargin(6);
            // Row 0 holds the column headings, the rows after it the calibrated points.
            if (r == 0) {
                QFont font = cell->font();
                font.setBold(true);
                cell->setFont(font);
            }
            grid->addWidget(cell, static_cast<int>(r), static_cast<int>(c));
        }
    layout->addWidget(table);
    layout->addStretch();
    deleteAction->setToolTip(localizedText(l, "Delete", "删除"));
}

void CalibrationResultPage::confirmDelete()
{
    if (!navigator())
        return;
    // The page can be destroyed while the question is open, so self is tested before finish() is
    // called.
    QPointer<CalibrationResultPage> self(this);
    const auto answer = askNotification(this, localizations(), "Delete this calibration result?",
                                        "确认删除当前校准数据?", "Cancel", "取消", "OK", "确定");
    // A question closed without an answer counts as Cancel.
    if (self && answer.value_or(false))
        finish(true);
}

} // namespace sonvarex::ui

#include "moc_CalibrationResultPage.cpp"
