#include "shell/qt/settings_folder.h"

#include <QDir>
#include <QStandardPaths>

QString UserSettingsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/korvel");
}

bool EnterUserSettingsFolder(QString* error)
{
    const QString folder = UserSettingsFolder();
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("cannot make the settings folder %1").arg(folder);
        return false;
    }
    if (!QDir::setCurrent(folder)) {
        *error = QStringLiteral("cannot enter the settings folder %1").arg(folder);
        return false;
    }
    return true;
}
