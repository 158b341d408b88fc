#include "qt/HostInformation.h"

#include <QByteArray>
#include <QString>
#include <QSysInfo>
#include <gtest/gtest.h>
#include <optional>

namespace sonvarex::ui {
namespace {

// Sets or unsets an environment variable for the scope of a test.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, std::optional<QByteArray> value) : name(name)
    {
        if (qEnvironmentVariableIsSet(name))
            saved = qgetenv(name);
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~ScopedEnvironment()
    {
        if (saved)
            qputenv(name, *saved);
        else
            qunsetenv(name);
    }

private:
    const char* name;
    std::optional<QByteArray> saved;
};

TEST(HostInformation, DescribesTheComputerAndLeavesTheHandsetFieldsEmpty)
{
    ScopedEnvironment user("USER", QByteArray("alice"));
    const ClientDescriptor host = HostInformation().describeHost();
    EXPECT_EQ(host.name, QSysInfo::machineHostName().toStdString());
    EXPECT_EQ(host.user, "alice");
    EXPECT_EQ(host.operatingSystem, QSysInfo::prettyProductName().toStdString());
    EXPECT_FALSE(host.operatingSystem.empty());
    EXPECT_EQ(host.operatingSystemVersion, QSysInfo::productVersion().toStdString());
    EXPECT_EQ(host.deviceId, QSysInfo::machineUniqueId().toStdString());
    EXPECT_EQ(host.description, "");
    EXPECT_EQ(host.manufacturer, "");
    EXPECT_EQ(host.model, "");
    EXPECT_EQ(host.product, "");
    EXPECT_EQ(host.hardware, "");
}

TEST(HostInformation, UserFallsBackToTheLoginName)
{
    struct Case {
        std::optional<QByteArray> user;
        std::optional<QByteArray> logname;
        const char* expected;
    };
    const Case cases[] = {
        {QByteArray("alice"), QByteArray("bob"), "alice"},
        {std::nullopt, QByteArray("bob"), "bob"},
        {QByteArray(""), QByteArray("bob"), "bob"},
        {std::nullopt, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        ScopedEnvironment user("USER", c.user);
        ScopedEnvironment logname("LOGNAME", c.logname);
        EXPECT_EQ(HostInformation().describeHost().user, c.expected);
    }
}

} // namespace
} // namespace sonvarex::ui
