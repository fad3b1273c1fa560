#include "platform/Settings.h"

#include "platform/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace vorn::platform {

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

void keepOwnerOnly(const QString& file)
{
    if (QFileInfo::exists(file) && QFile::permissions(file) != kOwnerOnly)
        QFile::setPermissions(file, kOwnerOnly);
}

} // namespace

QString settingsFile() { return QDir(programFolder()).filePath(QStringLiteral("vorn.ini")); }

QString installSetting(const QString& key, const QString& omissao)
{
    const QString file = settingsFile();
    keepOwnerOnly(file);
    QSettings s(file, QSettings::IniFormat);
    const QVariant v = s.value(key, omissao);
    // An unquoted value with commas comes back as a list: join it again.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

bool hasInstallSetting(const QString& key)
{
    const QString file = settingsFile();
    keepOwnerOnly(file);
    return QSettings(file, QSettings::IniFormat).contains(key);
}

void setInstallSetting(const QString& key, const QString& value)
{
    const QString file = settingsFile();
    if (!QFileInfo::exists(file)) {
        // Created owner-only before anything is written into it.
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        if (f.open(QIODevice::WriteOnly))
            f.close();
    }
    keepOwnerOnly(file);
    {
        QSettings s(file, QSettings::IniFormat);
        s.setValue(key, value);
        s.sync();
    }
    keepOwnerOnly(file);
}

QString senhaBaseDados() { return installSetting(QString::fromLatin1(chave::senhaBaseDados)); }

QString ligacaoCDOS(const QString& codigo)
{
    bool ok = false;
    const int n = codigo.toInt(&ok);
    if (codigo.size() != 2 || !ok || n < 1 || n > 18 || !codigo[0].isDigit() || !codigo[1].isDigit())
        return QString();
    return installSetting(QString::fromLatin1(chave::ligacoesCDOS) + QLatin1Char('/') + codigo);
}

} // namespace vorn::platform
