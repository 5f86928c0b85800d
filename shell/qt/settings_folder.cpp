#include "shell/qt/settings_folder.h"

#include <QDir>
#include <QFileInfo>

#include "settings/settings_file.h"

QString UserSettingsFolder()
{
    // The same file korvel-update reads: one rule for where it is, in settings/.
    return QFileInfo(QString::fromLocal8Bit(UserSettingsFile())).path();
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
