// The coordinate frame of the main window on the demo program folder: the
// rules of its boxes as the operator types, the choice of a mode by a click,
// "Calcular >>" filling the panel and opening the map, and the GPS aid.
#include "ProgramaTeste.h"
#include "app/GPSJanelas.h"
#include "app/Globais.h"
#include "app/MainWindow.h"
#include "geo/Coordenadas.h"
#include "place/EntradaCoordenadas.h"
#include "place/GPS.h"
#include "platform/Messages.h"
#include "platform/Shell.h"
#include "widgets/Janelas.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace vorn;
using namespace vorn::app;
using testes::escreve;

class JanelaCoordenadas : public testes::JanelaDemo {
protected:
    // The cases share one run of the demo folder: they only read it.
    bool partilhada() const override { return true; }

    void SetUp() override
    {
        testes::JanelaDemo::SetUp();
        if (HasFatalFailure()) return;
        w->OptCoordenadas->setChecked(true);
        mensagens->entries.clear();
    }

    QString mapa() const { return pasta->filePath("temp.kml"); }
    QString gpx() const { return pasta->filePath("trilho.gpx"); }

    void escreveGpx(const QByteArray& conteudo) const
    {
        QFile f(gpx());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
    }

    // The GPS aid on the file, its timer stopped: the test gives the ticks.
    GPS_Form* gpsParado() const
    {
        auto* gps = programa->carrega<GPS_Form>();
        gps->Timer_gps->stop();
        gps->txtFicheiroVectorial->setText(gpx());
        return gps;
    }
};

namespace {

// While it lives, messages are recorded and each box, while open, lets the
// GPS aid tick once more when `tique(n)` holds for the n-th box shown.
class CaixasComTique {
public:
    CaixasComTique(GPS_Form* janela, std::function<bool(size_t)> tique)
    {
        auto caixas = std::make_unique<Caixas>();
        caixas->janela = janela;
        caixas->tique = std::move(tique);
        vistas_ = caixas.get();
        anterior_ = platform::setMessages(std::move(caixas));
    }
    ~CaixasComTique() { platform::setMessages(std::move(anterior_)); }
    CaixasComTique(const CaixasComTique&) = delete;
    CaixasComTique& operator=(const CaixasComTique&) = delete;

    const platform::RecordingMessages* operator->() const { return vistas_; }

private:
    struct Caixas : platform::RecordingMessages {
        GPS_Form* janela = nullptr;
        std::function<bool(size_t)> tique;
        void show(const QString& text, platform::MsgKind kind, const QString& title) override
        {
            RecordingMessages::show(text, kind, title);
            if (tique(entries.size())) janela->Command1_Click();
        }
    };
    Caixas* vistas_ = nullptr;
    std::unique_ptr<platform::Messages> anterior_;
};

} // namespace

TEST_F(JanelaCoordenadas, RegrasDasCaixasEnquantoSeEscreve)
{
    w->LatM->setFocus();
    escreve(w->LatM, "75");
    EXPECT_EQ(w->LatM->text(), "60");
    w->LatM->clear();
    EXPECT_EQ(w->LatM->text(), "0");

    w->latG->setFocus();
    escreve(w->latG, "200");
    EXPECT_EQ(w->latG->text(), "180");
    w->latG->setCursorPosition(0);
    escreve(w->latG, "-");
    EXPECT_EQ(w->latG->text(), "-180");

    w->Text2->setFocus();
    w->Text2->clear();
    escreve(w->Text2, "15");
    w->Text2->setCursorPosition(1);
    escreve(w->Text2, ".");
    EXPECT_EQ(w->Text2->text(), "1.5");
    w->Text2->end(false);
    escreve(w->Text2, "x"); // letters after the number are dropped
    EXPECT_EQ(w->Text2->text(), "1.5");
    w->Text2->clear();
    escreve(w->Text2, "123 456"); // the blank goes as soon as it is typed
    EXPECT_EQ(w->Text2->text(), "123456");

    // Seconds and bearings are set right when the box is left.
    w->LatS->setFocus();
    w->LatS->setText("61.2");
    EXPECT_EQ(w->LatS->text(), "61.2");
    w->Rumo1->setFocus();
    EXPECT_EQ(w->LatS->text(), "60.99999");
    w->Rumo1->setText("");
    w->Rumo2->setFocus();
    EXPECT_EQ(w->Rumo1->text(), "0");
    // The P1 seconds have no rule of their own.
    w->LatS1->setFocus();
    w->LatS1->setText("75x");
    w->Rumo2->setFocus();
    EXPECT_EQ(w->LatS1->text(), "75x");
}

TEST_F(JanelaCoordenadas, CaixaApagadaRecebeONumeroEscritoAseguir)
{
    // The "0" a box shows once emptied is typed over, not pushed right.
    const struct {
        QLineEdit* caixa;
        const char* antes;
        const char* escrito;
        const char* fica;
    } casos[] = {
        {w->latG, "120", "38", "38"},          {w->LatM, "12", "40", "40"},
        {w->LonGraus, "9", "7", "7"},          {w->Text2, "216787", "225990", "225990"},
        {w->Text3, "4281911", "4281", "4281"}, {w->LatM1, "5", "-", "0"},
    };
    for (const auto& c : casos) {
        c.caixa->setFocus();
        c.caixa->setText(c.antes);
        QTest::keyClick(c.caixa, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(c.caixa, Qt::Key_Backspace);
        EXPECT_EQ(c.caixa->text(), QString("0")) << c.caixa->objectName().toStdString();
        escreve(c.caixa, c.escrito);
        EXPECT_EQ(c.caixa->text(), QString(c.fica)) << c.caixa->objectName().toStdString();
    }
}

TEST_F(JanelaCoordenadas, NumeroDecimalEscritoDaEsquerdaParaADireita)
{
    // The point typed after the digits waits for the decimals; one left at
    // the end goes when the box is left. The comma is the thousands
    // separator, never a decimal point: typed after the digits it goes at
    // once; the boxes that act when left read the number before it.
    const struct {
        QLineEdit* caixa;
        const char* escrito;
        const char* fica;
    } casos[] = {
        {w->Text2, "216787.5", "216787.5"},
        {w->Text3, "4281614.9", "4281614.9"},
        {w->LatM, "40.5", "40.5"},
        {w->LonGraus, "7.25", "7.25"},
        {w->Text1, "190118.", "190118"},
        {w->LatM1, "5.", "5"},
        {w->latG, "200.5", "180"},
        {w->Text4, "1.2.3", "1.23"},
        {w->Text2, "216,787", "216787"},
        {w->Text3, "4,281,614", "4281614"},
        {w->LatM, "40,5", "60"},
        {w->Text1, "190118,", "190118"},
        {w->LatS, "10,5", "10"},
        {w->Rumo1, "45,5", "45"},
    };
    for (const auto& c : casos) {
        QTest::mouseClick(c.caixa, Qt::LeftButton, {}, QPoint(2, 2));
        c.caixa->clear();
        escreve(c.caixa, c.escrito);
        w->Calcular->setFocus(Qt::MouseFocusReason);
        EXPECT_EQ(c.caixa->text(), QString(c.fica)) << c.caixa->objectName().toStdString();
    }
}

TEST_F(JanelaCoordenadas, NumeroEscritoLeSeDoInicioQuandoSeSaiDaCaixa)
{
    // A typed value longer than its box: once the operator moves on, the box
    // shows its start ("38.60..."), not its tail ("609167"), which reads as
    // another number.
    const struct {
        QLineEdit* caixa;
        const char* escrito;
    } casos[] = {{w->Text10, "38.609167"},
                 {w->Text9, "7.291944"},
                 {w->Text4, "648718.6612"},
                 {w->LatS, "33.123456789"},
                 {w->txtQO_Input, "E273N182.1.2.3.4"}};
    for (const auto& c : casos) {
        QTest::mouseClick(c.caixa, Qt::LeftButton, {}, QPoint(2, 2));
        c.caixa->clear();
        escreve(c.caixa, c.escrito);
        ASSERT_GT(c.caixa->cursorPosition(), 0);
        w->Calcular->setFocus(Qt::MouseFocusReason);
        EXPECT_EQ(c.caixa->cursorPosition(), 0) << c.caixa->objectName().toStdString();
    }
    // While the operator is away in a message box the place of typing stays.
    w->Text10->setFocus(Qt::MouseFocusReason);
    w->Text10->end(false);
    w->Calcular->setFocus(Qt::ActiveWindowFocusReason);
    EXPECT_EQ(w->Text10->cursorPosition(), w->Text10->text().size());
}

TEST_F(JanelaCoordenadas, CliqueNumGrupoEscolheOModo)
{
    struct Caso {
        QWidget* alvo;
        QRadioButton* escolhida; // nullptr: the choice stays
    };
    const Caso casos[] = {
        {w->Text9, w->Option8}, {w->LonS2, w->Option4}, {w->Text3, w->Option3},
        {w->xy, w->Option1},    {w->Lons, w->Option2},  {w->txtQO_Input, w->Option7},
        {w->Rumo1, nullptr},    {w->UTMxy, nullptr},    {w->Text10, w->Option8},
    };
    for (const Caso& c : casos) {
        QRadioButton* antes = nullptr;
        for (QRadioButton* o : {w->Option1, w->Option2, w->Option3, w->Option4, w->Option7, w->Option8})
            if (o->isChecked()) antes = o;
        QTest::mouseClick(c.alvo, Qt::LeftButton, {}, QPoint(2, 2));
        EXPECT_TRUE((c.escolhida ? c.escolhida : antes)->isChecked()) << c.alvo->objectName().toStdString();
    }
}

TEST_F(JanelaCoordenadas, GaussMilitarPreenchePainelEAbreMapa)
{
    QTest::mouseClick(w->Text2, Qt::LeftButton);
    w->Text2->setText("218800");
    w->Text1->setText("189000");
    QTest::mouseClick(w->Calcular, Qt::LeftButton);

    EXPECT_EQ(w->txtDistrito->text(), QStringLiteral("Évora"));
    EXPECT_EQ(w->txtX->text(), "218800");
    EXPECT_EQ(w->txtY->text(), "189000");
    EXPECT_FALSE(w->txtcmaprox->text().isEmpty());
    EXPECT_EQ(shell->opened, QStringList{mapa()});
    EXPECT_FALSE(w->latG->text().isEmpty());
    EXPECT_FALSE(w->Text4->text().isEmpty());
    // Numbers longer than their boxes show from their start (sign, whole part).
    for (QLineEdit* c : {w->latG, w->LatS, w->Lons, w->Text4, w->Text3})
        EXPECT_EQ(c->cursorPosition(), 0) << c->objectName().toStdString();
    EXPECT_TRUE(mensagens->entries.empty()) << mensagens->texts().join("\n").toStdString();
    EXPECT_FALSE(mensagens->busy);

    // The same place again from the UTM boxes it wrote, up to whole seconds.
    QTest::mouseClick(w->Text4, Qt::LeftButton);
    ASSERT_TRUE(w->Option3->isChecked());
    QTest::mouseClick(w->Calcular, Qt::LeftButton);
    EXPECT_NEAR(w->txtX->text().toDouble(), 218800, 35);
    EXPECT_NEAR(w->txtY->text().toDouble(), 189000, 35);
    EXPECT_EQ(shell->opened.size(), 2);
}

// The operator reads the panel first: "Calcular >>" paints it whole before
// the map is written and handed to the viewer.
TEST_F(JanelaCoordenadas, PainelPintadoAntesDoMapa)
{
    w->Text2->setText("218800");
    w->Text1->setText("189000");
    QCoreApplication::processEvents();
    QFile::remove(mapa());
    struct Pintura {
        QString cma;
        bool mapaEscrito;
        qsizetype abertos;
    };
    std::vector<Pintura> vistas;
    testes::Pinturas pinturas(w->txtcmaprox, [&] {
        vistas.push_back({w->txtcmaprox->text(), QFile::exists(mapa()), shell->opened.size()});
    });
    QTest::mouseClick(w->Calcular, Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(shell->opened, QStringList{mapa()});
    const auto cheio = std::find_if(vistas.begin(), vistas.end(), [](const Pintura& p) { return !p.cma.isEmpty(); });
    ASSERT_NE(cheio, vistas.end());
    EXPECT_EQ(cheio->cma, w->txtcmaprox->text());
    EXPECT_FALSE(cheio->mapaEscrito);
    EXPECT_EQ(cheio->abertos, 0);
}

TEST_F(JanelaCoordenadas, QuadriculaQOEGrausDecimais)
{
    w->Option7->setChecked(true);
    w->txtQO_Input->setText(" e218n188 ");
    QTest::mouseClick(w->Calcular, Qt::LeftButton);
    EXPECT_EQ(w->txtX->text(), "218500");
    EXPECT_EQ(w->txtY->text(), "188500");
    EXPECT_EQ(w->TxtQO->text(), "E218N188");

    double lonW = 0, lat = 0;
    ASSERT_TRUE(Coordenadas::GaussMilitarParaWGS84(218800, 189000, lonW, lat));
    w->Option8->setChecked(true);
    w->Text10->setText(QString::number(lat, 'f', 6));
    w->Text9->setText(QString::number(lonW, 'f', 6));
    QTest::mouseClick(w->Calcular, Qt::LeftButton);
    EXPECT_NEAR(w->txtX->text().toDouble(), 218800, 1.5);
    EXPECT_NEAR(w->txtY->text().toDouble(), 189000, 1.5);
    EXPECT_EQ(w->txtQO_Input->text(), "E218N188");
    EXPECT_EQ(w->Text2->text(), w->txtX->text());
    EXPECT_TRUE(mensagens->entries.empty()) << mensagens->texts().join("\n").toStdString();
}

TEST_F(JanelaCoordenadas, FalhasDeixamOPainelLimpo)
{
    // A located place first, so that the clearing shows.
    w->Option1->setChecked(true);
    w->Text2->setText("218800");
    w->Text1->setText("189000");
    QTest::mouseClick(w->Calcular, Qt::LeftButton);
    ASSERT_EQ(w->txtDistrito->text(), QStringLiteral("Évora"));

    w->Option4->setChecked(true);
    QTest::mouseClick(w->Calcular, Qt::LeftButton);
    EXPECT_EQ(mensagens->texts(), QStringList{place::MSG_FALTA_RUMO1});
    EXPECT_EQ(mensagens->entries[0].kind, platform::MsgKind::Plain);
    EXPECT_TRUE(w->txtDistrito->text().isEmpty());
    EXPECT_EQ(w->txtX->text(), "0");
    EXPECT_FALSE(mensagens->busy);

    // Seconds beyond the range of a double are no 0 seconds: an overflow,
    // told once, and the box keeps what was typed.
    mensagens->entries.clear();
    const auto mapas = shell->opened.size();
    const QString utm = w->Text4->text();
    for (auto [caixa, texto] :
         {std::pair{w->latG, "38"}, {w->LatM, "34"}, {w->LonGraus, "7"}, {w->LonM, "54"}, {w->Lons, "0"}})
        caixa->setText(texto);
    QTest::mouseClick(w->LatS, Qt::LeftButton);
    ASSERT_TRUE(w->Option2->isChecked());
    w->LatS->setText("1E400");
    QTest::mouseClick(w->Calcular, Qt::LeftButton);
    EXPECT_EQ(mensagens->texts(), QStringList{"6 - Capacidade excedida."});
    EXPECT_EQ(w->LatS->text(), "1E400");
    EXPECT_EQ(w->txtX->text(), "0");
    EXPECT_EQ(w->Text4->text(), utm);
    EXPECT_EQ(shell->opened.size(), mapas);
    EXPECT_FALSE(mensagens->busy);

    // A toponymy database that cannot be opened: one message, nothing else.
    mensagens->entries.clear();
    globais().caminhoBaseDados = pasta->filePath("bd/nao_existe.mdb");
    w->Option1->setChecked(true);
    QTest::mouseClick(w->Calcular, Qt::LeftButton);
    ASSERT_EQ(mensagens->entries.size(), 1u);
    EXPECT_EQ(mensagens->entries[0].kind, platform::MsgKind::Plain);
    EXPECT_TRUE(w->txtDistrito->text().isEmpty());
    EXPECT_FALSE(mensagens->busy);
}

TEST_F(JanelaCoordenadas, GpsLocalizaOUltimoPonto)
{
    double lonW = 0, lat = 0;
    ASSERT_TRUE(Coordenadas::GaussMilitarParaWGS84(218800, 189000, lonW, lat));
    ASSERT_NO_FATAL_FAILURE(escreveGpx(
        QStringLiteral(
            "<gpx>\r\n<trkpt lat=\"%1\" lon=\"-%2\">\r\n<time>2009-07-14T10:00:05Z</time>\r\n</trkpt>\r\n"
            "<trkpt lat=\"38.1\" lon=\"-8.1\">\r\n<time>2009-07-14T10:00:01Z</time>\r\n</trkpt>\r\n</gpx>\r\n")
            .arg(lat, 0, 'f', 9)
            .arg(lonW, 0, 'f', 9)
            .toUtf8()));

    auto* gps = programa->carrega<GPS_Form>();
    EXPECT_TRUE(gps->Timer_gps->isActive());
    gps->Command1_Click(); // empty box: nothing
    EXPECT_TRUE(shell->opened.isEmpty());

    gps->txtFicheiroVectorial->setText(gpx());
    gps->Command1_Click();
    EXPECT_TRUE(w->Option8->isChecked());
    EXPECT_NEAR(w->Text10->text().toDouble(), lat, 1e-9);
    EXPECT_NEAR(w->Text9->text().toDouble(), lonW, 1e-9);
    EXPECT_NEAR(w->txtX->text().toDouble(), 218800, 1.5);
    EXPECT_EQ(w->txtDistrito->text(), QStringLiteral("Évora"));
    EXPECT_EQ(shell->opened, (QStringList{mapa(), mapa()})); // the fill's map, then "Mapa"
    EXPECT_DOUBLE_EQ(globais().ultimaPosicaoGPSLatitude, QString::number(lat, 'f', 9).toDouble());

    gps->close();
    EXPECT_FALSE(programa->carregada<GPS_Form>());

    // The test window: one message per position, then back to the main window.
    auto* teste = programa->mostra<Vorn_GPS>();
    mensagens->entries.clear();
    teste->txt_gtx->setText(gpx());
    QTest::mouseClick(teste->Command4, Qt::LeftButton);
    const QStringList vistas = mensagens->texts();
    ASSERT_EQ(vistas.size(), 2);
    EXPECT_TRUE(vistas[0].startsWith(QStringLiteral("lat=38.")) && vistas[0].contains(QStringLiteral(" lon=-7.")))
        << vistas[0].toStdString();
    EXPECT_EQ(vistas[1], "lat=38.1 lon=-8.1");
    for (const auto& e : mensagens->entries) // OK button, default title, no icon
        EXPECT_TRUE(e.kind == platform::MsgKind::Plain && e.title.isEmpty()) << e.text.toStdString();
    w->hide();
    QTest::mouseClick(teste->Command3, Qt::LeftButton);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(programa->carregada<Vorn_GPS>());
}

// A failure that ends the calculation is passed over by the GPS aid without
// a message: the next tick tries again.
TEST_F(JanelaCoordenadas, GpsPassaPorCimaDeUmaBaseQueNaoAbre)
{
    ASSERT_NO_FATAL_FAILURE(
        escreveGpx("<trkpt lat=\"38.5\" lon=\"-8.25\"><time>2009-07-14T10:00:05Z</time></trkpt>\r\n"));
    globais().caminhoBaseDados = pasta->filePath("bd/nao_existe.mdb");

    GPS_Form* gps = gpsParado();
    gps->Command1_Click();
    EXPECT_TRUE(mensagens->entries.empty()) << mensagens->texts().join("\n").toStdString();
    EXPECT_TRUE(w->Option8->isChecked());
    EXPECT_EQ(w->Text10->text(), "38.5");
    EXPECT_EQ(w->latG->text(), "38");
    EXPECT_TRUE(w->txtDistrito->text().isEmpty());
    EXPECT_FALSE(mensagens->busy);

    // The same failure from the button itself is shown.
    QTest::mouseClick(w->Calcular, Qt::LeftButton);
    EXPECT_EQ(mensagens->entries.size(), 1u);
}

// A map that cannot be opened or written is passed over by the GPS aid's
// hand-over without a message (each tick would show two); "Mapa" pressed by
// the operator still tells it.
TEST_F(JanelaCoordenadas, GpsPassaPorCimaDeUmMapaQueNaoAbre)
{
    ASSERT_NO_FATAL_FAILURE(
        escreveGpx("<trkpt lat=\"38.2\" lon=\"-7.7\"><time>2009-07-14T10:00:05Z</time></trkpt>\r\n"));
    struct Caso {
        const char* nome;
        bool abre;
        bool escreve;
        int abertos;
    };
    const Caso casos[] = {
        {"no program takes the map", false, true, 2},
        {"the map cannot be written", true, false, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        shell->opened.clear();
        shell->succeed = c.abre;
        if (!c.escreve) {
            QFile::remove(mapa());
            ASSERT_TRUE(QDir().mkpath(mapa())); // a folder in the map file's place
        }
        GPS_Form* gps = gpsParado();
        gps->Command1_Click();
        EXPECT_EQ(shell->opened.size(), c.abertos);
        EXPECT_FALSE(w->txtDistrito->text().isEmpty());
        EXPECT_TRUE(mensagens->entries.empty()) << mensagens->texts().join("\n").toStdString();
        gps->Command1_Click();
        EXPECT_TRUE(mensagens->entries.empty()) << mensagens->texts().join("\n").toStdString();

        QTest::mouseClick(w->Command1, Qt::LeftButton);
        EXPECT_EQ(mensagens->entries.size(), 1u);
        mensagens->entries.clear();
        gps->close();
        QDir(mapa()).removeRecursively();
    }
}

// While a message of one tick is open the timer keeps ticking: those ticks
// must not open box upon box.
TEST_F(JanelaCoordenadas, GpsNaoEmpilhaCaixasEnquantoUmaEstaAberta)
{
    // North of the UTM bands: the conversion shows its message on every tick.
    ASSERT_NO_FATAL_FAILURE(
        escreveGpx("<trkpt lat=\"85\" lon=\"-8.25\"><time>2009-07-14T10:00:05Z</time></trkpt>\r\n"));

    GPS_Form* gps = gpsParado();
    gps->Command1_Click();
    const size_t porTique = mensagens->entries.size();
    ASSERT_GE(porTique, 1u);

    // Each box, while open, sees one more tick.
    const CaixasComTique vistas(gps, [](size_t n) { return n < 20; });
    gps->Command1_Click();
    const size_t umTique = vistas->entries.size();
    gps->Command1_Click(); // the next tick, after the boxes were closed, runs again
    const size_t doisTiques = vistas->entries.size();
    EXPECT_EQ(umTique, porTique);
    EXPECT_EQ(doisTiques, 2 * porTique);
}

// A tick while a message of "Calcular >>" is open leaves that calculation's
// boxes alone; the next tick after the box hands the point over.
TEST_F(JanelaCoordenadas, GpsEsperaQueOCalculoEmCursoAcabe)
{
    ASSERT_NO_FATAL_FAILURE(
        escreveGpx("<trkpt lat=\"38.5\" lon=\"-8.25\"><time>2009-07-14T10:00:05Z</time></trkpt>\r\n"));
    GPS_Form* gps = gpsParado();
    {
        const CaixasComTique vistas(gps, [](size_t n) { return n == 1; });
        w->Option4->setChecked(true); // no bearings: its message opens
        QTest::mouseClick(w->Calcular, Qt::LeftButton);
        EXPECT_EQ(vistas->texts(), QStringList{place::MSG_FALTA_RUMO1});
        EXPECT_TRUE(w->Option4->isChecked());
        EXPECT_TRUE(w->Text10->text().isEmpty());
        EXPECT_EQ(w->txtX->text(), "0");
        EXPECT_TRUE(w->txtDistrito->text().isEmpty());

        gps->Command1_Click();
    }
    EXPECT_TRUE(w->Option8->isChecked());
    EXPECT_EQ(w->Text10->text(), "38.5");
    EXPECT_EQ(w->Text2->text(), w->txtX->text());
    EXPECT_FALSE(w->txtDistrito->text().isEmpty());
}
