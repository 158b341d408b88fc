/*
 * Fills a ClientDescriptor from QSysInfo and the environment, leaving its other fields at their
 * defaults.
 */
#include "qt/HostInformation.h"

#include <QByteArray>
#include <QString>
#include <QSysInfo>
#include <QtGlobal>

namespace sonvarex::ui {

ClientDescriptor HostInformation::describeHost()
{
    ClientDescriptor host;
    host.name = QSysInfo::machineHostName().toStdString();
    QByteArray user = qgetenv("USER");
    // LOGNAME is asked when USER is unset or empty; with neither, the user name stays empty.
    if (user.isEmpty())
        user = qgetenv("LOGNAME");
    host.user = user.toStdString();
    host.operatingSystem = QSysInfo::prettyProductName().toStdString();
    host.operatingSystemVersion = QSysInfo::productVersion().toStdString();
    host.deviceId = QString::fromLatin1(QSysInfo::machineUniqueId()).toStdString();
    return host;
}

} // namespace sonvarex::ui
