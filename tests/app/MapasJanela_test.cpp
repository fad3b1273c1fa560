// The radius and grid map buttons of the main window on the demo program
// folder: what each hands to the viewer, in order.
#include "maps/LeituraOgr.h"

#include "ProgramaTeste.h"
#include "app/Globais.h"
#include "app/MainWindow.h"
#include "maps/MapaQO.h"
#include "maps/MapaRaio.h"
#include "platform/Database.h"
#include "platform/Messages.h"
#include "platform/Shell.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::app;

namespace {

QStringList nomes(const LeituraOgr& lido)
{
    QStringList n;
    for (const auto& m : lido.marcadores) n << m.nome;
    return n;
}

} // namespace

class MapasJanela : public testes::JanelaDemo {
protected:
    // The cases share one run of the demo folder: they only read it.
    bool partilhada() const override { return true; }

    // A place at the centre of a square in the middle of the demo's grid,
    // located by its code; the map that "Calcular >>" opens is forgotten.
    void localizaNoMeioDaGrelha()
    {
        QSqlQuery q = platform::query(platform::openDatabase(globais().caminhoBaseDados),
                                      "SELECT qo FROM QO ORDER BY rowid LIMIT 1 OFFSET (SELECT COUNT(*) / 2 FROM QO)");
        ASSERT_TRUE(q.next());
        codigo = q.value(0).toString();
        w->OptCoordenadas->setChecked(true);
        w->Option7->setChecked(true);
        w->txtQO_Input->setText(codigo);
        QTest::mouseClick(w->Calcular, Qt::LeftButton);
        ASSERT_EQ(w->TxtQO->text(), codigo) << mensagens->texts().join("\n").toStdString();
        shell->opened.clear();
        mensagens->entries.clear();
    }

    QString codigo;
};

TEST_F(MapasJanela, RaioQOESubQONMPEntreguesPorOrdem)
{
    localizaNoMeioDaGrelha();
    ASSERT_EQ(w->CMDraio->text(), "R40km");
    QTest::mouseClick(w->CMDraio, Qt::LeftButton);
    const QString raio = pasta->filePath("temp.kml");
    ASSERT_EQ(shell->opened, QStringList{raio});
    const LeituraOgr lidoRaio = leComOgr(raio);

    QTest::mouseClick(w->CmdQO, Qt::LeftButton);
    const LeituraOgr lidoQO = leComOgr(pasta->filePath("tempQO.kml"));
    QTest::mouseClick(w->SubQONMP, Qt::LeftButton);
    EXPECT_EQ(shell->opened,
              (QStringList{raio, pasta->filePath("tempQO.kml"), raio, pasta->filePath("tempsubQO.kml"), raio}));
    EXPECT_TRUE(mensagens->entries.empty()) << mensagens->texts().join("\n").toStdString();
    EXPECT_FALSE(mensagens->busy);

    VORN_REQUIRE_OGR(lidoRaio);
    EXPECT_EQ(nomes(lidoRaio).mid(1), QStringList{"Raio40Km"});
    ASSERT_TRUE(lidoQO.valido) << lidoQO.saida.toStdString();
    EXPECT_EQ(lidoQO.marcadores.size(), 59u);
    EXPECT_EQ(lidoQO.marcadores.at(24).nome, codigo);
    const LeituraOgr lidoSub = leComOgr(pasta->filePath("tempsubQO.kml"));
    ASSERT_TRUE(lidoSub.valido) << lidoSub.saida.toStdString();
    EXPECT_EQ(lidoSub.marcadores.size(), 1200u);

    // The two other radii and the small sub-square map.
    QTest::mouseClick(w->cmdR125, Qt::LeftButton);
    EXPECT_EQ(nomes(leComOgr(raio)).mid(1), QStringList{"Raio125Km"});
    QTest::mouseClick(w->cmdR50, Qt::LeftButton);
    EXPECT_EQ(nomes(leComOgr(raio)).mid(1), QStringList{"Raio70Km"});
    QTest::mouseClick(w->CmdSubQO, Qt::LeftButton);
    EXPECT_EQ(leComOgr(pasta->filePath("tempsubQO.kml")).marcadores.size(), 200u);
    EXPECT_EQ(shell->opened.size(), 9);
    EXPECT_TRUE(mensagens->entries.empty()) << mensagens->texts().join("\n").toStdString();
}

// Each map of the main window opens in the viewer over the located place, at
// a scale where what it draws can be read: the place with the country round
// it, each radius circle whole, the 5 x 5 grid squares with their frame and
// its labels (600 m east of the place's square, the labels clear of the
// viewer's buttons), the 1 km square of the sub-squares across most of the
// window; on the street map when the machine is online, else on the offline
// map.
TEST_F(MapasJanela, CadaMapaAbreNumaEscalaLegivel)
{
    localizaNoMeioDaGrelha();
    struct Caso {
        QPushButton* botao;
        QString ficheiro;
        QString distancia;
        double aLeste = 0; // metres east of the place
    };
    const Caso casos[] = {
        {w->Command1, "temp.kml", "--distance=15"},       {w->CMDraio, "temp.kml", "--distance=40"},
        {w->cmdR50, "temp.kml", "--distance=70"},         {w->cmdR125, "temp.kml", "--distance=125"},
        {w->CmdQO, "tempQO.kml", "--distance=3", 600},    {w->CmdSubQO, "tempsubQO.kml", "--distance=0.4"},
        {w->SubQONMP, "tempsubQO.kml", "--distance=0.4"},
    };
    const auto sobre = [&](double aLeste) {
        const std::optional<platform::VistaMapa> v =
            maps::vistaSobre(w->txtX->text().toDouble() + aLeste, w->txtY->text().toDouble(), 1);
        return v ? QStringLiteral("--latlon=%1,%2")
                       .arg(QString::number(v->latitude, 'f', 6), QString::number(v->longitude, 'f', 6))
                 : QString();
    };
    const QString sobreOLocal = sobre(0);
    for (const bool comLigacao : {false, true}) {
        shell->comLigacao = comLigacao;
        for (const Caso& c : casos) {
            const std::string nome = c.botao->text().toStdString() + (comLigacao ? " online" : " offline");
            shell->linhas.clear();
            QTest::mouseClick(c.botao, Qt::LeftButton);
            ASSERT_FALSE(shell->linhas.isEmpty()) << nome;
            // The action's own map comes first; a grid map's place map joins it.
            const QStringList linha = shell->linhas.first();
            ASSERT_EQ(linha.size(), 4) << nome;
            EXPECT_EQ(linha[0], "--map=" + platform::mapaDoVisualizador(comLigacao)) << nome;
            EXPECT_EQ(linha[1], c.aLeste ? sobre(c.aLeste) : sobreOLocal) << nome;
            EXPECT_EQ(linha[2], c.distancia) << nome;
            EXPECT_EQ(linha[3], pasta->filePath(c.ficheiro)) << nome;
        }
    }
    EXPECT_TRUE(sobreOLocal.startsWith("--latlon=")) << sobreOLocal.toStdString();
    EXPECT_TRUE(mensagens->entries.empty()) << mensagens->texts().join("\n").toStdString();
}

// On the demo folder the grid maps' icons are the ones shipped with the
// program: each address, read as the viewer reads it beside the map, names
// a picture that is there, with no network.
TEST_F(MapasJanela, IconesDasGrelhasAoLadoDoMapa)
{
    localizaNoMeioDaGrelha();
    for (QPushButton* b : {w->CmdQO, w->CmdSubQO}) {
        QTest::mouseClick(b, Qt::LeftButton);
        const QString mapa = shell->opened.first();
        QFile f(mapa);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << mapa.toStdString();
        const QString texto = QString::fromUtf8(f.readAll());
        const QRegularExpression href("<href>([^<]*)</href>");
        QStringList enderecos;
        for (const QRegularExpressionMatch& m : href.globalMatch(texto)) enderecos << m.captured(1);
        ASSERT_FALSE(enderecos.isEmpty()) << mapa.toStdString();
        for (const QString& e : enderecos) {
            EXPECT_TRUE(QUrl(e).isRelative()) << e.toStdString();
            EXPECT_FALSE(QImage(QFileInfo(mapa).dir().filePath(e)).isNull()) << e.toStdString();
        }
        shell->opened.clear();
    }
}

TEST_F(MapasJanela, SemLocalCadaBotaoAvisaENadaAbre)
{
    for (QPushButton* b : {w->CMDraio, w->cmdR50, w->cmdR125, w->CmdQO, w->CmdSubQO, w->SubQONMP})
        QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(mensagens->texts(),
              (QStringList{maps::MSG_SEM_LOCAL, maps::MSG_SEM_LOCAL, maps::MSG_SEM_LOCAL, maps::MSG_SEM_QUADRICULA,
                           maps::MSG_SEM_QUADRICULA, maps::MSG_SEM_QUADRICULA}));
    EXPECT_TRUE(shell->opened.isEmpty());
    EXPECT_FALSE(mensagens->busy);
}
