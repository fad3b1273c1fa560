#pragma once
// The main window "Localização de Informação": search frame F3 with its three
// mode frames, the location panel Frame6, the best-posts frame Frame1 and the
// two rows of bottom buttons. One instance for the whole run, held by
// vorn::widgets::Janelas.
//
// Controls are public members named as the forms name them: the other windows
// and the handlers of the toponymy, coordinate and map files reach them
// directly. Places and sizes are in twips (platform/Twips.h). A button's "Tag"
// is its dynamic property "Tag" (text).
#include <QDateTimeEdit>
#include <QFrame>
#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTreeView;
class QTreeWidget;

namespace vorn::widgets {
struct QuadroPesquisa;
}

namespace vorn::app {

class Programa;

class CartLocalizacaoOcorrencias_light : public QWidget {
    Q_OBJECT
public:
    explicit CartLocalizacaoOcorrencias_light(Programa& programa);
    ~CartLocalizacaoOcorrencias_light() override;

    // Design client area, in twips.
    static constexpr int LARGURA_DESENHO = 9585;
    static constexpr int ALTURA_DESENHO = 8610;

    // Load handling (run once by Programa::carrega).
    void aoCarregar();
    // (Re)initialises the window and shows it; every caller passes "0".
    void Arranca_EditaLocalizacaoOcorrencia(const QString& codigo);
    // Places the two rows of bottom buttons: first row top T, first column left L.
    void colocaBotoes(int T, int L);
    // Click of cmdPosicao: vertical <-> horizontal layout.
    void alternaDisposicao();
    // Click of OptTopo / OptPvigia / OptCoordenadas: shows the chosen mode's frame.
    void mudaModo();
    // Activation: topmost, radius captions, GPS launchers hidden.
    void aoActivar();
    // Width switch of the two best-post buttons: narrow (the opening 3800 or
    // 3875) -> 9700 (true: the analysis runs), anything else -> 3875 (false).
    bool alternaLarguraMelhores();

    // "Mapa": writes and opens the map of what the window holds.
    void Command1_Click();
    // "Calcular >>" of the coordinate entry.
    void Calcular_Click();
    // Restores the district and council pickers from the last-search file.
    void lerUltimaPesquisa();
    // Refills the council picker with the councils of the picked district.
    void preencheConcelhos();
    // Refills the lookout-post picker from bdPostos, its text kept.
    void enchePostosVigia();
    // The panel's place, when both its x and y read as numbers above 0.
    std::optional<std::pair<double, double>> localLocalizado() const;

    // The run of the program that loaded it.
    Programa& programa() const { return programa_; }

    // Set while "Calcular >>" runs (a message of it may be open): a
    // calculation asked for meanwhile is not started.
    bool calculoEmCurso = false;
    // Set while a best-post analysis runs: a click meanwhile does nothing.
    bool analiseEmCurso = false;

    // ---- search frame and its option buttons
    QGroupBox* F3 = nullptr;
    QRadioButton* OptTopo = nullptr;
    QRadioButton* OptPvigia = nullptr;
    QRadioButton* OptCoordenadas = nullptr;

    // ---- toponymy frame
    QGroupBox* FTopo = nullptr;
    QRadioButton* Option5 = nullptr; // "Distrito/Conc."
    QRadioButton* Option6 = nullptr; // "Cod. Ine"
    QGroupBox* F_DDCC = nullptr;
    QComboBox* ComDistrito = nullptr;
    QComboBox* ComConcelho = nullptr;
    QCheckBox* CKConcelho = nullptr; // "Concelho:"
    QGroupBox* F_INE = nullptr;
    QLineEdit* txtINE_intro = nullptr;
    QLabel* LBDis = nullptr;
    QLabel* LBConc = nullptr;
    QGroupBox* Frame2 = nullptr; // "Letra de pesq.:"
    QRadioButton* OptmeioPalavra = nullptr;
    QRadioButton* OptInicioPalavra = nullptr;
    QLineEdit* letras = nullptr;
    QPushButton* Command9 = nullptr; // "Pesquisar"
    QTreeView* TVLocais = nullptr;
    QList<QIcon> ImageList1; // 19 pictures; picture n is ImageList1[n - 1]

    // ---- coordinate frame
    QGroupBox* FCoordenadas = nullptr;
    QRadioButton* Option1 = nullptr; // Gauss-Militar
    QRadioButton* Option2 = nullptr; // WGS84
    QRadioButton* Option3 = nullptr; // UTM
    QRadioButton* Option8 = nullptr; // WGS84 (decimal)
    QRadioButton* Option4 = nullptr; // Triangulação Aérea
    QRadioButton* Option7 = nullptr; // "QO:"
    QGroupBox* xy = nullptr;
    QLineEdit* Text2 = nullptr; // x
    QLineEdit* Text1 = nullptr; // y
    QGroupBox* LatLon = nullptr;
    QLineEdit* latG = nullptr;
    QLineEdit* LatM = nullptr;
    QLineEdit* LatS = nullptr;
    QLineEdit* LonGraus = nullptr;
    QLineEdit* LonM = nullptr;
    QLineEdit* Lons = nullptr;
    QGroupBox* UTMxy = nullptr;
    QLineEdit* Text4 = nullptr; // easting
    QLineEdit* Text3 = nullptr; // northing
    QGroupBox* Frame4 = nullptr;
    QLineEdit* Text10 = nullptr; // latitude
    QLineEdit* Text9 = nullptr;  // longitude, West
    QGroupBox* TA1 = nullptr;    // "P1"
    QLineEdit* LatG1 = nullptr;
    QLineEdit* LatM1 = nullptr;
    QLineEdit* LatS1 = nullptr;
    QLineEdit* LonG1 = nullptr;
    QLineEdit* LonM1 = nullptr;
    QLineEdit* LonS1 = nullptr;
    QLineEdit* Rumo1 = nullptr;
    QGroupBox* TA2 = nullptr; // "P2"
    QLineEdit* LatG2 = nullptr;
    QLineEdit* LatM2 = nullptr;
    QLineEdit* LatS2 = nullptr;
    QLineEdit* LonG2 = nullptr;
    QLineEdit* LonM2 = nullptr;
    QLineEdit* LonS2 = nullptr;
    QLineEdit* Rumo2 = nullptr;
    QGroupBox* Frame3 = nullptr;
    QLineEdit* txtQO_Input = nullptr;
    QPushButton* Calcular = nullptr; // "Calcular >>"
    // Hidden: P1 and P2 of the last aerial triangulation ("Text5".."Text8" at load).
    QLineEdit* txtx1 = nullptr;
    QLineEdit* txty1 = nullptr;
    QLineEdit* txtx2 = nullptr;
    QLineEdit* txty2 = nullptr;

    // ---- lookout-post detections frame
    QGroupBox* FPVigia = nullptr;
    QComboBox* CmbPvigia = nullptr;
    QLineEdit* TxtRumo = nullptr;
    QLineEdit* txtDist = nullptr;         // read-only
    QDateTimeEdit* DTPDHPvigia = nullptr; // "HH:mm dd/MM/yyyy"
    QPushButton* Command24 = nullptr;     // "Limpar"
    QPushButton* Command18 = nullptr;     // "Adicionar" / "Editar"; Tag: edit index
    QTreeWidget* LVDeteccoes = nullptr;
    QPushButton* Command25 = nullptr;   // "Eliminar Registo"
    QPushButton* Command19 = nullptr;   // "Limpar Lista"
    QPushButton* CmdBestPV = nullptr;   // "..."
    QPushButton* CmdBestZone = nullptr; // "..."
    QLabel* LMMin = nullptr;            // bearing range ends, hidden at load
    QLabel* LMMax = nullptr;
    QFrame* Line1 = nullptr;
    // The lookout post looked up last (whole Gauss-Militar metres).
    std::int32_t xPostoVigia = 0;
    std::int32_t yPostoVigia = 0;

    // ---- location panel (Localizacao): 19 disabled boxes
    QGroupBox* Frame6 = nullptr;
    QLineEdit* txtDistrito = nullptr;
    QLineEdit* txtConcelho = nullptr;
    QLineEdit* txtFreguesia = nullptr;
    QLineEdit* txtLocal = nullptr;
    QLineEdit* txtINE = nullptr;
    QLineEdit* txtNut = nullptr;
    QLineEdit* txtLat = nullptr;
    QLineEdit* txtLon = nullptr;
    QLineEdit* txtX = nullptr;
    QLineEdit* txtY = nullptr;
    QLineEdit* TxtAfocelpa = nullptr;
    QPlainTextEdit* txtPerimetro = nullptr; // multi-line
    QLineEdit* txtRegiaoAgraria = nullptr;
    QPlainTextEdit* TxtAps = nullptr; // multi-line
    QLineEdit* txtNucleoFlorestal = nullptr;
    QLineEdit* TxtQO = nullptr;
    QLineEdit* txtcmaprox = nullptr;
    QLineEdit* txtcmarumo = nullptr;
    QLineEdit* txtcmadist = nullptr;
    QPushButton* Command4 = nullptr; // "Cma"
    QPushButton* cmd_gps = nullptr;  // "Gps"
    QPushButton* Command7 = nullptr; // "Command7"

    // ---- best lookout posts
    QGroupBox* Frame1 = nullptr;     // "Os melhores PV:"
    QTreeView* LVBestPV = nullptr;   // over a sightings::ListaMelhores
    QPushButton* Command5 = nullptr; // "Exportar para Excel"
    QPushButton* Command6 = nullptr; // "Exportar para texto"

    // ---- bottom buttons
    QPushButton* CMDraio = nullptr;
    QPushButton* cmdR50 = nullptr;
    QPushButton* cmdR125 = nullptr;
    QPushButton* Command1 = nullptr; // "Mapa"; Tag: the codigo of the last re-initialisation
    QPushButton* CmdQO = nullptr;
    QPushButton* CmdSubQO = nullptr;
    QPushButton* SubQONMP = nullptr;
    QPushButton* Command3 = nullptr;   // "Rotas"
    QPushButton* cmdPosicao = nullptr; // "---" vertical, "|" horizontal
    QPushButton* Command2 = nullptr;   // "Sair"
    QPushButton* cmdsetup = nullptr;   // "..."

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void criaControlos();
    void criaTopo();
    void criaCoordenadas();
    void criaPVigia();
    void criaPainel();
    void ligaJanela();
    // Handlers of the toponymy frame (MainWindowToponimia.cpp).
    void ligaToponimia();
    widgets::QuadroPesquisa quadroPesquisa() const;
    // Handlers of the coordinate frame (MainWindowCoordenadas.cpp).
    void ligaCoordenadas();
    // Handlers of the radius and grid map buttons (MainWindowMapa.cpp).
    void ligaMapas();
    // Handlers of the lookout-post frame and the best-post list (MainWindowDeteccoes.cpp).
    void ligaDeteccoes();
    // "Cma" (MainWindowCma.cpp).
    void ligaCma();
    // "Rotas" (MainWindowRotas.cpp).
    void ligaRotas();
    // "..." (MainWindowSetup.cpp).
    void ligaSetup();
    void mantemTopo();

    Programa& programa_;
    bool aMostrar_ = false;
};

} // namespace vorn::app
