#include "platform/Settings.h"

#include "platform/Database.h"
#include "platform/Ini.h"
#include "platform/Messages.h"
#include "platform/VersaoFicheiro.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTemporaryFile>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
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

// The text of an open regular file, from its start; false with the reason.
bool leDescritor(int fd, QByteArray& texto, QString& erro)
{
    QFile f;
    if (::lseek(fd, 0, SEEK_SET) != 0 || !f.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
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

QString erroAoAbrir(int e)
{
    return e == EACCES ? QStringLiteral("sem permissão de leitura")
                       : QStringLiteral("erro %1 do sistema ao abri-lo").arg(e);
}

// The file's text; false with the reason when it is there but cannot be
// read. A missing file is an empty one.
bool leFicheiro(const QString& ficheiro, QByteArray& texto, bool& existe, struct stat& st, QString& erro)
{
    texto.clear();
    existe = false;
    const int fd = ::open(QFile::encodeName(ficheiro).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return true;
        erro = erroAoAbrir(errno);
        return false;
    }
    existe = true;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!ok)
        erro = QStringLiteral("não é um ficheiro");
    else
        ok = leDescritor(fd, texto, erro);
    ::close(fd);
    return ok;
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
    VersaoFicheiro identidade;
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
        if (c.valida && c.ficheiro == ficheiro && !c.recente && c.identidade == versaoDe(st)) return c.leitura;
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
    const VersaoFicheiro id = versaoDe(st);
    c.valida = true;
    c.identidade = id;
    c.resumo = resumo;
    c.recente = id.modificado > nanossegundos(agora) - kMargemNs;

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

// How long a writer waits for another one to finish.
constexpr int kEsperaTravaMs = 30'000;

// The file that `ficheiro` leads to, whether or not it exists: itself, or
// for a symbolic link the file at the end of its chain (a relative link read
// from its own folder).
bool destinoDe(const QString& ficheiro, QByteArray& destino, QString& erro)
{
    QByteArray caminho = QFile::encodeName(ficheiro);
    for (int saltos = 0; saltos < 40; ++saltos) {
        char alvo[PATH_MAX];
        const ssize_t n = ::readlink(caminho.constData(), alvo, sizeof alvo);
        if (n < 0) {
            if (errno != EINVAL && errno != ENOENT) break;
            destino = caminho;
            return true;
        }
        if (n == sizeof alvo) break;
        QByteArray proximo(alvo, n);
        if (!proximo.startsWith('/')) proximo.prepend(caminho.left(caminho.lastIndexOf('/') + 1));
        caminho = proximo;
    }
    erro = QStringLiteral("a ligação simbólica não leva a nenhum ficheiro");
    return false;
}

// A change of the settings file: the file that the path leads to is locked,
// read, and replaced by a new file that takes its owner and mode, under the
// lock, so that writers in any process never lose each other's keys. The
// lock is taken on the file itself: a writer that finds it replaced while it
// waited locks the new one.
class Alteracao {
public:
    Alteracao() = default;
    Alteracao(const Alteracao&) = delete;
    Alteracao& operator=(const Alteracao&) = delete;
    ~Alteracao()
    {
        // A file made only to be locked is not left behind.
        if (criado_ && !gravado_ && oMesmo()) ::unlink(destino_.constData());
        if (fd_ >= 0) ::close(fd_);
    }

    // Locks and reads the file (an empty one when it is missing); false with
    // the reason when it cannot be.
    bool abre(const QString& ficheiro, QString& erro)
    {
        if (!destinoDe(ficheiro, destino_, erro)) return false;
        QElapsedTimer espera;
        espera.start();
        const auto tarde = [&] {
            erro = QStringLiteral("outro programa esteve a gravá-lo durante mais de %1 s").arg(kEsperaTravaMs / 1000);
            return false;
        };
        for (;;) {
            if (espera.hasExpired(kEsperaTravaMs)) return tarde();
            criado_ = false;
            fd_ = ::open(destino_.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (fd_ < 0 && errno == ENOENT) {
                QDir().mkpath(QFileInfo(QFile::decodeName(destino_)).absolutePath());
                fd_ = ::open(destino_.constData(), O_RDONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, kSoDono);
                if (fd_ < 0 && errno == EEXIST) continue;
                criado_ = fd_ >= 0;
                if (fd_ < 0) {
                    erro = QStringLiteral("não foi possível criá-lo");
                    return false;
                }
            }
            if (fd_ < 0) {
                erro = erroAoAbrir(errno);
                return false;
            }
            if (::fstat(fd_, &st_) != 0 || !S_ISREG(st_.st_mode)) {
                erro = QStringLiteral("não é um ficheiro");
                return false;
            }
            while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
                if (errno != EWOULDBLOCK && errno != EINTR) {
                    erro = QStringLiteral("não foi possível reservá-lo (erro %1 do sistema)").arg(errno);
                    return false;
                }
                if (espera.hasExpired(kEsperaTravaMs)) return tarde();
                QThread::msleep(2);
            }
            if (oMesmo()) break;
            // Replaced while this writer waited.
            ::close(fd_);
            fd_ = -1;
        }
        if (!leDescritor(fd_, texto, erro)) return false;
        if (leIni(texto).codificacao == CodificacaoIni::Ilegivel) {
            erro = QStringLiteral("não está em UTF-8 nem em Windows-1252");
            return false;
        }
        return true;
    }

    // Whether the file was there before this change.
    bool existia() const { return !criado_; }

    // Replaces the file by `novo` at once: written into a temporary file
    // beside it, given the old file's owner and mode (owner-only for a new
    // file), sent to the disk and renamed over it.
    bool grava(const QByteArray& novo, QString& erro)
    {
        const QFileInfo destino(QFile::decodeName(destino_));
        QTemporaryFile temp(destino.dir().filePath(QLatin1Char('.') + destino.fileName() + QStringLiteral(".XXXXXX")));
        const bool escrito = temp.open() && temp.write(novo) == novo.size() && temp.flush();
        const int fd = escrito ? temp.handle() : -1;
        // Kept where this user may give them; the mode always.
        if (fd >= 0 && !criado_ && (st_.st_uid != ::geteuid() || st_.st_gid != ::getegid()))
            (void)::fchown(fd, st_.st_uid, st_.st_gid);
        if (fd < 0 || ::fchmod(fd, criado_ ? kSoDono : st_.st_mode & 07777) != 0 || ::fsync(fd) != 0
            || ::rename(QFile::encodeName(temp.fileName()).constData(), destino_.constData()) != 0) {
            erro = QStringLiteral("não foi possível gravá-lo");
            return false;
        }
        temp.setAutoRemove(false);
        gravado_ = true;
        return true;
    }

    QByteArray texto;

private:
    // Whether the locked file is still the one at the path.
    bool oMesmo() const
    {
        struct stat agora {};
        return fd_ >= 0 && ::stat(destino_.constData(), &agora) == 0 && ::fstat(fd_, &st_) == 0
               && agora.st_dev == st_.st_dev && agora.st_ino == st_.st_ino;
    }

    QByteArray destino_;
    int fd_ = -1;
    mutable struct stat st_ {};
    bool criado_ = false;
    bool gravado_ = false;
};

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
    QString erro;
    bool ok = false;
    {
        Alteracao alteracao;
        if (alteracao.abre(settingsFile(), erro)) {
            const std::optional<QByteArray> novo = escreveIni(alteracao.texto, key, value);
            ok = novo && alteracao.grava(*novo, erro);
        }
    }
    esqueceLeitura();
    return ok;
}

bool acrescentaDefinicoes(const QString& ficheiro, const QList<std::pair<QString, QString>>& valores, QString& erro)
{
    Alteracao alteracao;
    if (!alteracao.abre(ficheiro, erro)) return false;
    const QByteArray& texto = alteracao.texto;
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
    if (alteracao.existia() && novo == texto) return true;
    const bool ok = alteracao.grava(novo, erro);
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
