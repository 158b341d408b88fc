#include "screens/measurement/SensorStatusHeader.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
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

bool mayNotSupportSensors(const Sensor& sensor)
{
    if (sensor.deviceType == DeviceType::Mic)
        return false;
    return sensor.freqs.empty() || (sensor.freqs.size() == 1 && sensor.freqs.front() == 8000);
}

void SensorStatusListener::onSensorSelected(const SensorPtr& sensor)
{
    if (!header)
        return;
    header->sensor_ = sensor;
    header->rebuild();
}

void SensorStatusListener::onDevicesChanged()
{
    if (!header || header->choosing_ || prompting)
        return;
    prompting = true;
    const bool use = header->askUseSensorsFound();
    prompting = false;
    if (use && header)
        header->chooseSensor();
}

void SensorStatusListener::onSensorConnected()
{
    if (!header)
        return;
    showMessage(header->page.context(), localized(header->page.localizations(), "Sensor connected", "传感器已连接"));
    header->rebuild();
}

void SensorStatusListener::onSensorLost()
{
    if (!header)
        return;
    showMessage(header->page.context(), localized(header->page.localizations(), "Sensor lost", "传感器已断开连接"));
    header->rebuild();
}

SensorStatusHeader::SensorStatusHeader(Page& page, DeviceMonitor& monitor, SensorStore& sensorStore,
                                       EditorBuilder editor, QWidget* parent)
    : QWidget(parent), page(page), monitor(monitor), sensorStore(sensorStore), editor(std::move(editor)),
      sensor_(monitor.current)
{
    content = new QVBoxLayout(this);
    content->setContentsMargins(16, 8, 16, 8);
    content->setSpacing(0);
    setObjectName(QStringLiteral("sensorStatusHeader"));
    rebuild();
}

SensorStatusHeader::~SensorStatusHeader()
{
    stop();
}

void SensorStatusHeader::start()
{
    if (!listener_) {
        listener_ = std::make_shared<SensorStatusListener>(this);
        monitor.addListener(listener_);
    }
    chooseSensor();
    QPointer<SensorStatusHeader> self(this);
    try {
        const auto version = DevicePlugin::getPlatformVersion();
        if (self) {
            platformVersion = version.value_or("");
            rebuild();
        }
    } catch (const std::exception& e) {
        consoleLine(std::string("getPlatformVersion failed: ") + e.what());
    }
}

void SensorStatusHeader::stop()
{
    if (!listener_)
        return;
    listener_->header = nullptr;
    monitor.removeListener(listener_);
    listener_.reset();
}

void SensorStatusHeader::chooseSensor()
{
    QPointer<SensorStatusHeader> self(this);
    std::vector<SensorPtr> sensors;
    try {
        sensors = monitor.devicesToSensors();
    } catch (const std::exception& e) {
        showMessage(page.context(), e.what());
        return;
    }
    if (sensors.empty())
        return;
    if (sensors.size() == 1) {
        monitor.selectDevice(sensors.front());
        return;
    }
    std::vector<SensorPtr> candidates;
    std::copy_if(sensors.begin(), sensors.end(), std::back_inserter(candidates),
                 [](const SensorPtr& sensor) { return sensor->deviceType != DeviceType::Mic; });
    if (candidates.size() == 1) {
        monitor.selectDevice(candidates.front());
        return;
    }
    if (candidates.empty())
        candidates = sensors;
    QStringList names;
    for (const auto& candidate : candidates)
        names.push_back(toQString(displayName(*candidate)));
    choosing_ = true;
    const auto position = showChoiceDialog(
        this, localizedText(page.localizations(), "Please select a sensor: ", "请选择传感器:"), names, {});
    if (!self)
        return;
    choosing_ = false;
    if (position && *position >= 0 && static_cast<std::size_t>(*position) < candidates.size())
        monitor.selectDevice(candidates[static_cast<std::size_t>(*position)]);
}

void SensorStatusHeader::openEditor()
{
    if (editing || !monitor.current || !page.navigator() || !editor)
        return;
    Page* editorPage = nullptr;
    try {
        editorPage = editor(monitor.current, sensorStore);
    } catch (const std::exception& e) {
        showMessage(page.context(), e.what());
        return;
    }
    if (!editorPage)
        return;
    editing = true;
    QPointer<SensorStatusHeader> self(this);
    page.navigator()->push(editorPage, [self](std::any) {
        if (!self)
            return;
        self->editing = false;
        try {
            self->sensorStore.reloadSensors();
            self->monitor.applyStoredSensorConfig();
        } catch (const std::exception& e) {
            showMessage(self->page.context(), e.what());
        }
        if (!self)
            return;
        self->sensor_ = self->monitor.current;
        self->rebuild();
    });
}

bool SensorStatusHeader::askUseSensorsFound()
{
    const auto& localizations = page.localizations();
    const auto answer = showConfirmDialog(this, localizedText(localizations, "Sensors found", "发现传感器"),
                                          localizedText(localizations, "Use sensors found, right now?",
                                                        "立即使用刚刚连接的传感器？"),
                                          localizedText(localizations, "Cancel", "取消"),
                                          localizedText(localizations, "OK", "确定"));
    return answer.value_or(false);
}

QStringList SensorStatusHeader::lines() const
{
    QStringList texts;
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

bool SensorStatusHeader::tappable() const
{
    return sensor_ != nullptr;
}

void SensorStatusHeader::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && tappable() && rect().contains(event->position().toPoint()))
        openEditor();
}

void SensorStatusHeader::rebuild()
{
    while (QLayoutItem* item = content->takeAt(0)) {
        // At once, so that what lines() reads is the new state.
        delete item->widget();
        delete item;
    }
    const auto& localizations = [this]() -> const AppLocalizations& {
        return page.navigator() ? page.localizations() : AppLocalizations::english();
    }();

    // Every line is a row of its own so that lines() reads them in order.
    auto addLine = [this](QWidget* row) {
        row->setObjectName(QStringLiteral("headerLine"));
        content->addWidget(row);
    };
    auto orangeLine = [&](const QString& text) {
        auto* row = new QWidget(this);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        auto* icon = new QLabel(row);
        icon->setPixmap(svgPixmap(QStringLiteral(":/images/icons/sensor_warning.svg"), QSize(20, 20), orangeColor));
        layout->addWidget(icon);
        auto* label = new QLabel(text, row);
        label->setWordWrap(true);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, orangeColor);
        label->setPalette(palette);
        layout->addWidget(label, 1);
        addLine(row);
    };

    if (!sensor_) {
        orangeLine(localizedText(localizations, "No sensor connected", "未连接任何传感器") + QStringLiteral(" on ") +
                   toQString(platformVersion));
        setCursor(Qt::ArrowCursor);
        return;
    }
    const QString name = toQString(displayName(*sensor_));
    if (monitor.disconnected) {
        orangeLine(name + QStringLiteral(" (") + localizedText(localizations, "Disconnected", "未连接") +
                   QStringLiteral(")"));
    } else {
        auto* row = new QWidget(this);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* label = new QLabel(name, row);
        label->setWordWrap(true);
        QFont font = label->font();
        font.setWeight(QFont::Medium);
        label->setFont(font);
        layout->addWidget(label, 1);
        addLine(row);
        if (mayNotSupportSensors(*sensor_)) {
            auto* warningRow = new QWidget(this);
            auto* warningLayout = new QHBoxLayout(warningRow);
            warningLayout->setContentsMargins(0, 0, 0, 0);
            auto* warning = new QPushButton(
                localizedText(localizations, "Your device may not be able to use vudorarovs!",
                              "您的设备可能无法正常使用Quorvix(Vudorarovs)!"),
                warningRow);
            warning->setFlat(true);
            QPalette palette = warning->palette();
            palette.setColor(QPalette::ButtonText, redColor);
            warning->setPalette(palette);
            warningLayout->addWidget(warning);
            warningLayout->addStretch(1);
            addLine(warningRow);
        }
    }
    if (sensor_->deviceType == DeviceType::Conditioner) {
        for (const auto& input : sensor_->inputs) {
            const auto& link = input.sensitivity.transducer;
            const QString text = link && link->transducer ? toQString(transducerLabel(*link->transducer))
                                                          : QStringLiteral("--");
            auto* row = new QWidget(this);
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 3, 0, 3);
            auto* label = new QLabel(text, row);
            QFont font = label->font();
            font.setPointSizeF(font.pointSizeF() * 0.85);
            label->setFont(font);
            layout->addWidget(label, 1);
            addLine(row);
        }
    }
    setCursor(Qt::PointingHandCursor);
}

} // namespace sonvarex::ui
