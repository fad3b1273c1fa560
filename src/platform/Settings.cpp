#include "platform/Settings.h"

#include "platform/Database.h"
#include "platform/Ini.h"
#include "platform/Messages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace vorn::platform {

namespace {

constexpr mode_t kSoDono = 0600;

// A file's times come from a coarse clock (or another machine's): a version
// written within the same tick as the one read can keep its times and size.
// A version read less than this after its modification time is compared by
// its content at the next lookup.
constexpr qint64 kMargemNs = 2'000'000'000;

qint64 ns(const timespec& t) { return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

// What tells one version of the file from another without reading it.
struct Identidade {
    dev_t dispositivo = 0;
    ino_t inode = 0;
    off_t tamanho = 0;
    qint64 modificado = 0, alterado = 0;
    bool operator==(const Identidade&) const = default;
};

Identidade identidadeDe(const struct stat& st)
{
    return {st.st_dev, st.st_ino, st.st_size, ns(st.st_mtim), ns(st.st_ctim)};
}

// The file's text; false with the reason when it is there but cannot be
// read. A missing file is an empty one.
bool leFicheiro(const QString& ficheiro, QByteArray& texto, bool& existe, struct stat& st, QString& erro)
{
    texto.clear();
    existe = false;
    const int fd = ::open(QFile::encodeName(ficheiro).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return true;
        erro = errno == EACCES ? QStringLiteral("sem permissão de leitura")
                               : QStringLiteral("erro %1 do sistema ao abri-lo").arg(errno);
        return false;
    }
    existe = true;
    QFile f;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        erro = QStringLiteral("não é um ficheiro");
        return false;
    }
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        erro = QStringLiteral("não foi possível abri-lo");
        return false;
    }
    texto = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        erro = QStringLiteral("não foi possível lê-lo até ao fim");
        return false;
    }
    return true;
}

void guardaSoDono(const QString& ficheiro, const struct stat& st)
{
    if (S_ISREG(st.st_mode) && (st.st_mode & 07777) != kSoDono)
        ::chmod(QFile::encodeName(ficheiro).constData(), kSoDono);
}

QString nomeVisivel(const QString& ficheiro) { return QDir::toNativeSeparators(ficheiro); }

// What the operator is told of a version of the file, or nothing.
QString avisoDe(const LeituraIni& l, const QString& ficheiro)
{
    if (l.codificacao == CodificacaoIni::Ilegivel)
        return QStringLiteral("O ficheiro de configuração '%1' não é lido: não está em UTF-8 nem em Windows-1252 "
                              "(tem bytes nulos ou a marca de UTF-16). As suas definições não são usadas até que "
                              "seja gravado numa dessas codificações.")
            .arg(nomeVisivel(ficheiro));
    const QList<const EntradaIni*> recusadas = l.recusadas();
    if (recusadas.isEmpty()) return QString();
    constexpr int kMostradas = 10;
    QStringList quais;
    for (const EntradaIni* e : recusadas.first(std::min<qsizetype>(recusadas.size(), kMostradas))) {
        const QString chave = e->chave.size() > 60 ? e->chave.left(60) + QChar(0x2026) : e->chave;
        quais << QStringLiteral("'%1' (linha %2)").arg(chave).arg(e->linha);
    }
    if (recusadas.size() > kMostradas) quais << QStringLiteral("e mais %1").arg(recusadas.size() - kMostradas);
    return QStringLiteral("O ficheiro de configuração '%1' tem valores numa forma do Qt começada por \"@\" "
                          "(\"@Variant(\", \"@ByteArray(\", ...), que o programa não lê: %2. Essas definições "
                          "não são usadas até que sejam corrigidas.")
        .arg(nomeVisivel(ficheiro), quais.join(QStringLiteral(", ")));
}

// The version of the file last read, and what was told of it.
struct Cache {
    QMutex mutex;
    QString ficheiro;
    bool valida = false;
    Identidade identidade;
    bool recente = false;
    size_t resumo = 0;
    std::shared_ptr<const LeituraIni> leitura;
    QString avisado;
};

Cache& cache()
{
    static Cache c;
    return c;
}

std::shared_ptr<const LeituraIni> vazia()
{
    static const auto v = std::make_shared<const LeituraIni>();
    return v;
}

std::shared_ptr<const LeituraIni> leituraComTrava(Cache& c, const QString& ficheiro, QString& aviso)
{
    struct stat st {};
    if (::stat(QFile::encodeName(ficheiro).constData(), &st) == 0) {
        guardaSoDono(ficheiro, st);
        if (c.valida && c.ficheiro == ficheiro && !c.recente && c.identidade == identidadeDe(st)) return c.leitura;
    }

    timespec agora{};
    clock_gettime(CLOCK_REALTIME, &agora);
    QByteArray texto;
    bool existe = false;
    QString erro;
    c.valida = false;
    c.ficheiro = ficheiro;
    if (!leFicheiro(ficheiro, texto, existe, st, erro)) {
        const QString versao = QStringLiteral("erro\n") + ficheiro + QLatin1Char('\n') + erro;
        if (versao != c.avisado) {
            c.avisado = versao;
            aviso = QStringLiteral("O ficheiro de configuração '%1' não pode ser lido (%2): as suas definições não "
                                   "são usadas.")
                        .arg(nomeVisivel(ficheiro), erro);
        }
        return vazia();
    }
    if (!existe) return vazia();

    const size_t resumo = qHash(texto);
    if (!c.leitura || c.resumo != resumo) c.leitura = std::make_shared<const LeituraIni>(leIni(texto));
    const Identidade id = identidadeDe(st);
    c.valida = true;
    c.identidade = id;
    c.resumo = resumo;
    c.recente = id.modificado > ns(agora) - kMargemNs;

    const QString versao = ficheiro + QLatin1Char('\n') + QString::number(resumo);
    if (versao != c.avisado) {
        c.avisado = versao;
        aviso = avisoDe(*c.leitura, ficheiro);
    }
    return c.leitura;
}

std::shared_ptr<const LeituraIni> leituraAtual()
{
    QString aviso;
    std::shared_ptr<const LeituraIni> l;
    {
        Cache& c = cache();
        const QMutexLocker trava(&c.mutex);
        l = leituraComTrava(c, settingsFile(), aviso);
    }
    if (!aviso.isEmpty()) messages().show(aviso, MsgKind::Warning);
    return l;
}

// Replaces the file by `texto` at once: the new text is written into a
// temporary file beside it, created owner-only, and renamed over it.
bool gravaFicheiro(const QString& ficheiro, const QByteArray& texto, QString& erro)
{
    const QString pasta = QFileInfo(ficheiro).absolutePath();
    QDir().mkpath(pasta);
    QTemporaryFile novo(QDir(pasta).filePath(QStringLiteral(".vorn.ini.XXXXXX")));
    if (!novo.open() || novo.write(texto) != texto.size() || !novo.flush() || ::fsync(novo.handle()) != 0
        || ::rename(QFile::encodeName(novo.fileName()).constData(), QFile::encodeName(ficheiro).constData()) != 0) {
        erro = QStringLiteral("não foi possível gravá-lo");
        return false;
    }
    novo.setAutoRemove(false);
    return true;
}

// Reads the file for a change (owner-only from now on); false with the
// reason when it cannot be.
bool leParaEscrever(const QString& ficheiro, QByteArray& texto, bool& existe, QString& erro)
{
    struct stat st {};
    if (!leFicheiro(ficheiro, texto, existe, st, erro)) return false;
    if (existe) guardaSoDono(ficheiro, st);
    if (leIni(texto).codificacao == CodificacaoIni::Ilegivel) {
        erro = QStringLiteral("não está em UTF-8 nem em Windows-1252");
        return false;
    }
    return true;
}

void esqueceLeitura()
{
    Cache& c = cache();
    const QMutexLocker trava(&c.mutex);
    c.valida = false;
}

} // namespace

QString settingsFile() { return QDir(programFolder()).filePath(QStringLiteral("vorn.ini")); }

QString installSetting(const QString& key, const QString& omissao)
{
    const std::shared_ptr<const LeituraIni> l = leituraAtual();
    const EntradaIni* e = l->procura(key);
    return e && !e->recusada ? e->valor : omissao;
}

bool hasInstallSetting(const QString& key)
{
    const std::shared_ptr<const LeituraIni> l = leituraAtual();
    const EntradaIni* e = l->procura(key);
    return e && !e->recusada;
}

bool setInstallSetting(const QString& key, const QString& value)
{
    const QString ficheiro = settingsFile();
    QByteArray texto;
    bool existe = false;
    QString erro;
    bool ok = leParaEscrever(ficheiro, texto, existe, erro);
    if (ok) {
        const std::optional<QByteArray> novo = escreveIni(texto, key, value);
        ok = novo && gravaFicheiro(ficheiro, *novo, erro);
    }
    esqueceLeitura();
    return ok;
}

bool acrescentaDefinicoes(const QString& ficheiro, const QList<std::pair<QString, QString>>& valores, QString& erro)
{
    QByteArray texto;
    bool existe = false;
    if (!leParaEscrever(ficheiro, texto, existe, erro)) return false;
    QByteArray novo = texto;
    for (const auto& [chave, valor] : valores) {
        if (leIni(novo).procura(chave)) continue;
        const std::optional<QByteArray> com = escreveIni(novo, chave, valor);
        if (!com) {
            erro = QStringLiteral("a chave '%1' não pode ser acrescentada sem alterar as outras").arg(chave);
            return false;
        }
        novo = *com;
    }
    if (existe && novo == texto) return true;
    const bool ok = gravaFicheiro(ficheiro, novo, erro);
    esqueceLeitura();
    return ok;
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
