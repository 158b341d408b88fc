/*
 * Checks what the form dialogs have in common: the Enter and Escape keys, the headline and button
 * order, and the outcome when the parent is deleted while the dialog is open. Small wrappers turn
 * each dialog's answer into an optional text, so one table can run all of them. The callback
 * registered with onNextModal acts on the open dialog while the wrapper waits for its answer.
 */
#include "forms/FormDialog.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

#include "forms/ChoiceDialog.h"
#include "forms/ConfirmDialog.h"
#include "forms/TextInputDialog.h"
#include "forms/ValueUnitDialog.h"
#include "support/gui/GuiTestSupport.h"

namespace sonvarex::ui {
namespace {

using sonvarex::testing::onNextModal;

// Answers the first line edit of the dialog, or null when it has none.
QWidget* field(QWidget* dialog)
{
    return dialog->findChild<QLineEdit*>();
}

QWidget* button(QWidget* dialog, const char* text)
{
    for (auto* candidate : dialog->findChildren<QPushButton*>())
        if (candidate->text() == QString::fromUtf8(text))
            return candidate;
    // A text no button carries falls back to the dialog itself, so the key still has a widget to
    // go to.
    return dialog;
}

// Each dialog's answer as one text; none when it answered none.
std::optional<QString> confirm()
{
    const auto answer = showConfirmDialog(nullptr, "Sensors found", "Use them?", "Cancel", "OK");
    // Keeps the three endings apart: false becomes the text "Cancel", while a dismissed dialog
    // stays empty.
    return answer ? std::optional<QString>(*answer ? "OK" : "Cancel") : std::nullopt;
}

std::optional<QString> textInput()
{
    return showTextInputDialog(nullptr, AppLocalizations::chinese(), "Name", "Accel 1");
}

std::optional<QString> valueUnit()
{
    const auto answer =
        showValueUnitDialog(nullptr, AppLocalizations::english(), "Velocity", LevelReference{2.0, "m/s"}, "velocity");
    return answer ? std::optional<QString>(QString::number(answer->v) + " " + QString::fromStdString(answer->u))
                  : std::nullopt;
}

std::optional<QString> choice()
{
    const auto answer = showChoiceDialog(nullptr, "Window", {"Hanning", "FlatTop"}, {true, false});
    return answer ? std::optional<QString>(QString::number(*answer)) : std::nullopt;
}

TEST(FormDialog, EnterPressesTheDefaultButtonWhereverTheFocusIsAndEscapeDismisses)
{
    struct Case {
        const char* name;
        std::function<std::optional<QString>()> show;
        std::function<QWidget*(QWidget* dialog)> keyTarget;
        Qt::Key key;
        std::optional<QString> expected;
    };
    // Nothing is typed before the key, so an accepted dialog answers what it was opened with:
    // "Accel 1", or 2.0 and "m/s" joined as "2 m/s", since QString::number writes 2.0 without
    // decimals. Enter on the focused Cancel button still has to answer "OK".
    const Case cases[] = {
        {"confirm, Enter on Cancel", confirm, [](QWidget* d) { return button(d, "Cancel"); }, Qt::Key_Return, "OK"},
        {"confirm, Escape", confirm, [](QWidget* d) { return d; }, Qt::Key_Escape, std::nullopt},
        {"text input, Enter in the field", textInput, field, Qt::Key_Return, "Accel 1"},
        {"text input, Escape in the field", textInput, field, Qt::Key_Escape, std::nullopt},
        {"value and unit, Enter in the field", valueUnit, field, Qt::Key_Enter, "2 m/s"},
        {"value and unit, Escape", valueUnit, field, Qt::Key_Escape, std::nullopt},
        {"choice, Escape", choice, [](QWidget* d) { return button(d, "FlatTop"); }, Qt::Key_Escape, std::nullopt},
    };
    for (const auto& c : cases) {
        onNextModal([&c](QWidget* dialog) {
            QTest::keyClick(c.keyTarget(dialog), c.key);
            // A key that closes nothing would leave the show call waiting and hang the test, so
            // the failure is recorded and the dialog is rejected by hand.
            if (dialog->isVisible()) {
                ADD_FAILURE() << c.name << ": still open";
                qobject_cast<QDialog*>(dialog)->reject();
            }
        });
        EXPECT_EQ(c.show(), c.expected) << c.name;
    }
}

TEST(FormDialog, ShowsTheTitleAsHeadlineAndTheButtonsInTheirOrder)
{
    QStringList texts;
    QString title;
    onNextModal([&](QWidget* dialog) {
        title = dialog->windowTitle();
        EXPECT_TRUE(sonvarex::testing::findByText(dialog, "Sensors found"));
        for (auto* b : dialog->findChildren<QPushButton*>())
            texts << b->text();
        qobject_cast<QDialog*>(dialog)->reject();
    });
    showConfirmDialog(nullptr, "Sensors found", "Use them?", "Cancel", "OK");
    EXPECT_EQ(title, "Sensors found");
    // The buttons stand in the order of the arguments; being the default does not move OK to the
    // front.
    EXPECT_EQ(texts, (QStringList{"Cancel", "OK"}));
}

TEST(FormDialog, AnswersNoneWhenItsParentGoesWhileOpen)
{
    // Lives on the heap because the callback deletes it while exec() is still running.
    auto* parent = new QWidget;
    // Starts as true so that the last check can pass only if exec() really answered false.
    bool accepted = true;
    onNextModal([parent](QWidget*) { delete parent; });
    {
        // The inner block ends the frame before the last check, so its destructor also runs with
        // the widget already gone.
        FormDialog frame(parent, "Title");
        frame.addButton(okText(AppLocalizations::english()));
        accepted = frame.exec();
        // The widget is destroyed together with its parent, and the frame has to notice: it must
        // answer null here, not a dangling pointer.
        EXPECT_EQ(frame.widget(), nullptr);
    }
    EXPECT_FALSE(accepted);
}

} // namespace
} // namespace sonvarex::ui
