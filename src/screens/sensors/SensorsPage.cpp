/*
 * Shows the stored sensors and transducers as cards and opens the matching editor when one is
 * tapped. The cards are built from the lists held in state_, so a change in the files becomes
 * visible only once reload has loaded the state and rebuild has replaced the scroll content. Both
 * open methods create their page first and hand it to openEditor, which pushes it and reloads when
 * it closes. The editorOpen flag spans that time and keeps a second editor from being pushed.
 */
#include "screens/sensors/SensorsPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "forms/FloatingActionButton.h"
#include "forms/TappableRow.h"
#include "screens/sensors/SetupWidgets.h"
#include "screens/sensors/TransducerEditPage.h"
#include "ui/Icons.h"
#include "ui/PageNavigator.h"
#include "ui/Texts.h"

namespace sonvarex::ui {

namespace {

// A raised card with a picture and three lines; a tap runs its action.
class SensorsCard : public TappableRow {
public:
    SensorsCard(QWidget* parent, QLabel* picture, const CardTexts& texts, std::function<void()> onTap)
        : TappableRow(parent), onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("card"));
        // A custom widget paints its style sheet background only with this attribute, and the
        // #card selector keeps the border off the labels inside.
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(QStringLiteral("#card { background: white; border: 1px solid #E0E0E0; border-radius: 4px; }"));
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(12, 10, 12, 10);
        // The picture arrives with the page content as its parent; from here on the card owns it.
        picture->setParent(this);
        line->addWidget(picture, 0, Qt::AlignVCenter);
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        auto* title = new QLabel(toQString(texts.title), this);
        QFont font = title->font();
        font.setWeight(QFont::Bold);
        title->setFont(font);
        column->addWidget(title);
        for (const auto& text : {texts.second, texts.third}) {
            auto* label = new QLabel(toQString(text), this);
            label->setWordWrap(true);
            column->addWidget(label);
        }
        line->addLayout(column, 1);
        setTappable(true);
    }

protected:
    void act() override
    {
        // The call goes through a copy, because the action may lead to a rebuild that destroys
        // this card together with its onTap member.
        const auto action = onTap;
        if (action)
            action();
    }

private:
    std::function<void()> onTap;
};

} // namespace

SensorsPage::SensorsPage(SensorStore& sensors, std::shared_ptr<TransducerStore> transducers,
                         SensorEditorFactory sensorEditor, QWidget* parent)
    : Page(parent), state_(sensors, std::move(transducers)), sensorEditor(std::move(sensorEditor))
{
    scroll = makePageScrollArea(this);
}

QString SensorsPage::title() const
{
    // Without a navigator there is no localization to ask, so the English title stands in.
    const AppLocalizations& l = navigator() ? localizations() : AppLocalizations::english();
    return localizedText(l, "Sensors", "传感器管理");
}

void SensorsPage::started()
{
    const QString label = localizedText(localizations(), "Add Transducer", "添加传感器");
    new FloatingActionButton(this, "add", label, false, [this] { addTransducer(); });
    // Drawn once before reading, so the page has its content widget even when the load fails. The
    // button is a child of the page, not of that content, and so outlives each rebuild.
    rebuild();
    reload();
}

void SensorsPage::reload()
{
    // A load that throws leaves both lists as they were, and the rebuild then draws the earlier
    // cards again.
    guard([&] { state_.load(); });
    rebuild();
}

void SensorsPage::rebuild()
{
    if (!navigator())
        return;
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(8, 8, 8, 88);
    layout->setSpacing(6);
    for (const SensorPtr& sensor : state_.sensors()) {
        auto* picture = makeDevicePicture(content, sensor->deviceType, 64, 64, 32);
        // The lambda holds its own shared pointer, so the card's sensor stays alive after a reload
        // has replaced the list.
        layout->addWidget(
            new SensorsCard(content, picture, sensorCardTexts(*sensor), [this, sensor] { openSensorEditor(sensor); }));
    }
    layout->addSpacing(8);
    for (const TransducerPtr& transducer : state_.transducers()) {
        auto* picture = new QLabel(content);
        picture->setPixmap(svgPixmap(QStringLiteral(":/images/transducer.svg"), QSize(64, 64)));
        picture->setFixedSize(64, 64);
        layout->addWidget(new SensorsCard(content, picture, transducerCardTexts(*transducer),
                                          [this, transducer] { openTransducerEditor(transducer); }));
    }
    layout->addStretch();
    replaceScrollContent(scroll, content);
}

void SensorsPage::openEditor(Page* page)
{
    if (!page)
        return;
    editorOpen = true;
    QPointer<SensorsPage> self(this);
    // The callback can run after this page is gone, hence the guarded pointer. The flag is cleared
    // before the reload, so the new cards react to taps again.
    navigator()->push(page, [self](std::any) {
        if (!self)
            return;
        self->editorOpen = false;
        self->reload();
    });
}

void SensorsPage::openSensorEditor(const SensorPtr& sensor)
{
    if (!navigator() || editorOpen || !sensorEditor)
        return;
    Page* page = nullptr;
    // If the factory throws, page stays null and openEditor returns without setting editorOpen,
    // which would otherwise block later taps.
    guard([&] { page = sensorEditor(sensor, state_.sensorStore()); });
    openEditor(page);
}

void SensorsPage::openTransducerEditor(const TransducerPtr& transducer)
{
    if (!navigator() || editorOpen)
        return;
    Page* page = nullptr;
    guard([&] { page = new TransducerEditPage(transducer, state_.transducerStore()); });
    openEditor(page);
}

void SensorsPage::addTransducer()
{
    openTransducerEditor(nullptr);
}

} // namespace sonvarex::ui

#include "moc_SensorsPage.cpp"
