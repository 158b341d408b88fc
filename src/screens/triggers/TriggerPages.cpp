/*
 * Shows the user's triggers as tappable rows and opens an editor page for a new or an existing
 * one. The editor writes each accepted change straight into the shared trigger object and then
 * rebuilds its rows; deleting is only reported, through finish(true), and the list page carries it
 * out in the callback it gave to push. Both pages do their building in rebuild(), which needs a
 * navigator and is therefore first run from started(). Callbacks and dialogs can outlast a page,
 * so they hold it through a QPointer and check it before touching anything.
 */
#include "screens/triggers/TriggerPages.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include "forms/AppTextStyles.h"
#include "forms/ChoiceRow.h"
#include "forms/ConfirmDialog.h"
#include "forms/FloatingActionButton.h"
#include "forms/FormRows.h"
#include "forms/PageScroll.h"
#include "forms/TextInputDialog.h"
#include "forms/TappableRow.h"
#include "model/EnumerationLabels.h"
#include "model/NumberText.h"
#include "screens/triggers/TriggersState.h"
#include "ui/Icons.h"
#include "ui/PageNavigator.h"
#include "ui/Texts.h"
#include "ui/Theme.h"

namespace sonvarex::ui {

namespace {

// Paints its picture as large as its room allows, in the picture's proportions, whenever the room changes.
class SvgPicture : public QWidget {
public:
    // The renderer is a member and also a child of this widget. As a member it is destroyed before
    // the QWidget base deletes its children, so it is gone from the child list by then and is not
    // deleted twice.
    SvgPicture(const QString& path, QWidget* parent) : QWidget(parent), renderer(path, this) {}

    void setPath(const QString& path)
    {
        renderer.load(path);
        // Nothing here listens to the renderer's own repaint signal, so without this call the old
        // picture would stay on screen.
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // A picture that did not load leaves the widget blank.
        if (!renderer.isValid())
            return;
        const QRectF room = contentsRect();
        // The smaller of the two ratios decides the size. A widget of 332 x 108 with margins 16,
        // 0, 16, 8 has a room of 300 x 100 at (16, 0); a 200 x 100 picture keeps its size there
        // and, centred on (166, 50), starts at (66, 0).
        const QSizeF size = QSizeF(renderer.defaultSize()).scaled(room.size(), Qt::KeepAspectRatio);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(room.center() - QPointF(size.width(), size.height()) / 2.0, size));
    }

private:
    QSvgRenderer renderer;
};

// One entry of the list: title over subtitle; a tap opens the editor.
class TriggerRow : public TappableRow {
public:
    TriggerRow(QWidget* parent, const TriggerListItem& item, std::function<void()> onTap)
        : TappableRow(parent), onTap(std::move(onTap))
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 10, 16, 10);
        layout->setSpacing(2);
        auto* title = new QLabel(toQString(item.title), this);
        AppTextStyles::of(this).labelStyle.applyTo(title);
        layout->addWidget(title);
        // A free-run trigger and a null entry have no subtitle; their rows hold the title alone,
        // without an empty line under it.
        if (!item.subtitle.empty()) {
            auto* subtitle = new QLabel(toQString(item.subtitle), this);
            subtitle->setWordWrap(true);
            AppTextStyles::of(this).valueStyle.applyTo(subtitle);
            layout->addWidget(subtitle);
        }
        setTappable(true);
    }

protected:
    void act() override
    {
        // Runs a copy, because the action may lead to a rebuild that deletes this row, and the
        // member function object with it, while the call is still going on.
        const auto action = onTap;
        if (action)
            action();
    }

private:
    std::function<void()> onTap;
};

QString slopeText(const AppLocalizations& l, SlopeType slope)
{
    return toQString(slopeTypeLabel(l, slope));
}

} // namespace

// The parameter has been moved from by the time slope is set, hence this->trigger; it also relies
// on trigger being declared before slope in the class. Both pointers share one object, and slope
// stays null for any other kind of trigger.
TriggerEditPage::TriggerEditPage(TriggerPtr trigger, QWidget* parent)
    : Page(parent), trigger(std::move(trigger)), slope(std::dynamic_pointer_cast<SlopeTrigger>(this->trigger))
{
    column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    deleteAction = new QAction(this);
    deleteAction->setIcon(tintedIcon("delete", Qt::white));
    deleteAction->setText(QStringLiteral("Delete"));
    connect(deleteAction, &QAction::triggered, this, [this] { confirmDelete(); });
}

QString TriggerEditPage::title() const
{
    // The title can be asked for before the page is on a navigator; English stands in until the
    // page's own language can be reached.
    const AppLocalizations& l = navigator() ? localizations() : AppLocalizations::english();
    return trigger ? toQString(triggerTitle(*trigger, l)) : QString();
}

QList<QAction*> TriggerEditPage::titleActions()
{
    return {deleteAction};
}

void TriggerEditPage::started()
{
    // The tooltip waits until now because the page's language is not available in the constructor.
    deleteAction->setToolTip(localizedText(localizations(), "Delete", "删除"));
    rebuild();
}

// Runs once from started() and again after every accepted edit. The first run creates the fixed
// parts; each run refreshes them and replaces all rows, so every row shows the trigger's current
// values.
void TriggerEditPage::rebuild()
{
    if (!navigator())
        return;
    const AppLocalizations& l = localizations();
    // The page title comes from the trigger, so an edit such as a new name has to reach the title
    // bar too.
    emit titleChanged();
    if (!slope) {
        // Only a stored file brings such an entry; there is nothing of it to edit, so nothing to rebuild.
        if (column->isEmpty()) {
            auto* text = new QLabel(toQString(triggerTitle(*trigger, l)), this);
            text->setContentsMargins(16, 16, 16, 16);
            AppTextStyles::of(this).labelStyle.applyTo(text);
            column->addWidget(text);
            column->addStretch();
        }
        return;
    }

    // The heading and the picture only change their texts; the rows are built anew.
    if (!scroll) {
        // The scroll area is the last of the fixed parts to be created, so a non-null scroll tells
        // that heading and picture exist as well.
        heading = new QLabel(this);
        heading->setObjectName(QStringLiteral("slopeText"));
        heading->setContentsMargins(16, 16, 16, 0);
        AppTextStyles::of(this).headlineStyle.applyTo(heading);
        column->addWidget(heading);
        picture = new SvgPicture(toQString(slopeImagePath(slope->slope, l)), this);
        picture->setContentsMargins(16, 0, 16, 8);
        // The picture widget offers no size hint of its own; without a minimum the layout could
        // squeeze it to nothing on a low window.
        picture->setMinimumHeight(60);
        // Stretch 2 here against 1 for the rows: of 600 pixels to share, the picture gets about
        // 400 and the rows about 200, as far as their minimum sizes allow.
        column->addWidget(picture, 2);
        column->addSpacing(8);
        scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("triggerRows"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        column->addWidget(scroll, 1);
    }
    heading->setText(slopeText(l, slope->slope));
    // The member is a plain QWidget because SvgPicture is known only in this source file; the cast
    // holds as long as nothing but an SvgPicture is assigned to it.
    static_cast<SvgPicture*>(picture)->setPath(toQString(slopeImagePath(slope->slope, l)));
    picture->setObjectName(toQString(slopeImagePath(slope->slope, l)));

    // Built without a parent and handed to the scroll area only when complete, at the end of this
    // method.
    auto* rows = new QWidget;
    auto* list = new QVBoxLayout(rows);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    // The row callbacks keep this reference. It stays valid while the page lives, because the
    // page's slope pointer owns a share of the trigger. Edits go directly into that object, so
    // there is no cancelling them by leaving the page.
    SlopeTrigger& t = *slope;
    const auto changed = [this] { rebuild(); };

    // The row shows the display name, while an edit stores the typed text itself. Only the string
    // alternative of the value is taken; anything else changes nothing.
    list->addWidget(new TextValueRow(
        l, localizedText(l, "Name", "名称"), toQString(triggerDisplayName(t)),
        [&t, changed](const NumberInputValue& value) {
            if (const auto* text = std::get_if<std::string>(&value)) {
                t.name = *text;
                changed();
            }
        },
        {}, rows));
    // The labels below follow the order of this list, so a further slope type has to go into both
    // at the same place.
    const std::vector<SlopeType> slopes{SlopeType::Positive, SlopeType::Negative};
    list->addWidget(makeChoiceRow<SlopeType>(
        localizedText(l, "Slope", "触发沿"), t.slope, slopes,
        {slopeText(l, SlopeType::Positive), slopeText(l, SlopeType::Negative)}, [](SlopeType) { return QString(); },
        [&t, changed](const SlopeType& chosen) {
            t.slope = chosen;
            changed();
        },
        {}, rows));
    // A number row asks through the dialog, whose hint states the limits; the state takes the text or says why not,
    // and a refused text leaves the value as it was.
    using Enter = std::string (*)(SlopeTrigger&, const AppLocalizations&, const std::string&);
    // The dialog may still be open when the page is destroyed; this pointer then turns null, which
    // a plain this would not show.
    QPointer<TriggerEditPage> self(this);
    const auto numberRow = [&](const QString& label, const QString& value, const NumberInputSpec& spec, Enter enter) {
        // Everything the callback needs is captured by copy, apart from the trigger, since it runs
        // long after this method has returned. The copied value is still current then, as every
        // accepted edit builds new rows.
        return new LabelValueRow(
            label, value,
            [self, &t, label, value, spec, enter, changed] {
                const auto text = showTextInputDialog(self, self->localizations(), label, value, spec);
                // The page is checked before t is touched, because the trigger may have gone with
                // it. No text means that the dialog was left without an entry.
                if (!self || !text)
                    return;
                const std::string refusal = enter(t, self->localizations(), toStdString(*text));
                if (refusal.empty())
                    changed();
                else
                    showMessage(self->context(), refusal);
            },
            {}, rows);
    };
    // No limits for threshold and hysteresis; their enter functions only ask that the text parses
    // as a number.
    const NumberInputSpec decimal{false, true, std::nullopt, std::nullopt};
    list->addWidget(numberRow(localizedText(l, "Threshold", "阈值"), toQString(realText(t.threshold)), decimal,
                              enterTriggerThreshold));
    list->addWidget(numberRow(localizedText(l, "Hysteresis", "迟滞"), toQString(realText(t.hysteresis)), decimal,
                              enterTriggerHysteresis));
    list->addWidget(numberRow(localizedText(l, "Delay(Backward:-, Forward:+)", "延迟(向左:-, 向右:+)") +
                                  QStringLiteral(" (ms)"),
                              QString::number(t.delay), triggerDelaySpec(), enterTriggerDelay));
    list->addWidget(numberRow(localizedText(l, "Holding", "保持") + QStringLiteral(" (ms)"), QString::number(t.holding),
                              triggerHoldingSpec(), enterTriggerHolding));
    // Takes up the spare height, so that a few rows stay together at the top.
    list->addStretch();
    // The rows stay where the user scrolled them: the row just changed is the one in sight.
    replaceScrollContent(scroll, rows);
}

void TriggerEditPage::confirmDelete()
{
    if (!navigator())
        return;
    QPointer<TriggerEditPage> self(this);
    const AppLocalizations& l = localizations();
    const auto answer = showConfirmDialog(this, localizedText(l, "Notification", "注意"),
                                          localizedText(l, "Delete this trigger?", "删除当前触发?"),
                                          localizedText(l, "Cancel", "取消"), localizedText(l, "OK", "确定"));
    // A dialog closed without an answer counts as no. The trigger is not removed here: true goes
    // to the opener's callback, which takes it out of the list or never adds it.
    if (self && answer.value_or(false))
        finish(true);
}

// The list is held by reference and changed in place, so it must outlive the page.
TriggersPage::TriggersPage(TriggerList& triggers, QWidget* parent) : Page(parent), triggers(triggers)
{
    scroll = makePageScrollArea(this);
}

QString TriggersPage::title() const
{
    const AppLocalizations& l = navigator() ? localizations() : AppLocalizations::english();
    return localizedText(l, "Triggers", "触发管理");
}

void TriggersPage::started()
{
    // A child of the page and not of the scrolled content, so one button is enough: rebuild()
    // replaces the content and leaves it alone.
    new FloatingActionButton(this, "add", localizedText(localizations(), "Add a trigger", "添加一个触发"), true,
                             [this] { addTrigger(); });
    rebuild();
}

void TriggersPage::rebuild()
{
    if (!navigator())
        return;
    const AppLocalizations& l = localizations();
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 16, 16, 88);
    layout->setSpacing(0);
    // Only the user's own triggers count; the hint also shows when the list has built-in ones.
    if (triggers.triggers.empty()) {
        auto* hint =
            new QLabel(localizedText(l, "No triggers created rightnow, please click \"+\" button add new trigger",
                                     "当前未建立任何触发，请点击\"+\"，创建触发"),
                       content);
        hint->setWordWrap(true);
        hint->setObjectName(QStringLiteral("emptyHint"));
        layout->addWidget(hint);
    }
    for (std::size_t i = 0; i < triggers.triggers.size(); ++i) {
        // Dividers stand between rows only: three triggers get two.
        if (i > 0) {
            auto* divider = new QFrame(content);
            divider->setFrameShape(QFrame::HLine);
            divider->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
            layout->addWidget(divider);
        }
        const TriggerPtr& entry = triggers.triggers[i];
        // A null entry still gets a row, with an empty title, so that row and list positions
        // agree; editTrigger ignores a tap on it.
        const TriggerListItem item = entry ? triggerListItem(*entry, l) : TriggerListItem{};
        // The row remembers a position, not the trigger, so every change of the list has to be
        // followed by a rebuild.
        layout->addWidget(new TriggerRow(content, item, [this, i] { editTrigger(i); }));
    }
    layout->addStretch();
    replaceScrollContent(scroll, content);
}

// The new trigger stays outside the list while it is edited and joins it only when the editor
// closes without deleting it.
void TriggersPage::addTrigger()
{
    // One editor at a time. The next id moves on only when a trigger is appended, so two new
    // triggers open at once would carry the same id.
    if (!navigator() || editorOpen)
        return;
    const SlopeTriggerPtr created = newSlopeTrigger(triggers);
    editorOpen = true;
    QPointer<TriggersPage> self(this);
    navigator()->push(new TriggerEditPage(created), [self, created](std::any result) {
        if (!self)
            return;
        self->editorOpen = false;
        // The pointer form of any_cast gives null for an empty result or another type instead of
        // throwing, so simply going back counts as not deleted.
        const bool* deleted = std::any_cast<bool>(&result);
        if (!(deleted && *deleted))
            appendNewTrigger(self->triggers, created);
        self->rebuild();
    });
}

void TriggersPage::editTrigger(std::size_t position)
{
    if (!navigator() || editorOpen || position >= triggers.triggers.size() || !triggers.triggers[position])
        return;
    // A share of its own keeps the trigger alive while the editor is open and lets the callback
    // find it by identity, even if its position has changed.
    const TriggerPtr entry = triggers.triggers[position];
    editorOpen = true;
    QPointer<TriggersPage> self(this);
    navigator()->push(new TriggerEditPage(entry), [self, entry](std::any result) {
        if (!self)
            return;
        self->editorOpen = false;
        const bool* deleted = std::any_cast<bool>(&result);
        if (deleted && *deleted) {
            // The entry itself, wherever it stands now.
            auto& list = self->triggers.triggers;
            const auto found = std::find(list.begin(), list.end(), entry);
            // An entry that is no longer in the list needs no removing.
            if (found != list.end())
                removeTriggerAt(self->triggers, static_cast<std::size_t>(found - list.begin()));
        }
        // Needed without a deletion too: the editor changed the trigger in place, and the row
        // still shows the old texts.
        self->rebuild();
    });
}

} // namespace sonvarex::ui

#include "moc_TriggerPages.cpp"
