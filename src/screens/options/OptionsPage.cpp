/*
 * Shows the option entries as a scrollable column of rows and carries the user's changes into the
 * option state. The content is built late, on start or first show, once a navigator is there to
 * supply the language. After that a tap or a switch goes to the state, and when the state reports
 * a change the whole column is rebuilt from its entries. Row widgets are therefore short-lived,
 * and only the state and the scroll area last.
 */
#include "screens/options/OptionsPage.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStringList>
#include <QVBoxLayout>
#include <exception>

#include "ui/Texts.h"
#include "forms/AppTextStyles.h"
#include "forms/ChoiceDialog.h"
#include "forms/FormRows.h"
#include "forms/PageScroll.h"
#include "forms/TextInputDialog.h"
#include "forms/ValueUnitDialog.h"

namespace sonvarex::ui {

namespace {

QStringList toQStringList(const std::vector<std::string>& texts)
{
    QStringList list;
    for (const auto& text : texts)
        list.push_back(toQString(text));
    return list;
}

} // namespace

OptionsPage::OptionsPage(PreferencesStore& preferences, AnalysisSettings& settings, QWidget* parent)
    : Page(parent), preferences(preferences), settings(settings)
{
    scroll = makePageScrollArea(this);
}

QString OptionsPage::title() const
{
    // The title can be asked for before the page has a navigator, and then it falls back to
    // English.
    const AppLocalizations& l = navigator() ? localizations() : AppLocalizations::english();
    return localizedText(l, "Options", "参数设置");
}

void OptionsPage::started()
{
    ensureBuilt();
}

void OptionsPage::showEvent(QShowEvent* event)
{
    Page::showEvent(event);
    // Both this and started() may trigger the build; ensureBuilt does nothing once the state
    // exists, so their order does not matter.
    ensureBuilt();
}

QWidget* OptionsPage::rowWidget(OptionRowId id) const
{
    const auto found = rows.find(id);
    return found == rows.end() ? nullptr : found->second;
}

void OptionsPage::ensureBuilt()
{
    // The page's language is the navigator's, known once pushed.
    if (state || !navigator())
        return;
    // The state is created once and takes the language of that moment; a later rebuild reuses it.
    state.emplace(preferences, settings, localizations());
    rebuild();
}

void OptionsPage::rebuild()
{
    if (!state)
        return;
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(0);
    // The old pointers belong to the content being replaced, so the map is emptied before it is
    // refilled. A pointer from rowWidget is good only until the next rebuild.
    rows.clear();
    for (const OptionEntry& entry : state->entries()) {
        QWidget* widget = buildEntry(entry, content);
        layout->addWidget(widget);
        if (entry.kind != OptionEntryKind::sectionHeader)
            rows[entry.id] = widget;
    }
    layout->addSpacing(32);
    layout->addStretch();

    replaceScrollContent(scroll, content);
}

QWidget* OptionsPage::buildEntry(const OptionEntry& entry, QWidget* parent)
{
    const auto styles = AppTextStyles::of(this);
    const QString label = toQString(entry.label);

    if (entry.kind == OptionEntryKind::sectionHeader) {
        auto* header = new QLabel(label, parent);
        styles.sectionHeaderStyle.applyTo(header);
        header->setContentsMargins(24, 16, 16, 4);
        return header;
    }

    if (entry.kind == OptionEntryKind::switchRow) {
        // The callback outlives this call, so it keeps a copy of the id and not the reference to
        // the entry.
        const OptionRowId id = entry.id;
        return new SwitchRow(label, entry.switchState, [this, id](bool on) { flip(id, on); }, parent);
    }

    // The entry is copied whole, so the dialog opens with the value and the marked choice that the
    // row shows.
    return new LabelValueRow(label, toQString(entry.valueText), [this, entry] { activate(entry); },
                             toQString(entry.hint), parent);
}

void OptionsPage::activate(const OptionEntry& entry)
{
    if (!state)
        return;
    // The page may be destroyed while a dialog is open. Each branch therefore tests self before it
    // touches the state, and a dismissed dialog leaves changed false.
    QPointer<OptionsPage> self(this);
    guard([&] {
        const AppLocalizations& l = state->localizations();
        const QString label = toQString(entry.label);
        bool changed = false;
        switch (entry.kind) {
        case OptionEntryKind::choiceRow: {
            const auto position = showChoiceDialog(this, label, toQStringList(entry.choiceTexts), entry.marked);
            if (self && position)
                changed = state->choose(entry.id, *position);
            break;
        }
        case OptionEntryKind::numberRow: {
            const auto text = showTextInputDialog(this, l, label, toQString(entry.valueText), entry.numberSpec);
            if (self && text)
                changed = state->enterNumber(entry.id, toStdString(*text));
            break;
        }
        case OptionEntryKind::levelReferenceRow: {
            const auto reference = showValueUnitDialog(this, l, label, entry.reference, entry.quantity);
            if (self && reference)
                changed = state->setLevelReference(entry.id, *reference);
            break;
        }
        // Neither kind opens a dialog: headers have no action, and switches go through flip.
        case OptionEntryKind::sectionHeader:
        case OptionEntryKind::switchRow:
            break;
        }
        if (self && changed)
            rebuild();
    });
}

void OptionsPage::flip(OptionRowId id, bool on)
{
    if (!state)
        return;
    guard([&] {
        // The rebuild also refreshes other rows whose entries depend on this switch.
        if (state->setSwitch(id, on))
            rebuild();
    });
}

} // namespace sonvarex::ui

#include "moc_OptionsPage.cpp"
