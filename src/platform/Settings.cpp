#include "platform/Settings.h"

#include "platform/Database.h"
#include "platform/Messages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <cctype>
#include <optional>

namespace vorn::platform {

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

void keepOwnerOnly(const QString& file)
{
    if (QFileInfo::exists(file) && QFile::permissions(file) != kOwnerOnly) QFile::setPermissions(file, kOwnerOnly);
}

// One character of an INI value from `i`, its backslash escapes decoded as
// Qt's reader decodes them; -1 at the end.
int caracterIni(const QByteArray& v, qsizetype& i)
{
    if (i >= v.size()) return -1;
    if (v[i] != '\\' || i + 1 >= v.size()) return uchar(v[i++]);
    const char c = v[i + 1];
    i += 2;
    int codigo = 0;
    if (c == 'x' || c == 'X') {
        for (; i < v.size() && std::isxdigit(uchar(v[i])); ++i) {
            const int d = std::isdigit(uchar(v[i])) ? v[i] - '0' : std::tolower(uchar(v[i])) - 'a' + 10;
            codigo = std::min(codigo * 16 + d, 0x10ffff);
        }
        return codigo;
    }
    if (c >= '0' && c <= '7') {
        codigo = c - '0';
        while (i < v.size() && v[i] >= '0' && v[i] <= '7') codigo = std::min(codigo * 8 + (v[i++] - '0'), 0x10ffff);
        return codigo;
    }
    return uchar(c);
}

// Qt's INI reader takes a value (or an item of a list) that begins with "@"
// for one of its own forms: "@Variant(...)" is binary data whose lengths it
// trusts, so a damaged or hand-made one asks for gigabytes. The line of the
// first such value, if the file holds one ("@@" is a plain "@").
std::optional<int> linhaComForma(const QByteArray& texto)
{
    const QList<QByteArray> linhas = texto.split('\n');
    for (qsizetype n = 0; n < linhas.size(); ++n) {
        const QByteArray linha = linhas[n].trimmed();
        if (linha.isEmpty() || linha[0] == ';' || linha[0] == '#' || linha[0] == '[') continue;
        const qsizetype igual = linha.indexOf('=');
        if (igual < 0) continue;
        const QByteArray valor = linha.mid(igual + 1);
        bool aspas = false;
        for (qsizetype i = 0; i <= valor.size(); ++i) {
            // Each item starts after "=" or an unquoted ",", past blanks and a quote.
            qsizetype j = i;
            while (j < valor.size() && (valor[j] == ' ' || valor[j] == '\t')) ++j;
            qsizetype k = j < valor.size() && valor[j] == '"' && !aspas ? j + 1 : j;
            if (caracterIni(valor, k) == '@' && caracterIni(valor, k) != '@') return int(n + 1);
            for (i = j; i < valor.size(); ++i) {
                if (valor[i] == '\\')
                    ++i;
                else if (valor[i] == '"')
                    aspas = !aspas;
                else if (valor[i] == ',' && !aspas)
                    break;
            }
        }
    }
    return std::nullopt;
}

// Whether Qt's reader may read the file; when it may not, says so once for
// each version of the file.
bool ficheiroLegivel(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return true;
    const QByteArray texto = f.readAll();
    const std::optional<int> linha = linhaComForma(texto);
    if (!linha) return true;
    static QString avisado;
    const QString versao = file + QLatin1Char('\n') + QString::number(qHash(texto));
    if (versao != avisado) {
        avisado = versao;
        messages().show(QStringLiteral("O ficheiro de configuração '%1' tem na linha %2 um valor começado por \"@\", "
                                       "que o programa não lê: as suas definições não são usadas nem alteradas até "
                                       "que seja corrigido.")
                            .arg(QDir::toNativeSeparators(file))
                            .arg(*linha),
                        MsgKind::Warning);
    }
    return false;
}

} // namespace

QString settingsFile() { return QDir(programFolder()).filePath(QStringLiteral("vorn.ini")); }

QString installSetting(const QString& key, const QString& omissao)
{
    const QString file = settingsFile();
    keepOwnerOnly(file);
    if (!ficheiroLegivel(file)) return omissao;
    QSettings s(file, QSettings::IniFormat);
    const QVariant v = s.value(key, omissao);
    // An unquoted value with commas comes back as a list: join it again.
    if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

bool settingsFileReadable() { return ficheiroLegivel(settingsFile()); }

bool hasInstallSetting(const QString& key)
{
    const QString file = settingsFile();
    keepOwnerOnly(file);
    return ficheiroLegivel(file) && QSettings(file, QSettings::IniFormat).contains(key);
}

void setInstallSetting(const QString& key, const QString& value)
{
    const QString file = settingsFile();
    if (!QFileInfo::exists(file)) {
        // Created owner-only before anything is written into it.
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        if (f.open(QIODevice::WriteOnly)) f.close();
    }
    keepOwnerOnly(file);
    if (!ficheiroLegivel(file)) return;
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
    if (codigo.size() != 2 || !ok || n < 1 || n > 18 || !codigo[0].isDigit() || !codigo[1].isDigit()) return QString();
    return installSetting(QString::fromLatin1(chave::ligacoesCDOS) + QLatin1Char('/') + codigo);
}

} // namespace vorn::platform
