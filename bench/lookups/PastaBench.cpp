#include "PastaBench.h"

#include "GeraBase.h"
#include "platform/Database.h"
#include "platform/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace vorn::bench {

void plataformaSemEcra()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

void semAvisosDeTamanho()
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        if (!m.contains(QLatin1String("propagateSizeHints"))) std::fprintf(stderr, "%s\n", qPrintable(m));
    });
}

QString preparaPasta(int argc, char** argv, const QString& padrao, const QString& nomeCPD, int fatorToponimos)
{
    const QString nome = fatorToponimos > 1 ? padrao + QStringLiteral("-x%1").arg(fatorToponimos) : padrao;
    const QString pasta = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir(QDir::tempPath()).filePath(nome);
    qputenv("VORN_HOME", QFile::encodeName(pasta));
    QDir().mkpath(QDir(pasta).filePath(QStringLiteral("bd")));
    const QString topo = QDir(pasta).filePath(QStringLiteral("bd/portugal2002.sqlite"));
    const QString local = QDir(pasta).filePath(QStringLiteral("VORN_Files.sqlite"));
    if (!QFileInfo::exists(topo)) {
        std::printf("generating the synthetic database in %s ...\n", qPrintable(topo));
        std::fflush(stdout);
        geraBaseSintetica(topo, fatorToponimos);
    }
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
    platform::closeAllDatabases();
    return pasta;
}

double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace vorn::bench
