#pragma once
// The navigation window "Módulo de Navegação Aérea ": the route of waypoints
// with its legs, edited under the route list, the tabs that offer waypoints
// (occurrences, typed coordinates, toponyms, water points, airstrips,
// scooping points, the place handed over by the main window) and the maps of
// the route, of a waypoint's radius and of each tab. One instance for the
// whole run, held by vorn::widgets::Janelas; the main window's "Rotas"
// hands it the located place and "Localizações" gives control back.
//
// Controls are public members named as the forms name them. Places and sizes
// are in twips (platform/Twips.h).
#include "navigation/Rota.h"
#include "resources/Pistas.h"
#include "widgets/QuadroPesquisa.h"

#include <QIcon>
#include <QList>
#include <QWidget>
#include <optional>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;

namespace vorn::widgets {
class Separadores;
}

namespace vorn::app {
class Programa;
}

namespace vorn::navegacao {

class ComboCDOS;
class ListaOcorrenciasActivas;
struct PedidoPonto;

class rotas : public QWidget, public recursos::EstadoRota {
    Q_OBJECT
public:
    explicit rotas(app::Programa& programa);
    ~rotas() override;

    // Client area, in twips.
    static constexpr int LARGURA = 11850;
    static constexpr int ALTURA = 4320;

    // Tabs of SSTab1.
    enum Separador { Ocorrencias, Coord, Locais, PAgua, Pistas, PScooping, Aeronaves, PSelecc };

    // Load handling (Programa::carrega): radius captions, district picker,
    // aircraft and airstrip lists, the route and its map, the frame of the
    // coordinates' system, and last the district command (iniciaCDOS).
    void aoCarregar();
    // "Localizações" and the close box: back to the main window, this one hidden.
    void sai();

    // The route list as other windows read it.
    int numeroPontos() override;
    std::optional<IdPonto> seleccionado() override;
    // Tells the operator that the route changed since it was shown
    // (MSG_ROTA_MUDOU) and shows it again.
    void rotaMudou() override;
    // The order number (the tag) of the selected waypoint.
    std::optional<int> ordemSeleccionada();
    // The waypoint of row i of the route list (0 the first), as shown; none
    // for no such row.
    std::optional<IdPonto> pontoNaLista(int i) const;

    // Refreshes the route list from table rotas (appending `ponto` first when
    // given), legs timed for the aircraft `indicativo` (the one chosen in
    // LvAero), then writes and opens the route map. Selects the waypoint of
    // the row `linha` of table rotas when it is listed, else the one at place
    // `lugar` (1 the first; the last when beyond the route; none for an
    // empty one or a place below 1).
    void actualizaRota(const std::optional<NovoPonto>& ponto, const QString& indicativo, int lugar,
                       std::optional<qint64> linha = std::nullopt);
    // Resolves the chosen point and appends it to the route, timed for the
    // aircraft of panel 5; a point that cannot be placed is told instead.
    void aceitaPonto(const PedidoPonto& pedido);
    // "Aceitar" of tab "Ocorrências" on the row chosen in its list (its
    // sub-items 3, 4 and 5: place, x and y).
    void aceitaOcorrencia(const QTreeWidgetItem* linha);

    // Relist the airstrips / water points / scooping points (a click on a
    // route row calls them by the current tab).
    void Check3_Click();
    void Command8_Click();
    void Command15_Click();
    // "Desenhar Rota": the route read again, shown in the list and mapped.
    void CmdRotas_Click();

    // Text of status-bar panel n (1 to 5).
    QString painel(int n) const;
    void definePainel(int n, const QString& texto);

    // "Refrescar" and the nature boxes: the active occurrences of the
    // district in cmbCDOS read again (off the interface thread; one asked
    // while a read runs, after it).
    void listaOcorrenciasActivas();

    // ---- tabs
    widgets::Separadores* SSTab1 = nullptr;
    QWidget* TabOcorrencias = nullptr;

    // "Ocorrências"
    QComboBox* cmbCDOS = nullptr;     // "Nº CDOS"
    QCheckBox* CKIncendios = nullptr; // "Tipos IF"
    QCheckBox* CKOutros = nullptr;    // "Tipos Outros"
    QGroupBox* FrameFogos = nullptr;  // "Ocorrências Activas:"
    QTreeWidget* LvFogos = nullptr;
    QPushButton* Command11 = nullptr;  // "Refrescar"
    QPushButton* Command20 = nullptr;  // "Mostrar"
    QPushButton* CmdOkFogos = nullptr; // "Aceitar"
    ListaOcorrenciasActivas* refrescoOcorrencias = nullptr;

    // "Coord"
    QGroupBox* Frame4 = nullptr;       // "Sistema"
    QRadioButton* OptCoord1 = nullptr; // "WGS 84"
    QRadioButton* OptCoord2 = nullptr; // "Gauss Militar"
    QGroupBox* Frame5 = nullptr;       // "WGS 84"
    QLineEdit* txtLatd = nullptr;
    QLineEdit* txtLatm = nullptr;
    QLineEdit* txtLats = nullptr;
    QLineEdit* txtLond = nullptr;
    QLineEdit* txtLonm = nullptr;
    QLineEdit* txtLons = nullptr;
    QGroupBox* Frame6 = nullptr; // "Gauss Militar"
    QLineEdit* txtxx = nullptr;
    QLineEdit* txtyy = nullptr;
    QPushButton* Command4 = nullptr;   // "Mostrar"
    QPushButton* CmdOKCoord = nullptr; // "Aceitar"

    // "Locais"
    QGroupBox* FTopo = nullptr;
    QRadioButton* Option5 = nullptr; // "Distrito/Conc."
    QRadioButton* Option6 = nullptr; // "Cod. Ine"
    QGroupBox* F_DDCC = nullptr;
    QComboBox* ComDistrito = nullptr;
    QCheckBox* CKConcelho = nullptr; // "Concelho:"
    QComboBox* ComConcelho = nullptr;
    QGroupBox* F_INE = nullptr;
    QLineEdit* txtINE_intro = nullptr;
    QLabel* LBDis = nullptr;
    QLabel* LBConc = nullptr;
    QRadioButton* OptmeioPalavra = nullptr;   // "Meio"
    QRadioButton* OptInicioPalavra = nullptr; // "Ini."
    QLineEdit* letras = nullptr;
    QPushButton* Command16 = nullptr; // "Pesquisar"
    QTreeView* TVLocais = nullptr;
    QPushButton* Command9 = nullptr;    // "Mostrar"
    QPushButton* CmdOKLocais = nullptr; // "Aceitar"
    QList<QIcon> ImageList1;            // picture n is ImageList1[n - 1]

    // "P. Água"
    QTreeWidget* LvPagua = nullptr;
    QPushButton* Command8 = nullptr;   // "Ponto Selecionado"
    QPushButton* Command12 = nullptr;  // "Mostrar"
    QPushButton* CmdOkPagua = nullptr; // "Aceitar"

    // "Pistas"
    QCheckBox* Check1 = nullptr; // "Pistas"
    QCheckBox* Check2 = nullptr; // "Helipistas"
    QCheckBox* CkCMA = nullptr;  // "CMAs"
    QCheckBox* Check3 = nullptr; // "Distâncias", never shown
    QTreeWidget* LvPistas = nullptr;
    QPushButton* Command17 = nullptr; // "Mostar"
    QPushButton* Command10 = nullptr; // "Aceitar"

    // "P. Scooping"
    QTreeWidget* LVScooping = nullptr;
    QPushButton* Command15 = nullptr; // "Ponto Selecionado"
    QPushButton* Command18 = nullptr; // "Mostrar"
    QPushButton* Command5 = nullptr;  // "Aceitar"

    // "Aeronaves"
    QCheckBox* Check4 = nullptr; // "Aviões"
    QCheckBox* Check5 = nullptr; // "Helicópteros"
    QTreeWidget* LvAero = nullptr;

    // "P.Selecc.": the place handed over (LocalSeleccionado), read only
    QLineEdit* txtDistrito = nullptr;
    QLineEdit* txtConcelho = nullptr;
    QLineEdit* txtFreguesia = nullptr;
    QLineEdit* txtLocal = nullptr;
    QLineEdit* txtX = nullptr;
    QLineEdit* txtY = nullptr;
    QLineEdit* txtLat = nullptr;
    QLineEdit* txtLon = nullptr;
    QLineEdit* txtINE = nullptr;
    QLineEdit* txtNut = nullptr;
    QPlainTextEdit* TxtAps = nullptr;
    QPlainTextEdit* txtPerimetro = nullptr;
    QLineEdit* txtNucleoFlorestal = nullptr;
    QLineEdit* txtRegiaoAgraria = nullptr;
    QLineEdit* TxtAfocelpa = nullptr;
    QPushButton* Command19 = nullptr; // "Mostrar"
    QPushButton* Command3 = nullptr;  // "Aceitar"

    // ---- frame "Rota"
    QGroupBox* Frame2 = nullptr;
    QTreeWidget* LVRotas = nullptr;
    QPushButton* Command6 = nullptr;  // "Subir"
    QPushButton* Command7 = nullptr;  // "Descer"
    QPushButton* Command13 = nullptr; // "Eliminar"
    QPushButton* Command14 = nullptr; // "Nova Lista"
    QPushButton* Command2 = nullptr;  // "Localizações"
    QPushButton* CMDraio = nullptr;
    QPushButton* cmdR50 = nullptr;
    QPushButton* cmdR125 = nullptr;
    QPushButton* CmdRotas = nullptr; // "Desenhar Rota"

    QStatusBar* StatusBar1 = nullptr;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void criaRota();
    void criaOcorrencias(QWidget* pagina);
    void criaCoord(QWidget* pagina);
    void criaLocais(QWidget* pagina);
    void criaRecursos(QWidget* agua, QWidget* pistas, QWidget* scooping, QWidget* aeronaves);
    void criaSeleccionado(QWidget* pagina);
    void ligaRota();
    void ligaOcorrencias();
    void ligaCoord();
    void ligaLocais();
    void ligaRecursos();
    void ligaSeleccionado();

    // The route's editing buttons (RotasEdicao.cpp).
    void eliminaPonto();
    void novaLista();
    void movePonto(bool subir);
    // A radius button: the circle of `raioKm` around the selected waypoint.
    void desenhaRaioPonto(std::int32_t raioKm);

    // The chosen point resolved; none when it cannot be placed (told).
    std::optional<NovoPonto> resolvePonto(const PedidoPonto& pedido);
    // The point the water and scooping lists and layers measure from: the
    // selected waypoint, or with an empty route the place handed over.
    std::optional<std::pair<double, double>> obtemPontoOrigem();
    // The water point's web page of a row of LvPagua.
    void abrePaginaPontoAgua(const QTreeWidgetItem* linha);
    // The click on an aircraft: its call-sign in panel 5, the legs timed.
    void escolheAeronave(const QTreeWidgetItem* linha);
    // Coordinates tab: the Gauss-Militar boxes from the WGS 84 ones
    // (`deWgs84`) or the reverse; the point, none (told) when it has no
    // conversion.
    std::optional<std::pair<double, double>> converteCoordenadas(bool deWgs84);
    widgets::QuadroPesquisa quadroPesquisa() const;

    // The point a resource list shows its distances from: none for a list
    // without distances (empty, by name); `local` when it was the place
    // handed over.
    struct Medida {
        std::optional<std::pair<double, double>> ponto;
        bool local = false;
    };
    // Keeps what a fill of a list measured from (`ponto`, `local`): a list
    // left as it was keeps its measure, one whose rows went has none.
    static void registaMedida(Medida& m, const platform::Lista& l, std::optional<std::pair<double, double>> ponto,
                              bool local);
    // The position of the selected waypoint as the route list shows it;
    // none without a selected waypoint or a position.
    std::optional<std::pair<double, double>> posicaoSeleccionada();
    // The route's selection moved: each resource list that shows distances
    // from another point than the waypoint now selected is measured again
    // from it, or emptied when no waypoint is selected (the airstrips by
    // name while the route is empty). A list measured from the place handed
    // over stays while no waypoint is selected.
    void segueSeleccao();

    app::Programa& programa_;
    Medida medidaAgua_, medidaPistas_, medidaScooping_;
    // Refreshes of the route list so far, and one under way (its fill moves
    // the selection row by row: the lists follow once, at its end).
    unsigned refrescosRota_ = 0;
    bool aRefrescarRota_ = false;
    // The row of table aereos last chosen in LvAero (its rowid): the
    // aircraft that times the legs while panel 5 holds its call-sign.
    QVariant aeronave_;
    // The call-sign that timed the list shown (empty: untimed).
    QString indicativoLista_;
    // The waypoints as LVRotas shows them, row by row.
    std::vector<IdPonto> mostrados_;
    ComboCDOS* cdos_ = nullptr;
    bool aPorNoTopo_ = false;
    QList<QLabel*> paineis_;
};

// Told when a button needs a selected waypoint and none is selected.
inline const QString MSG_SEM_PONTO_ROTA = QStringLiteral("Tem de seleccionar um ponto da lista da rota!...");

} // namespace vorn::navegacao
