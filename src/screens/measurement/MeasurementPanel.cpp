#include "screens/measurement/MeasurementPanel.h"

#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

#include "forms/ConfirmDialog.h"
#include "screens/measurement/InputColours.h"
#include "screens/measurement/PanelValues.h"
#include "storage/PreferencesStore.h"
#include "ui/Page.h"
#include "ui/Texts.h"
#include "ui/Theme.h"

namespace sonvarex::ui {

namespace {

QString coloured(const ValueCell& cell)
{
    return QStringLiteral("<span style=\"color:%1\">%2</span>")
        .arg(inputColour(cell.inputIndex).name(), toQString(cell.text).toHtmlEscaped());
}

// A label that reports taps (the compact card of a cursor row, the remove mark of a framed card).
class TapLabel : public QLabel {
public:
    explicit TapLabel(QWidget* parent) : QLabel(parent) {}
    std::function<void()> onTap;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QLabel::mouseReleaseEvent(event);
        if (onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            auto tap = onTap; // the tap may rebuild the panel, and this label with it
            tap();
        }
    }
};

} // namespace

MeasurementPanel::MeasurementPanel(Scheduler& scheduler, const AppLocalizations& localizations, QWidget* parent)
    : QWidget(parent), scheduler(scheduler), localizations(localizations)
{
    grid = new QGridLayout(this);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    QPointer<MeasurementPanel> self(this);
    timer = scheduler.schedulePeriodic(std::chrono::milliseconds(250), [self] {
        if (self)
            self->refresh();
    });
}

MeasurementPanel::~MeasurementPanel()
{
    scheduler.cancel(timer);
}

void MeasurementPanel::setContent(ValueList* items, const ChainList* chains, int selectedInput, bool noInput,
                                  int columns)
{
    this->items = items;
    this->chains = chains;
    this->selectedInput = selectedInput;
    this->noInput = noInput;
    this->columns = columns < 1 ? 1 : columns;
    if (items && chains)
        refreshPanelValues(*items, *chains, selectedInput, noInput, !running || running());
    rebuildCards();
}

bool MeasurementPanel::compact() const
{
    return !preferencesLoaded || getPreferences().showValuesSmall;
}

void MeasurementPanel::refresh()
{
    if (!items || !chains)
        return;
    getPreferences();
    preferencesLoaded = true;
    refreshPanelValues(*items, *chains, selectedInput, noInput, !running || running());
    std::vector<std::size_t> cells;
    for (const ValueItem& item : *items)
        cells.push_back(item.cells.size());
    if (compact() != builtCompact || items->size() != builtItems || cells != builtCells)
        rebuildCards();
    else
        updateCards();
}

void MeasurementPanel::rebuildCards()
{
    while (QLayoutItem* item = grid->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    titles.clear();
    values.clear();
    builtCompact = compact();
    builtItems = items ? items->size() : 0;
    builtCells.clear();
    if (!items)
        return;
    for (int c = 0; c < columns; ++c)
        grid->setColumnStretch(c, 1);
    for (std::size_t i = 0; i < items->size(); ++i) {
        const ValueItem& item = (*items)[i];
        builtCells.push_back(item.cells.size());
        const int row = static_cast<int>(i) / columns;
        const int column = static_cast<int>(i) % columns;
        const int position = static_cast<int>(i);
        auto* card = new QWidget(this);
        auto* layout = new QVBoxLayout(card);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        if (builtCompact) {
            auto* line = new TapLabel(card);
            line->setAlignment(Qt::AlignCenter);
            line->setTextFormat(Qt::RichText);
            if (item.removeFunction) {
                line->setCursor(Qt::PointingHandCursor);
                line->onTap = [this, position] { removeCursorAt(position); };
            }
            layout->addWidget(line);
            titles.push_back(line);
            values.push_back(nullptr);
        } else {
            auto* head = new QHBoxLayout;
            auto* title = new QLabel(card);
            title->setTextFormat(Qt::PlainText);
            head->addWidget(title, 1);
            auto* remove = new TapLabel(card);
            remove->setText(QStringLiteral("\u2716"));
            QPalette palette = remove->palette();
            palette.setColor(QPalette::WindowText, item.removeFunction ? redColor : QColor(0, 0, 0, 0));
            remove->setPalette(palette);
            if (item.removeFunction) {
                remove->setCursor(Qt::PointingHandCursor);
                remove->setObjectName(QStringLiteral("removeCursor"));
                // No question in the framed form: the mark itself is the removal.
                remove->onTap = [this, position] {
                    if (!items || position >= static_cast<int>(items->size()))
                        return;
                    auto removeFunction = (*items)[static_cast<std::size_t>(position)].removeFunction;
                    if (removeFunction)
                        removeFunction();
                };
            }
            head->addWidget(remove);
            layout->addLayout(head);
            auto* box = new QLabel(card);
            box->setTextFormat(Qt::RichText);
            box->setAlignment(Qt::AlignCenter);
            box->setStyleSheet(QStringLiteral("QLabel { border: 0.5px solid black; padding: 4px; }"));
            layout->addWidget(box);
            titles.push_back(title);
            values.push_back(box);
        }
        grid->addWidget(card, row, column);
    }
    updateCards();
}

void MeasurementPanel::updateCards()
{
    if (!items)
        return;
    for (std::size_t i = 0; i < items->size() && i < titles.size(); ++i) {
        const ValueItem& item = (*items)[i];
        const QString title = toQString(cardTitle(item));
        if (builtCompact) {
            // A row without cells shows nothing, not even its title.
            QString text;
            for (std::size_t c = 0; c < item.cells.size(); ++c)
                text += (c == 0 ? title.toHtmlEscaped() + QStringLiteral(": ") : QStringLiteral(",")) +
                        coloured(item.cells[c]);
            if (titles[i]->text() != text)
                titles[i]->setText(text);
        } else {
            if (titles[i]->text() != title)
                titles[i]->setText(title);
            QStringList lines;
            for (const ValueCell& cell : item.cells)
                lines.push_back(coloured(cell));
            const QString text = lines.join(QStringLiteral("<br>"));
            if (values[i]->text() != text)
                values[i]->setText(text);
        }
    }
}

QStringList MeasurementPanel::cardTexts() const
{
    QStringList texts;
    if (!items)
        return texts;
    for (const ValueItem& item : *items) {
        QStringList cells;
        for (const ValueCell& cell : item.cells)
            cells.push_back(toQString(cell.text));
        texts.push_back(toQString(cardTitle(item)) + QStringLiteral(": ") + cells.join(QStringLiteral(",")));
    }
    return texts;
}

bool MeasurementPanel::removeCursorAt(int position)
{
    if (!items || position < 0 || position >= static_cast<int>(items->size()))
        return false;
    const ValueItem& item = (*items)[static_cast<std::size_t>(position)];
    if (!item.removeFunction)
        return false;
    auto removeFunction = item.removeFunction;
    const QString label = toQString(item.label);
    QPointer<MeasurementPanel> self(this);
    const auto answer = showConfirmDialog(this, localizedText(localizations, "Remove cursor", "移除光标"),
                                          localizedText(localizations, "Remove this cursor", "移除这个光标") +
                                              QStringLiteral(": ") + label + QStringLiteral("?"),
                                          localizedText(localizations, "Cancel", "取消"),
                                          localizedText(localizations, "OK", "确定"));
    if (!self || !answer || !*answer)
        return false;
    removeFunction();
    return true;
}

} // namespace sonvarex::ui

#include "moc_MeasurementPanel.cpp"
