/*
 * Checks the demo folder that demo::criaPastaDemo builds. The DemoDataTest fixture copies a
 * prepared demo folder into one temporary VORN_HOME for the whole suite. Its helpers then open the
 * local settings database (local) and the topographic one it names (topo), and run counts and
 * column reads against them. Those results are compared with known codes, names and geometry, and
 * with the parish layer LimitesAdmin built once and shared. The DemoDataRefusal and
 * DemoDataSettings tests call criaPastaDemo on fresh folders instead: it must refuse a folder
 * holding a database, keep an existing vorn.ini byte for byte, and stop before any database when
 * vorn.ini cannot be written.
 */
#include "DemoData.h"

#include "geo/LimitesAdmin.h"
#include "place/ReparaTabelas.h"
#include "platform/Configuracao.h"
#include "platform/Database.h"
#include "platform/Messages.h"
#include "platform/Settings.h"
#include "support/PastaDemo.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstring>
#include <gtest/gtest.h>
#include <set>

using namespace vorn;
using namespace vorn::platform;

namespace {

// The demo folder that vorn-demo made, copied once for the whole suite: it
// is only read.
class DemoDataTest : public ::testing::Test {
protected:
    // VORN_HOME is set before the copy and stays set for the whole suite, so every test resolves
    // the program folder and bd paths into this one copy.
    static void SetUpTestSuite()
    {
        pasta = new QTemporaryDir;
        qputenv("VORN_HOME", pasta->path().toUtf8());
        copiaPastaDemo(pasta->path());
    }
    static void TearDownTestSuite()
    {
        // Connections are closed before the variable goes and the folder is deleted, so none still
        // holds files of a removed folder.
        closeAllDatabases();
        qunsetenv("VORN_HOME");
        delete pasta;
    }
    // A missing topographic file stops each test at once instead of letting it report counts from
    // nowhere.
    void SetUp() override { ASSERT_TRUE(QFileInfo::exists(resolveInBd("portugal2002.sqlite"))); }
    static QSqlDatabase topo()
    {
        // The path comes from the local database's caminhoBDTopo setting and is resolved against
        // the bd folder; an absent key passes an empty name on.
        const auto caminho = platform::leConfiguracao(local(), "caminhoBDTopo");
        return openDatabase(resolveInBd(caminho.value_or(QString())));
    }
    // The program opens the local database by its Access name.
    static QSqlDatabase local() { return openDatabase(QDir(programFolder()).filePath("VORN_Files.mdb")); }
    // The first column of the first row as an int; with no row, value(0) is invalid and toInt
    // gives 0.
    static int conta(const QString& sql, const QVariantList& v = {})
    {
        QSqlQuery q = query(topo(), sql, v);
        q.next();
        return q.value(0).toInt();
    }
    // The first column of every row as text, in the order the query returns them.
    static QStringList coluna(const QString& sql)
    {
        QStringList l;
        QSqlQuery q = query(topo(), sql);
        while (q.next()) l << q.value(0).toString();
        return l;
    }
    // The program's parish layer on the demo folder.
    static LimitesAdmin& freguesias()
    {
        // A function-local static built by a lambda: the layer opens on first use and every later
        // test reuses it. The open is checked with EXPECT, so a failure still hands the layer
        // back, with the recorded message texts printed in the failure.
        static LimitesAdmin* camada = [] {
            auto* c = new LimitesAdmin;
            c->setBdCaminho(resolveInBd("portugal2002.mdb"));
            c->setBdGeoTabela("geodatafreg98");
            c->setBdGeoId("INE");
            ScopedRecordingMessages rec;
            EXPECT_EQ(c->AbrirBD(), 1) << rec->texts().join("|").toStdString();
            return c;
        }();
        return *camada;
    }
    // Rows of `sql` (x, y as its first two columns) that the parish layer
    // places in no parish.
    static int foraDeTerra(const QString& sql)
    {
        int fora = 0;
        QSqlQuery q = query(topo(), sql);
        while (q.next()) fora += freguesias().retiraID(q.value(0).toInt(), q.value(1).toInt()) == 0;
        return fora;
    }

    static QTemporaryDir* pasta;
};
QTemporaryDir* DemoDataTest::pasta = nullptr;

// Reads a blob as little-endian 32-bit floats, whatever the host's byte order; 8 bytes give 2
// floats, and 1 to 3 trailing bytes are dropped by the integer division.
std::vector<float> floats(const QByteArray& b)
{
    std::vector<float> v(b.size() / 4);
    for (size_t i = 0; i < v.size(); ++i) {
        const quint32 bits = qFromLittleEndian<quint32>(b.constData() + 4 * i);
        // The bits are copied, not cast, to reinterpret the integer as a float.
        std::memcpy(&v[i], &bits, 4);
    }
    return v;
}

} // namespace

TEST_F(DemoDataTest, SettingsLeadTheProgramToBothDatabases)
{
    // Values compare as strings, so codigocpd must keep its leading zero in "07".
    EXPECT_EQ(platform::leConfiguracao(local(), "raio1"), std::optional<QString>("40"));
    EXPECT_EQ(platform::leConfiguracao(local(), "Raio3"), std::optional<QString>("125"));
    EXPECT_EQ(platform::leConfiguracao(local(), "codigocpd"), std::optional<QString>("07"));
    EXPECT_TRUE(tableExists(local(), "rotas"));
    EXPECT_TRUE(topo().isOpen());
    EXPECT_EQ(senhaBaseDados(), QString());
    EXPECT_FALSE(installSetting(chave::servidorPontosAgua).isEmpty());
}

// The demo's map icons ship with the program: its icon setting names the
// folder beside the maps that holds them, with their licence, so the maps
// show them offline.
TEST_F(DemoDataTest, MapIconsLieBesideTheMaps)
{
    // The setting is a relative name, "icones", resolved here against the program folder.
    const QString base = installSetting(chave::servidorIcones);
    EXPECT_EQ(base, "icones");
    // As a map of the program folder names it, resolved against the map's folder.
    const QDir pasta(programFolder());
    const QImage icone(pasta.filePath(base + "/mapfiles/kml/pal3/icon21.png"));
    ASSERT_FALSE(icone.isNull());
    EXPECT_EQ(icone.size(), QSize(32, 32));
    EXPECT_TRUE(icone.hasAlphaChannel());
    // In the 32 by 32 icon, the corner pixel must be fully transparent and the centre one at least
    // partly opaque.
    EXPECT_EQ(qAlpha(icone.pixel(0, 0)), 0) << "transparent round the dot";
    EXPECT_GT(qAlpha(icone.pixel(16, 16)), 0);
    QFile licenca(pasta.filePath(base + "/README.md"));
    ASSERT_TRUE(licenca.open(QIODevice::ReadOnly));
    EXPECT_TRUE(licenca.readAll().contains("Licence"));
}

TEST_F(DemoDataTest, AdministrativeTablesHoldTheRealCodesAndNames)
{
    EXPECT_EQ(conta("SELECT count(*) FROM distritos"), 18);
    EXPECT_EQ(conta("SELECT count(*) FROM concelhos"), 278);
    EXPECT_EQ(conta("SELECT count(*) FROM freguesias"), 2882);
    EXPECT_EQ(conta("SELECT count(DISTINCT CodINE) FROM FregCart"), 2882);
    // Rows in rowid order, so index 6 is the seventh district, "07 Évora", and index 15 is "16
    // Viana do Castelo".
    const QStringList dd = coluna("SELECT DD || ' ' || desig FROM distritos ORDER BY rowid");
    EXPECT_EQ(dd.first(), "01 Aveiro");
    EXPECT_EQ(dd[6], "07 Évora");
    EXPECT_EQ(dd[15], "16 Viana do Castelo");
    EXPECT_EQ(dd.last(), "18 Viseu");

    // Council names in their usual case, Portuguese particles in lower case.
    const std::pair<const char*, const char*> casos[] = {
        {"0101", "Águeda"},        {"0404", "Freixo de Espada à Cinta"}, {"0505", "Idanha-a-Nova"},
        {"0510", "Vila de Rei"},   {"0706", "Montemor-o-Novo"},          {"0914", "Vila Nova de Foz Côa"},
        {"1201", "Alter do Chão"}, {"1313", "Póvoa de Varzim"},          {"0705", "Évora"},
    };
    for (const auto& [codigo, nome] : casos)
        EXPECT_EQ(coluna(QString("SELECT desig FROM concelhos WHERE DDCC = '%1'").arg(codigo)), QStringList{nome})
            << codigo;
    // Every council and district name must hold some lower case, so none may be all capitals.
    for (const QString& nome : coluna("SELECT desig FROM concelhos UNION ALL SELECT desig FROM distritos")) {
        EXPECT_NE(nome, nome.toUpper());
        // Each particle is padded with spaces or hyphens, so it only matches as a whole word, e.g.
        // " De " in "Vila De Rei" but not "Dev" inside a word.
        for (const char* particula : {" De ", " Da ", " Do ", " Dos ", " Das ", " E ", " À ", "-A-", "-O-"})
            EXPECT_FALSE(nome.contains(particula)) << nome.toStdString();
    }

    // The lettered codes of Barcelos, on codes of its council that no parish uses.
    const std::pair<int, const char*> barcelos[] = {
        {30278, "União das freguesias de Milhazes, Vilar de Figos e Faria"},
        {30280, "União das freguesias de Negreiros e Chavão"},
        {30281, "União das freguesias de Quintiães e Aguiar"},
        {30284, "União das freguesias de Sequeade e Bastuço (São João e Santo Estevão)"},
        {30285, "União das freguesias de Silveiros e Rio Covo (Santa Eulália)"},
        {30286, "União das freguesias de Tamel (Santa Leocádia) e Vilar do Monte"},
        {30288, "União das freguesias de Viatodos, Grimancelos, Minhotães e Monte de Fralães"},
        {30289, "União das freguesias de Vila Cova e Feitos"},
    };
    // Each lettered code must give exactly one row, with both the council and the parish name.
    for (const auto& [codigo, nome] : barcelos)
        EXPECT_EQ(coluna(QString("SELECT Concelho || ' / ' || Freguesia FROM FregCart WHERE CodINE = %1").arg(codigo)),
                  QStringList{QString("Barcelos / ") + nome})
            << codigo;

    // Every parish of the administrative tables has its FregCart row and polygon.
    EXPECT_EQ(conta("SELECT count(DISTINCT f.DDCCFF) FROM freguesias f JOIN FregCart c ON c.CodINE = f.DDCCFF "
                    "JOIN geodatafreg98 g ON g.INE = f.DDCCFF"),
              2882);

    // The start-up's repair rebuilds freguesias (it expects 4037 rows) to the
    // same rows, and leaves the others alone.
    const auto tabelas = [] {
        // Joins the first two columns of every row of the three tables in rowid order. An equal
        // list after the repair means the same rows in the same order.
        QStringList l;
        for (const char* t : {"distritos", "concelhos", "freguesias"}) {
            QSqlQuery q = query(topo(), QString("SELECT * FROM %1 ORDER BY rowid").arg(t));
            while (q.next()) l << q.value(0).toString() + q.value(1).toString();
        }
        return l;
    };
    const QStringList a = tabelas();
    ScopedRecordingMessages rec;
    // The repair must leave no recorded message and no change in the rows.
    place::reparaTabelasAdministrativas(topo());
    EXPECT_TRUE(rec->entries.empty());
    EXPECT_EQ(tabelas(), a);
}

TEST_F(DemoDataTest, ParishRingsAreClosedFloatRings)
{
    QSqlQuery q = query(topo(), "SELECT INE, Nvertices, Xmin, Xmax, Ymin, Ymax, vx, vy FROM geodatafreg98");
    int n = 0;
    while (q.next()) {
        const int ine = q.value(0).toInt();
        const auto vx = floats(q.value(6).toByteArray()), vy = floats(q.value(7).toByteArray());
        // The blob holds Nvertices floats of 4 bytes; at least 4 vertices, with the first repeated
        // last, make a closed ring.
        ASSERT_EQ(q.value(6).toByteArray().size(), q.value(1).toInt() * 4) << ine;
        ASSERT_EQ(vx.size(), vy.size()) << ine;
        ASSERT_GE(vx.size(), 4u) << ine;
        EXPECT_EQ(vx.front(), vx.back()) << ine;
        EXPECT_EQ(vy.front(), vy.back()) << ine;
        // The stored bounds must equal the extreme float exactly once widened to double, so they
        // must come from the same float values.
        EXPECT_EQ(*std::min_element(vx.begin(), vx.end()), q.value(2).toDouble()) << ine;
        EXPECT_EQ(*std::max_element(vx.begin(), vx.end()), q.value(3).toDouble()) << ine;
        EXPECT_EQ(*std::min_element(vy.begin(), vy.end()), q.value(4).toDouble()) << ine;
        EXPECT_EQ(*std::max_element(vy.begin(), vy.end()), q.value(5).toDouble()) << ine;
        ++n;
    }
    EXPECT_EQ(n, 3037); // 32 parishes in several parts
    // Points outside every polygon must give parish 0, as foraDeTerra assumes.
    EXPECT_EQ(freguesias().retiraID(100000, 100000), 0) << "in the Atlantic";
    EXPECT_EQ(freguesias().retiraID(330000, 200000), 0) << "in Spain";
}

TEST_F(DemoDataTest, ToponymsLieOnTheLandInTheirParishSheetAndSquare)
{
    const int toponimos = conta("SELECT count(*) FROM continente");
    EXPECT_GT(toponimos, 80000); // about one a square kilometre
    // Each in the parish of its INE code, as the program's parish layer says.
    int fora = 0;
    QSqlQuery q = query(topo(), "SELECT xx, yy, Ine, nome FROM continente");
    // Every mismatch is counted, but only the first five are reported, since ++fora <= 5 turns
    // false after that.
    while (q.next())
        if (freguesias().retiraID(q.value(0).toInt(), q.value(1).toInt()) != q.value(2).toInt() && ++fora <= 5)
            ADD_FAILURE() << q.value(3).toString().toStdString() << " is not in parish " << q.value(2).toInt();
    EXPECT_EQ(fora, 0);
    // On its sheet; in exactly one QO square (inside its edges).
    EXPECT_EQ(conta("SELECT count(*) FROM continente c JOIN Cartas25 s ON s.Carta = c.folha "
                    "WHERE c.xx >= s.Xmin AND c.xx <= s.Xmax AND c.yy >= s.Ymin AND c.yy <= s.Ymax"),
              toponimos);
    // The square name comes from the integer kilometre, e.g. xx 123456.7 and yy 45678 give
    // 'E123N045'. The strict inequalities leave out points on a square's edge, so the expected
    // count drops toponyms whose integer x or y is a multiple of 1000.
    EXPECT_EQ(conta("SELECT count(*) FROM continente c JOIN QO q ON q.qo = printf('E%03dN%03d', "
                    "CAST(c.xx AS INTEGER) / 1000, CAST(c.yy AS INTEGER) / 1000) "
                    "WHERE c.xx > q.XMIN AND c.xx < q.XMAX AND c.yy > q.YMIN AND c.yy < q.YMAX"),
              conta("SELECT count(*) FROM continente WHERE CAST(xx AS INTEGER) % 1000 <> 0 "
                    "AND CAST(yy AS INTEGER) % 1000 <> 0"));
    // Each square must have its centre at the midpoint of its bounds and sides of exactly 1000.
    EXPECT_EQ(conta("SELECT count(*) FROM QO WHERE X_c * 2 <> XMIN + XMAX OR Y_c * 2 <> YMIN + YMAX "
                    "OR XMAX - XMIN <> 1000 OR YMAX - YMIN <> 1000"),
              0);
    EXPECT_GT(conta("SELECT count(*) FROM QO"), 89000); // the mainland's square kilometres

    // The council seats and the parishes' places by their names.
    const auto onde = [](const char* nome) {
        // Lists "description code" for every toponym of that exact stored name, joined by '|', so
        // a duplicate name would show as a second entry.
        return coluna(QString("SELECT \"descrição\" || ' ' || Ine FROM continente WHERE nome = '%1'").arg(nome))
            .join("|")
            .toStdString();
    };
    EXPECT_EQ(onde("ÉVORA"), "Cidade 70523");
    EXPECT_EQ(onde("vila nova de foz côa"), "Vila 91419");
    EXPECT_EQ(onde("Juromenha"), "Lugar 70107");
}

TEST_F(DemoDataTest, PostsCentresAndAreasAreSpreadOverTheMainland)
{
    // A post in each council of at least 50 km², on its land.
    EXPECT_GT(conta("SELECT count(*) FROM postos_vigia"), 250);
    // The first four characters of the callsign, e.g. "pv07" from "pv07-01", must take 18 distinct
    // values.
    EXPECT_EQ(conta("SELECT count(DISTINCT substr(indicativo, 1, 4)) FROM postos_vigia"), 18);
    EXPECT_EQ(conta("SELECT count(*) FROM postos_vigia WHERE indicativo = ?", {QString("pv07-01")}), 1);
    EXPECT_EQ(foraDeTerra("SELECT xx, yy FROM postos_vigia"), 0);
    // Aerial-means centres in every district, on its land.
    std::set<int> distritos;
    QSqlQuery q = query(topo(), "SELECT x, y FROM pistas_geral WHERE cma <> 0");
    while (q.next()) distritos.insert(freguesias().retiraID(q.value(0).toInt(), q.value(1).toInt()) / 10000);
    EXPECT_EQ(distritos.size(), 18u);
    EXPECT_EQ(distritos.count(0), 0u);
    EXPECT_EQ(conta("SELECT count(*) FROM pistas_geral WHERE \"codigo pista\" = 'EVR'"), 1);
    // Airstrips, water and scooping points over the whole land, not only Évora's.
    for (const char* tabela : {"pistas_geral", "pagua", "pscoop"}) {
        EXPECT_EQ(foraDeTerra(QString("SELECT x, y FROM %1").arg(tabela)), 0) << tabela;
        // x / 100000 and y / 100000 put each point in a grid cell, e.g. 250000, 180000 in "2 1";
        // more than 10 distinct cells means the points spread over the land.
        EXPECT_GT(conta(QString("SELECT count(DISTINCT CAST(x / 100000 AS INTEGER) || ' ' || CAST(y / 100000 AS "
                                "INTEGER)) FROM %1")
                            .arg(tabela)),
                  10)
            << tabela;
    }

    // The area and perimeter tables must keep some rows with a null Classificacao or Nome, not
    // only filled ones.
    EXPECT_GT(conta("SELECT count(*) FROM geodataaps02 WHERE Classificacao IS NULL"), 0);
    EXPECT_GT(conta("SELECT count(*) FROM geodataperimetros02 WHERE Nome IS NULL"), 0);
    EXPECT_GT(conta("SELECT count(*) FROM geodataafocelpa05"), 200);
    EXPECT_GT(conta("SELECT count(*) FROM aercaracteristicas a JOIN aereos b ON a.modelo = b.modelo"), 0);
    EXPECT_GT(conta("SELECT count(*) FROM Cartas25"), 500);
}

TEST(DemoDataRefusal, AFolderWithADatabaseIsLeftAlone)
{
    // Either database, as an SQLite file or as the Access file that the
    // program would import: a demo twin beside it would hide the real one.
    for (const char* presente :
         {"bd/portugal2002.sqlite", "bd/portugal2002.mdb", "VORN_Files.sqlite", "VORN_Files.mdb"}) {
        SCOPED_TRACE(presente);
        // Each of the four files gets a fresh folder holding it alone, 19 bytes of user data,
        // beside an empty bd folder.
        QTemporaryDir dir;
        ASSERT_TRUE(QDir().mkpath(dir.filePath("bd")));
        QFile f(dir.filePath(presente));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("dados do utilizador");
        f.close();
        try {
            // ADD_FAILURE is reached only if criaPastaDemo returns instead of throwing DbError.
            demo::criaPastaDemo(dir.path());
            ADD_FAILURE() << "no error";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.descricao.contains(QFileInfo(presente).fileName())) << e.descricao.toStdString();
        }
        // The user file keeps its 19 bytes, and no other file appears in the folder or in bd.
        EXPECT_EQ(QFileInfo(dir.filePath(presente)).size(), 19);
        QStringList criados = QDir(dir.path()).entryList(QDir::Files) + QDir(dir.filePath("bd")).entryList(QDir::Files);
        EXPECT_EQ(criados, QStringList{QFileInfo(presente).fileName()});
    }
}

// An installation's vorn.ini is its own: its bytes stay as they are (comments,
// a commented old value, a Windows-1252 password, its line ends), and only
// the keys the demo needs and it lacks are added, in their section, in the
// file that the program folder's link leads to, which keeps its mode.
TEST(DemoDataSettings, InstallationSettingsAlreadyThereAreKept)
{
    QTemporaryDir dir;
    // CRLF line ends, comments, a commented old value, a value with a trailing comment, and a
    // @Variant value make any rewrite of the file visible in the byte comparison.
    const QByteArray antes = "; Instala\xe7\xe3o do CDOS\r\n"
                             "senhaBaseDados=S\xe9nha\r\n"
                             "\r\n"
                             "[ligacoesCDOS]\r\n"
                             "# antigo: 07=\"Provider=SQLOLEDB.1;Password=velha;Data Source=h\"\r\n"
                             "07=\"Provider=SQLOLEDB.1;Password=S\xe9nha;Data Source=cdos-evora\\\\SQLEXPRESS\"\r\n"
                             "\r\n"
                             "[web]\r\n"
                             "servidorVento=https://vento.local ; do centro\r\n"
                             "servidorIcones=https://icones.centro.local\r\n"
                             "servidorPrevisao=@Variant(\\0\\0\\0\\x7f)\r\n"
                             "; fim\r\n";
    const QString instalado = dir.filePath("instalacao/vorn.ini");
    {
        ASSERT_TRUE(QDir().mkpath(dir.filePath("instalacao")));
        QFile ini(instalado);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(antes);
        ASSERT_TRUE(ini.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                       | QFileDevice::ReadOther));
    }
    // The link target is relative, so it resolves from the link's own folder.
    ASSERT_TRUE(QFile::link("instalacao/vorn.ini", dir.filePath("vorn.ini")));
    demo::criaPastaDemo(dir.path());
    closeAllDatabases();

    QByteArray esperado = antes;
    // The four missing keys must go just before "; fim", at the end of the [web] section, with
    // CRLF ends like the file. Keys already present, even the @Variant one, stay as they are.
    esperado.insert(esperado.indexOf("; fim"), "servidorVentoEmbebido=\"https://vento.example.org/embed\"\r\n"
                                               "paginaMapas=\"https://mapas.example.org/mapa.asp\"\r\n"
                                               "servidorFlorestal=\"https://florestas.example.org\"\r\n"
                                               "servidorPontosAgua=\"https://pontosagua.example.org\"\r\n");
    QFile ini(instalado);
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_EQ(ini.readAll().toStdString(), esperado.toStdString());
    EXPECT_EQ(QFileInfo(dir.filePath("vorn.ini")).symLinkTarget(), instalado);
    // The User flags are masked out, leaving only the owner, group and other bits, which must be
    // the mode set above.
    EXPECT_EQ(QFile::permissions(instalado) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // Hidden files are listed too, so no backup or temporary file may be left beside the settings
    // file.
    EXPECT_EQ(QDir(dir.filePath("instalacao")).entryList(QDir::Files | QDir::Hidden), QStringList{"vorn.ini"});

    // Reading back through the program shows the added keys coexist with the kept ones: the
    // trailing "; do centro" is dropped from the value and the doubled backslash reads as one.
    qputenv("VORN_HOME", dir.path().toUtf8());
    ScopedRecordingMessages mensagens;
    EXPECT_EQ(senhaBaseDados(), "Sénha");
    EXPECT_EQ(ligacaoCDOS("07"), "Provider=SQLOLEDB.1;Password=Sénha;Data Source=cdos-evora\\SQLEXPRESS");
    EXPECT_EQ(installSetting(chave::servidorVento), "https://vento.local");
    EXPECT_EQ(installSetting(chave::servidorIcones), "https://icones.centro.local");
    EXPECT_EQ(installSetting(chave::servidorPontosAgua), "https://pontosagua.example.org");
    qunsetenv("VORN_HOME");
}

TEST(DemoDataSettings, SettingsThatCannotBeWrittenStopTheDemoBeforeAnyDatabase)
{
    QTemporaryDir dir;
    // A folder where vorn.ini should go makes the settings write fail.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("vorn.ini"))); // a folder where the file goes
    try {
        demo::criaPastaDemo(dir.path());
        ADD_FAILURE() << "no error";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.descricao.contains("vorn.ini")) << e.descricao.toStdString();
    }
    // Databases are closed before checking that neither database file was created, which shows the
    // settings are written first.
    closeAllDatabases();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("VORN_Files.sqlite")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("bd/portugal2002.sqlite")));
}
