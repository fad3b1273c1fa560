/*
 * Prepares a benchmark home folder and reads the notes of the map viewer it installs. pastaDe
 * picks the folder: the first argument or a temp default, with a factor suffix. baseSintetica
 * generates the toponymy database there only when it is absent. preparaPasta also sets VORN_HOME
 * and rebuilds the local database with its fileloc rows. visualizadorNulo points the viewer
 * setting at the benchmark viewer and clears its notes file; aberturas parses that file and
 * esperaAbertura polls it while running the event loop.
 */
#include "PastaBench.h"

#include "GeraBase.h"
#include "platform/Database.h"
#include "platform/Schema.h"
#include "platform/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

namespace vorn::bench {

void plataformaSemEcra()
{
    // Only an unset or empty QT_QPA_PLATFORM is replaced, so a platform chosen in the environment
    // wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

void semAvisosDeTamanho()
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        // Every message mentioning propagateSizeHints is dropped; the rest go to stderr, one per
        // line, whatever their type.
        if (!m.contains(QLatin1String("propagateSizeHints"))) std::fprintf(stderr, "%s\n", qPrintable(m));
    });
}

namespace {
QString pastaDe(int argc, char** argv, const QString& padrao, int fatorToponimos)
{
    // The suffix applies to a given folder too: factor 3 with argument /tmp/b gives /tmp/b-x3.
    const QString sufixo = fatorToponimos > 1 ? QStringLiteral("-x%1").arg(fatorToponimos) : QString();
    // Absolute: the program and its viewer name their files by absolute paths.
    return QDir((argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir(QDir::tempPath()).filePath(padrao)) + sufixo)
        .absolutePath();
}
} // namespace

QString baseSintetica(int argc, char** argv, const QString& padrao, int fatorToponimos)
{
    const QString pasta = pastaDe(argc, argv, padrao, fatorToponimos);
    QDir().mkpath(QDir(pasta).filePath(QStringLiteral("bd")));
    const QString topo = QDir(pasta).filePath(QStringLiteral("bd/portugal2002.sqlite"));
    // Only the file's existence is checked, so a database generated earlier is reused as it is.
    if (!QFileInfo::exists(topo)) {
        std::printf("generating the synthetic database in %s ...\n", qPrintable(topo));
        std::fflush(stdout);
        geraBaseSintetica(topo, fatorToponimos);
    }
    return topo;
}

QString preparaPasta(int argc, char** argv, const QString& padrao, const QString& nomeCPD, int fatorToponimos)
{
    const QString pasta = pastaDe(argc, argv, padrao, fatorToponimos);
    qputenv("VORN_HOME", QFile::encodeName(pasta));
    // Same arguments as here, so it resolves to the same folder.
    baseSintetica(argc, argv, padrao, fatorToponimos);
    const QString local = QDir(pasta).filePath(QStringLiteral("VORN_Files.sqlite"));
    // Removed on every call, so no rows from earlier runs carry over.
    QFile::remove(local);
    {
        QSqlDatabase db = platform::createDatabase(local);
        platform::criaTabelasLocais(db);
        const std::pair<QString, QString> linhas[] = {
            {QStringLiteral("Raio1"), QStringLiteral("40")},
            {QStringLiteral("Raio2"), QStringLiteral("70")},
            {QStringLiteral("Raio3"), QStringLiteral("125")},
            {QStringLiteral("caminhoBDTopo"), QStringLiteral("portugal2002.mdb")},
            {QStringLiteral("NomeCPD"), nomeCPD},
            {QStringLiteral("CodigoCPD"), QStringLiteral("07")},
        };
        for (const auto& [nome, valor] : linhas)
            platform::exec(db, QStringLiteral("insert into fileloc (nome, caminho) values (?, ?)"), {nome, valor});
    }
    // Runs after the block has ended, so db is already out of scope when the connections close.
    platform::closeAllDatabases();
    return pasta;
}

double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    // For an even size this takes the upper middle: {1,2,3,4} gives 3. The sort works on a copy.
    return v.empty() ? 0 : v[v.size() / 2];
}

double agoraMs()
{
    // The steady clock's epoch is its own, so these values compare only with other readings of the
    // same clock.
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

namespace {
QString ficheiroAberturas() { return QDir(platform::programFolder()).filePath(QStringLiteral("aberturas.txt")); }
} // namespace

void visualizadorNulo()
{
    platform::setInstallSetting(QString::fromLatin1(platform::chave::visualizadorMapas),
                                QStringLiteral(VORN_BENCH_VISUALIZADOR));
    QFile::remove(ficheiroAberturas());
    qputenv("VORN_BENCH_ABERTURAS", QFile::encodeName(ficheiroAberturas()));
}

std::vector<Abertura> aberturas()
{
    std::vector<Abertura> r;
    QFile f(ficheiroAberturas());
    // A missing notes file yields no openings rather than an error.
    if (!f.open(QIODevice::ReadOnly)) return r;
    for (const QByteArray& linha : f.readAll().split('\n')) {
        const QStringList campos = QString::fromLocal8Bit(linha).split(QLatin1Char('\t'));
        bool ok = false;
        const double ms = campos.front().toDouble(&ok);
        // Lines whose first field is not a number, such as the empty one after the last newline,
        // are skipped.
        if (ok) r.push_back({ms, campos.mid(1)});
    }
    return r;
}

std::optional<Abertura> esperaAbertura(std::size_t n, int limiteMs)
{
    if (n == 0) return std::nullopt;
    QElapsedTimer t;
    t.start();
    for (;;) {
        QCoreApplication::processEvents();
        const std::vector<Abertura> a = aberturas();
        // Openings are counted from the last clearing of the notes, so n=2 returns the second
        // opening since visualizadorNulo.
        if (a.size() >= n) return a[n - 1];
        // The limit is checked only after each read, so one read can happen just past it.
        if (t.elapsed() > limiteMs) return std::nullopt;
        QThread::usleep(200);
    }
}

} // namespace vorn::bench
