/*
 * Shows the current sensor as a column of text rows and lets the user pick another or open its
 * editor. SensorStatusListener carries the device monitor's events into the header between start()
 * and stop(). A choice goes to monitor.selectDevice(), and the header takes up the sensor when
 * onSensorSelected() reports it; rebuild() then makes the rows anew. Dialogs and the editor page
 * can outlast the header, so code that continues after them checks a QPointer first. The flags
 * choosing_, prompting and editing keep a second dialog or editor from opening over the first.
 */
#include "screens/measurement/SensorStatusHeader.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

#include "ui/Icons.h"
#include "ui/Page.h"
#include "ui/PageNavigator.h"
#include "ui/Texts.h"
#include "ui/Theme.h"
#include "engine/device/DevicePlugin.h"
#include "forms/ChoiceDialog.h"
#include "forms/ConfirmDialog.h"
#include "model/Console.h"

namespace sonvarex::ui {

void SensorStatusListener::onSensorSelected(const SensorPtr& sensor)
{
    // Null once stop() has run or the header is destroyed; the other callbacks check it for the
    // same reason.
    if (!header)
        return;
    header->sensor_ = sensor;
    header->rebuild();
}

void SensorStatusListener::onDevicesChanged()
{
    // A change that arrives while a choice or this question is open is dropped, not kept for
    // later; only the case of a covered page below is remembered.
    if (!header || header->choosing_ || prompting)
        return;
    // A page over the home page runs on the sensor it was opened for: the question waits until the user is back.
    if (!header->onTop()) {
        // A flag, not a count: several changes behind another page lead to one question.
        header->askWhenBack = true;
        return;
    }
    // Without a current sensor the monitor tells every re-scan, also the one after the last device went, and a
    // question that waited for the user may be older than the devices: nothing is found without a device now.
    std::vector<SensorPtr> sensors;
    // The listing also renews the device count and the "Choose sensor" button, even when no
    // question follows.
    if (!header->listDevices(sensors) || sensors.empty())
        return;
    // Covers the time the dialog is open, when further device changes can still be reported.
    prompting = true;
    const bool use = header->askUseSensorsFound();
    prompting = false;
    // Asked again because the header may have gone while the dialog was open.
    if (use && header)
        header->chooseSensor();
}

void SensorStatusListener::onSensorConnected()
{
    if (!header)
        return;
    showMessage(header->page.context(), localized(header->page.localizations(), "Sensor connected", "传感器已连接"));
    // sensor_ stays the same here; the rows change because rebuild() reads monitor.disconnected.
    header->rebuild();
}

void SensorStatusListener::onSensorLost()
{
    if (!header)
        return;
    showMessage(header->page.context(), localized(header->page.localizations(), "Sensor lost", "传感器已断开连接"));
    header->rebuild();
}

void SensorStatusListener::onDevicesListed(std::size_t count)
{
    if (!header)
        return;
    // The rows do not depend on the count, so only the button is renewed.
    header->connectedDevices = count;
    header->showChoiceButton();
}

// sensor_ starts from monitor.current, since a sensor may have been selected before the listener
// is registered in start().
SensorStatusHeader::SensorStatusHeader(Page& page, DeviceMonitor& monitor, SensorStore& sensorStore,
                                       EditorBuilder editor, QWidget* parent)
    : QWidget(parent), page(page), monitor(monitor), sensorStore(sensorStore), editor(std::move(editor)),
      sensor_(monitor.current)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(8);
    // Holds the rebuilt rows only. rebuild() empties it completely, so the choice button sits
    // beside it in the outer layout.
    content = new QVBoxLayout;
    content->setSpacing(0);
    layout->addLayout(content, 1);
    choiceButton = new QPushButton(tintedIcon(icons::list, primaryColor, 20), QString(), this);
    choiceButton->setObjectName(QStringLiteral("chooseSensor"));
    choiceButton->setFlat(true);
    QPalette palette = choiceButton->palette();
    palette.setColor(QPalette::ButtonText, primaryColor);
    choiceButton->setPalette(palette);
    choiceButton->setCursor(Qt::PointingHandCursor);
    // Beside the sensor's name, the first line.
    layout->addWidget(choiceButton, 0, Qt::AlignTop);
    connect(choiceButton, &QPushButton::clicked, this, [this] {
        if (!choosing_)
            chooseAnySensor();
    });
    setObjectName(QStringLiteral("sensorStatusHeader"));
    // Must come last: rebuild() uses both content and choiceButton.
    rebuild();
}

SensorStatusHeader::~SensorStatusHeader()
{
    // Runs while the header is still whole; its QPointer would be cleared only later, in the base
    // class's destructor.
    stop();
}

void SensorStatusHeader::start()
{
    // A second start() registers no second listener, but it reads the version and chooses again.
    if (!listener_) {
        listener_ = std::make_shared<SensorStatusListener>(this);
        monitor.addListener(listener_);
    }
    // The version first: the choice below may wait on the user, and the header must read whole meanwhile.
    QPointer<SensorStatusHeader> self(this);
    // The version is only extra text in the rows: a failure goes to the console, the earlier text
    // stays, and the choice of a sensor still follows.
    try {
        const auto version = DevicePlugin::getPlatformVersion();
        platformVersion = version.value_or("");
        rebuild();
    } catch (const std::exception& e) {
        consoleLine(std::string("getPlatformVersion failed: ") + e.what());
    }
    if (self)
        chooseSensor();
}

void SensorStatusHeader::stop()
{
    if (!listener_)
        return;
    // Cleared before the removal, so a listener that someone else still holds does nothing when
    // called. A repeated stop() returns above.
    listener_->header = nullptr;
    monitor.removeListener(listener_);
    listener_.reset();
}

bool SensorStatusHeader::listDevices(std::vector<SensorPtr>& sensors)
{
    // When the listing fails, the count and the button keep the state of the last one that
    // succeeded.
    if (!page.guard([&] { sensors = monitor.devicesToSensors(); }))
        return false;
    connectedDevices = sensors.size();
    showChoiceButton();
    return true;
}

bool SensorStatusHeader::chooseSensor()
{
    std::vector<SensorPtr> sensors;
    if (!listDevices(sensors))
        return false;
    // The result is one of three: a sensor to take without asking, a list to ask about, or
    // neither. True is returned after asking even if the user dismissed the dialog.
    const SensorChoice choice = chooseSensorAmong(sensors);
    if (choice.select) {
        monitor.selectDevice(choice.select);
        return true;
    }
    if (choice.offer.empty())
        return false;
    askAmong(choice.offer);
    return true;
}

bool SensorStatusHeader::chooseAnySensor()
{
    std::vector<SensorPtr> sensors;
    // Lists anew, since the count that made the button visible may be out of date.
    if (!listDevices(sensors) || sensors.empty())
        return false;
    askAmong(sensorChoiceOrder(std::move(sensors)));
    return true;
}

void SensorStatusHeader::askAmong(const std::vector<SensorPtr>& offer)
{
    QPointer<SensorStatusHeader> self(this);
    QStringList names;
    // The names keep the order of offer, because the dialog answers with a position that is used
    // as an index into it.
    for (const auto& candidate : offer)
        names.push_back(toQString(displayName(*candidate)));
    choosing_ = true;
    const auto position = showChoiceDialog(
        this, localizedText(page.localizations(), "Please select a sensor: ", "请选择传感器:"), names, {});
    // If the header was destroyed during the dialog, neither choosing_ nor monitor may be touched.
    if (!self)
        return;
    choosing_ = false;
    // With three sensors offered, position 2 selects offer[2]; no answer, -1 or 3 selects nothing.
    if (position && *position >= 0 && static_cast<std::size_t>(*position) < offer.size())
        monitor.selectDevice(offer[static_cast<std::size_t>(*position)]);
}

const AppLocalizations& SensorStatusHeader::shownLocalizations() const
{
    // The constructor already calls rebuild(), possibly before the page has been put into a
    // navigator.
    return page.navigator() ? page.localizations() : AppLocalizations::english();
}

void SensorStatusHeader::showChoiceButton()
{
    const auto& localizations = shownLocalizations();
    // Set on each call, not just at construction, so the text follows the page's language.
    choiceButton->setText(localizedText(localizations, "Choose sensor", "选择传感器"));
    choiceButton->setVisible(offersSensorChoice(connectedDevices));
}

bool SensorStatusHeader::onTop() const
{
    // Without a navigator no page can lie over this one, so a question is not put off.
    return !page.navigator() || page.navigator()->top() == &page;
}

void SensorStatusHeader::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!askWhenBack)
        return;
    // Cleared before the question is queued, so showing the header again does not queue another.
    askWhenBack = false;
    // After the show has finished: the question is a dialog of its own.
    QTimer::singleShot(0, this, [this] {
        // stop() may have run since the call was queued. onDevicesChanged() repeats all its
        // checks, so devices that have gone raise no question, and a page that covers the header
        // again sets askWhenBack once more.
        if (listener_)
            listener_->onDevicesChanged();
    });
}

void SensorStatusHeader::openEditor()
{
    if (editing || !monitor.current || !page.navigator() || !editor)
        return;
    Page* editorPage = nullptr;
    // editing is still false here, so after a failure or a null page the next tap can try again.
    if (!page.guard([&] { editorPage = editor(monitor.current, sensorStore); }) || !editorPage)
        return;
    editing = true;
    QPointer<SensorStatusHeader> self(this);
    // Runs when the editor page is done, whatever its result, and possibly after the header is
    // gone. Only here is editing reset.
    page.navigator()->push(editorPage, [self](std::any) {
        if (!self)
            return;
        self->editing = false;
        self->page.guard([&] { self->monitor.reloadStoredSensors(); });
        // Checked a second time because the reload, or the display of its failure, may have run
        // other code.
        if (!self)
            return;
        // Taken straight from the monitor, so the rows show the edited sensor without depending on
        // a listener call.
        self->sensor_ = self->monitor.current;
        self->rebuild();
    });
}

void SensorStatusHeader::setSimulatedSensors(SimulatedSensors* offered)
{
    simulated = offered;
    rebuild();
}

void SensorStatusHeader::trySimulatedSensors()
{
    // The click arrives queued, so a sensor may have been selected or a choice opened since the
    // button was pressed.
    if (choosing_ || !offersSimulatedSensors(monitor.current, simulated))
        return;
    const auto& localizations = page.localizations();
    std::size_t devices = 0;
    try {
        devices = simulated->add();
    } catch (const std::exception& e) {
        showMessage(page.context(), simulatedSensorsFailedText(e, localizations));
        // Nothing was rebuilt, so the offer stays in place and can be taken again.
        return;
    }
    showMessage(page.context(), simulatedSensorsAddedText(devices, localizations));
    // The version names the simulated set too now.
    try {
        platformVersion = DevicePlugin::getPlatformVersion().value_or("");
    } catch (const std::exception& e) {
        consoleLine(std::string("getPlatformVersion failed: ") + e.what());
    }
    rebuild();
    chooseSensor();
}

bool SensorStatusHeader::askUseSensorsFound()
{
    const auto& localizations = page.localizations();
    const auto answer = showConfirmDialog(this, localizedText(localizations, "Sensors found", "发现传感器"),
                                          localizedText(localizations, "Use sensors found, right now?",
                                                        "立即使用刚刚连接的传感器？"),
                                          localizedText(localizations, "Cancel", "取消"),
                                          localizedText(localizations, "OK", "确定"));
    // Closing the dialog without an answer counts as Cancel.
    return answer.value_or(false);
}

QStringList SensorStatusHeader::lines() const
{
    QStringList texts;
    // The rows are direct children with this object name, which leaves out the choice button. They
    // come in the order rebuild() created them, top to bottom.
    for (auto* row : findChildren<QWidget*>(QStringLiteral("headerLine"), Qt::FindDirectChildrenOnly)) {
        QStringList parts;
        for (auto* label : row->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                parts.push_back(label->text());
        for (auto* button : row->findChildren<QPushButton*>())
            parts.push_back(button->text());
        texts.push_back(parts.join(QString()));
    }
    return texts;
}

// Goes by monitor.current, not by sensor_, as openEditor() does.
void SensorStatusHeader::tap()
{
    // Without a current sensor the tap offers the choice again, as at start.
    if (monitor.current)
        openEditor();
    else if (!choosing_)
        chooseSensor();
}

void SensorStatusHeader::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    // As with a button, releasing the mouse outside the header cancels the tap. The push buttons
    // take their own clicks, while a click on a plain label passes through to here.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tap();
}

void SensorStatusHeader::rebuild()
{
    // takeAt() hands the item over to the caller, and deleting a layout item does not delete its
    // widget, so both are deleted here.
    while (QLayoutItem* item = content->takeAt(0)) {
        // At once, so that what lines() reads is the new state.
        delete item->widget();
        delete item;
    }
    const auto& localizations = shownLocalizations();

    // Every line is a row of its own so that lines() reads them in order.
    for (const auto& line : headerLines(sensor_, monitor.disconnected, platformVersion, localizations,
                                        offersSimulatedSensors(sensor_, simulated))) {
        auto* row = new QWidget(this);
        // lines() finds the rows by this name.
        row->setObjectName(QStringLiteral("headerLine"));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        const QString text = toQString(line.text);
        switch (line.kind) {
        case HeaderLine::Kind::warning: {
            layout->setSpacing(8);
            auto* icon = new QLabel(row);
            icon->setPixmap(
                svgPixmap(QStringLiteral(":/images/icons/sensor_warning.svg"), QSize(20, 20), orangeColor));
            layout->addWidget(icon);
            auto* label = new QLabel(text, row);
            label->setWordWrap(true);
            QPalette palette = label->palette();
            // Labels draw their text with WindowText, push buttons with ButtonText, hence the
            // different roles in the cases below.
            palette.setColor(QPalette::WindowText, orangeColor);
            label->setPalette(palette);
            layout->addWidget(label, 1);
            break;
        }
        case HeaderLine::Kind::name: {
            auto* label = new QLabel(text, row);
            label->setWordWrap(true);
            QFont font = label->font();
            font.setWeight(QFont::Medium);
            label->setFont(font);
            layout->addWidget(label, 1);
            break;
        }
        case HeaderLine::Kind::unsupported: {
            auto* warning = new QPushButton(text, row);
            warning->setFlat(true);
            QPalette palette = warning->palette();
            palette.setColor(QPalette::ButtonText, redColor);
            warning->setPalette(palette);
            layout->addWidget(warning);
            layout->addStretch(1);
            break;
        }
        case HeaderLine::Kind::offer: {
            auto* offer = new QPushButton(text, row);
            offer->setObjectName(QStringLiteral("trySimulatedSensors"));
            offer->setFlat(true);
            offer->setCursor(Qt::PointingHandCursor);
            QPalette palette = offer->palette();
            palette.setColor(QPalette::ButtonText, primaryColor);
            offer->setPalette(palette);
            // Queued: taking it rebuilds these lines, the button among them.
            connect(offer, &QPushButton::clicked, this, &SensorStatusHeader::trySimulatedSensors, Qt::QueuedConnection);
            layout->addWidget(offer);
            layout->addStretch(1);
            break;
        }
        case HeaderLine::Kind::transducer: {
            layout->setContentsMargins(0, 3, 0, 3);
            auto* label = new QLabel(text, row);
            QFont font = label->font();
            // Relative to the default font: 10 pt becomes 8.5 pt.
            font.setPointSizeF(font.pointSizeF() * 0.85);
            label->setFont(font);
            layout->addWidget(label, 1);
            break;
        }
        }
        content->addWidget(row);
    }
    // The button is outside content and survives the loop above, so its language and visibility
    // are renewed separately.
    showChoiceButton();
    setCursor(Qt::PointingHandCursor);
}

} // namespace sonvarex::ui

#include "moc_SensorStatusHeader.cpp"
