// The active occurrences read from a real server (PostgreSQL, through the
// same QODBC path and the same query text as the district servers).
#include "BaseOcorrencias.h"

#include "geo/Coordenadas.h"
#include "maps/LeituraOgr.h"
#include "navigation/Ocorrencias.h"
#include "platform/Database.h"
#include "support/BaseListas.h"
#include "support/EnviosTcp.h"
#include "support/ServidorTds.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QThread>
#include <array>
#include <limits>
#include <optional>
#include <set>

using namespace vorn;
using namespace vorn::navegacao;
using vorn::testes::BaseOcorrencias;
using vorn::testes::Oc;

namespace {

std::set<QString> numeros(const LeituraOcorrencias& l)
{
    std::set<QString> n;
    for (const Ocorrencia& o : l.ocorrencias) n.insert(o.numero);
    return n;
}

TEST_F(BaseOcorrencias, NatureBoxesChooseTheActiveOccurrences)
{
    auto oc = [](qint64 n, QVariant natureza) {
        Oc o;
        o.numero = n;
        o.natureza = std::move(natureza);
        return o;
    };
    Oc fechada = oc(107, 1200), anulada = oc(108, 1200), falso = oc(109, 1200), antiga = oc(110, 1200),
       semEstado = oc(111, 1200), semGravidade = oc(112, 3101), nove = oc(102, 1100);
    fechada.fechada = true;
    anulada.anulada = true;
    falso.falsoAlarme = true;
    antiga.horas = 11 * 24;
    nove.horas = 9 * 24;
    semEstado.estado = 99;
    semGravidade.gravidade = 99;
    for (const Oc& o : {oc(101, 1200), nove, oc(103, 1300), oc(104, 1099), oc(105, 1301), oc(106, 0), fechada, anulada,
                        falso, antiga, semEstado, semGravidade, oc(113, QVariant())})
        ocorrencia(o);

    struct Caso {
        bool fogos, outros;
        std::set<QString> esperados;
    };
    const Caso casos[] = {
        {true, true, {"101", "102", "103", "104", "105", "106", "113"}},
        {true, false, {"101", "102", "103"}},
        {false, true, {"104", "105", "106"}},
        {false, false, {"106"}},
    };
    for (const Caso& c : casos) {
        const LeituraOcorrencias l = leOcorrencias(ligacao, c.fogos, c.outros);
        EXPECT_EQ(l.estado, LeituraOcorrencias::Estado::Lida) << l.erro.toStdString();
        EXPECT_EQ(numeros(l), c.esperados) << c.fogos << c.outros;
    }
}

TEST_F(BaseOcorrencias, RowsShowTheirTextsAndPositions)
{
    Oc boa;
    boa.numero = 2024070001;
    boa.concelho = QStringLiteral("Vila Nova de Foz Côa & <Sé>");
    boa.local = QStringLiteral("Largo 1º de Maio");
    Oc semSegundos = boa, semLatitude = boa, semMarcas = boa, semConcelho = boa, sul = boa, minutos = boa;
    semSegundos.numero = 2;
    semSegundos.latitude = QStringLiteral("N39º40'12.5");
    semLatitude.numero = 3;
    semLatitude.latitude = QVariant();
    semMarcas.numero = 4;
    semMarcas.longitude = QStringLiteral("8.13");
    semConcelho.numero = 5;
    semConcelho.concelho = QVariant();
    semConcelho.natureza = QVariant();
    semConcelho.latitude = QStringLiteral("n41º0'0''");
    semConcelho.longitude = QStringLiteral("w6º30'0''");
    // Texts that a loose reading would take wrong: south, minutes of 99.
    // Without its letter, north; a decimal comma in the seconds is a decimal.
    Oc semLetra = boa, virgula = boa;
    semLetra.numero = 8;
    semLetra.latitude = QStringLiteral("39º40'5.7274''");
    virgula.numero = 9;
    virgula.latitude = QStringLiteral("N41º0'0,7''");
    virgula.longitude = QStringLiteral("W6º30'0''");
    sul.numero = 6;
    sul.latitude = QStringLiteral("S38º34'12''");
    minutos.numero = 7;
    minutos.latitude = QStringLiteral("N38º99'99''");
    for (const Oc& o : {boa, semSegundos, semLatitude, semMarcas, semConcelho, sul, minutos, semLetra, virgula})
        ocorrencia(o);

    const LeituraOcorrencias l = leOcorrencias(ligacao, true, true);
    ASSERT_EQ(l.estado, LeituraOcorrencias::Estado::Lida) << l.erro.toStdString();
    const platform::Lista lista = listaOcorrencias(l.ocorrencias);
    EXPECT_EQ(testes::cabecalhos(lista), (QStringList{"Nº", "Tipo", "Concelho", "Local", "x", "y"}));
    std::vector<QStringList> celulas = testes::celulas(lista);
    std::sort(celulas.begin(), celulas.end(),
              [](const QStringList& a, const QStringList& b) { return a[0].toLongLong() < b[0].toLongLong(); });
    const QString concelho = QStringLiteral("Vila Nova de Foz Côa & <Sé>"), local = QStringLiteral("Largo 1º de Maio");
    const std::vector<QStringList> esperadas = {
        {"2", "1200", concelho, local, "", ""},
        {"3", "1200", concelho, local, "", ""},
        {"4", "1200", concelho, local, "", ""},
        {"5", "", "", local, "337407", "449162"},
        {"6", "1200", concelho, local, "", ""},
        {"7", "1200", concelho, local, "", ""},
        {"8", "1200", concelho, local, "200000", "299999"},
        {"9", "1200", concelho, local, "337407", "449183"},
        {"2024070001", "1200", concelho, local, "200000", "299999"},
    };
    EXPECT_EQ(celulas, esperadas);
    for (const platform::Linha& r : lista.linhas) EXPECT_FALSE(r.tag.isValid());
    // The rows without a position are named in one notice.
    const QString aviso = mensagemLeitura(l, QStringLiteral("07"));
    EXPECT_TRUE(aviso.contains(QStringLiteral(": 2, 3, 4, 6, 7."))) << aviso.toStdString();
}

// Texts as other programs write them, read from the server as the place
// they name, or listed without a position and named in the notice.
TEST_F(BaseOcorrencias, PositionTextsAreReadAsThePlaceTheyNameOrNotAtAll)
{
    struct Caso {
        qint64 numero;
        const char *latitude, *longitude;
        std::optional<std::array<double, 6>> gms; // where it is, or none
    };
    const Caso casos[] = {
        {1, "N39,5º0'0''", "W8º7,5'0''", std::array<double, 6>{39, 30, 0, 8, 7, 30}},
        {2, "N38º34'60.000''", "W7º54'3''", std::array<double, 6>{38, 35, 0, 7, 54, 3}},
        {3, "N38º60'0''", "W7º59'60''", std::array<double, 6>{39, 0, 0, 8, 0, 0}},
        {4, "38º34'12''S.", "W7º54'3''", std::nullopt},
        {5, "N38º34'12''", "7º54'30'' (E)", std::nullopt},
        {6, "38º34'12'' Sul", "W7º54'3''", std::nullopt},
        {7, "N38º34'12''", "7º54'30'' Leste", std::nullopt},
        // Its own hemisphere in any form before the degrees.
        {8, "(N)39º40'12''", "(W)8º7'59''", std::array<double, 6>{39, 40, 12, 8, 7, 59}},
        {9, "N: 39º40'12''", "W:8º7'59''", std::array<double, 6>{39, 40, 12, 8, 7, 59}},
        {10, "N.39º40'12''", "W.8º7'59''", std::array<double, 6>{39, 40, 12, 8, 7, 59}},
        {11, "Norte 39º40'12''", "Oeste 8º7'59''", std::array<double, 6>{39, 40, 12, 8, 7, 59}},
        // Minutes marked otherwise, before seconds marked "''".
        {12, "N39º40′12''", "W8º7’59''", std::array<double, 6>{39, 40, 12, 8, 7, 59}},
        {13, "N39º40´12''", "W8º7'59''", std::array<double, 6>{39, 40, 12, 8, 7, 59}},
        // A decimal comma in the seconds.
        {14, "N39º40'12,5''", "W8º7'59,25''", std::array<double, 6>{39, 40, 12.5, 8, 7, 59.25}},
        // Anything else before a piece's number, or no number in a piece.
        {15, "N38º:34'12''", "W7º54'3''", std::nullopt},
        {16, "N38º34'12''", "W8º0'a10''", std::nullopt},
        {17, "(S)38º34'12''", "W7º54'3''", std::nullopt},
        {18, "Lat. 38º34'12''", "W7º54'3''", std::nullopt},
        {19, "N38º34'12,5,1''", "W7º54'3''", std::nullopt},
        {20, "N39º40 12''", "W7º54'3''", std::nullopt},
    };
    for (const Caso& c : casos) {
        Oc o;
        o.numero = c.numero;
        o.latitude = QString::fromUtf8(c.latitude);
        o.longitude = QString::fromUtf8(c.longitude);
        ocorrencia(o);
    }
    const LeituraOcorrencias l = leOcorrencias(ligacao, true, true);
    ASSERT_EQ(l.estado, LeituraOcorrencias::Estado::Lida) << l.erro.toStdString();
    ASSERT_EQ(l.ocorrencias.size(), std::size(casos));
    for (const Caso& c : casos) {
        const auto o = std::find_if(l.ocorrencias.begin(), l.ocorrencias.end(),
                                    [&](const Ocorrencia& x) { return x.numero == QString::number(c.numero); });
        ASSERT_NE(o, l.ocorrencias.end()) << c.numero;
        if (!c.gms) {
            EXPECT_FALSE(o->x || o->y) << c.latitude << " " << c.longitude;
            continue;
        }
        const auto& g = *c.gms;
        double x = 0, y = 0;
        ASSERT_TRUE(Coordenadas::WGS84ParaGaussMilitar(g[0], g[1], g[2], g[3], g[4], g[5], x, y));
        EXPECT_EQ(o->x, x) << c.latitude << " " << c.longitude;
        EXPECT_EQ(o->y, y) << c.latitude << " " << c.longitude;
    }
    const QString aviso = mensagemLeitura(l, QStringLiteral("07"));
    EXPECT_TRUE(aviso.endsWith(QStringLiteral(": 4, 5, 6, 7, 15, 16, 17, 18, 19, 20."))) << aviso.toStdString();
}

// The rows are read in blocks straight from the driver; a text longer than
// the width the driver gives its column, or a column without one, is still
// read whole.
TEST_F(BaseOcorrencias, EveryTextIsReadWholeWhateverItsColumnsWidth)
{
    const QString acentos = QStringLiteral("Largo do Cruzeiro à Eira Velha, São João da Várzea ").repeated(4).left(200);
    QString alemDe16Bits;
    for (int i = 0; i < 200; ++i) alemDe16Bits += QString::fromUcs4(U"\U0001D11E");
    const QString longo = QStringLiteral("Caminho florestal entre Vale de Cambra e Arouca, junto à antiga serração ");

    struct Caso {
        const char* nome;
        const char* tipoLocal; // the column's type, as the server has it
        const char* extraOdbc; // added to the connection
        QString local;
    };
    const Caso casos[] = {
        {"200 accented characters", "varchar(200)", "", acentos},
        {"200 characters beyond 16 bits", "varchar(200)", "", alemDe16Bits},
        {"an unsized text column", "text", "", longo.repeated(3)},
        {"a text longer than its column's width", "text", ";MaxLongVarcharSize=20", longo},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        executa(dados, QStringLiteral("DELETE FROM dbo.OCORRENCIA"));
        executa(dados, QStringLiteral("ALTER TABLE dbo.OCORRENCIA ALTER COLUMN LOCALOCORRENCIA TYPE %1")
                           .arg(QLatin1String(c.tipoLocal)));
        for (qint64 n = 1; n <= 100; ++n) {
            Oc o;
            o.numero = n;
            o.local = n == 70 ? c.local : QStringLiteral("Cardigos");
            ocorrencia(o);
        }
        const LeituraOcorrencias l = leOcorrencias(ligacao + QLatin1String(c.extraOdbc), true, true);
        ASSERT_EQ(l.estado, LeituraOcorrencias::Estado::Lida) << l.erro.toStdString();
        ASSERT_EQ(l.ocorrencias.size(), 100u);
        for (const Ocorrencia& o : l.ocorrencias) {
            EXPECT_EQ(o.local, o.numero == "70" ? c.local : QStringLiteral("Cardigos")) << o.numero.toStdString();
            EXPECT_EQ(o.x, 200000) << o.numero.toStdString();
        }
    }
}

TEST(PosicaoOcorrencia, ReadAsTheWgs84TextsAreReadAndRefusedOnlyWhenPlainlyWrong)
{
    struct Caso {
        const char* latitude;
        const char* longitude;
        bool lida;
    };
    const Caso casos[] = {
        {"N39º40'5.7274''", "W8º7'59.182''", true},
        {"n41º0'0''", "w6º30'0''", true},
        {" N 38 º 34 ' 12 '' ", "W 7º54'3''", true},
        {"N38º59'59.99''", "W7º59'59.99''", true},
        // Without the letter, north and west.
        {"38º34'12''", "W7º54'3''", true},
        {"N38º34'12''", "7º54'3''", true},
        {"39º40'5.7274''", "8º7'59.182''", true},
        // A number ends where the reading stops: "1E1" seconds read 10;
        // what follows the seconds is not read.
        {"N38º34'12,5''", "W7º54'3''", true},
        {"N38º34'1E1''", "W7º54'3''", true},
        {"N38º34'12'' x", "W7º54'3''", true},
        // A decimal comma in any piece is a decimal.
        {"N39,5º0'0''", "W8º7,5'0''", true},
        {"N39º40,25'0''", "W8,125º0'0''", true},
        // ... unless the piece is then no one number.
        {"N39,5,1º0'0''", "W8º7'0''", false},
        {"N39º40,2.5'0''", "W8º7'0''", false},
        {"N39º40'0''", "W8º7,5 1'0''", false},
        // Minutes or seconds of 60 are read; beyond, not.
        {"N38º60'0''", "W7º54'3''", true},
        {"N38º34'60''", "W7º54'3''", true},
        {"N38º34'60.000''", "W7º54'60.000''", true},
        {"N38º34'12''", "W7º60'3''", true},
        {"N38º34'60.001''", "W7º54'3''", false},
        {"N38º60.5'0''", "W7º54'3''", false},
        {"N38º34'12''", "W7º54'61''", false},
        // West by its Portuguese letter or name, after the numbers or before.
        {"N38º34'12''", "7º54'30'' O", true},
        {"N38º34'12''", "7º54'30'' Oeste", true},
        {"N38º34'12''", "O 7º54'30''", true},
        // The other hemisphere or the other axis, in any form or place.
        {"S38º34'12''", "W7º54'3''", false},
        {"N38º34'12''", "E7º54'3''", false},
        {"38º34'12''S", "W7º54'3''", false},
        {"38º34'12''S.", "W7º54'3''", false},
        {"38º34'12'' (S)", "W7º54'3''", false},
        {"38º34'12'' Sul", "W7º54'3''", false},
        {"38º34'12'' south", "W7º54'3''", false},
        {"N38º34'12'' S", "W7º54'3''", false},
        {"N38º34'12''", "7º54'3'' e", false},
        {"N38º34'12''", "7º54'30'' E.", false},
        {"N38º34'12''", "7º54'30'' (E)", false},
        {"N38º34'12''", "7º54'30''E", false},
        {"N38º34'12''", "7º54'30'' Leste", false},
        {"N38º34'12''", "7º54'30'' L", false},
        {"N38º34'12''", "W7º54'30'' N", false},
        {"N38º34'12'' W", "W7º54'3''", false},
        {"N38º34'12'' NE", "W7º54'3''", false},
        {"N38º34'12''", "W7º54'30'' (SO)", false},
        {"W7º54'3''", "N38º34'12''", false},
        {"X38º34'12''", "W7º54'3''", false},
        {"N38º99'99''", "W7º54'3''", false},
        {"N-38º34'12''", "W7º54'3''", false},
        {"-N38º34'12''", "W7º54'3''", false},
        {"N+38º34'12''", "W7º54'3''", false},
        {"N38º34'12''", "W-7º54'3''", false},
        {"N38º-34'12''", "W7º54'3''", false},
        {"N91º0'0''", "W7º54'3''", false},
        {"N90º0'0''", "W7º54'3''", false},
        {"N38º34'12''", "W180º0'0''", false},
        {"N39º40'12.5", "W8º7'59.182''", false},
        {"N38º34'12''", "W7º54'3", false},
        {"N41º", "W8º7'59.182''", false},
        // Seconds without their number: "40''" may be minutes or seconds.
        {"N39º40''", "W8º7'59.182''", false},
        // Without its marks nothing of a text is read: it would read as 0.
        {"N38º34'12''", "8.13", false},
        {"", "W7º54'3''", false},
        {"N38º34'12''", " ", false},
        // Read, but its point leads back elsewhere: far off the mainland.
        {"N39º40'0''", "W75º32'18''", false},
        // A number that the reading would not take at all (after a space or
        // in digits it does not read) would read as 0.
        {"N38º\u00a034'12''", "W7º54'3''", false},
        {"N38º34'12''", "W7º\u200954'3''", false},
        {"N\u0663\u0668º34'12''", "W7º54'3''", false},
        {"N38º34'\u0661\u0662''", "W7º54'3''", false},
        {"N38º\U0001D7DB\U0001D7DC'12''", "W7º54'3''", false},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(posicaoOcorrencia(QString::fromUtf8(c.latitude), QString::fromUtf8(c.longitude)).has_value(), c.lida)
            << c.latitude << " " << c.longitude;

    // As the coordinate entry reads them.
    const std::pair<const char*, const char*> iguais[][2] = {
        {{"39º40'5.7274''", "W8º7'59.182''"}, {"N39º40'5.7274''", "W8º7'59.182''"}},
        {{"N38º34'12,5''", "W7º54'3''"}, {"N38º34'12.5''", "W7º54'3''"}},
        {{"N38º34'12''", "7º54'3,9''"}, {"N38º34'12''", "W7º54'3.9''"}},
        {{"N39,5º0'0''", "W8º7,5'0''"}, {"N39º30'0''", "W8º7'30''"}},
        {{"N39º40,25'0''", "W8,125º0'0''"}, {"N39º40'15''", "W8º7'30''"}},
        {{"N38º34'60.000''", "W7º54'60''"}, {"N38º35'0''", "W7º55'0''"}},
        {{"N38º60'0''", "W7º60'0''"}, {"N39º0'0''", "W8º0'0''"}},
        {{"N38º34'12''", "7º54'3'' O"}, {"N38º34'12''", "W7º54'3''"}},
        {{"N38º34'12''", "(O)7º54'3''"}, {"N38º34'12''", "W7º54'3''"}},
    };
    for (const auto& [a, b] : iguais) {
        const auto pa = posicaoOcorrencia(QString::fromUtf8(a.first), QString::fromUtf8(a.second));
        const auto pb = posicaoOcorrencia(QString::fromUtf8(b.first), QString::fromUtf8(b.second));
        ASSERT_TRUE(pa && pb) << a.first;
        EXPECT_EQ(*pa, *pb) << a.first << " " << a.second;
    }
    EXPECT_EQ(posicaoOcorrencia(QStringLiteral("39º40'5.7274''"), QStringLiteral("W8º7'59.182''")),
              std::make_pair(200000.0, 299999.0));
}

TEST_F(BaseOcorrencias, WholeNumbersShowEveryDigitAndARowWithoutNumberIsNamedByItsPlace)
{
    Oc grande, menor, zero, semNumero;
    grande.numero = std::numeric_limits<qint64>::max();
    menor.numero = std::numeric_limits<qint64>::min();
    semNumero.numero = 7;
    semNumero.local = QStringLiteral("Cardigos");
    semNumero.concelho = QStringLiteral("Mação");
    semNumero.latitude = QVariant();
    for (const Oc& o : {grande, menor, zero, semNumero}) ocorrencia(o);
    executa(dados, QStringLiteral("UPDATE dbo.OCORRENCIA SET IDOCORRENCIA = NULL WHERE IDOCORRENCIA = 7"));

    LeituraOcorrencias l = leOcorrencias(ligacao, true, true);
    ASSERT_EQ(l.estado, LeituraOcorrencias::Estado::Lida) << l.erro.toStdString();
    EXPECT_EQ(numeros(l), (std::set<QString>{"9223372036854775807", "-9223372036854775808", "0", ""}));
    const QString aviso = mensagemLeitura(l, QStringLiteral("07"));
    EXPECT_TRUE(aviso.endsWith(QStringLiteral("mapa): Cardigos (Mação)."))) << aviso.toStdString();

    // Decimal columns: a whole value with every digit, without its zeros after the point.
    executa(dados, QStringLiteral("ALTER TABLE dbo.OCORRENCIA ALTER COLUMN IDOCORRENCIA TYPE numeric(30, 0), "
                                  "ALTER COLUMN CODIGONATUREZAOCORRENCIA TYPE numeric(8, 2)"));
    executa(dados, QStringLiteral("UPDATE dbo.OCORRENCIA SET IDOCORRENCIA = 123456789012345678901234567890 "
                                  "WHERE IDOCORRENCIA IS NOT NULL"));
    l = leOcorrencias(ligacao, true, true);
    ASSERT_EQ(l.estado, LeituraOcorrencias::Estado::Lida) << l.erro.toStdString();
    EXPECT_EQ(numeros(l), (std::set<QString>{"123456789012345678901234567890", ""}));
    for (const Ocorrencia& o : l.ocorrencias) EXPECT_EQ(o.tipo, "1200");
}

TEST_F(BaseOcorrencias, MapOfTheListedOccurrencesReadsBack)
{
    Oc a, b, semPosicao, foraDoMapa;
    a.numero = 1;
    a.concelho = QStringLiteral("Foz Côa & <Sé>");
    a.local = QStringLiteral("Largo 1º de Maio");
    b.numero = 2;
    b.concelho = QVariant();
    b.latitude = QStringLiteral("N41º0'0''");
    b.longitude = QStringLiteral("W6º30'0''");
    semPosicao.numero = 3;
    semPosicao.latitude = QStringLiteral("N41º");
    // A typo: a position so far off that its Gauss-Militar point leads
    // nowhere back.
    foraDoMapa.numero = 4;
    foraDoMapa.longitude = QStringLiteral("W75º32'18''");
    for (const Oc& o : {a, b, semPosicao, foraDoMapa}) ocorrencia(o);
    platform::Lista lista = listaOcorrencias(leOcorrencias(ligacao, true, true).ocorrencias);
    std::sort(lista.linhas.begin(), lista.linhas.end(),
              [](const platform::Linha& x, const platform::Linha& y) { return x.texto < y.texto; });
    ASSERT_EQ(lista.linhas.size(), 4u);
    EXPECT_TRUE(lista.linhas[3].subitens[3].isEmpty()) << "no way back to its position: listed without x and y";

    // The rows that can be mapped are; the others are named in one notice.
    ASSERT_TRUE(mostraOcorrenciasKml(lista.linhas));
    EXPECT_EQ(mensagens->texts(),
              QStringList{"Ocorrências sem posição que se possa pôr no mapa, deixadas de fora: 3, 4."});
    mensagens->entries.clear();
    const QString mapa = home.filePath(QStringLiteral("temp.kml"));
    ASSERT_EQ(shell->opened, QStringList{mapa});
    QFile f(mapa);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(texto.contains(QStringLiteral("    <name>Foz Côa &amp; &lt;Sé&gt;</name>\r\n")));
    EXPECT_TRUE(texto.contains(QStringLiteral("    <description>Nº:1 Tipo:1200 Concelho:Foz Côa &amp; &lt;Sé&gt; "
                                              "Local:Largo 1º de Maio   </description>\r\n")));

    VORN_LE_KML(lido, mapa);
    ASSERT_EQ(lido.marcadores.size(), 2u) << lido.saida.toStdString();
    EXPECT_EQ(lido.marcadores[0].nome, "Foz Côa & <Sé>");
    EXPECT_EQ(lido.marcadores[1].nome, "");
    const std::pair<double, double> xy[] = {{200000, 299999}, {337407, 449162}};
    for (int i = 0; i < 2; ++i) {
        double lonW = 0, lat = 0;
        ASSERT_TRUE(Coordenadas::GaussMilitarParaWGS84(xy[i].first, xy[i].second, lonW, lat));
        ASSERT_EQ(lido.marcadores[i].vertices.size(), 1u);
        EXPECT_NEAR(lido.marcadores[i].vertices[0].first, -lonW, 1e-9);
        EXPECT_NEAR(lido.marcadores[i].vertices[0].second, lat, 1e-9);
    }

    // An empty list still gives a map, without placemarks.
    ASSERT_TRUE(mostraOcorrenciasKml({}));
    EXPECT_EQ(shell->opened.size(), 2);
    EXPECT_TRUE(leComOgr(mapa).marcadores.empty());
    EXPECT_TRUE(mensagens->entries.empty());
}

TEST_F(BaseOcorrencias, RefreshRunsOffTheInterfaceThreadOneAtATime)
{
    for (qint64 n = 1; n <= 3; ++n) {
        Oc o;
        o.numero = n;
        ocorrencia(o);
    }
    ListaOcorrenciasActivas refresco;
    QSignalSpy terminou(&refresco, &ListaOcorrenciasActivas::terminou);
    ASSERT_TRUE(refresco.listaOcorrenciasActivas(QStringLiteral("07"), ligacao, true, false));
    EXPECT_TRUE(refresco.emCurso());
    EXPECT_TRUE(mensagens->busy);
    // A second refresh while the first runs does nothing.
    EXPECT_FALSE(refresco.listaOcorrenciasActivas(QStringLiteral("07"), ligacao, true, true));
    ASSERT_TRUE(terminou.wait(120000));
    EXPECT_FALSE(refresco.emCurso());
    EXPECT_FALSE(mensagens->busy);
    ASSERT_EQ(terminou.count(), 1);
    const auto lista = terminou[0][0].value<platform::Lista>();
    EXPECT_EQ(lista.efeito, platform::Efeito::Nova);
    EXPECT_EQ(lista.linhas.size(), 3u);
    EXPECT_TRUE(mensagens->entries.empty());
}

// Rows without a position are told when they change, not at every refresh
// nor at every map of the same rows.
TEST_F(BaseOcorrencias, RowsWithoutPositionAreToldAgainOnlyWhenTheyChange)
{
    const auto semPosicao = [this](qint64 numero) {
        Oc o;
        o.numero = numero;
        o.latitude = QVariant();
        ocorrencia(o);
    };
    ocorrencia(Oc{});
    semPosicao(2);
    ListaOcorrenciasActivas refresco;
    QSignalSpy terminou(&refresco, &ListaOcorrenciasActivas::terminou);
    platform::Lista lista;
    // The rows named by each notice shown.
    const auto avisos = [this] {
        QStringList nomes;
        for (const QString& t : mensagens->texts()) nomes << t.section(QStringLiteral("): "), -1);
        mensagens->entries.clear();
        return nomes;
    };
    const auto refresca = [&] {
        refresco.listaOcorrenciasActivas(QStringLiteral("07"), ligacao, true, false);
        EXPECT_TRUE(terminou.wait(120000));
        lista = terminou.takeLast()[0].value<platform::Lista>();
        return avisos();
    };
    EXPECT_EQ(refresca(), QStringList{"2."});
    EXPECT_EQ(refresca(), QStringList());
    semPosicao(3);
    const QStringList dois = refresca();
    EXPECT_TRUE(dois == QStringList{"2, 3."} || dois == QStringList{"3, 2."}) << dois.join("\n").toStdString();
    EXPECT_EQ(refresca(), QStringList());

    ASSERT_TRUE(mostraOcorrenciasKml(lista.linhas));
    EXPECT_EQ(avisos().size(), 1);
    ASSERT_TRUE(mostraOcorrenciasKml(lista.linhas));
    EXPECT_EQ(avisos(), QStringList()) << "the same rows on the map";
    std::vector<platform::Linha> sem3;
    std::copy_if(lista.linhas.begin(), lista.linhas.end(), std::back_inserter(sem3),
                 [](const platform::Linha& l) { return l.texto != "3"; });
    ASSERT_TRUE(mostraOcorrenciasKml(sem3));
    EXPECT_EQ(avisos().size(), 1) << "fewer rows left out";

    executa(dados, QStringLiteral("DELETE FROM dbo.OCORRENCIA WHERE IDOCORRENCIA <> 0"));
    EXPECT_EQ(refresca(), QStringList());
    semPosicao(2);
    EXPECT_EQ(refresca(), QStringList{"2."}) << "without a position again after a list without";
}

TEST_F(BaseOcorrencias, TheConnectionIsKeptAndOpenedAgainWhenDropped)
{
    ocorrencia(Oc{});
    auto sessoes = [this] {
        QSqlQuery q(admin);
        q.exec(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE usename = '%1'").arg(leitor));
        return q.next() ? q.value(0).toInt() : -1;
    };
    LigacaoServidor servidor;
    EXPECT_EQ(servidor.le(ligacao, true, true).ocorrencias.size(), 1u);
    EXPECT_EQ(sessoes(), 1);
    EXPECT_EQ(servidor.le(ligacao, true, false).ocorrencias.size(), 1u);
    EXPECT_EQ(sessoes(), 1);
    // The server ends the session: the next read opens a new one.
    executa(admin,
            QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = '%1'").arg(leitor));
    const LeituraOcorrencias l = servidor.le(ligacao, true, true);
    EXPECT_EQ(l.estado, LeituraOcorrencias::Estado::Lida) << l.erro.toStdString();
    EXPECT_EQ(l.ocorrencias.size(), 1u);
    servidor.fecha();
    // The server ends the session once it reads the goodbye.
    for (const QDeadlineTimer limite(60000); sessoes() > 0 && !limite.hasExpired();) QThread::msleep(20);
    EXPECT_EQ(sessoes(), 0);
}

TEST_F(BaseOcorrencias, AQueryThatGetsNoAnswerEndsAtItsTimeout)
{
    ocorrencia(Oc{});
    // Another session holds the table, so the query waits; the login has
    // all the time it needs.
    ASSERT_TRUE(dados.transaction());
    executa(dados, QStringLiteral("LOCK TABLE dbo.OCORRENCIA IN ACCESS EXCLUSIVE MODE"));
    const LeituraOcorrencias l = leOcorrencias(ligacao, true, true, Prazos{60, 1});
    dados.rollback();
    EXPECT_EQ(l.estado, LeituraOcorrencias::Estado::ConsultaFalhou);
    EXPECT_TRUE(l.ocorrencias.empty());
    const QString m = mensagemLeitura(l, QStringLiteral("07"));
    EXPECT_TRUE(m.startsWith(QStringLiteral("A consulta ao servidor de ocorrências do CDOS 07 - Évora falhou!...")))
        << m.toStdString();
    EXPECT_FALSE(m.contains(SENHA_LEITOR));
}

TEST_F(BaseOcorrencias, AWrongPasswordIsToldWithoutIt)
{
    const QString errada = QStringLiteral("errada;}x");
    const LeituraOcorrencias l = leOcorrencias(ligacaoPg(base, leitor, errada), true, true);
    EXPECT_EQ(l.estado, LeituraOcorrencias::Estado::Inacessivel);
    const QString m = mensagemLeitura(l, QStringLiteral("13"));
    EXPECT_TRUE(
        m.startsWith(QStringLiteral("Não foi possível ligar ao servidor de ocorrências do CDOS 13 - Porto!...")))
        << m.toStdString();
    EXPECT_FALSE(m.contains(errada));
    EXPECT_FALSE(m.contains(QStringLiteral("PWD")));
}

// The requests a read sends the server, each waiting for its answer: a read
// on a kept connection runs its two statements (the server's clock, the
// query) again by their handles, the time limit a parameter bound to them,
// never text in the query; a statement of other nature boxes is prepared
// once, when first asked for.
TEST(PedidosOcorrencias, AReadOnAKeptConnectionIsOneRequestPerStatement)
{
    testes::ServidorTds servidor;
    ASSERT_NE(servidor.porta(), 0);
    const QString ligacao = QStringLiteral("Provider=SQLOLEDB.1;Password=x;Persist Security Info=True;User ID=leitor;"
                                           "Initial Catalog=PCGO;Data Source=127.0.0.1,%1")
                                .arg(servidor.porta());
    const QString relogio = QStringLiteral("SELECT {fn NOW()}");
    const QString fogos = QStringLiteral("@P1 DATETIME2 ") + consultaOcorrencias(true, false).replace("?", "@P1");
    const QString outros = QStringLiteral("@P1 DATETIME2 ") + consultaOcorrencias(false, true).replace("?", "@P1");
    struct Leitura {
        bool fogos, outros;
        QStringList pedidos; // the last ones sent
    };
    const Leitura leituras[] = {
        {true, false, {"proc 13 " + relogio, "proc 13 " + fogos}},
        {true, false, {"sp_execute " + relogio, "sp_execute " + fogos}},
        {true, false, {"sp_execute " + relogio, "sp_execute " + fogos}},
        {false, true, {"sp_execute " + relogio, "proc 13 " + outros}},
        {true, false, {"sp_execute " + relogio, "sp_execute " + fogos}},
    };
    LigacaoServidor ligacaoServidor;
    qsizetype vistos = 0;
    const auto novos = [&] {
        const QStringList todos = servidor.pedidos();
        const QStringList r = todos.mid(vistos);
        vistos = todos.size();
        return r;
    };
    for (std::size_t i = 0; i < std::size(leituras); ++i) {
        const Leitura& l = leituras[i];
        const LeituraOcorrencias r = ligacaoServidor.le(ligacao, l.fogos, l.outros);
        ASSERT_EQ(r.estado, LeituraOcorrencias::Estado::Lida) << i << ": " << r.erro.toStdString();
        // The first read opens the connection, with the driver's own set-up.
        const QStringList pedidos =
            i == 0 ? novos().mid(std::max<qsizetype>(servidor.pedidos().size() - 2, 0)) : novos();
        EXPECT_EQ(pedidos, l.pedidos) << i;
    }
    EXPECT_EQ(servidor.ligacoes(), 1);
    // What was prepared goes with the connection.
    ligacaoServidor.fecha();
    EXPECT_EQ(novos().filter(QStringLiteral("proc 15")).size(), 3);
    for (const QString& p : servidor.pedidos()) EXPECT_FALSE(p.contains(QStringLiteral("2023"))) << p.toStdString();
}

// The same through psqlODBC: once the driver has learnt the statements'
// columns and set the query timeout on the server (the first two reads of a
// connection), a read sends two requests, no more.
TEST_F(BaseOcorrencias, AReadOnAKeptConnectionSendsOneRequestPerStatement)
{
    ocorrencia(Oc{});
    const quint16 porta = testes::servidorPg().porta.toUShort();
    const std::set<int> antes = testes::socketsPara(porta);
    LigacaoServidor servidor;
    for (int i = 0; i < 2; ++i) ASSERT_EQ(servidor.le(ligacao, true, false).ocorrencias.size(), 1u);
    std::set<int> seus = testes::socketsPara(porta);
    for (int fd : antes) seus.erase(fd);
    ASSERT_EQ(seus.size(), 1u);
    const int fd = *seus.begin();
    for (int i = 0; i < 4; ++i) {
        const auto antesDaLeitura = testes::segmentosEnviados(fd);
        ASSERT_TRUE(antesDaLeitura);
        ASSERT_EQ(servidor.le(ligacao, true, false).ocorrencias.size(), 1u);
        EXPECT_EQ(testes::segmentosEnviados(fd).value_or(0) - *antesDaLeitura, 2u) << i;
    }
}

// A run leaves no driver log behind, whatever the system's driver entry says.
TEST_F(BaseOcorrencias, ReadsLeaveNoDriverLogBehind)
{
    ocorrencia(Oc{});
    EXPECT_EQ(leOcorrencias(ligacao, true, true).ocorrencias.size(), 1u);
    // Every connection of the process closed.
    apagaBase();
    EXPECT_EQ(testes::registosDoDriver(), QStringList{});
}

} // namespace
