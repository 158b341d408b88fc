#include "qt/DesktopFolderOpener.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace sonvarex::ui {
namespace {

// A bus connection that reaches nothing: the file manager cannot be asked. It is not the session bus, which
// another test of this executable keeps unconnected on purpose.
QDBusConnection unconnectedBus()
{
    return QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/sonvarex-folder-test-bus"),
                                         QStringLiteral("sonvarex-folder-test-none"));
}

struct FolderCalls {
    std::vector<QUrl> folders;
    bool answer = true;
    DesktopFolderOpener::OpenFolder opener()
    {
        return [this](const QUrl& folder) {
            folders.push_back(folder);
            return answer;
        };
    }
};

TEST(DesktopFolderOpener, AddressesAreAbsoluteAndEncoded)
{
    EXPECT_EQ(DesktopFolderOpener::fileUrl("/data/records/Run 1 ü.wav").toString(QUrl::FullyEncoded),
              QStringLiteral("file:///data/records/Run%201%20%C3%BC.wav"));
    EXPECT_EQ(DesktopFolderOpener::folderUrl("/data/records/Run 1.wav").toLocalFile(), QStringLiteral("/data/records"));
    EXPECT_EQ(DesktopFolderOpener::folderUrl("/data/records/../records/a.wav").toLocalFile(),
              QStringLiteral("/data/records"));
    // A bare name lies in the working folder.
    EXPECT_TRUE(DesktopFolderOpener::folderUrl("a.wav").toLocalFile().startsWith(QLatin1Char('/')));
}

TEST(DesktopFolderOpener, WithoutAFileManagerTheFolderIsOpened)
{
    FolderCalls calls;
    DesktopFolderOpener opener(unconnectedBus(), calls.opener());
    EXPECT_TRUE(opener.showInFolder("/data/records/a.wav"));
    ASSERT_EQ(calls.folders.size(), 1u);
    EXPECT_EQ(calls.folders[0], QUrl::fromLocalFile(QStringLiteral("/data/records")));
    calls.answer = false;
    EXPECT_FALSE(opener.showInFolder("/data/records/a.wav"));
    EXPECT_EQ(calls.folders.size(), 2u);
}

// A file manager on a private bus: what it is sent, and what its answer means.
class FakeFileManager : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() != QStringLiteral("ShowItems"))
            return false;
        received.push_back(message.arguments());
        connection.send(fail ? message.createErrorReply(QDBusError::Failed, QStringLiteral("no window"))
                             : message.createReply());
        return true;
    }

    std::vector<QList<QVariant>> received;
    bool fail = false;
};

class DesktopFolderOpenerOnABus : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed: the file manager's bus call is not checked";
        busDaemon.start(daemon,
                        {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        ASSERT_TRUE(busDaemon.waitForStarted(5000));
        QByteArray address;
        while (!address.contains('\n') && busDaemon.waitForReadyRead(5000))
            address += busDaemon.readAllStandardOutput();
        ASSERT_FALSE(address.trimmed().isEmpty()) << "the private bus printed no address";
        bus.emplace(QDBusConnection::connectToBus(QString::fromUtf8(address.trimmed()),
                                                  QStringLiteral("sonvarex-folder-test-bus")));
        ASSERT_TRUE(bus->isConnected()) << bus->lastError().message().toStdString();
    }
    void TearDown() override
    {
        if (bus) {
            bus->unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
            bus->unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
            bus.reset();
            QDBusConnection::disconnectFromBus(QStringLiteral("sonvarex-folder-test-bus"));
        }
        if (busDaemon.state() != QProcess::NotRunning) {
            busDaemon.kill();
            busDaemon.waitForFinished(5000);
        }
    }
    void registerFileManager()
    {
        ASSERT_TRUE(bus->registerService(QStringLiteral("org.freedesktop.FileManager1")));
        ASSERT_TRUE(bus->registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager));
    }

    QProcess busDaemon;
    std::optional<QDBusConnection> bus;
    FakeFileManager fileManager;
    FolderCalls calls;
};

TEST_F(DesktopFolderOpenerOnABus, TheFileManagerIsAskedToSelectTheFile)
{
    registerFileManager();
    DesktopFolderOpener opener(*bus, calls.opener());
    EXPECT_TRUE(opener.showInFolder("/data/records/Run 1.wav"));
    ASSERT_EQ(fileManager.received.size(), 1u);
    const QList<QVariant>& args = fileManager.received[0];
    ASSERT_EQ(args.size(), 2);
    EXPECT_EQ(args[0].toStringList(), QStringList{QStringLiteral("file:///data/records/Run%201.wav")});
    EXPECT_EQ(args[1].toString(), QString());
    EXPECT_TRUE(calls.folders.empty()) << "the folder is opened only when the file manager does not answer";
}

TEST_F(DesktopFolderOpenerOnABus, AFileManagerThatFailsOrIsNotThereFallsBackToTheFolder)
{
    DesktopFolderOpener opener(*bus, calls.opener());
    EXPECT_TRUE(opener.showInFolder("/data/records/a.wav")); // no file manager on this bus
    EXPECT_EQ(calls.folders.size(), 1u);
    registerFileManager();
    fileManager.fail = true;
    calls.answer = false;
    EXPECT_FALSE(opener.showInFolder("/data/records/a.wav"));
    EXPECT_EQ(fileManager.received.size(), 1u);
    EXPECT_EQ(calls.folders.size(), 2u);
}

} // namespace
} // namespace sonvarex::ui
