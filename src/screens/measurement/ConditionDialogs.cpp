/*
 * Runs a condition editor in a modal dialog and returns the dialog's answer. A row's answer goes
 * straight to choose or enter of the editor, and when that returns true the rows are built again
 * from the editor, since one edit can change which rows exist. The edited values live in the
 * editor, not in the widgets. Nothing here calls apply, so storing the edits is left to the
 * caller.
 */
#include "screens/measurement/ConditionDialogs.h"

#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>
#include <functional>

#include "forms/ChoiceRow.h"
#include "forms/FormDialog.h"
#include "forms/FormRows.h"
#include "forms/PageScroll.h"
#include "ui/Texts.h"

namespace sonvarex::ui {

bool showConditionDialog(QWidget* parent, const AppLocalizations& l, ConditionEditor& editor)
{
    FormDialog dialog(parent, toQString(editor.title(l)), 320);
    QWidget* rowsHost = new QWidget(dialog.widget());
    dialog.body()->addWidget(rowsHost);
    dialog.body()->addSpacing(16);

    // Declared before it is assigned because the row callbacks inside it call it again by
    // reference.
    std::function<void()> rebuild;
    rebuild = [&] {
        auto* fresh = new QWidget;
        fresh->setObjectName(QStringLiteral("conditionRows"));
        auto* rowsLayout = new QVBoxLayout(fresh);
        rowsLayout->setContentsMargins(0, 0, 0, 0);
        rowsLayout->setSpacing(0);
        for (const ConditionRow& row : editor.rows(l)) {
            // The callbacks run long after the loop's row is gone, so they capture this copy.
            const ConditionRow::Kind kind = row.kind;
            if (row.kind == ConditionRow::Kind::delay || row.kind == ConditionRow::Kind::length) {
                rowsLayout->addWidget(new TextValueRow(
                    l, toQString(row.label), toQString(row.valueText),
                    [&, kind](const NumberInputValue& value) {
                        if (editor.enter(kind, value))
                            rebuild();
                    },
                    row.spec, fresh));
                continue;
            }
            ChoicePresentation presentation;
            presentation.valueText = toQString(row.valueText);
            for (const auto& choice : row.choices)
                presentation.rowTexts.push_back(toQString(choice));
            presentation.marked = row.marked;
            rowsLayout->addWidget(new ChoiceRow(
                toQString(row.label), presentation,
                [&, kind](int position) {
                    if (editor.choose(kind, position))
                        rebuild();
                },
                {}, fresh));
        }
        // The next rebuild has to replace the widget shown now, so rowsHost follows it. The height
        // changes too: a trigger type has three rows, a stop by the user one.
        rowsHost = replaceContent(rowsHost, fresh);
        dialog.widget()->adjustSize();
    };
    rebuild();
    dialog.addButton(localizedText(l, "Cancel", "取消"), [&] { dialog.widget()->reject(); });
    dialog.addButton(localizedText(l, "OK", "确定"), {}, true);
    return dialog.exec();
}

} // namespace sonvarex::ui
