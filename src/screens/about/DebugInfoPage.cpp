/*
 * Lays out two headings, each followed by a text that stays empty until the page starts. started()
 * then fills both: the first from the host service, formatted as labelled lines, the second from
 * the device plugin. A failed host description puts the error's text in its place and does not
 * keep the device list from being read.
 */
#include "screens/about/DebugInfoPage.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <exception>

#include "ui/Texts.h"
#include "engine/device/DevicePlugin.h"
#include "model/Console.h"

namespace sonvarex::ui {

namespace {

// Plain text is set explicitly because a QLabel otherwise guesses the format, and a device name
// with something like a tag in it would be drawn as rich text. Selectable text lets the user copy
// it.
QLabel* textLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

} // namespace

// An empty field keeps its label and line, so the lines stay in the same places for every host.
std::string hostInfoText(const ClientDescriptor& descriptor)
{
    return "Name: " + descriptor.name + "\nManu:" + descriptor.manufacturer + "\nModel: " + descriptor.model
           + "\nProduct: " + descriptor.product + "\nHardware: " + descriptor.hardware
           + "\nOS: " + descriptor.operatingSystem + "\nOSVersion: " + descriptor.operatingSystemVersion
           + "\nUser/Phone: " + descriptor.user + "\nDeviceId: " + descriptor.deviceId
           + "\nDescription: " + descriptor.description + "\n";
}

DebugInfoPage::DebugInfoPage(const AppServices& services, QWidget* parent) : Page(parent), services(services)
{
    QWidget* body = makeScrollingBody();
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(0);
    layout->addWidget(textLabel(QStringLiteral("Device: "), body));
    device = textLabel(QString(), body);
    device->setObjectName(QStringLiteral("deviceText"));
    layout->addWidget(device);
    layout->addSpacing(16);
    layout->addWidget(textLabel(QStringLiteral("Inputs: "), body));
    inputs = textLabel(QString(), body);
    inputs->setObjectName(QStringLiteral("inputsText"));
    layout->addWidget(inputs);
    layout->addStretch(1);
}

void DebugInfoPage::started()
{
    loadDebugInfo();
}

// Replaces both texts as a whole, so calling it again refreshes them and adds nothing twice. The
// labels must exist, which the constructor sees to.
void DebugInfoPage::loadDebugInfo()
{
    std::string host;
    try {
        host = hostInfoText(services.hostInfo.describeHost());
    } catch (const std::exception& error) {
        // Shown like a failure of the plugin: the failure's text in place of the description.
        consoleLine(std::string("Reading the host description failed: ") + error.what());
        host = error.what();
    }
    device->setText(toQString(host));
    inputs->setText(toQString(DevicePlugin::getAllAudioInputAndUsbDevices()));
}

QString DebugInfoPage::deviceText() const
{
    return device->text();
}

QString DebugInfoPage::inputsText() const
{
    return inputs->text();
}

} // namespace sonvarex::ui

#include "moc_DebugInfoPage.cpp"
