#pragma once
// The GPS aid "Auxiliar de navegação" (GPS_Form), which locates the latest
// point of a GPX file once a second while it is open, and its test window
// Vorn_GPS, which shows the positions of a GPX file one message at a time.
#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidget;

namespace vorn::place {
struct PosicaoGPS;
}

namespace vorn::app {

class CartLocalizacaoOcorrencias_light;
class Programa;

class GPS_Form : public QWidget {
    Q_OBJECT
public:
    explicit GPS_Form(Programa& programa);

    // Load handling (Programa::carrega): the box starts empty, the timer runs.
    void aoCarregar();
    // "Mapa" and every tick: reads the file and locates its latest point.
    void Command1_Click();

    QGroupBox* Frame2 = nullptr;
    QLabel* Label2 = nullptr;                  // "Ficheiro do GPS"
    QLineEdit* txtFicheiroVectorial = nullptr; // path of the GPX file
    QPushButton* ComAbrir = nullptr;           // "..."
    QProgressBar* PGGPS = nullptr;
    QPushButton* Command1 = nullptr; // "Mapa"
    QTimer* Timer_gps = nullptr;     // 1000 ms
    QWidget* CommonDialog1 = nullptr;
    QLabel* Label6 = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    Programa& programa_;
    // A tick that comes while a message of the previous one is open waits
    // for the next tick instead of opening box upon box.
    bool emCurso_ = false;
};

// Hands a point over to the main window's WGS84 decimal-degrees entry, runs
// "Calcular >>" and then "Mapa". Points it cannot hand over are left alone;
// a failing step, and a map that cannot be written or opened, is passed over
// without a message.
void entregaPosicaoGps(CartLocalizacaoOcorrencias_light& janela, const place::PosicaoGPS& p);

// "Calcular >>" of the main window. A failure that ends the calculation (a
// database that cannot be opened, a map that cannot be written) is shown in
// a message box, or, with mostraFalha false, reaches the caller.
void calculaCoordenadasNaJanela(CartLocalizacaoOcorrencias_light& janela, bool mostraFalha);

class Vorn_GPS : public QWidget {
    Q_OBJECT
public:
    explicit Vorn_GPS(Programa& programa);

    // One message per line of the file that holds a position.
    void Command4_Click();
    // Back to the main window.
    void Command3_Click();

    QGroupBox* Frame1 = nullptr;
    QLineEdit* txt_gtx = nullptr;
    QPushButton* Command1 = nullptr; // "..."
    QPushButton* Command2 = nullptr; // "Carregar"
    QPushButton* Command4 = nullptr;
    QPushButton* Command3 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QTreeWidget* LVxml = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    Programa& programa_;
};

} // namespace vorn::app
