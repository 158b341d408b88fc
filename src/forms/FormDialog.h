#pragma once
// The frame of the modal form dialogs: the title as window title and headline, the dialog's own body, and a
// right-aligned row of buttons. Escape dismisses; Enter presses the default button.

#include <QDialog>
#include <QPointer>
#include <QString>
#include <functional>

#include "model/AppLocalizations.h"

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace sonvarex::ui {

// "OK" in the page's language.
QString okText(const AppLocalizations& localizations);

class FormDialog {
public:
    FormDialog(QWidget* parent, const QString& title, int minimumWidth = 300);
    // Deletes the dialog unless its parent already took it along.
    ~FormDialog();
    FormDialog(const FormDialog&) = delete;
    FormDialog& operator=(const FormDialog&) = delete;

    // The dialog, as parent of the body's widgets.
    QDialog* widget() const { return dialog; }
    // Under the headline, above the buttons.
    QVBoxLayout* body() const { return bodyLayout; }

    // A button at the end of the row; a click runs onClick, or accepts without one. Only the default button
    // answers Enter, whichever button has the focus.
    QPushButton* addButton(const QString& text, std::function<void()> onClick = {}, bool isDefault = false);
    void accept();

    // Runs the dialog modally; true when accepted. False as well when the dialog went with its parent
    // during the nested loop, whereupon the body's widgets are gone too.
    bool exec();

private:
    QPointer<QDialog> dialog;
    QVBoxLayout* bodyLayout = nullptr;
    QHBoxLayout* buttons = nullptr;
};

} // namespace sonvarex::ui
