/*
 * Builds the demo folder in a fixed order. It first refuses a folder that already holds any of the
 * four database files, then reads the parish map and makes bd/. Only then does it write the
 * settings, the icons and the local database, and last the toponymy database. The toponymy
 * database is filled inside one transaction: the parish map, the synthetic layers, a hand-written
 * set of strips, water points, scooping points and aircraft, and finally the generated resources.
 * Every failure is thrown as a platform::DbError, and the counts come back in a Resumo.
 */
#include "DemoData.h"

#include "CamadasDemo.h"
#include "DemoRecursos.h"
#include "MapaFreguesias.h"

#include "platform/Database.h"
#include "platform/Schema.h"
#include "platform/Settings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <utility>

namespace vorn::demo {

namespace {

using platform::exec;

// Stops the whole demo before anything is written when any file already sits at f, whichever of
// the databases it is.
void recusaSeExistir(const QString& f)
{
    if (QFileInfo::exists(f))
        throw platform::DbError(platform::dberro::FicheiroBloqueado,
                                QStringLiteral("A pasta já tem a base de dados '%1': nada foi alterado.").arg(f));
}

// Creates the local database's tables, then writes its settings rows under one transaction that is
// committed only after the last insert.
void criaLocal(const QString& ficheiro)
{
    QSqlDatabase db = platform::createDatabase(ficheiro);
    platform::criaTabelasLocais(db);
    platform::Transaction tx(db);
    // Each pair is a fileloc row. caminhoBDTopo takes the Access file name CAMINHO_BD_TOPO, not
    // the SQLite file that the demo writes.
    const std::pair<const char*, QString> linhas[] = {
        {"Raio1", QStringLiteral("40")},      {"Raio2", QStringLiteral("70")},
        {"Raio3", QStringLiteral("125")},     {"caminhoBDTopo", QString::fromLatin1(CAMINHO_BD_TOPO)},
        {"NomeCPD", QStringLiteral("Évora")}, {"CodigoCPD", QStringLiteral("07")},
    };
    // The setting names are plain C strings, so they are converted as Latin-1.
    for (const auto& [nome, valor] : linhas)
        exec(db, QStringLiteral("INSERT INTO fileloc (nome, caminho) VALUES (?, ?)"),
             {QString::fromLatin1(nome), valor});
    tx.commit();
}

// The demo's settings. An existing vorn.ini is the installation's own: only
// the keys it lacks are added, the rest of it kept byte for byte.
void criaDefinicoes(const QString& pasta)
{
    const QString ini = QDir(pasta).filePath(QStringLiteral("vorn.ini"));
    namespace k = platform::chave;
    const auto par = [](const char* chave, const QString& valor) {
        return std::pair(QString::fromLatin1(chave), valor);
    };
    // The database password is empty and the rest are service addresses. On failure,
    // acrescentaDefinicoes fills erro, which goes into the thrown message.
    const QList<std::pair<QString, QString>> valores = {
        par(k::senhaBaseDados, QString()),
        par(k::servidorPrevisao, QStringLiteral("https://previsao.example.org")),
        par(k::servidorVento, QStringLiteral("https://vento.example.org")),
        par(k::servidorVentoEmbebido, QStringLiteral("https://vento.example.org/embed")),
        par(k::paginaMapas, QStringLiteral("https://mapas.example.org/mapa.asp")),
        par(k::servidorFlorestal, QStringLiteral("https://florestas.example.org")),
        // The icons shipped with the program, copied beside the maps.
        par(k::servidorIcones, QString::fromLatin1(PASTA_ICONES)),
        par(k::servidorPontosAgua, QStringLiteral("https://pontosagua.example.org")),
    };
    QString erro;
    if (!platform::acrescentaDefinicoes(ini, valores, erro))
        throw platform::DbError(
            platform::dberro::FicheiroBloqueado,
            QStringLiteral("Não foi possível gravar as definições em '%1' (%2): nada foi alterado.").arg(ini, erro));
}

// The map icons shipped with the program, with their licence note, into the
// folder that the demo's icon setting names.
void copiaIcones(const QString& pasta)
{
    const QDir destino(QDir(pasta).filePath(QString::fromLatin1(PASTA_ICONES)));
    // Walks the Qt resource tree :/icones recursively, files only.
    QDirIterator it(QStringLiteral(":/icones"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString origem = it.next();
        // Strips the resource prefix so that subfolders are kept: ":/icones/a/b.png" becomes
        // "a/b.png" under destino.
        const QString relativo = origem.mid(QStringLiteral(":/icones/").size());
        const QString alvo = destino.filePath(relativo);
        // A file from an earlier copy is removed first, since QFile::copy does not overwrite an
        // existing target.
        QFile::remove(alvo);
        if (!QDir().mkpath(QFileInfo(alvo).path()) || !QFile::copy(origem, alvo))
            throw platform::DbError(platform::dberro::FicheiroBloqueado,
                                    QStringLiteral("Não foi possível copiar o ícone '%1'.").arg(alvo));
        // Files copied out of the resource system keep its read-only permissions, so the owner is
        // given write access again.
        QFile::setPermissions(alvo, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                        | QFileDevice::ReadOther);
    }
}

} // namespace

Resumo criaPastaDemo(const QString& pasta)
{
    const QDir dir(pasta);
    const QString local = dir.filePath(QString::fromLatin1(FICHEIRO_LOCAL));
    const QString topo = dir.filePath(QStringLiteral("bd/") + QString::fromLatin1(FICHEIRO_TOPONIMIA));
    recusaSeExistir(local);
    recusaSeExistir(topo);
    // The Access files the program would import: a newer demo twin would hide them.
    recusaSeExistir(dir.filePath(QStringLiteral("VORN_Files.mdb")));
    // The Access toponymy file that caminhoBDTopo names, looked for in bd/.
    recusaSeExistir(dir.filePath(QStringLiteral("bd/") + QString::fromLatin1(CAMINHO_BD_TOPO)));
    // The map before anything is written: without it no folder is made.
    const mapa::Mapa mapa = mapa::leMapa();
    if (!QDir().mkpath(dir.filePath(QStringLiteral("bd"))))
        throw platform::DbError(
            platform::dberro::FicheiroBloqueado,
            QStringLiteral("Não foi possível criar a pasta '%1'.").arg(dir.filePath(QStringLiteral("bd"))));

    // The settings first: when they cannot be written no database is made.
    criaDefinicoes(pasta);
    copiaIcones(pasta);
    // The local database comes after the settings and icons, so a failure in either leaves no
    // database behind.
    criaLocal(local);

    Resumo r;
    QSqlDatabase db = platform::createDatabase(topo);
    platform::criaTabelasToponimia(db);
    // Every write from here to the commit below belongs to this one transaction on the toponymy
    // database.
    platform::Transaction tx(db);

    const mapa::Contagem n = mapa::escreveFreguesias(db, mapa);
    r.distritos = n.distritos;
    r.concelhos = n.concelhos;
    r.freguesias = n.freguesias;
    // Adds its own counts to r on top of the parish counts just set.
    escreveCamadasSinteticas(db, mapa, r);

    // Airstrips, helipads and aerial-means centres.
    struct Pista {
        const char* codigo;
        const char* nome;
        const char* tipo;
        int cma;
        int x, y;
    };
    // Coordinates are Gauss-Militar metres. The tipo column mixes lower case, upper case and one
    // null, and a cma of 1 marks an aerial-means centre.
    const Pista pistas[] = {
        {"EVR", "Aeródromo Municipal de Évora", "pista", 1, 221500, 176000},
        {"EST", "Heliporto de Estremoz", "helipista", 1, 244000, 202000},
        {"MMN", "Aeródromo de Montemor-o-Novo", "pista", 0, 197000, 180000},
        {"PTL", "Heliporto de Portel", "HELIPISTA", 1, 213000, 148000},
        {"RGM", "Heliporto de Reguengos de Monsaraz", "helipista", 0, 247000, 152000},
        {"VNV", "Pista de Vendas Novas", "PISTA", 0, 172000, 178000},
        {"MOR", "Campo de Mora", nullptr, 0, 173000, 210000},
    };
    for (const Pista& p : pistas) {
        double lat, lon;
        // Gives degrees to 6 decimals with an east-positive longitude.
        latLon(p.x, p.y, lat, lon);
        exec(db,
             QStringLiteral("INSERT INTO pistas_geral (\"codigo pista\", nome, \"tipo de pista\", cma, x, y, lat, lon) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
             {QString::fromUtf8(p.codigo), QString::fromUtf8(p.nome),
              p.tipo ? QVariant(QString::fromUtf8(p.tipo)) : QVariant(), p.cma, p.x, p.y, lat, lon});
        ++r.pistas;
    }

    // Water points, scooping points and aircraft.
    const char* const acesso[] = {"sim", "não", "SIM", nullptr};
    // Eight points on a grid whose y repeats every four points: i = 0 gives (172500, 143500) and i
    // = 5 gives (247500, 163500). AcessoHelis cycles through "sim", "não", "SIM" and null.
    for (int i = 0; i < 8; ++i) {
        const int x = 170000 + i * 15000 + 2500, y = 140000 + (i % 4) * 20000 + 3500;
        double lat, lon;
        latLon(x, y, lat, lon);
        exec(db,
             QStringLiteral("INSERT INTO pagua (id, nome, x, y, lat, lon, AcessoHelis) VALUES (?, ?, ?, ?, ?, ?, ?)"),
             {1001 + i, QStringLiteral("Ponto de Água %1").arg(i + 1), x, y, lat, lon,
              acesso[i % 4] ? QVariant(QString::fromUtf8(acesso[i % 4])) : QVariant()});
    }
    struct Scoop {
        const char* id;
        const char* nome;
        int x, y;
        const char* notas;
    };
    // The second point has no notes; a null notas is bound as an invalid QVariant.
    const Scoop scoops[] = {
        {"PS01", "Albufeira de Alqueva", 270000, 150000, "Plano de água extenso"},
        {"PS02", "Barragem do Monte Novo", 232000, 172000, nullptr},
        {"PS03", "Barragem da Vigia", 245000, 168000, "Só aviões anfíbios ligeiros"},
    };
    for (const Scoop& s : scoops) {
        double lat, lon;
        latLon(s.x, s.y, lat, lon);
        exec(db, QStringLiteral("INSERT INTO pscoop (ID, nome, x, y, lat, lon, notas) VALUES (?, ?, ?, ?, ?, ?, ?)"),
             {QString::fromUtf8(s.id), QString::fromUtf8(s.nome), s.x, s.y, lat, lon,
              s.notas ? QVariant(QString::fromUtf8(s.notas)) : QVariant()});
    }
    struct Aereo {
        const char* codigo;
        const char* indicativo;
        const char* modelo;
        const char* tipo;
        double v;
    };
    const Aereo aereos[] = {
        {"A01", "H01", "AS350", "h", 220},
        {"A02", "H02", "BELL 212", "h", 190},
        {"A03", "A01", "AT-802", "a", 300},
        {"A04", "A02", "CL-215", "a", 290},
    };
    // Each aircraft also writes a row for its model with its working speed, so there is one
    // aercaracteristicas row per aircraft.
    for (const Aereo& a : aereos) {
        exec(db, QStringLiteral("INSERT INTO aereos (codigo, indicativo, modelo, tipo) VALUES (?, ?, ?, ?)"),
             {QString::fromUtf8(a.codigo), QString::fromUtf8(a.indicativo), QString::fromUtf8(a.modelo),
              QString::fromUtf8(a.tipo)});
        exec(db, QStringLiteral("INSERT INTO aercaracteristicas (modelo, vtrabalho) VALUES (?, ?)"),
             {QString::fromUtf8(a.modelo), a.v});
    }
    // Runs after the hand-written strips so that the centres it generates keep their distance from
    // EVR, EST and PTL. Only its strip count reaches the summary.
    r.pistas += criaRecursosDemo(db).pistas;

    // Nothing of the toponymy database is committed until every layer above has been written.
    tx.commit();
    return r;
}

} // namespace vorn::demo
