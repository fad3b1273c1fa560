/*
 * Runs the GPS aid and its test window. GPS_Form reads a GPX file again each second, or on "Mapa",
 * stores the file's latest point in the program's state and hands it to the main window through
 * entregaPosicaoGps. That function fills the WGS84 entry, then runs the calculation and the map
 * one step at a time, swallowing any failure. Vorn_GPS shows a file's positions as messages and
 * brings the main window back when it closes. Both windows unload themselves from the program when
 * closed.
 */
#include "app/GPSJanelas.h"

#include "app/Globais.h"
#include "app/MainWindow.h"
#include "app/Programa.h"
#include "place/GPS.h"
#include "platform/Messages.h"
#include "platform/Shell.h"
#include "widgets/Controlos.h"
#include "widgets/Janelas.h"
#include "widgets/Twips.h"

#include <QCloseEvent>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTimer>
#include <QTreeWidget>

namespace vorn::app {

using namespace widgets;

namespace {

using widgets::twipsToPixels;

// Each step of the hand-over runs on its own: a failure is passed over.
template <class F>
void passo(F&& f)
{
    // Catches every exception, so a failure in one step does not stop the steps after it.
    try {
        f();
    } catch (...) {}
}

} // namespace

// ---- GPS_Form ---------------------------------------------------------------

GPS_Form::GPS_Form(Programa& programa)
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      programa_(programa)
{
    setObjectName(QStringLiteral("GPS_Form"));
    setWindowTitle(QStringLiteral("Auxiliar de navegação"));
    // Fixed size: the controls are placed in twips and do not follow a resize.
    setFixedSize(twipsToPixels(3705), twipsToPixels(1170));

    Frame2 = cria<QGroupBox>(this, "Frame2", 60, 0, 3585, 735, QString());
    Label2 = cria<QLabel>(Frame2, "Label2", 120, 270, 1215, 255, QStringLiteral("Ficheiro do GPS"));
    txtFicheiroVectorial = cria<QLineEdit>(Frame2, "txtFicheiroVectorial", 1335, 240, 1770, 285);
    ComAbrir = cria<QPushButton>(Frame2, "ComAbrir", 3135, 240, 375, 285, QStringLiteral("..."));
    PGGPS = cria<QProgressBar>(this, "PGGPS", 60, 810, 2745, 255);
    PGGPS->setTextVisible(false);
    Command1 = cria<QPushButton>(this, "Command1", 2880, 780, 765, 315, QStringLiteral("Mapa"));
    CommonDialog1 = cria<QWidget>(this, "CommonDialog1", 0, 0, 0, 0);
    CommonDialog1->hide();
    Label6 = cria<QLabel>(this, "Label6", 0, 1095, 0, 0, QString());

    Timer_gps = new QTimer(this);
    Timer_gps->setObjectName(QStringLiteral("Timer_gps"));
    Timer_gps->setInterval(1000);
    // The timer tick and the button share one handler, which emCurso_ guards.
    connect(Timer_gps, &QTimer::timeout, this, [this] { Command1_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
}

void GPS_Form::aoCarregar()
{
    txtFicheiroVectorial->clear();
    // Ticks start only once the form is loaded; closeEvent stops them.
    Timer_gps->start();
}

void GPS_Form::Command1_Click()
{
    // A tick that arrives while the previous run is still inside a message box returns at once.
    if (emCurso_) return;
    emCurso_ = true;
    // Clears the flag on every exit, including the early return for a missing file.
    const auto fim = qScopeGuard([this] { emCurso_ = false; });

    PGGPS->setMinimum(0);
    PGGPS->setValue(0);
    const QString caminho = txtFicheiroVectorial->text();
    // A missing file leaves the bar at 0 and the stored point as it was.
    if (!place::ficheiroGpsExiste(caminho)) return;

    const place::PosicaoGPS p = place::lerUltimoPontoGpx(caminho, [this](int maximo, int valor) {
        PGGPS->setMaximum(std::max(maximo, 1)); // an empty file keeps a range
        PGGPS->setValue(valor);
    });
    // Stored even when the main window is not loaded.
    programa_.globais.ultimaPosicaoGPSLatitude = p.latitude;
    programa_.globais.ultimaPosicaoGPSLongitude = p.longitude;

    if (auto* janela = programa_.instancia<CartLocalizacaoOcorrencias_light>()) entregaPosicaoGps(*janela, p);
}

void GPS_Form::closeEvent(QCloseEvent* e)
{
    // Stopped first, so no tick reaches a form that is being unloaded.
    Timer_gps->stop();
    QWidget::closeEvent(e);
    programa_.descarrega<GPS_Form>();
}

void entregaPosicaoGps(CartLocalizacaoOcorrencias_light& janela, const place::PosicaoGPS& p)
{
    // No texts come back when the point cannot be handed over.
    const auto textos = place::textosEntregaGps(p);
    // Not into the boxes of a calculation that is still running.
    if (!textos || janela.calculoEmCurso) return;
    // A map that cannot be written or opened is passed over too, now and
    // when the opener ends later.
    const platform::AvisosSuspensos semAvisos;
    // Selects the decimal-degrees entry before its boxes are filled.
    passo([&] { janela.Option8->setChecked(true); });
    passo([&] { janela.Text10->setText(textos->latitude); });
    passo([&] { janela.Text9->setText(textos->longitudeOeste); });
    // With mostraFalha false, a failure throws into passo, which drops it instead of showing a
    // box; the map step still runs after it.
    passo([&] { calculaCoordenadasNaJanela(janela, false); });
    passo([&] { janela.Command1_Click(); });
}

// ---- Vorn_GPS ---------------------------------------------------------------

Vorn_GPS::Vorn_GPS(Programa& programa) : QWidget(nullptr), programa_(programa)
{
    setObjectName(QStringLiteral("Vorn_GPS"));
    setWindowTitle(QStringLiteral("Vorn_GPS"));
    // Resizable, unlike GPS_Form.
    resize(twipsToPixels(4680), twipsToPixels(3690));

    Frame1 = cria<QGroupBox>(this, "Frame1", 120, 60, 4455, 735, QString());
    txt_gtx = cria<QLineEdit>(Frame1, "txt_gtx", 120, 270, 3735, 285, QStringLiteral("d:\\lixo\\position.gpx"));
    Command1 = cria<QPushButton>(Frame1, "Command1", 3915, 270, 435, 285, QStringLiteral("..."));
    Command2 = cria<QPushButton>(this, "Command2", 120, 900, 1095, 375, QStringLiteral("Carregar"));
    Command4 = cria<QPushButton>(this, "Command4", 1320, 900, 1095, 375, QStringLiteral("Command4"));
    Command3 = cria<QPushButton>(this, "Command3", 2520, 900, 1095, 375, QStringLiteral("Command3"));
    Frame2 = cria<QGroupBox>(this, "Frame2", 120, 1380, 4455, 2190, QString());
    LVxml = cria<QTreeWidget>(Frame2, "LVxml", 120, 240, 4215, 1830);

    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
}

void Vorn_GPS::Command4_Click()
{
    const QString caminho = txt_gtx->text();
    if (!place::ficheiroGpsExiste(caminho)) return;
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) return;
    // The whole file is read as UTF-8; each position is shown in its own message, one after
    // another.
    for (const QString& m : place::mensagensPosicoesGpx(QString::fromUtf8(f.readAll())))
        platform::messages().show(m, platform::MsgKind::Plain);
}

void Vorn_GPS::Command3_Click()
{
    // Closing shows the main window again.
    close();
}

void Vorn_GPS::closeEvent(QCloseEvent* e)
{
    // Shown before this window closes, so the main window is back on screen as this one goes.
    if (auto* janela = programa_.instancia<CartLocalizacaoOcorrencias_light>()) janela->show();
    QWidget::closeEvent(e);
    programa_.descarrega<Vorn_GPS>();
}

} // namespace vorn::app
