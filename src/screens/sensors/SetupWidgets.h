#pragma once
// Small pieces the sensor, transducer and result pages share: a title-bar icon action, a read-only field with
// its label above, the confirmation question of these pages, and the device pictures.

#include <QAction>
#include <QString>
#include <optional>
#include <string_view>

#include "model/AppLocalizations.h"
#include "model/Enumerations.h"
#include "forms/PageScroll.h"

class QLabel;
class QLineEdit;
class QWidget;

namespace sonvarex::ui {

QAction* makeTitleAction(QObject* owner, const char* iconName, const QString& tooltip);

// A labelled single-line field in a box of its own (the field's parent widget, for the caller's layout);
// disabled unless editable.
QLineEdit* makeLabelledField(QWidget* parent, const QString& label, const QString& value, bool editable = false);

// "Notification" with the message and the two buttons; none when dismissed.
std::optional<bool> askNotification(QWidget* parent, const AppLocalizations& l, std::string_view english,
                                    std::string_view chinese, std::string_view cancelEnglish,
                                    std::string_view cancelChinese, std::string_view okEnglish,
                                    std::string_view okChinese);

// The picture of a device kind at the given side; the generic device icon is drawn at fallbackSide.
QLabel* makeDevicePicture(QWidget* parent, DeviceType type, int side, int micSide, int fallbackSide);

} // namespace sonvarex::ui
