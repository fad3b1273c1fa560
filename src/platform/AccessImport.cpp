#include "platform/AccessImport.h"

#include "platform/Database.h"
#include "platform/Schema.h"
#include "platform/VersaoFicheiro.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSqlError>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vorn::platform {

namespace {

QString besideTwin(const QString& access)
{
    const QFileInfo fi(access);
    return fi.dir().filePath(fi.completeBaseName() + QStringLiteral(".sqlite"));
}

QString cacheTwin(const QString& access)
{
    const QFileInfo fi(access);
    const QByteArray h =
        QCryptographicHash::hash(fi.absoluteFilePath().toUtf8(), QCryptographicHash::Sha1).toHex().left(10);
    QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (base.isEmpty()) base = QDir::temp().filePath(QStringLiteral("vorn-cache"));
    return QDir(base).filePath(QStringLiteral("bd/") + fi.completeBaseName() + QLatin1Char('-') + QString::fromLatin1(h)
                               + QStringLiteral(".sqlite"));
}

// The twin was written after the Access file last changed: in its content
// (its modification time) or in any other way (its change time, which also
// moves when a file is renamed over it or copied keeping an older time).
bool freshTwin(const QString& twin, const QString& access)
{
    struct stat t {};
    struct stat a {};
    if (::stat(QFile::encodeName(twin).constData(), &t) != 0 || ::stat(QFile::encodeName(access).constData(), &a) != 0)
        return false;
    return nanossegundos(t.st_mtim) > std::max(nanossegundos(a.st_mtim), nanossegundos(a.st_ctim));
}

std::optional<VersaoFicheiro> versaoDoFicheiro(const QString& ficheiro)
{
    struct stat st {};
    if (::stat(QFile::encodeName(ficheiro).constData(), &st) != 0) return std::nullopt;
    return versaoDe(st);
}

bool canWriteIn(const QString& dir)
{
    QFile probe(QDir(dir).filePath(QStringLiteral(".vorn-escrita-%1").arg(QCoreApplication::applicationPid())));
    if (!probe.open(QIODevice::WriteOnly)) return false;
    probe.close();
    probe.remove();
    return true;
}

DbError unreadable(const QString& access, const QString& detail)
{
    return DbError(
        dberro::FormatoNaoReconhecido,
        QStringLiteral("Formato de base de dados não reconhecido: '%1'%2")
            .arg(access, detail.isEmpty() ? QStringLiteral(".") : QStringLiteral(" (") + detail + QLatin1Char(')')));
}

// The bounds of the steps of an import: the program's own, or a test's.
LimitesImportacao& limites()
{
    static LimitesImportacao l;
    return l;
}

// The window told of imports, and its thread; set by that thread while
// imports may run on others.
struct Aviso {
    QMutex mutex;
    AvisoImportacao funcoes;
    QThread* thread = nullptr;
};

Aviso& aviso()
{
    static Aviso a;
    return a;
}

// The functions to tell, when this thread's imports are told.
AvisoImportacao avisoAqui()
{
    Aviso& a = aviso();
    const QMutexLocker trinco(&a.mutex);
    return a.thread == QThread::currentThread() ? a.funcoes : AvisoImportacao{};
}

void avisaImportacao(const QString& access)
{
    if (const AvisoImportacao f = avisoAqui(); f.aImportar) f.aImportar(access);
}

// Tells the end of an import when it goes out of scope.
struct FimImportacao {
    ~FimImportacao()
    {
        if (const AvisoImportacao f = avisoAqui(); f.terminou) f.terminou();
    }
};

DbError falhou(const QString& access, const QString& motivo)
{
    return DbError(dberro::ImportacaoFalhou,
                   QStringLiteral("Não foi possível importar o ficheiro Access '%1': %2.").arg(access, motivo));
}

// The first lines of a step's error output (each once), as a message can
// quote them.
QString primeirasLinhas(const QByteArray& erros)
{
    QStringList linhas;
    for (const QByteArray& l : erros.split('\n')) {
        QString t = QString::fromUtf8(l).trimmed();
        t.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
        if (!t.isEmpty() && !linhas.contains(t)) linhas << t;
        if (linhas.size() == 3) break;
    }
    QString texto = linhas.join(QStringLiteral(" / "));
    if (texto.size() > 300) texto = texto.left(300) + QStringLiteral("...");
    return texto;
}

// The peak memory of a running step's program (its VmHWM), or 0 before the
// program started: until then the process is a copy of this one, whose
// memory is not the step's. The peak that wait4() gives counts that copy too.
qint64 picoDeMemoria(pid_t pid, const QByteArray& nome)
{
    char caminho[32];
    std::snprintf(caminho, sizeof caminho, "/proc/%d/status", int(pid));
    const int fd = ::open(caminho, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char texto[4096];
    const ssize_t n = ::read(fd, texto, sizeof texto - 1);
    ::close(fd);
    if (n <= 0) return 0;
    const QByteArray status(texto, n);
    const qsizetype linhaNome = status.indexOf("Name:\t");
    if (linhaNome < 0 || status.mid(linhaNome + 6, status.indexOf('\n', linhaNome) - linhaNome - 6) != nome) return 0;
    const qsizetype pico = status.indexOf("VmHWM:");
    if (pico < 0) return 0;
    const qsizetype fim = status.indexOf('\n', pico);
    QByteArray kb = status.mid(pico + 6, fim - pico - 6).trimmed();
    kb.chop(2); // " kB"
    return kb.trimmed().toLongLong() * 1024;
}

// One mdbtools step: a program, its arguments and what it reads on its
// standard input.
struct Passo {
    QString nome; // as a message names it
    QString programa;
    QStringList argumentos;
    QByteArray entrada;
    qint64 saidaMaxima = 0; // bytes of standard output
};

// A step's process: killed and waited for when it is left running.
class Processo {
public:
    ~Processo()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int estado = 0;
            while (::waitpid(pid_, &estado, 0) < 0 && errno == EINTR) {}
        }
        for (int fd : {saida_, erros_})
            if (fd >= 0) ::close(fd);
    }

    pid_t pid_ = -1;
    int saida_ = -1;
    int erros_ = -1;
};

// The environment of a step: the program's, without the options that make
// mdbtools write warnings of its own.
QList<QByteArray> ambiente()
{
    QList<QByteArray> r;
    for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, "MDBOPTS=", 8) != 0) r << QByteArray(*e);
    return r;
}

// Runs a step (an argument list, never a shell) under its memory and time
// bounds; hands its standard output to `aoLer` piece by piece. The Access
// file is named by its absolute path, so that it never reads as an option.
// Throws DbError when the step cannot run, passes a bound, fails or writes
// anything on its error output. `erroSaida` is the error number of an exit
// status other than 0.
void corre(const QString& access, const Passo& passo, const std::function<void(QByteArrayView)>& aoLer, int erroSaida)
{
    Q_ASSERT(QFileInfo(access).isAbsolute());
    const LimitesImportacao l = limites();
    const qint64 tamanho = QFileInfo(access).size();
    const qint64 memoria = l.memoriaBase + l.memoriaPorByte * tamanho;
    const qint64 tempoMs = l.tempoBaseMs + l.tempoMsPorMiB * tamanho / (1 << 20);
    const qint64 errosMaximos = std::max<qint64>(l.errosGuardados, 1);

    QString caminho = passo.programa;
    if (!QFileInfo(caminho).isAbsolute()) caminho = QStandardPaths::findExecutable(caminho);
    if (caminho.isEmpty() || !QFileInfo(caminho).isExecutable())
        throw falhou(access, QStringLiteral("não foi possível executar %1").arg(passo.programa));

    // Everything the child needs is made before it exists: after fork() it
    // only calls what is safe there.
    const QByteArray programa = QFile::encodeName(caminho);
    // The name the step's process takes when its program starts.
    const QByteArray nomeProcesso = QFile::encodeName(QFileInfo(caminho).fileName()).left(15);
    QList<QByteArray> args{QFile::encodeName(QFileInfo(passo.programa).fileName())};
    for (const QString& a : passo.argumentos) args << QFile::encodeName(a);
    std::vector<char*> argv;
    for (QByteArray& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    QList<QByteArray> env = ambiente();
    std::vector<char*> envp;
    for (QByteArray& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const rlimit limiteMemoria{rlim_t(memoria), rlim_t(memoria)};
    const rlimit semCore{0, 0};

    const auto naoArranca = [&] {
        return falhou(access, QStringLiteral("não foi possível executar %1").arg(passo.programa));
    };
    int entrada[2], saida[2], erros[2];
    if (::pipe2(entrada, O_CLOEXEC) != 0) throw naoArranca();
    if (::pipe2(saida, O_CLOEXEC) != 0) {
        ::close(entrada[0]);
        ::close(entrada[1]);
        throw naoArranca();
    }
    if (::pipe2(erros, O_CLOEXEC) != 0) {
        for (int fd : {entrada[0], entrada[1], saida[0], saida[1]}) ::close(fd);
        throw naoArranca();
    }
    // The input is small: it waits in the pipe, which the child reads whole.
    const bool entradaEscrita =
        passo.entrada.size() < 4096
        && ::write(entrada[1], passo.entrada.constData(), size_t(passo.entrada.size())) == passo.entrada.size();
    ::close(entrada[1]);

    Processo p;
    p.saida_ = saida[0];
    p.erros_ = erros[0];
    if (entradaEscrita) p.pid_ = ::fork();
    if (p.pid_ == 0) {
        ::setrlimit(RLIMIT_DATA, &limiteMemoria);
        ::setrlimit(RLIMIT_CORE, &semCore);
        sigset_t nenhum;
        sigemptyset(&nenhum);
        ::sigprocmask(SIG_SETMASK, &nenhum, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        const int alvos[3] = {entrada[0], saida[1], erros[1]};
        for (int i = 0; i < 3; ++i) {
            if (alvos[i] == i)
                ::fcntl(i, F_SETFD, 0);
            else if (::dup2(alvos[i], i) < 0)
                ::_exit(127);
        }
        ::close_range(3, ~0U, 0);
        ::execve(programa.constData(), argv.data(), envp.data());
        ::_exit(127);
    }
    for (int fd : {entrada[0], saida[1], erros[1]}) ::close(fd);
    if (p.pid_ < 0) throw naoArranca();
    ::fcntl(p.saida_, F_SETFL, O_NONBLOCK);
    ::fcntl(p.erros_, F_SETFL, O_NONBLOCK);

    // The time the step's own work takes: what the program spends with its
    // output is not counted.
    QElapsedTimer relogio;
    relogio.start();
    qint64 foraDoPasso = 0;
    qint64 ultimoAviso = -1000;
    QByteArray errosGuardados;
    qint64 saidaTotal = 0;
    std::vector<char> bloco(64 << 10);
    const QString& nome = passo.nome;
    const auto passou = [&](const QString& motivo) { throw falhou(access, motivo); };
    const auto avisa = [&] {
        if (relogio.elapsed() - ultimoAviso < 100) return;
        const qint64 antes = relogio.elapsed();
        avisaImportacao(access);
        ultimoAviso = relogio.elapsed();
        foraDoPasso += ultimoAviso - antes;
    };
    int estado = 0;
    qint64 pico = 0;
    qint64 ultimaAmostra = -1000;
    bool terminou = false;
    while (!terminou) {
        if (relogio.elapsed() - ultimaAmostra >= 10) {
            pico = std::max(pico, picoDeMemoria(p.pid_, nomeProcesso));
            ultimaAmostra = relogio.elapsed();
        }
        const qint64 resta = tempoMs - (relogio.elapsed() - foraDoPasso);
        if (resta <= 0)
            passou(QStringLiteral("%1 não terminou em %2 s").arg(nome, QString::number((tempoMs + 999) / 1000)));
        pollfd fds[2];
        nfds_t n = 0;
        for (int fd : {p.saida_, p.erros_})
            if (fd >= 0) fds[n++] = {fd, POLLIN, 0};
        if (n == 0) {
            // Both outputs closed: the step is ending.
            const pid_t r = ::waitpid(p.pid_, &estado, WNOHANG);
            if (r == p.pid_) {
                p.pid_ = -1;
                terminou = true;
                continue;
            }
            ::poll(nullptr, 0, int(std::min<qint64>(resta, 10)));
            avisa();
            continue;
        }
        if (::poll(fds, n, int(std::min<qint64>(resta, 50))) < 0 && errno != EINTR)
            passou(QStringLiteral("%1 não pôde ser acompanhado").arg(nome));
        for (nfds_t i = 0; i < n; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t lidos = ::read(fds[i].fd, bloco.data(), bloco.size());
            if (lidos < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (lidos <= 0) {
                ::close(fds[i].fd);
                (fds[i].fd == p.saida_ ? p.saida_ : p.erros_) = -1;
                continue;
            }
            if (fds[i].fd == p.erros_) {
                if (errosGuardados.size() + lidos > errosMaximos) {
                    errosGuardados.append(bloco.data(), qsizetype(errosMaximos - errosGuardados.size()));
                    passou(
                        QStringLiteral("%1 escreveu mais de %2 KiB de erros (%3)")
                            .arg(nome, QString::number((errosMaximos + 1023) / 1024), primeirasLinhas(errosGuardados)));
                }
                errosGuardados.append(bloco.data(), qsizetype(lidos));
            } else {
                saidaTotal += lidos;
                if (saidaTotal > passo.saidaMaxima)
                    passou(QStringLiteral("%1 escreveu mais de %2 MiB")
                               .arg(nome, QString::number((passo.saidaMaxima + (1 << 20) - 1) >> 20)));
                const qint64 antes = relogio.elapsed();
                aoLer(QByteArrayView(bloco.data(), qsizetype(lidos)));
                foraDoPasso += relogio.elapsed() - antes;
            }
        }
        avisa();
    }

    // The memory bound is named only when the step reached it: it told that
    // it could not have more, or its peak use came near the bound.
    static const QRegularExpression semMemoria(
        QStringLiteral("failed to allocate|cannot allocate memory|out of memory|bad_alloc"),
        QRegularExpression::CaseInsensitiveOption);
    const bool noLimite = pico >= memoria / 2 || semMemoria.match(QString::fromUtf8(errosGuardados)).hasMatch();
    const QString limite =
        noLimite ? QStringLiteral(" (memória limitada a %1 MiB)").arg(QString::number((memoria + (1 << 20) - 1) >> 20))
                 : QString();
    if (WIFSIGNALED(estado))
        passou(QStringLiteral("%1 terminou com o sinal %2%3%4")
                   .arg(nome, QString::number(WTERMSIG(estado)), limite,
                        errosGuardados.isEmpty() ? QString() : QStringLiteral(": ") + primeirasLinhas(errosGuardados)));
    const int codigo = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
    if (codigo == 127 && errosGuardados.isEmpty()) throw naoArranca();
    if (codigo != 0) {
        const QString texto = primeirasLinhas(errosGuardados);
        if (erroSaida == dberro::FormatoNaoReconhecido) throw unreadable(access, texto);
        passou(texto.isEmpty()
                   ? QStringLiteral("%1 terminou com o código %2%3").arg(nome, QString::number(codigo), limite)
                   : QStringLiteral("%1 falhou%2: %3").arg(nome, limite, texto));
    }
    if (!errosGuardados.isEmpty())
        passou(QStringLiteral("%1 reportou erros de leitura (%2)").arg(nome, primeirasLinhas(errosGuardados)));
}

// Runs a step whose whole output is wanted.
QByteArray correLista(const QString& access, Passo passo)
{
    passo.saidaMaxima = (qint64(16) << 20) + QFileInfo(access).size();
    QByteArray out;
    corre(
        access, passo, [&](QByteArrayView b) { out.append(b); }, dberro::FormatoNaoReconhecido);
    return out;
}

// The table export, a process of its own: installed beside the program, or
// where the build put it. It takes the table's name on its standard input.
QString exportador()
{
    const QString junto = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("vorn-exporta-mdb"));
    if (QCoreApplication::instance() && QFileInfo(junto).isExecutable()) return junto;
    return QStringLiteral(VORN_EXPORTA_MDB);
}

struct Column {
    QString name;
    QString kind; // INTEGER, REAL, TEXT, BLOB, DATE, OTHER
};

struct TableDef {
    QString name;
    QList<Column> columns;
};

QString kindOf(const QString& mdbType)
{
    const QString t = mdbType.toUpper();
    if (t == QLatin1String("INTEGER")) return QStringLiteral("INTEGER");
    if (t == QLatin1String("REAL") || t == QLatin1String("NUMERIC") || t == QLatin1String("DOUBLE"))
        return QStringLiteral("REAL");
    if (t == QLatin1String("VARCHAR") || t == QLatin1String("TEXT") || t.startsWith(QLatin1String("CHAR")))
        return QStringLiteral("TEXT");
    if (t == QLatin1String("BLOB")) return QStringLiteral("BLOB");
    if (t == QLatin1String("DATETIME")) return QStringLiteral("DATE");
    return QStringLiteral("OTHER");
}

// Reads the CREATE TABLE blocks of `mdb-schema <file> sqlite`.
QList<TableDef> parseSchema(const QString& text)
{
    static const QRegularExpression tableRe(QStringLiteral("^CREATE TABLE `(.+)`\\s*$"));
    static const QRegularExpression colRe(QStringLiteral("^\\s*`(.+)`\\s+([A-Za-z_][A-Za-z0-9_ ()]*?)\\s*,?\\s*$"));
    QList<TableDef> out;
    TableDef* cur = nullptr;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty()) continue;
        auto tm = tableRe.match(line);
        if (tm.hasMatch()) {
            out.append({tm.captured(1), {}});
            cur = &out.last();
            continue;
        }
        if (line.startsWith(QLatin1String(");"))) {
            cur = nullptr;
            continue;
        }
        if (!cur) continue;
        auto cm = colRe.match(line);
        if (cm.hasMatch()) cur->columns.append({cm.captured(1), kindOf(cm.captured(2).trimmed())});
    }
    return out;
}

QString declaredType(const QString& kind)
{
    if (kind == QLatin1String("INTEGER")) return QStringLiteral("INTEGER");
    if (kind == QLatin1String("REAL")) return QStringLiteral("REAL");
    if (kind == QLatin1String("BLOB")) return QStringLiteral("BLOB");
    if (kind == QLatin1String("TEXT") || kind == QLatin1String("DATE")) return QStringLiteral("TEXT COLLATE NOCASE");
    return QString();
}

QVariant valueOf(const QString& field, const QString& kind)
{
    if (field.isNull()) return QVariant();
    // A NaN would be stored as Null, hiding that the value is damaged: it
    // stays as its text, which no reader takes for a number.
    if (kind == QLatin1String("INTEGER")) {
        bool ok = false;
        const qlonglong n = field.toLongLong(&ok);
        if (ok) return n;
        const double d = field.toDouble(&ok);
        return ok && !std::isnan(d) ? QVariant(d) : QVariant(field);
    }
    if (kind == QLatin1String("REAL")) {
        bool ok = false;
        const double d = field.toDouble(&ok);
        return ok && !std::isnan(d) ? QVariant(d) : QVariant(field);
    }
    if (kind == QLatin1String("BLOB")) return QByteArray::fromHex(field.toLatin1());
    return field;
}

// The Access file changed during its import.
struct Mudou {};

// `mesmo` throws Mudou after a step when the file is no longer the one the
// import began with.
void importInto(const QString& access, const QSqlDatabase& db, const std::function<void()>& mesmo)
{
    const QString schemaText = QString::fromUtf8(correLista(
        access, {QStringLiteral("mdb-schema"),
                 QStringLiteral("mdb-schema"),
                 {QStringLiteral("--no-indexes"), QStringLiteral("--no-relations"), access, QStringLiteral("sqlite")},
                 {}}));
    mesmo();
    const QList<TableDef> defs = parseSchema(schemaText);
    const QStringList tables = accessTables(access);
    mesmo();
    if (tables.isEmpty()) throw falhou(access, QStringLiteral("o ficheiro não tem nenhuma tabela"));

    // What the engine refused of a table, in its own words.
    const auto naoCopiada = [&](const QString& table, const QSqlError& e) {
        return falhou(access, QStringLiteral("a tabela '%1' não pôde ser copiada para o ficheiro SQLite (%2)")
                                  .arg(table, e.databaseText().isEmpty() ? e.text() : e.databaseText()));
    };
    Transaction tx(db);
    for (const QString& table : tables) {
        const TableDef* def = nullptr;
        for (const TableDef& d : defs)
            if (d.name == table) def = &d;
        if (!def) throw falhou(access, QStringLiteral("a estrutura da tabela '%1' está ilegível").arg(table));
        QStringList cols;
        for (const Column& c : def->columns)
            cols << (quoteIdentifier(c.name) + QLatin1Char(' ') + declaredType(c.kind)).trimmed();
        QSqlQuery cria(db);
        if (!cria.exec(
                QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteIdentifier(table), cols.join(QStringLiteral(", ")))))
            throw naoCopiada(table, cria.lastError());

        QStringList header;
        QList<QString> kinds;
        QSqlQuery ins(db);
        int linha = 0;
        ExportCsvParser parser([&](const QStringList& row) {
            if (linha++ == 0) {
                header = row;
                QStringList names, marks;
                for (const QString& h : header) {
                    QString kind = QStringLiteral("OTHER");
                    for (const Column& c : def->columns)
                        if (c.name == h) kind = c.kind;
                    kinds << kind;
                    names << quoteIdentifier(h);
                    marks << QStringLiteral("?");
                }
                if (!ins.prepare(
                        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(quoteIdentifier(table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))))
                    throw naoCopiada(table, ins.lastError());
                return;
            }
            if (row.size() != header.size())
                throw falhou(access,
                             QStringLiteral("a linha %1 da tabela '%2' está ilegível").arg(linha - 1).arg(table));
            for (int i = 0; i < row.size(); ++i) ligaValor(ins, i, valueOf(row[i], kinds[i]));
            if (!ins.exec()) throw naoCopiada(table, ins.lastError());
        });
        // The export is read as it comes: no copy of it is kept.
        QStringDecoder utf8(QStringDecoder::Utf8);
        Passo exporta{QStringLiteral("a exportação da tabela '%1'").arg(table),
                      exportador(),
                      {access},
                      table.toUtf8(),
                      (qint64(64) << 20) + 16 * QFileInfo(access).size()};
        corre(
            access, exporta, [&](QByteArrayView bloco) { parser.feed(QString(utf8.decode(bloco))); },
            dberro::ImportacaoFalhou);
        parser.feed(QString(utf8.decode(QByteArrayView()))); // flush
        mesmo();
        parser.finish();
        ins.finish();
    }
    criaIndices(db);
    tx.commit();
}

} // namespace

void ExportCsvParser::endField()
{
    if (quoted_)
        row_ << (field_.isNull() ? QString(QStringLiteral("")) : field_);
    else
        row_ << (field_.isEmpty() ? QString() : field_);
    field_ = QString();
    quoted_ = false;
}

void ExportCsvParser::endRow()
{
    endField();
    onRow_(row_);
    row_.clear();
    started_ = false;
}

void ExportCsvParser::feed(QStringView chunk)
{
    for (const QChar c : chunk) {
        if (quoteSeen_) {
            quoteSeen_ = false;
            if (c == u'"') {
                field_.append(c);
                continue;
            }
            inQuotes_ = false; // that quote closed the field: fall through
        }
        if (pendingCR_) {
            pendingCR_ = false;
            if (c == u'\n') {
                endRow();
                continue;
            }
            field_.append(u'\r');
        }
        if (inQuotes_) {
            if (c == u'"')
                quoteSeen_ = true;
            else
                field_.append(c);
            continue;
        }
        started_ = true;
        if (c == u'"' && field_.isEmpty() && !quoted_) {
            quoted_ = inQuotes_ = true;
        } else if (c == u',') {
            endField();
        } else if (c == u'\n') {
            endRow();
        } else if (c == u'\r') {
            pendingCR_ = true;
        } else {
            field_.append(c);
        }
    }
}

void ExportCsvParser::finish()
{
    if (quoteSeen_) {
        quoteSeen_ = false;
        inQuotes_ = false;
    }
    if (pendingCR_) {
        pendingCR_ = false;
        field_.append(u'\r');
    }
    if (started_ || inQuotes_ || !row_.isEmpty() || !field_.isEmpty()) endRow();
    inQuotes_ = false;
}

QList<QStringList> parseExportCsv(const QString& text)
{
    QList<QStringList> rows;
    ExportCsvParser p([&](const QStringList& r) { rows << r; });
    p.feed(text);
    p.finish();
    return rows;
}

QStringList accessTables(const QString& accessPath)
{
    const QString access = QFileInfo(accessPath).absoluteFilePath();
    const QString out = QString::fromUtf8(correLista(
        access, {QStringLiteral("mdb-tables"), QStringLiteral("mdb-tables"), {QStringLiteral("-1"), access}, {}}));
    QStringList tables;
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (!t.isEmpty()) tables << QString(line).remove(QLatin1Char('\r'));
    }
    return tables;
}

QString accessWorkingFile(const QString& accessPath)
{
    const QFileInfo access(accessPath);
    const QString beside = besideTwin(accessPath);
    const QString cache = cacheTwin(accessPath);
    if (!access.exists()) {
        if (QFileInfo::exists(beside)) return QFileInfo(beside).canonicalFilePath();
        if (QFileInfo::exists(cache)) return QFileInfo(cache).canonicalFilePath();
        throw DbError(dberro::FicheiroNaoEncontrado,
                      QStringLiteral("Não foi possível encontrar o ficheiro '%1'.").arg(accessPath));
    }
    if (freshTwin(beside, accessPath)) return QFileInfo(beside).canonicalFilePath();
    if (freshTwin(cache, accessPath)) return QFileInfo(cache).canonicalFilePath();
    if (canWriteIn(access.absolutePath())) return beside;
    return cache;
}

QString importIfNeeded(const QString& accessPath)
{
    const QFileInfo access(accessPath);
    const QString twin = accessWorkingFile(accessPath);
    if (!access.exists() || freshTwin(twin, accessPath)) return QFileInfo(twin).canonicalFilePath();
    if (!access.isReadable())
        throw DbError(dberro::FicheiroBloqueado,
                      QStringLiteral("Não foi possível ler o ficheiro '%1'.").arg(accessPath));
    importAccess(accessPath, twin);
    return QFileInfo(twin).canonicalFilePath();
}

LimitesImportacao limitesImportacao() { return limites(); }

void setLimitesImportacao(const LimitesImportacao& l) { limites() = l; }

void setAvisoImportacao(AvisoImportacao a)
{
    Aviso& atual = aviso();
    const QMutexLocker trinco(&atual.mutex);
    atual.thread = a.aImportar || a.terminou ? QThread::currentThread() : nullptr;
    atual.funcoes = std::move(a);
}

void importAccess(const QString& accessPath, const QString& sqlitePath)
{
    const FimImportacao fim;
    const QString access = QFileInfo(accessPath).absoluteFilePath();
    avisaImportacao(access);
    QDir().mkpath(QFileInfo(sqlitePath).absolutePath());
    const QString temp = sqlitePath + QStringLiteral(".importar-%1").arg(QCoreApplication::applicationPid());
    QFile::remove(temp);
    const auto cleanup = [&] {
        closeDatabase(temp);
        QFile::remove(temp);
        QFile::remove(temp + QStringLiteral("-journal"));
    };
    // A file that changed while it was read (replaced, or written in place)
    // is read again from the start.
    constexpr int kTentativas = 3;
    const auto mudou = [&] {
        return falhou(access, QStringLiteral("o ficheiro mudou enquanto era importado, %1 vezes seguidas (estará a "
                                             "ser copiado ou gravado?); tente de novo quando terminar")
                                  .arg(kTentativas));
    };
    for (int tentativa = 1;; ++tentativa) {
        const std::optional<VersaoFicheiro> antes = versaoDoFicheiro(access);
        const auto mesmo = [&] {
            if (versaoDoFicheiro(access) != antes) throw Mudou{};
        };
        try {
            QSqlDatabase db = createDatabase(temp);
            importInto(access, db, mesmo);
            db = QSqlDatabase();
            closeDatabase(temp);
        } catch (const Mudou&) {
            cleanup();
            if (tentativa == kTentativas) throw mudou();
            continue;
        } catch (const DbError& e) {
            cleanup();
            if (versaoDoFicheiro(access) != antes) {
                if (tentativa == kTentativas) throw mudou();
                continue;
            }
            if (e.descricao.contains(access)) throw;
            // The engine's own failures (no room, a folder that cannot be
            // written) name the Access file too.
            QString motivo = e.descricao;
            if (motivo.endsWith(QLatin1Char('.'))) motivo.chop(1);
            if (!motivo.isEmpty()) motivo[0] = motivo[0].toLower();
            throw falhou(access, motivo);
        } catch (...) {
            cleanup();
            throw;
        }
        if (versaoDoFicheiro(access) == antes) break;
        cleanup();
        if (tentativa == kTentativas) throw mudou();
    }
    // rename() replaces the old twin in one step.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(sqlitePath).constData()) != 0) {
        cleanup();
        throw DbError(dberro::ImportacaoFalhou, QStringLiteral("Não foi possível gravar '%1'.").arg(sqlitePath));
    }
}

} // namespace vorn::platform
