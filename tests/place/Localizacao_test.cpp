#include "BasePainel.h"

#include "geo/TabelaToponimos.h"
#include "place/Aquecimento.h"

#include "geo/Coordenadas.h"
#include "place/Localizacao.h"
#include "place/PesquisaToponimia.h"
#include "platform/Falhas.h"
#include "platform/Messages.h"
#include "platform/NumText.h"
#include "support/ShellSqlite.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>
#include <cstdio>
#include <functional>
#include <stdexcept>

using namespace vorn::place;
using vorn::platform::textoFalha;

namespace {

QString gms(double x, double y, bool latitude)
{
    double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
    vorn::Coordenadas::GaussMilitarParaGMS(x, y, a, b, c, d, e, f);
    return latitude ? vorn::gmsText(a, b, c) : vorn::gmsText(d, e, f);
}

} // namespace

TEST_F(Painel, PontoDentroEForaDeTodosOsPoligonos)
{
    struct Caso {
        double x, y;
        std::vector<QString> esperado; // the 19 fields in the panel's order
    };
    const Caso casos[] = {
        {250000,
         200000,
         {"Évora", "Évora", "Bacelo", "Vale Grande \\ Lugar", "70501", "PT187", gms(250000, 200000, true),
          gms(250000, 200000, false), "250000", "200000", "A12", "Perímetro de Évora", "Alentejo", "Serra d'Ossa",
          "Évora", "QO 1234", "CMA Évora", "0", "10.00"}},
        {200000,
         300000,
         {"BD Desconhece Distrito", "BD Desconhece Concelho", "BD Desconhece Freguesia", "BD Desconhece Local", "0",
          "0", "39º40'5''", "8º7'59''", "200000", "300000", "", "", "", "", "", "", "CMA Igual", "330.9", "102.96"}},
        // Far outside the grid: no latitude or longitude is made up.
        {1e9,
         300000,
         {"BD Desconhece Distrito", "BD Desconhece Concelho", "BD Desconhece Freguesia", "BD Desconhece Local", "0",
          "0", "", "", "1000000000", "300000", "", "", "", "", "", "", "CMA Igual", "90", "999750.00"}},
    };
    const FontesLocal fontes = abreCamadas();
    for (const Caso& c : casos) {
        Localizacao l;
        limpaLocalizacao(l, true);
        preencheLocalizacao(l, c.x, c.y, fontes);
        const std::vector<QString> obtido{
            l.txtDistrito, l.txtConcelho,  l.txtFreguesia,     l.txtLocal,  l.txtINE,
            l.txtNut,      l.txtLat,       l.txtLon,           l.txtX,      l.txtY,
            l.TxtAfocelpa, l.txtPerimetro, l.txtRegiaoAgraria, l.TxtAps,    l.txtNucleoFlorestal,
            l.TxtQO,       l.txtcmaprox,   l.txtcmarumo,       l.txtcmadist};
        EXPECT_EQ(obtido, c.esperado) << c.x << "," << c.y;
    }
}

TEST_F(Painel, ToponimoMostraOsNomesDoSeuCodigoEOSeuNome)
{
    vorn::platform::ScopedRecordingMessages mensagens;
    const FontesLocal fontes = abreCamadas();
    Localizacao l;
    l.txtcmaprox = "anterior";
    const auto linha = lerToponimo(db, 22);
    ASSERT_TRUE(linha);
    int falhas = 0;
    preencheDoToponimo(l, *linha, fontes, [&](const std::exception&) { ++falhas; });
    EXPECT_EQ(falhas, 0);
    EXPECT_EQ(l.txtLocal, "Herdade do Meio");
    EXPECT_EQ(l.txtConcelho, "Alandroal");
    EXPECT_EQ(l.txtFreguesia, "N. S. Conceição");
    EXPECT_EQ(l.txtINE, "70101");
    EXPECT_EQ(l.txtRegiaoAgraria, "-"); // Null in FregCart
    EXPECT_EQ(l.txtNucleoFlorestal, "-");
    EXPECT_EQ(l.TxtAfocelpa, "A12"); // the areas follow the position
    EXPECT_EQ(l.txtPerimetro, "Perímetro de Évora");
    EXPECT_EQ(l.txtX, "259500");
    EXPECT_EQ(l.txtcmaprox, "CMA Évora"); // same distance to both: the first stored
    EXPECT_TRUE(mensagens->entries.empty());
}

TEST_F(Painel, ToponimoComColunaNulaDitoSemPontoInventado)
{
    insere("continente", "id, nome, xx, yy, Ine", {31, "Sem Posição", QVariant(), 200000, 70501});
    insere("continente", "id, nome, xx, yy, Ine", {32, "Sem Norte", 250100, QVariant(), 70501});
    insere("continente", "id, nome, xx, yy, Ine", {33, "Sem Código", 250100, 200000, QVariant()});
    struct Caso {
        qint64 id;
        const char* coluna;
        const char *x, *concelho, *afocelca, *cma;
    };
    const Caso casos[] = {
        {31, "'xx'", "0", "Évora", "", ""},
        {32, "'yy'", "0", "Évora", "", ""},
        {33, "'Ine'", "250100", "", "A12", "CMA Évora"},
    };
    vorn::platform::ScopedRecordingMessages mensagens;
    const FontesLocal fontes = abreCamadas();
    for (const Caso& c : casos) {
        Localizacao l;
        limpaLocalizacao(l, false);
        l.txtcmaprox = "anterior";
        QStringList falhas;
        preencheDoToponimo(l, *lerToponimo(db, c.id), fontes,
                           [&](const std::exception& e) { falhas << textoFalha(e); });
        ASSERT_EQ(falhas.size(), 1) << c.id;
        EXPECT_TRUE(falhas[0].startsWith("94 - ")) << falhas[0].toStdString();
        EXPECT_TRUE(falhas[0].contains(c.coluna)) << falhas[0].toStdString();
        EXPECT_EQ(l.txtX, c.x) << c.id;
        EXPECT_EQ(l.txtConcelho, QString::fromUtf8(c.concelho)) << c.id;
        EXPECT_EQ(l.TxtAfocelpa, c.afocelca) << c.id;
        EXPECT_EQ(l.txtcmaprox, QString::fromUtf8(c.cma)) << c.id;
        EXPECT_FALSE(l.txtLocal.isEmpty()) << c.id;
    }
    EXPECT_TRUE(mensagens->entries.empty());
}

TEST_F(Painel, PassoQueFalhaEDitoEORestoPreenchido)
{
    vorn::platform::ScopedRecordingMessages mensagens;
    const FontesLocal fontes = abreCamadas();
    vorn::platform::exec(db, "DROP TABLE QO");
    vorn::platform::exec(db, "DROP TABLE pistas_geral");
    Localizacao l;
    QStringList falhas;
    preencheDoToponimo(l, *lerToponimo(db, 21), fontes, [&](const std::exception& e) { falhas << textoFalha(e); });
    ASSERT_EQ(falhas.size(), 1);
    EXPECT_TRUE(falhas[0].startsWith("3078 - ")) << falhas[0].toStdString();
    EXPECT_EQ(l.TxtQO, "");
    EXPECT_EQ(l.txtFreguesia, "Bacelo");
    // The nearest CMA tells its own failure (a plain OK box) and leaves its defaults.
    ASSERT_EQ(mensagens->entries.size(), 1u);
    EXPECT_TRUE(mensagens->entries[0].text.startsWith("3078 - ")) << mensagens->entries[0].text.toStdString();
    EXPECT_EQ(mensagens->entries[0].kind, vorn::platform::MsgKind::Plain);
    EXPECT_EQ(l.txtcmaprox, "");
    EXPECT_EQ(l.txtcmadist, "0.00");
    EXPECT_EQ(l.txtcmarumo, "0");

    // A point fill is not guarded: the failure reaches the caller.
    EXPECT_THROW(preencheLocalizacao(l, 250000, 200000, fontes), vorn::platform::DbError);
}

TEST_F(Painel, CmaMaisProximo)
{
    struct Caso {
        double x, y;
        const char* nome;
        const char* distancia;
        const char* rumo;
    };
    const Caso casos[] = {
        {250000, 190000, "CMA Évora", "0.00", "-57238.5"}, // at the centre itself
        {250000, 190004, "CMA Évora", "0.00", "0"},        // 4 m: 0.004 km
        {251000, 190000, "CMA Évora", "1.00", "90"},
        {250000, 200000, "CMA Évora", "10.00", "0"}, // two at 10 km: the first stored
        {1484567, 190000, "CMA Évora", "1234.57", "90"},
    };
    for (const Caso& c : casos) {
        QString nome;
        double d = 0, r = 0;
        cmaMaisProximo(db, c.x, c.y, nome, d, r);
        EXPECT_EQ(nome, QString::fromUtf8(c.nome)) << c.x;
        EXPECT_EQ(textoDistanciaCma(d), c.distancia) << c.x;
        EXPECT_EQ(textoRumoCma(r), c.rumo) << c.x;
    }
    struct Rumo {
        double r;
        const char* texto;
    };
    for (const Rumo& r : {Rumo{90.02, "90"}, Rumo{5.04, "5"}, Rumo{312.46, "312.5"}})
        EXPECT_EQ(textoRumoCma(vorn::leadingNumber(vorn::formatMask(r.r, u"000.0"))), r.texto);

    vorn::platform::exec(db, "UPDATE pistas_geral SET cma = 0");
    QString nome = "x";
    double d = 3, r = 4;
    cmaMaisProximo(db, 250000, 200000, nome, d, r);
    EXPECT_EQ(nome, "");
    EXPECT_EQ(d, 3); // the caller's values stay
    EXPECT_EQ(r, 4);
}

// A centre whose x or y another program stored as no usable number is left
// out and named; the nearest is chosen among the others (an infinity gave
// "0.00" km, a text was taken for 0).
TEST_F(Painel, CmaSemPosicaoUtilizavelFicaDeForaENomeado)
{
    struct Caso {
        const char* valor;
        double x, y;
    };
    const Caso casos[] = {
        {"9e999", 250000, 190000}, {"-9e999", 250000, 190000}, {"'abc'", 0, 190000},
        {"1e300", 250000, 190000}, {"NULL", 250000, 190000},   {"'250000 m'", 250000, 190000},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.valor);
        vorn::platform::ScopedRecordingMessages mensagens;
        vorn::platform::exec(
            db,
            QStringLiteral("UPDATE pistas_geral SET x = %1 WHERE \"codigo pista\" = 'C1'").arg(QLatin1String(c.valor)));
        QString nome;
        double d = 0, r = 0;
        cmaMaisProximo(db, c.x, c.y, nome, d, r);
        EXPECT_EQ(nome, "CMA Igual");
        const double km = std::hypot(250000 - c.x, 210000 - c.y) / 1000;
        EXPECT_EQ(textoDistanciaCma(d), vorn::formatMask(km, u"##0.00"));
        EXPECT_EQ(mensagens->texts(),
                  QStringList{"CMA sem posição utilizável na base de dados, deixados de fora: CMA Évora !..."});
    }
}

// The centres left out are told when they change, not at every fill.
TEST_F(Painel, CmaSemPosicaoDitoDeNovoSoQuandoMuda)
{
    vorn::platform::ScopedRecordingMessages mensagens;
    const auto x = [&](const char* codigo, const char* valor) {
        vorn::platform::exec(db, QStringLiteral("UPDATE pistas_geral SET x = %1 WHERE \"codigo pista\" = '%2'")
                                     .arg(QLatin1String(valor), QLatin1String(codigo)));
    };
    const auto calcula = [&] {
        QString nome;
        double d = 0, r = 0;
        cmaMaisProximo(db, 250000, 200000, nome, d, r);
        const QStringList t = mensagens->texts();
        mensagens->entries.clear();
        return t;
    };
    const QString aviso = QStringLiteral("CMA sem posição utilizável na base de dados, deixados de fora: %1 !...");
    x("C1", "NULL");
    EXPECT_EQ(calcula(), QStringList{aviso.arg("CMA Évora")});
    EXPECT_EQ(calcula(), QStringList());
    x("C2", "'abc'");
    EXPECT_EQ(calcula(), QStringList{aviso.arg("CMA Évora, CMA Igual")});
    EXPECT_EQ(calcula(), QStringList());
    x("C1", "250000");
    x("C2", "250000");
    EXPECT_EQ(calcula(), QStringList());
    x("C1", "NULL");
    EXPECT_EQ(calcula(), QStringList{aviso.arg("CMA Évora")}) << "left out again after a fill without";
}

// The strips and posts are edited in the administration window while the
// panel's data is kept in memory: each write is in the next fill and search.
TEST_F(Painel, CodigoIneForaDosLimitesDitoEORestoPreenchido)
{
    insere("continente", "id, nome, xx, yy, Ine", {34, "Código Enorme", 250100, 200000, 1e10});
    QStringList falhas;
    Localizacao l;
    preencheDoToponimo(l, *lerToponimo(db, 34), abreCamadas(),
                       [&](const std::exception& e) { falhas << textoFalha(e); });
    EXPECT_EQ(falhas, QStringList{"6 - Capacidade excedida."});
    EXPECT_EQ(l.txtConcelho, "");
    EXPECT_EQ(l.TxtAfocelpa, "A12");
}

// An airstrip written in the administration window is in the next fill,
// and the toponym table kept in memory is not read again for it.
TEST_F(Painel, EscritaNumaPistaNaoRelaOsToponimos)
{
    const FontesLocal fontes = abreCamadas();
    Localizacao l;
    preencheLocalizacao(l, 250000, 200000, fontes);
    ASSERT_EQ(l.txtcmaprox, "CMA Évora");
    const auto toponimos = vorn::TabelaToponimos::de(db);
    insere("pistas_geral", "\"codigo pista\", nome, \"tipo de pista\", cma, x, y",
           {"C3", "CMA Perto", "Heliporto", 1, 250000, 200500});
    preencheLocalizacao(l, 250000, 200000, fontes);
    EXPECT_EQ(l.txtcmaprox, "CMA Perto");
    EXPECT_EQ(l.txtLocal, "Vale Grande \\ Lugar");
    EXPECT_EQ(vorn::TabelaToponimos::de(db), toponimos);
    vorn::platform::exec(db, "UPDATE continente SET nome = 'Vale Pequeno' WHERE id = 21");
    EXPECT_NE(vorn::TabelaToponimos::de(db), toponimos);
    preencheLocalizacao(l, 250000, 200000, fontes);
    EXPECT_EQ(l.txtLocal, "Vale Pequeno \\ Lugar");
}

// Another program (the sqlite3 shell) writes between two fills, and nothing
// reads the file between its commit and the second fill: each kept table it
// wrote is read again for that fill; a program that only reads the file
// leaves what is kept as it is.
TEST_F(Painel, EscritaDeOutroProgramaEntreDoisPreenchimentosEstaNoSegundo)
{
    SALTA_SEM_SHELL_SQLITE();
    struct Caso {
        const char* nome;
        const char* sql;
        std::function<QString(const Localizacao&)> campo;
        const char* antes;
        const char* depois;
    };
    const Caso casos[] = {
        {"centres", "UPDATE pistas_geral SET cma = 0 WHERE \"codigo pista\" = 'C1';",
         [](const Localizacao& l) { return l.txtcmaprox + " " + l.txtcmadist; }, "CMA Évora 10.00", "CMA Igual 10.00"},
        {"squares", "UPDATE QO SET qo = 'QO 9999';", [](const Localizacao& l) { return l.TxtQO; }, "QO 1234",
         "QO 9999"},
        {"toponyms", "UPDATE continente SET nome = 'Vale Pequeno' WHERE id = 21;",
         [](const Localizacao& l) { return l.txtLocal; }, "Vale Grande \\ Lugar", "Vale Pequeno \\ Lugar"},
        {"parishes by code", "UPDATE FregCart SET Freguesia = 'Bacelo Novo' WHERE CodINE = 70501;",
         [](const Localizacao& l) { return l.txtFreguesia; }, "Bacelo", "Bacelo Novo"},
        {"parish layer", "UPDATE geodatafreg98 SET INE = 70101 WHERE INE = 70501;",
         [](const Localizacao& l) { return l.txtFreguesia; }, "Bacelo Novo", "N. S. Conceição"},
        {"area layer and names", "UPDATE geodataaps02 SET id = 7, Nome = 'Serra Nova';",
         [](const Localizacao& l) { return l.TxtAps; }, "Serra d'Ossa", "Serra Nova"},
    };
    const FontesLocal fontes = abreCamadas();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Localizacao l;
        preencheLocalizacao(l, 250000, 200000, fontes);
        EXPECT_EQ(c.campo(l), QString::fromUtf8(c.antes));
        ASSERT_EQ(shellSqlite(caminho, QString::fromUtf8(c.sql)), "");
        preencheLocalizacao(l, 250000, 200000, fontes);
        EXPECT_EQ(c.campo(l), QString::fromUtf8(c.depois));
    }
    const auto toponimos = vorn::TabelaToponimos::de(db);
    ASSERT_EQ(shellSqlite(caminho, "SELECT count(*) FROM continente;"), "2\n");
    EXPECT_EQ(vorn::TabelaToponimos::de(db), toponimos);
}

// A file that another program puts at the path (a copy changed and renamed
// over the one open) is what the next fill shows: the parish names and the
// nearest centre come from it, and so do the boundary layers.
TEST_F(Painel, FicheiroPostoNoLugarEntreDoisPreenchimentosEstaNoSegundo)
{
    SALTA_SEM_SHELL_SQLITE();
    const FontesLocal fontes = abreCamadas();
    Localizacao l;
    preencheLocalizacao(l, 250000, 200000, fontes);
    EXPECT_EQ(l.txtFreguesia, "Bacelo");
    EXPECT_EQ(l.txtcmaprox, "CMA Évora");
    const QString novo = caminho + ".novo";
    ASSERT_EQ(shellSqlite(caminho, QString(".backup '%1'\n").arg(novo)), "");
    ASSERT_EQ(shellSqlite(novo, "UPDATE FregCart SET Freguesia = 'Bacelo Novo' WHERE CodINE = 70501;\n"
                                "UPDATE pistas_geral SET nome = 'CMA Nova' WHERE \"codigo pista\" = 'C1';\n"
                                "UPDATE geodataaps02 SET Nome = 'Serra Nova';\n"),
              "");
    ASSERT_EQ(std::rename(QFile::encodeName(novo).constData(), QFile::encodeName(caminho).constData()), 0);
    preencheLocalizacao(l, 250000, 200000, fontes);
    EXPECT_EQ(l.txtFreguesia, "Bacelo Novo");
    EXPECT_EQ(l.txtcmaprox, "CMA Nova");
    EXPECT_EQ(l.TxtAps, "Serra Nova");
}

// A fill is one operator action: it looks at its file once (whether another
// file was put at the path, whether another program committed), whatever
// the lookups it makes; so does a fill from a toponym.
TEST_F(Painel, UmPreenchimentoOlhaParaOFicheiroUmaVez)
{
    const FontesLocal fontes = abreCamadas();
    Localizacao l;
    preencheLocalizacao(l, 250000, 200000, fontes);
    preencheLocalizacao(l, 200000, 300000, fontes);
    const auto linha = lerToponimo(db, 22);
    ASSERT_TRUE(linha);
    const std::function<void()> preenchimentos[] = {
        [&] { preencheLocalizacao(l, 250000, 200000, fontes); },
        [&] { preencheLocalizacao(l, 200000, 300000, fontes); },
        [&] { preencheDoToponimo(l, *linha, fontes, [](const std::exception&) {}); },
    };
    for (const auto& preenche : preenchimentos) {
        const vorn::platform::Conferencias antes = vorn::platform::conferenciasFeitas();
        preenche();
        const vorn::platform::Conferencias depois = vorn::platform::conferenciasFeitas();
        EXPECT_EQ(depois.identidade - antes.identidade, 1u);
        EXPECT_EQ(depois.dados - antes.dados, 1u);
    }
}

// What the first fill reads is read ahead on a connection of its own and
// handed over, but for the tables written meanwhile; the fill then answers
// as it would have.
TEST_F(Painel, AquecimentoEntregaOQueLeuSalvoAsTabelasEscritasEntretanto)
{
    for (const bool escreve : {false, true}) {
        SCOPED_TRACE(escreve);
        camadas.clear();
        db = QSqlDatabase();
        vorn::platform::closeAllDatabases();
        db = vorn::platform::openDatabase(caminho);
        int entregues = -1;
        {
            Aquecimento a(db, [&](int n) { entregues = n; });
            if (escreve)
                insere("pistas_geral", "\"codigo pista\", nome, \"tipo de pista\", cma, x, y",
                       {"C3", "CMA Perto", "Heliporto", 1, 250000, 200500});
            // Two minutes bound a hang, not the reading's speed.
            ASSERT_TRUE(QTest::qWaitFor([&a] { return a.terminado(); }, 120000));
        }
        // QO, the sheets, FregCart, three areas' names, the toponyms, the CMAs.
        EXPECT_EQ(entregues, escreve ? 7 : 8);
        const FontesLocal fontes = abreCamadas();
        Localizacao l;
        preencheLocalizacao(l, 250000, 200000, fontes);
        EXPECT_EQ(l.txtcmaprox, escreve ? "CMA Perto" : "CMA Évora");
        EXPECT_EQ(l.TxtQO, "QO 1234");
        EXPECT_EQ(l.txtLocal, "Vale Grande \\ Lugar");
        EXPECT_EQ(l.TxtAps, "Serra d'Ossa");
    }
}

TEST(LimpaLocalizacao, XeYFicamAZero)
{
    Localizacao l;
    l.txtDistrito = l.txtX = l.txtcmaprox = "x";
    limpaLocalizacao(l, false);
    EXPECT_EQ(l.txtDistrito, "");
    EXPECT_EQ(l.txtX, "0");
    EXPECT_EQ(l.txtY, "0");
    EXPECT_EQ(l.txtcmaprox, "x");
    EXPECT_FALSE(l.localizado());
    limpaLocalizacao(l, true);
    EXPECT_EQ(l.txtcmaprox, "");
}
