/*
 * Turns a path into file URLs and tries two ways of showing it: a blocking ShowItems call on the
 * bus, then the openFolder callback with the containing folder. showInFolder() stops at the first
 * that succeeds and reports to the console when both fail. The default constructor delegates to
 * the other one, so both run the same code with different bus and callback.
 */
#include "qt/DesktopFolderOpener.h"

#include <QDBusMessage>
#include <QDesktopServices>
#include <QStringList>
#include <system_error>
#include <utility>

#include "model/Console.h"

namespace sonvarex::ui {

namespace {

const QString fileManagerService = QStringLiteral("org.freedesktop.FileManager1");
const QString fileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");
const QString fileManagerInterface = QStringLiteral("org.freedesktop.FileManager1");
// The call blocks the user interface; a file manager that hangs must not freeze it for long.
constexpr int showItemsTimeoutMs = 3000;

// Resolves "." and ".." by text alone, so the file need not exist: /a/b/../c.wav becomes /a/c.wav.
// If no absolute path can be made, the path comes back as given.
std::filesystem::path absolutePath(const std::filesystem::path& file)
{
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(file, error);
    return error ? file : path.lexically_normal();
}

QUrl localUrl(const std::filesystem::path& path)
{
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
}

} // namespace

DesktopFolderOpener::DesktopFolderOpener()
    : DesktopFolderOpener(QDBusConnection::sessionBus(),
                          [](const QUrl& folder) { return QDesktopServices::openUrl(folder); })
{}

DesktopFolderOpener::DesktopFolderOpener(QDBusConnection bus, OpenFolder openFolder)
    : bus(std::move(bus)), openFolder(std::move(openFolder))
{}

QUrl DesktopFolderOpener::fileUrl(const std::filesystem::path& file)
{
    return localUrl(absolutePath(file));
}

QUrl DesktopFolderOpener::folderUrl(const std::filesystem::path& file)
{
    // The parent is taken after the path is made absolute, since a bare "take.wav" has an empty
    // parent.
    return localUrl(absolutePath(file).parent_path());
}

bool DesktopFolderOpener::askFileManager(const QUrl& file)
{
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(fileManagerService, fileManagerPath, fileManagerInterface,
                                                       QStringLiteral("ShowItems"));
    // ShowItems expects a list of URIs and then a startup id, so both arguments are sent even for
    // one file.
    call << QStringList{file.toString(QUrl::FullyEncoded)} << QString();
    const QDBusMessage reply = bus.call(call, QDBus::Block, showItemsTimeoutMs);
    // A timeout or a missing service arrives as an error message, which sends showInFolder() on to
    // the folder.
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool DesktopFolderOpener::showInFolder(const std::filesystem::path& file)
{
    if (askFileManager(fileUrl(file)))
        return true;
    const QUrl folder = folderUrl(file);
    // Calling an empty std::function would throw, hence the test before the call.
    if (openFolder && openFolder(folder))
        return true;
    consoleLine("No file manager showed " + folder.toLocalFile().toStdString());
    return false;
}

} // namespace sonvarex::ui
