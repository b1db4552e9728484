#pragma once

#include <QSettings>
#include <QTemporaryDir>

namespace telvora::testing {

/// XDG_CONFIG_HOME of this test process: a private folder, set at first use. Qt reads the
/// variable once, at the first QSettings, so the settings tests of one binary share it.
inline QString privateConfigHome()
{
    static QTemporaryDir dir;
    static const bool set = qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
    Q_UNUSED(set);
    return dir.path();
}

/// Set before main: a QSettings made by any other test of the binary first would otherwise
/// fix Qt's config folder at the user's own, and the settings tests would write there.
inline const QString kPrivateConfigHomeBeforeMain = privateConfigHome();

/// Forgets everything `program` remembered, so each test starts as on a first run.
inline void forgetSettings(const QString& program)
{
    privateConfigHome();
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("telvora"), program);
    settings.clear();
    settings.sync();
}

} // namespace telvora::testing
