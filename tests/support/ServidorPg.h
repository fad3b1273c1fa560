#pragma once
// The throwaway PostgreSQL server of the tests (tests/support/servidor-pg).
// Under CTest a fixture starts one for the whole run, its state file named by
// VORN_PG_ESTADOS and the run (servidor-pg --corrida), so that runs of one
// build side by side have a server each; a test binary run by hand starts its
// own on first use and stops it when it ends.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdlib>

namespace vorn::testes {

struct ServidorPg {
    QString porta, utilizador, senha;
    QString erro; // why there is no server; empty when there is one
    bool valido() const { return erro.isEmpty(); }
};

namespace detalhe {

inline ServidorPg leEstado(const QString& ficheiro)
{
    ServidorPg s;
    QFile f(ficheiro);
    if (!f.open(QIODevice::ReadOnly)) {
        s.erro = QStringLiteral("sem o estado do servidor em ") + ficheiro;
        return s;
    }
    for (const QByteArray& l : f.readAll().split('\n')) {
        const QString linha = QString::fromUtf8(l);
        const qsizetype igual = linha.indexOf(QLatin1Char('='));
        if (igual < 0) continue;
        const QString chave = linha.left(igual), valor = linha.mid(igual + 1);
        if (chave == QLatin1String("porta"))
            s.porta = valor;
        else if (chave == QLatin1String("utilizador"))
            s.utilizador = valor;
        else if (chave == QLatin1String("senha"))
            s.senha = valor;
    }
    if (s.porta.isEmpty()) s.erro = QStringLiteral("estado do servidor incompleto em ") + ficheiro;
    return s;
}

// The state file of the ctest run that this process runs in, among the
// states `base`.<run>.estado; empty when it runs in none.
inline QString estadoDaCorrida(const QString& base)
{
    QProcess p;
    p.start(QStringLiteral("bash"), {QStringLiteral(VORN_SOURCE_DIR "/tests/support/vigia"),
                                     QStringLiteral("--corrida"), QString::number(QCoreApplication::applicationPid())});
    p.waitForFinished(600000);
    QString corrida = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || corrida.isEmpty()) return QString();
    return base + QLatin1Char('.') + corrida.replace(QLatin1Char(' '), QLatin1Char('-')) + QStringLiteral(".estado");
}

// A server of this process, stopped at its end.
class ServidorProprio {
public:
    ServidorProprio()
    {
        estado_ = pasta_.filePath(QStringLiteral("estado"));
        QProcess p;
        p.start(QStringLiteral("bash"), {script(), QStringLiteral("inicia"), estado_});
        p.waitForFinished(600000);
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            servidor_.erro = QStringLiteral("o servidor PostgreSQL não arrancou: ")
                             + QString::fromUtf8(p.readAllStandardError()).trimmed();
        else
            servidor_ = leEstado(estado_);
    }
    ~ServidorProprio()
    {
        const QByteArray cmd = "bash '" + QFile::encodeName(script()) + "' para '" + QFile::encodeName(estado_) + "'";
        [[maybe_unused]] const int r = std::system(cmd.constData());
    }
    const ServidorPg& servidor() const { return servidor_; }

private:
    static QString script() { return QStringLiteral(VORN_SOURCE_DIR "/tests/support/servidor-pg"); }
    QTemporaryDir pasta_;
    QString estado_;
    ServidorPg servidor_;
};

// unixODBC's driver entries as the system has them, with psqlODBC's logs
// off: Debian's entry turns its communication log on, which leaves a file in
// /tmp for every process that connects. This process reads the copy from a
// folder of its own, removed when it ends.
class EntradasOdbcSemRegistos {
public:
    EntradasOdbcSemRegistos()
    {
        const QDir sistema(qEnvironmentVariable("ODBCSYSINI", QStringLiteral("/etc")));
        QFile origem(sistema.filePath(qEnvironmentVariable("ODBCINSTINI", QStringLiteral("odbcinst.ini"))));
        QByteArray copia;
        if (origem.open(QIODevice::ReadOnly))
            for (const QByteArray& linha : origem.readAll().split('\n')) {
                const QByteArray chave = linha.left(linha.indexOf('=')).trimmed().toLower();
                if (linha.contains('=') && (chave == "commlog" || chave == "debug"))
                    copia += linha.left(linha.indexOf('=')).trimmed() + "=0\n";
                else
                    copia += linha + '\n';
            }
        QFile destino(pasta_.filePath(QStringLiteral("odbcinst.ini")));
        if (destino.open(QIODevice::WriteOnly)) destino.write(copia);
        // The data sources stay the system's.
        QFile::copy(sistema.filePath(QStringLiteral("odbc.ini")), pasta_.filePath(QStringLiteral("odbc.ini")));
        qputenv("ODBCSYSINI", QFile::encodeName(pasta_.path()));
        qunsetenv("ODBCINSTINI");
    }

private:
    QTemporaryDir pasta_;
};

} // namespace detalhe

// The test server; the first call also turns the driver's logs off for the
// process.
inline const ServidorPg& servidorPg()
{
    static const detalhe::EntradasOdbcSemRegistos entradas;
    if (const QString base = qEnvironmentVariable("VORN_PG_ESTADOS"); !base.isEmpty()) {
        static const ServidorPg fixture = [&] {
            const QString estado = detalhe::estadoDaCorrida(base);
            if (!estado.isEmpty()) return detalhe::leEstado(estado);
            ServidorPg s;
            s.erro = QStringLiteral("VORN_PG_ESTADOS dado, mas o processo não corre numa corrida do ctest");
            return s;
        }();
        return fixture;
    }
    static const detalhe::ServidorProprio proprio;
    return proprio.servidor();
}

// The psqlODBC driver: its library where Debian puts it, else its registered name.
inline QString driverPg()
{
    for (const QString& d : QDir(QStringLiteral("/usr/lib")).entryList({QStringLiteral("*-linux-gnu*")}, QDir::Dirs)) {
        const QString so = QStringLiteral("/usr/lib/%1/odbc/psqlodbcw.so").arg(d);
        if (QFile::exists(so)) return so;
    }
    return QStringLiteral("{PostgreSQL Unicode}");
}

// The driver's log files of this process in /tmp
// ("psqlodbc_<program>_<user><pid>.log").
inline QStringList registosDoDriver()
{
    const QString pid = QString::number(QCoreApplication::applicationPid());
    QStringList r;
    for (const QString& f : QDir(QStringLiteral("/tmp")).entryList({QStringLiteral("psqlodbc_*.log")}, QDir::Files)) {
        const QString semFim = f.chopped(4);
        if (semFim.endsWith(pid) && !semFim.at(semFim.size() - pid.size() - 1).isDigit()) r << f;
    }
    return r;
}

// Whether the System V shared memory segment `id`, made by process
// `criador`, is still there.
inline bool segmentoExiste(const QString& id, qint64 criador)
{
    QFile f(QStringLiteral("/proc/sysvipc/shm"));
    if (!f.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& l : f.readAll().split('\n')) {
        const QList<QByteArray> c = l.simplified().split(' ');
        if (c.size() > 4 && c[1] == id.toUtf8() && c[4].toLongLong() == criador) return true;
    }
    return false;
}

} // namespace vorn::testes
