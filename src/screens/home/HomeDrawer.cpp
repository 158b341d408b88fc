#include "screens/home/HomeDrawer.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/Icons.h"
#include "ui/Texts.h"
#include "ui/Theme.h"

namespace sonvarex::ui {

namespace {

constexpr int panelWidth = 304;
constexpr int headerHeight = 160;

// The banner stretched over the header on the theme's blue.
class DrawerHeader : public QWidget {
public:
    explicit DrawerHeader(QWidget* parent) : QWidget(parent) { setFixedHeight(headerHeight); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), primaryColor);
        if (cached.isNull() || cached.size() != size() * cached.devicePixelRatio())
            cached = svgPixmap(QStringLiteral(":/images/home-big.svg"), size(), QColor(), Qt::IgnoreAspectRatio);
        painter.drawPixmap(rect(), cached);
    }

private:
    QPixmap cached;
};

} // namespace

HomeDrawer::HomeDrawer(const AppLocalizations& localizations, std::vector<Entry> entries, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("homeDrawer"));
    setFocusPolicy(Qt::StrongFocus);
    panel = new QWidget(this);
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Qt::white);
    panel->setPalette(palette);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new DrawerHeader(panel));
    layout->addSpacing(8);
    for (auto& entry : entries) {
        auto* button = new QPushButton(localizedText(localizations, entry.english, entry.chinese), panel);
        button->setFlat(true);
        button->setIcon(QIcon(svgPixmap(entry.iconPath, QSize(24, 24), entry.tint)));
        button->setIconSize(QSize(24, 24));
        // 16 px between icon and label, rows of a list.
        button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 12px 16px; border: none; }"
                                             "QPushButton:hover { background: #EEEEEE; }"));
        button->setText(QStringLiteral("    ") + button->text());
        button->setProperty("label", localizedText(localizations, entry.english, entry.chinese));
        auto action = entry.action;
        connect(button, &QPushButton::clicked, this, [action] {
            if (action)
                action();
        });
        layout->addWidget(button);
        buttons.push_back(button);
    }
    layout->addStretch(1);
    parent->installEventFilter(this);
    hide();
}

void HomeDrawer::open()
{
    setGeometry(parentWidget()->rect());
    panel->setGeometry(0, 0, std::min(panelWidth, width()), height());
    show();
    raise();
    setFocus();
}

void HomeDrawer::close()
{
    hide();
}

QPushButton* HomeDrawer::entryButton(const QString& label) const
{
    for (auto* button : buttons)
        if (button->property("label").toString() == label)
            return button;
    return nullptr;
}

void HomeDrawer::mousePressEvent(QMouseEvent* event)
{
    // A tap on the shade closes the drawer.
    if (!panel->geometry().contains(event->position().toPoint()))
        close();
}

void HomeDrawer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 0x8A));
}

void HomeDrawer::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool HomeDrawer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isOpen())
        open();
    return QWidget::eventFilter(watched, event);
}

} // namespace sonvarex::ui

#include "moc_HomeDrawer.cpp"
