#pragma once
// Small fixtures of the form tests and the screens built of forms: a page that records its messages, waiting
// on the event loop, counting the dialogs a call opens, and choosing a unit in the value-unit dialog.

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "forms/ValueSelectors.h"
#include "support/RecordingMessages.h"
#include "support/gui/GuiTestSupport.h"

namespace sonvarex::testing {

// A page widget that is its own context, as the navigator is for the pages on it.
class RecordingPage : public QWidget, public RecordingMessages {
public:
    using RecordingMessages::RecordingMessages;
};

// Dismisses each modal dialog that opens while the call runs; returns how many did.
inline int dialogsOpenedDuring(const std::function<void()>& call)
{
    int opened = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&opened] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ++opened;
            dialog->reject();
        }
    });
    closer.start(5);
    call();
    return opened;
}

// Selects a unit in the value-unit dialog as the user does.
inline void chooseUnit(QWidget* dialog, const QString& unit)
{
    auto* dropdown = dialog->findChild<ui::ValueDropdown*>();
    ASSERT_TRUE(dropdown);
    const int position = dropdown->findText(unit);
    ASSERT_GE(position, 0) << unit.toStdString();
    emit dropdown->activated(position);
}

} // namespace sonvarex::testing
