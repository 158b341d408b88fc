#include "app/ToolkitStart.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace sonvarex::ui {

namespace {

struct HeldMessage {
    QtMsgType type;
    QByteArray file;
    int line;
    QByteArray function;
    QByteArray category;
    QString text;
};

// One start per process, before any other thread: the message handler is a plain function.
std::string failure;
std::vector<HeldMessage> held;
QtMessageHandler before = nullptr;

void holdOrEnd(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // Qt's warnings before it (the display it could not connect to, the plugin it could not load) are what the
    // line says in the user's terms.
    if (type == QtFatalMsg) {
        std::fputs(failure.c_str(), stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    held.push_back({type, context.file, context.line, context.function, context.category, text});
}

} // namespace

ToolkitStartGuard::ToolkitStartGuard(std::string failureLine)
{
    failure = std::move(failureLine);
    before = qInstallMessageHandler(holdOrEnd);
}

ToolkitStartGuard::~ToolkitStartGuard()
{
    qInstallMessageHandler(before);
    for (const HeldMessage& message : held) {
        const QMessageLogContext context(message.file.isEmpty() ? nullptr : message.file.constData(), message.line,
                                         message.function.isEmpty() ? nullptr : message.function.constData(),
                                         message.category.isEmpty() ? nullptr : message.category.constData());
        qt_message_output(message.type, context, message.text);
    }
    held.clear();
}

} // namespace sonvarex::ui
