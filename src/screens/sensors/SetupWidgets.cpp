/*
 * Builds the small widgets and the question dialog that the setup pages have in common. The
 * functions keep no state; what they create belongs to the Qt parent passed in, and the caller
 * places it in a layout and connects its signals.
 */
#include "screens/sensors/SetupWidgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "forms/AppTextStyles.h"
#include "forms/ConfirmDialog.h"
#include "ui/Icons.h"
#include "ui/Texts.h"
#include "ui/Theme.h"

namespace sonvarex::ui {

QAction* makeTitleAction(QObject* owner, const char* iconName, const QString& tooltip)
{
    auto* action = new QAction(owner);
    action->setIcon(tintedIcon(iconName, Qt::white));
    action->setText(tooltip);
    action->setToolTip(tooltip);
    return action;
}

// The returned field sits inside a box, so a caller must add the field's parent widget to its
// layout; adding the field itself would pull it away from its caption. The label also serves as
// object name, by which the field can be looked up.
QLineEdit* makeLabelledField(QWidget* parent, const QString& label, const QString& value, bool editable)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(2);
    auto* caption = new QLabel(label, box);
    QPalette palette = caption->palette();
    palette.setColor(QPalette::WindowText, greyColor);
    caption->setPalette(palette);
    layout->addWidget(caption);
    auto* field = new QLineEdit(value, box);
    field->setEnabled(editable);
    field->setAccessibleName(label);
    field->setObjectName(label);
    layout->addWidget(field);
    return field;
}

std::optional<bool> askNotification(QWidget* parent, const AppLocalizations& l, std::string_view english,
                                    std::string_view chinese, std::string_view cancelEnglish,
                                    std::string_view cancelChinese, std::string_view okEnglish,
                                    std::string_view okChinese)
{
    // An empty result means the dialog was dismissed, which differs from false for the cancel
    // button. Callers that treat both alike use value_or(false).
    return showConfirmDialog(parent, localizedText(l, "Notification", "注意"), localizedText(l, english, chinese),
                             localizedText(l, cancelEnglish, cancelChinese), localizedText(l, okEnglish, okChinese));
}

QLabel* makeDevicePicture(QWidget* parent, DeviceType type, int side, int micSide, int fallbackSide)
{
    auto* picture = new QLabel(parent);
    picture->setAlignment(Qt::AlignCenter);
    // Each kind loads its own image, and only the microphone and the generic icon are tinted grey.
    switch (type) {
    case DeviceType::Sensor:
        picture->setPixmap(svgPixmap(QStringLiteral(":/images/vudorarov.svg"), QSize(side, side)));
        break;
    case DeviceType::Conditioner:
        picture->setPixmap(svgPixmap(QStringLiteral(":/images/conditioner.svg"), QSize(side, side)));
        break;
    case DeviceType::Mic:
        picture->setPixmap(svgPixmap(QStringLiteral(":/images/icons/mic.svg"), QSize(micSide, micSide), greyColor));
        break;
    case DeviceType::None:
        picture->setPixmap(
            svgPixmap(QStringLiteral(":/images/icons/device.svg"), QSize(fallbackSide, fallbackSide), greyColor));
        break;
    }
    // The label is side by side large whatever the image size, so texts next to it line up. With
    // side 64 and fallbackSide 32, the generic icon is centred with 16 free on each edge.
    picture->setFixedSize(side, side);
    return picture;
}

} // namespace sonvarex::ui
