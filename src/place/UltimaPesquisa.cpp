#include "place/UltimaPesquisa.h"

#include "platform/Messages.h"
#include "platform/SubstituiFicheiro.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringList>

namespace vorn::place {

namespace {

// Names are short; a larger file is not ours and only its start is read.
constexpr qint64 LIMITE_LEITURA = 64 * 1024;

QString descodifica(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString texto = utf8.decode(bytes);
    if (!utf8.hasError()) return texto;
    // A file cut inside a letter keeps what precedes it.
    for (int corte = 1; corte <= 3 && corte < bytes.size(); ++corte) {
        QStringDecoder parcial(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        texto = parcial.decode(bytes.left(bytes.size() - corte));
        if (!parcial.hasError() && (static_cast<unsigned char>(bytes.at(bytes.size() - corte)) & 0xC0) == 0xC0)
            return texto;
    }
    QStringDecoder ansi("windows-1252");
    if (ansi.isValid()) return ansi.decode(bytes);
    return QString::fromLatin1(bytes);
}

} // namespace

bool gravaUltimaPesquisa(const QString& pasta, const QString& distrito, const QString& concelho, const QString& nome,
                         const QString& codigo)
{
    platform::Hourglass ampulheta;
    QByteArray bytes;
    for (const QString* linha : {&nome, &codigo, &distrito, &concelho}) {
        bytes += linha->toUtf8();
        bytes += "\r\n";
    }
    // A file that already says this is left as it is (no write to wait for).
    const QString caminho = QDir(pasta).filePath(FICHEIRO_ULTIMA_PESQUISA);
    {
        QFile antigo(caminho);
        if (antigo.open(QIODevice::ReadOnly) && antigo.size() == bytes.size() && antigo.readAll() == bytes) return true;
    }
    // Not flushed to the disk: the next search writes it again.
    return platform::substituiFicheiro(caminho, bytes) == QFileDevice::NoError;
}

UltimaPesquisa lerUltimaPesquisa(const QString& pasta)
{
    UltimaPesquisa r;
    QFile f(QDir(pasta).filePath(FICHEIRO_ULTIMA_PESQUISA));
    if (!f.exists()) return r;
    r.existe = true;
    if (!f.open(QIODevice::ReadOnly)) return r;
    const QByteArray bytes = f.read(LIMITE_LEITURA);
    QStringList linhas = descodifica(bytes).split(QLatin1Char('\n'));
    for (QString& l : linhas)
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    // Lines 1 and 2 (district command) are not restored.
    if (linhas.size() > 2) r.distrito = linhas.at(2);
    if (linhas.size() > 3) r.concelho = linhas.at(3);
    return r;
}

} // namespace vorn::place
